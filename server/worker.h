// Verifier workers: each claims the oldest waiting run with a lease, runs
// the simulator of the replay's version on it and records the verdict. The
// server runs a few as threads; `velsora-server worker` runs them alone on a
// shared PostgreSQL database. A worker keeps no state of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/simulator.h"
#include "server/store.h"

namespace server {

struct WorkerConfig {
  std::string database;                           // openStore's address
  std::map<std::string, std::string> simulators;  // version -> zenvalo-sim
  SimLimits limits;
  std::int64_t leaseMs = 0;  // 0: the wall-time limit and a minute more
};

std::int64_t nowMs();

// Claims and verifies one run; false when none was waiting.
bool verifyOne(Store& store, const std::string& workerId, const WorkerConfig& config);

class WorkerPool {
 public:
  WorkerPool(WorkerConfig config, int count);
  ~WorkerPool();
  // A run was queued: a sleeping worker looks at once rather than at its
  // next poll.
  void wake();
  void stop();

 private:
  void loop(int index);
  WorkerConfig config_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  unsigned long wakeups_ = 0;
};

}  // namespace server
