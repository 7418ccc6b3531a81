// The scoreboard scaled out and hit by faults: two servers and two workers
// on one PostgreSQL, each server on its own port, every one a real process.
// A worker is killed with SIGKILL while its simulator runs, and servers are
// restarted while runs wait; every accepted run must still end verified or
// refused, once, with nothing lost, within a deadline.
//
// The verifier is the stand-in simulator behind a small shell wrapper that
// takes its time (so there is a "mid-run" to kill in) and notes in a log
// which process started it for which run and when it finished: the log is
// how the test tells a run verified once from a run verified twice.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "postgres_harness.h"
#include "server/store.h"
#include "server_harness.h"

using namespace server_test;

namespace {

using Clock = std::chrono::steady_clock;

const std::string Version = VELSORA_VERSION_TEXT;
const char* const Difficulties[] = {"EASY", "NORMAL", "HARD", "EXTREME"};
constexpr int Players = 5;
constexpr int Runs = Players * 4;  // one ticket per player and difficulty, all open at once
constexpr int FirstBatch = 16;     // uploaded before any verifier runs; the rest after the faults
// Every fifth replay does not match its checkpoints: refused, not lost.
bool refusedRun(int index) { return index % 5 == 4; }
std::int64_t scoreOf(int index) { return 1000 + 10 * index; }

// The verifier every server and worker runs: the stand-in simulator after
// SCALE_SIM_DELAY seconds, with a "start" and a "done" line per run in
// SCALE_SIM_LOG ($PPID is the verifying process, a worker or a server; $$
// the simulator's own process group, as the server starts it).
const char* const SlowSimScript =
    "#!/bin/sh\n"
    "run=$(sed -n 's/^# scale-run //p' \"$2\")\n"
    "echo \"start $PPID $$ $run\" >> \"$SCALE_SIM_LOG\"\n"
    "sleep \"$SCALE_SIM_DELAY\"\n"
    "\"$FAKE_SIM\" \"$@\"\n"
    "status=$?\n"
    "echo \"done $PPID $$ $run\" >> \"$SCALE_SIM_LOG\"\n"
    "exit $status\n";

struct SimEvent {
  std::string what;  // "start" or "done"
  long long process = 0;
  long long simulator = 0;
  int run = -1;  // the replay's index
};

std::vector<SimEvent> simEvents(const std::string& path) {
  std::vector<SimEvent> events;
  std::istringstream lines(readFile(path));
  for (std::string line; std::getline(lines, line);) {
    SimEvent e;
    std::istringstream fields(line);
    if (fields >> e.what >> e.process >> e.simulator >> e.run) events.push_back(e);
  }
  return events;
}

// `velsora-server worker ARGS...`: waits for its "verifying runs" line.
// Stopped with SIGTERM (SIGKILL after 10 s) when dropped; the kernel sends
// SIGKILL if the test dies first.
class WorkerProcess {
 public:
  WorkerProcess() = default;
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;
  ~WorkerProcess() { stop(); }

  bool start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const std::string& errorLog, std::string& why) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return (why = "pipe failed", false);
    std::vector<std::string> all = {VELSORA_SERVER_PATH, "worker"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(120);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      const int err = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (err < 0 || dup2(out[1], 1) < 0 || dup2(err, 2) < 0) _exit(120);
      execv(argv[0], argv.data());
      _exit(121);
    }
    close(out[1]);
    if (pid_ < 0) {
      close(out[0]);
      return (why = "fork failed", false);
    }
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c[256];
      const ssize_t n = read(out[0], c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (line.find("verifying runs") == std::string::npos) {
      stop();
      why = "the worker did not start: " + line + readFile(errorLog);
      return false;
    }
    return true;
  }

