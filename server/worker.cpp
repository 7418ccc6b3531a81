// The verifier loop around judgeRun: claim, run the simulator, finish or put
// back. A failing database or simulator is logged and waited out; the
// worker lives on.
#include "server/worker.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "server/crypto.h"

namespace server {

// Wall-clock milliseconds since the epoch, the time claimRun is given along with the lease.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool verifyOne(Store& store, const std::string& workerId, const WorkerConfig& config) {
  // Without a configured lease it is the simulator's wall-time limit plus a minute: with
  // wallSeconds 30, 90000 ms, so a live simulator finishes before the lease runs out.
  const std::int64_t lease =
      config.leaseMs > 0 ? config.leaseMs : (std::int64_t{config.limits.wallSeconds} + 60) * 1000;
  std::optional<Claim> claim = store.claimRun(workerId, nowMs(), lease);
  if (!claim) return false;
  const Run& run = claim->run;

  SimOutcome outcome;
  // A fourth claim (attempts 4 against the limit of 3) skips the simulator, and judgeRun gets an
  // outcome that holds only a problem.
  if (run.attempts > MaxVerifyAttempts) {
    // Its earlier verifiers vanished with their leases (a killed worker).
    outcome.problem = "the verifier stopped before finishing";
  } else {
    const auto sim = config.simulators.find(run.version);
    if (sim == config.simulators.end())
      outcome.problem = "this worker has no simulator for version " + run.version;
    else
      outcome = runVerifier(sim->second, claim->replay, claim->ticket.clock, config.limits);
  }
  // Queued means try again, so the run is released for a later claim. Any other verdict is stored
  // only if this worker still holds the lease.
  Verdict verdict = judgeRun(outcome, run, claim->ticket);
  if (verdict.state == RunState::Queued) {
    std::fprintf(stderr, "velsora-server: run %lld, attempt %d: %s; it will be tried again\n",
                 static_cast<long long>(run.id), run.attempts, verdict.reason.c_str());
    store.releaseRun(run.id, workerId, verdict.reason);
  } else if (!store.finishRun(run.id, workerId, verdict.state, verdict.score, verdict.reason, verdict.flags)) {
    std::fprintf(stderr, "velsora-server: run %lld: the lease ran out before the verdict; another worker has it\n",
                 static_cast<long long>(run.id));
  }
  // True even when the run was released or its lease was lost, so the loop claims again at once
  // instead of sleeping.
  return true;
}

WorkerPool::WorkerPool(WorkerConfig config, int count) : config_(std::move(config)) {
  for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { loop(i); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counting under the mutex lets a worker compare against its `seen` snapshot, so a wake
    // between its check and its wait is not lost.
    ++wakeups_;
  }
  cv_.notify_one();
}

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  // Clearing the joined threads makes a later stop, such as the destructor's, do nothing.
  threads_.clear();
}

void WorkerPool::loop(int index) {
  char host[256] = "host";
  gethostname(host, sizeof host - 1);
  // Host, process, thread index and random hex keep the ids of workers sharing one database apart.
  const std::string id =
      std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(index) + ":" + randomHex(4);
  std::unique_ptr<Store> store;
  for (;;) {
    // Taken before the work, so a wake that comes during verifyOne ends the next wait at once.
    unsigned long seen = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      seen = wakeups_;
    }
    bool busy = false;
    try {
      if (!store) {
        std::string error;
        store = openStore(config_.database, error);
        if (!store) std::fprintf(stderr, "velsora-server: worker %d: %s\n", index, error.c_str());
      }
      if (store) busy = verifyOne(*store, id, config_);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velsora-server: worker %d: %s\n", index, e.what());
      store.reset();  // a fresh connection next time
    }
    if (busy) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || wakeups_ != seen; });
  }
}

}  // namespace server