  void kill9() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  // SIGTERM and the exit status; -1 when it had to be killed.
  int stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      if (Clock::now() > deadline) {
        kill9();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

// A GET answered within 30 s: a 429 waits out its Retry-After.
Reply patientGet(Client& client, const std::string& path) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  Reply r = client.get(path);
  while (r.status == 429 && Clock::now() < deadline) {
    const int retry = std::max(1, std::atoi(r.header("Retry-After").c_str()));
    std::this_thread::sleep_for(std::chrono::seconds(retry));
    r = client.get(path);
  }
  return r;
}

long long queueOf(Client& client) {
  const Reply r = client.get("/healthz");
  return r.status == 200 && r.body.is_object() ? r.body.value("queue", -1LL) : -1;
}

struct Planned {
  int player = 0;
  int difficulty = 0;
  std::string ticket;
  std::uint32_t clock = 0;
  long long run = 0;  // the server's id once accepted
};

class ScaleOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    database_ = freshPostgresUri(why);
    if (database_.empty()) GTEST_SKIP() << why;
    // The servers find the password in their environment, as an operator's
    // would, so it stays out of the process list.
    address_ = database_;
    const std::string secret = ":" + sharedPostgres().password() + "@";
    address_.replace(address_.find(secret), secret.size(), "@");
    script_ = folder_ / "slow-sim";
    std::ofstream(script_) << SlowSimScript;
    ASSERT_EQ(chmod(script_.c_str(), 0700), 0);
  }

  std::map<std::string, std::string> env(const char* delaySeconds) const {
    return {{"PGPASSWORD", sharedPostgres().password()},
            {"FAKE_SIM", FAKE_SIM_PATH},
            {"SCALE_SIM_LOG", folder_ / "sim.log"},
            {"SCALE_SIM_DELAY", delaySeconds}};
  }

  // Verifications take a second; the wall-time limit, and with it the lease
  // a killed worker leaves behind, is as short as that allows.
  std::vector<std::string> common(int verifiers) const {
    return {"--db",          address_, "--sim",     Version + "=" + script_,
            "--sim-timeout", "8",      "--workers", std::to_string(verifiers)};
  }

  void startServer(ServerProcess& server, std::unique_ptr<Client>& client, int verifiers, const char* name) {
    std::string why;
    ASSERT_TRUE(server.start(common(verifiers), env("1"), folder_ / (std::string(name) + ".log"), why)) << why;
    client = std::make_unique<Client>(server.port());
  }

  void startWorker(WorkerProcess& worker, const char* delaySeconds, const char* name) {
    std::string why;
    ASSERT_TRUE(worker.start(common(1), env(delaySeconds), folder_ / (std::string(name) + ".log"), why)) << why;
  }

  std::string logs() const {
    std::string all;
    for (const char* name : {"a", "b", "worker1", "worker2", "sim"}) {
      all += std::string("--- ") + name + ".log\n" + readFile(folder_ / (std::string(name) + ".log"));
    }
    return all;
  }

  TempFolder folder_;
  std::string database_;  // with the password, for the test's own Store
  std::string address_;   // without it, for the processes
  std::string script_;
};

TEST_F(ScaleOutTest, EveryAcceptedRunEndsOnceThroughAKilledWorkerAndRestartedServers) {
  // Two servers that only answer at first, so every run of the first batch
  // is still queued when server A restarts.
  ServerProcess a, b;
  std::unique_ptr<Client> ca, cb;
  startServer(a, ca, 0, "a");
  startServer(b, cb, 0, "b");
  if (HasFatalFailure()) return;

  // Players and tickets from both servers, every ticket open at once.
  std::vector<std::string> tokens;
  for (int p = 0; p < Players; ++p) {
    tokens.push_back((p % 2 ? *cb : *ca).player("scale player " + std::to_string(p)));
    ASSERT_FALSE(tokens.back().empty()) << "player " << p;
  }
  std::vector<Planned> plan;
  for (int p = 0; p < Players; ++p) {
    for (int d = 0; d < 4; ++d) {
      Planned run;
      run.player = p;
      run.difficulty = d;
      const Reply t = ((p + d) % 2 ? *cb : *ca).ticket(tokens[p], Difficulties[d]);
      ASSERT_EQ(t.status, 201) << t.text;
      run.ticket = t.body.value("ticket", "");
      run.clock = t.body.value("clock", 0u);
      plan.push_back(run);
    }
  }
  // A second of play (60 passes) must have passed since the last ticket
  // before its replay can count: the server has no clock a test could set.
  const auto playable = Clock::now() + std::chrono::milliseconds(1000 + 200);

  std::set<long long> accepted;
  auto upload = [&](int index, Client& client) {
    Planned& run = plan[static_cast<std::size_t>(index)];
    ReplaySpec spec;
    spec.clock = run.clock;
    spec.passes = 60;
    spec.score = scoreOf(index);
    spec.version = Version;
    spec.nonce = "scale-run " + std::to_string(index);
    spec.directives = std::string("# fake-sim: difficulty ") + Difficulties[run.difficulty] + "\n" +
                      (refusedRun(index) ? "# fake-sim: mismatch\n" : "");
    const Reply r = client.upload(tokens[static_cast<std::size_t>(run.player)], run.ticket, makeReplay(spec));
    ASSERT_EQ(r.status, 202) << "run " << index << ": " << r.text;
    run.run = r.body.value("run", 0LL);
    EXPECT_TRUE(accepted.insert(run.run).second) << "run " << index << " got the id of another: " << run.run;
  };
  std::this_thread::sleep_until(playable);
  for (int i = 0; i < FirstBatch; ++i) {
    upload(i, i % 2 ? *ca : *cb);  // mostly not the server that issued the ticket
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(queueOf(*ca), FirstBatch);
  ASSERT_EQ(queueOf(*cb), FirstBatch);

  // Server A restarts with every run queued, and comes back verifying too.
  EXPECT_EQ(a.stop(), 0);
  startServer(a, ca, 1, "a");
  if (HasFatalFailure()) return;
  for (int i = 0; i < FirstBatch; ++i) {
    const Reply r = patientGet(*ca, "/api/v1/runs/" + std::to_string(plan[static_cast<std::size_t>(i)].run));
    EXPECT_EQ(r.status, 200) << "run " << i << " after the restart: " << r.text;
  }

  // Worker 1 dawdles (5 s a run); it is killed as soon as it has started one.
  WorkerProcess worker1, worker2;
  startWorker(worker1, "5", "worker1");
  startWorker(worker2, "1", "worker2");
  if (HasFatalFailure()) return;
  const long long killed = worker1.pid();
  int victim = -1;
  long long orphan = 0;
  const std::string simLog = folder_ / "sim.log";
  for (const auto deadline = Clock::now() + std::chrono::seconds(30); victim < 0 && Clock::now() < deadline;) {
    for (const SimEvent& e : simEvents(simLog)) {
      if (e.what == "start" && e.process == killed) {
        victim = e.run;
        orphan = e.simulator;
      }
    }
    if (victim < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(victim, 0) << "worker 1 started no simulator within 30 s\n" << logs();
  worker1.kill9();
  // Its simulator outlives it (a group of its own, no parent to end it); it
  // would end by itself in a few seconds, but this test started it.
  if (orphan > 1) kill(static_cast<pid_t>(-orphan), SIGKILL);
  const long long victimRun = plan[static_cast<std::size_t>(victim)].run;
  {
    const Reply r = patientGet(*cb, "/api/v1/runs/" + std::to_string(victimRun));
    EXPECT_EQ(r.body.value("state", ""), "running") << "the killed worker's run, mid-run: " << r.text;
  }

  // Server B restarts while the killed worker's run waits out its lease;
  // the rest of the uploads go to the new server processes.
  ASSERT_GT(queueOf(*cb), 0);
  EXPECT_EQ(b.stop(), 0);
  startServer(b, cb, 1, "b");
  if (HasFatalFailure()) return;
  for (int i = FirstBatch; i < Runs; ++i) {
    upload(i, i % 2 ? *ca : *cb);
    if (HasFatalFailure()) return;
  }
  // And server A again, its verifier likely busy, with runs still waiting.
  ASSERT_GT(queueOf(*ca), 0);
  EXPECT_EQ(a.stop(), 0);
  startServer(a, ca, 1, "a");
  if (HasFatalFailure()) return;

  // The killed worker's run comes back once its lease (the 8 s limit and a
  // minute) runs out; everything else well before.
  bool drained = false;
  for (const auto deadline = Clock::now() + std::chrono::seconds(200); !drained && Clock::now() < deadline;) {
    drained = queueOf(*ca) == 0;
    if (!drained) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(drained) << "runs still queued after 200 s\n" << logs();
  ASSERT_EQ(accepted.size(), static_cast<std::size_t>(Runs));

  // Each run's end, the same from both servers: nothing lost, nothing
  // ended as an error, the simulator's score for the verified ones.
  for (int i = 0; i < Runs; ++i) {
    const std::string path = "/api/v1/runs/" + std::to_string(plan[static_cast<std::size_t>(i)].run);
    for (Client* client : {ca.get(), cb.get()}) {
      const Reply r = patientGet(*client, path);
      ASSERT_EQ(r.status, 200) << "run " << i << ": " << r.text;
      if (refusedRun(i)) {
        EXPECT_EQ(r.body.value("state", ""), "rejected") << "run " << i << ": " << r.text;
        EXPECT_NE(r.body.value("reason", "").find("does not match"), std::string::npos) << r.text;
        EXPECT_EQ(r.body.value("score", -1LL), 0) << r.text;
      } else {
        EXPECT_EQ(r.body.value("state", ""), "verified") << "run " << i << ": " << r.text;
        EXPECT_EQ(r.body.value("score", -1LL), scoreOf(i)) << "run " << i << ": " << r.text;
      }
    }
  }

  // Exactly once: every claim started one simulator (the attempts the
  // store counted), the killed worker's run was claimed twice and every
  // other once, and for each run exactly one verifier that lived on saw its
  // simulator through.
  std::string error;
  std::unique_ptr<server::Store> store = server::openStore(database_, error);
  ASSERT_TRUE(store) << error;
  std::map<int, int> starts, killedStarts, seenThrough;
  for (const SimEvent& e : simEvents(simLog)) {
    if (e.what == "start") ++starts[e.run];
    if (e.what == "start" && e.process == killed) ++killedStarts[e.run];
    if (e.what == "done" && e.process != killed) ++seenThrough[e.run];
  }
  for (int i = 0; i < Runs; ++i) {
    const std::optional<server::Run> run = store->run(plan[static_cast<std::size_t>(i)].run);
    ASSERT_TRUE(run) << "run " << i;
    const int claims = i == victim ? 2 : 1;
    EXPECT_EQ(run->attempts, claims) << "run " << i << (i == victim ? " (the killed worker's)" : "");
    EXPECT_EQ(starts[i], run->attempts) << "simulators started for run " << i;
    EXPECT_EQ(killedStarts[i], i == victim ? 1 : 0) << "run " << i;
    EXPECT_EQ(seenThrough[i], 1) << "verifications seen through for run " << i;
  }

  // One board, the same through both servers: each player's EXTREME run,
  // but for the refused one.
  json expected = json::array();
  for (int p = 0; p < Players; ++p) {
    const int index = p * 4 + 3;
    if (!refusedRun(index)) expected.push_back({"scale player " + std::to_string(p), scoreOf(index)});
  }
  std::sort(expected.begin(), expected.end(), [](const json& l, const json& r) { return l[1] > r[1]; });
  for (Client* client : {ca.get(), cb.get()}) {
    const Reply board = patientGet(*client, "/api/v1/boards/EXTREME");
    ASSERT_EQ(board.status, 200) << board.text;
    json rows = json::array();
    for (const json& row : board.body.value("rows", json::array())) rows.push_back({row["name"], row["score"]});
    EXPECT_EQ(rows, expected) << board.text;
  }

  EXPECT_EQ(worker2.stop(), 0);
  EXPECT_EQ(a.stop(), 0);
  EXPECT_EQ(b.stop(), 0);
}

}  // namespace
