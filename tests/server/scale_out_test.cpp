// The scoreboard scaled out and hit by faults: two servers and two workers
// on one PostgreSQL, each server on its own port, every one a real process.
// A worker is killed with SIGKILL while its simulator runs, and servers are
// restarted while runs wait; every accepted run must still end verified or
// refused, once, with nothing lost, within a deadline.
//
// The replays are the game's own, played by zenvalo-sim on each ticket's
// clock. The verifier is the same simulator behind a small shell wrapper
// that takes its time (so there is a "mid-run" to kill in) and notes in a
// log which process started it for which run and when it finished: the log
// is how the test tells a run verified once from a run verified twice.
#include <gtest/gtest.h>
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

// Input scripts that pick a difficulty on a fresh title page, run left and
// stand still: the game was over before the script ended on each of 400
// random clocks tried (EASY and NORMAL often outlive such a script).
struct Game {
  const char* difficulty;
  const char* script;
};
const Game Games[] = {{"HARD", "2\n1 Right\n1\n1 Right\n1\n1 Enter\n100 Left\n400\n"},
                      {"EXTREME", "2\n1 Left\n1\n1 Enter\n100 Left\n400\n"}};
constexpr int Players = 10;
constexpr int Runs = Players * 2;  // one ticket per player and difficulty, all open at once
constexpr int FirstBatch = 16;     // uploaded before any verifier runs; the rest after the faults
// Every fifth replay has a checkpoint changed: refused, not lost.
bool refusedRun(int index) { return index % 5 == 4; }

// The verifier every server and worker runs: the simulator after `delay`
// seconds, with a "start" and a "done" line per run in `log` ($PPID is the
// verifying process, a worker or a server; $$ the simulator's own process
// group, as the server starts it). A run is known by its ticket's clock.
// The server hands a verifier none of its environment, so the wrapper holds
// its settings itself.
std::string slowSimScript(const std::string& delay, const std::string& log, const std::string& simulator) {
  return "#!/bin/sh\n"
         "clock=\n"
         "previous=\n"
         "for arg in \"$@\"; do\n"
         "  [ \"$previous\" = --ranked-clock ] && clock=$arg\n"
         "  previous=$arg\n"
         "done\n"
         "echo \"start $PPID $$ $clock\" >> '" +
         log +
         "'\n"
         "sleep " +
         delay +
         "\n"
         "'" +
         simulator +
         "' \"$@\"\n"
         "status=$?\n"
         "echo \"done $PPID $$ $clock\" >> '" +
         log +
         "'\n"
         "exit $status\n";
}

struct SimEvent {
  std::string what;  // "start" or "done"
  long long process = 0;
  long long simulator = 0;
  long long clock = -1;  // the run's ticket's
};

std::vector<SimEvent> simEvents(const std::string& path) {
  std::vector<SimEvent> events;
  std::istringstream lines(readFile(path));
  for (std::string line; std::getline(lines, line);) {
    SimEvent e;
    std::istringstream fields(line);
    if (fields >> e.what >> e.process >> e.simulator >> e.clock) events.push_back(e);
  }
  return events;
}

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
  const Game* game = nullptr;
  std::string ticket;
  std::uint32_t clock = 0;
  std::string replay;
  long long score = 0;  // the replay's game over
  long long run = 0;    // the server's id once accepted
};

// Plays `script` on `clock` with the simulator in a fresh folder (so the
// game starts from an empty table) and gives the replay it writes; empty
// with `why` when it fails.
std::string recordReplay(const std::string& folder, const char* script, std::uint32_t clock, std::string& why) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/play.txt") << script;
  const std::string command = "cd '" + folder + "' && '" + ZENVALO_SIM_PATH +
                              "' --input play.txt --ranked-clock " + std::to_string(clock) +
                              " --write-replay game.replay > sim.out 2>&1";
  if (std::system(command.c_str()) != 0) {
    why = "zenvalo-sim did not record: " + readFile(folder + "/sim.out");
    return "";
  }
  return readFile(folder + "/game.replay");
}

// The value of a replay's only `@gameover` line; -1 when it holds none or
// more than one.
long long gameOverScore(const std::string& replay) {
  const std::size_t at = replay.find("\n@gameover ");
  if (at == std::string::npos || replay.find("\n@gameover ", at + 1) != std::string::npos) return -1;
  return std::atoll(replay.c_str() + at + 11);
}

// The replay with the last digit of its first checkpoint's hash changed:
// still a well-formed file, but not the game it claims.
std::string withWrongCheckpoint(std::string replay) {
  const std::size_t at = replay.find("\n@check ");
  if (at == std::string::npos) return replay;
  const std::size_t end = replay.find('\n', at + 1);
  char& digit = replay[end - 1];
  digit = digit == '0' ? '1' : '0';
  return replay;
}

class ScaleOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    database_ = freshPostgresUri(why);
    if (database_.empty()) GTEST_FAIL() << why;
    // The servers find the password in their environment, as an operator's
    // would, so it stays out of the process list.
    address_ = database_;
    const std::string secret = ":" + sharedPostgres().password() + "@";
    address_.replace(address_.find(secret), secret.size(), "@");
  }

  // The wrapper that waits `delaySeconds` before each verification.
  std::string script(const char* delaySeconds) const {
    const std::string path = folder_ / (std::string("slow-sim-") + delaySeconds);
    if (!std::filesystem::exists(path)) {
      std::ofstream(path) << slowSimScript(delaySeconds, folder_ / "sim.log", ZENVALO_SIM_PATH);
      EXPECT_EQ(chmod(path.c_str(), 0700), 0);
    }
    return path;
  }

  std::map<std::string, std::string> env() const { return {{"PGPASSWORD", sharedPostgres().password()}}; }

  // Verifications take a second; the wall-time limit, and with it the lease
  // a killed worker leaves behind, is as short as that allows.
  std::vector<std::string> common(int verifiers, const char* delaySeconds) const {
    return {"--db",          address_, "--sim",     Version + "=" + script(delaySeconds),
            "--sim-timeout", "8",      "--workers", std::to_string(verifiers)};
  }

  void startServer(ServerProcess& server, std::unique_ptr<Client>& client, int verifiers, const char* name) {
    std::string why;
    ASSERT_TRUE(server.start(common(verifiers, "1"), env(), folder_ / (std::string(name) + ".log"), why)) << why;
    client = std::make_unique<Client>(server.port());
  }

  void startWorker(ServerProcess& worker, const char* delaySeconds, const char* name) {
    std::string why;
    ASSERT_TRUE(
        worker.start(common(1, delaySeconds), env(), folder_ / (std::string(name) + ".log"), why, "worker"))
        << why;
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
  std::map<long long, int> byClock;  // how the verifier's log names a run
  for (int p = 0; p < Players; ++p) {
    for (const Game& game : Games) {
      Planned run;
      run.player = p;
      run.game = &game;
      const Reply t = (plan.size() % 2 ? *cb : *ca).ticket(tokens[static_cast<std::size_t>(p)], game.difficulty);
      ASSERT_EQ(t.status, 201) << t.text;
      run.ticket = t.body.value("ticket", "");
      run.clock = t.body.value("clock", 0u);
      ASSERT_TRUE(byClock.emplace(run.clock, static_cast<int>(plan.size())).second) << "two tickets, one clock";
      plan.push_back(run);
    }
  }
  // A replay counts only when its passes, at 60 a second, could have been
  // played since its ticket: the server has no clock a test could set, so
  // the uploads wait that long after the last ticket.
  const auto lastTicket = Clock::now();
  long long longest = 0;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    Planned& run = plan[i];
    std::string why;
    run.replay = recordReplay(folder_ / ("game" + std::to_string(i)), run.game->script, run.clock, why);
    ASSERT_FALSE(run.replay.empty()) << why;
    run.score = gameOverScore(run.replay);
    ASSERT_GE(run.score, 0) << "the script did not end exactly one game on clock " << run.clock << ":\n"
                            << run.replay;
    longest = std::max(longest, std::atoll(run.replay.c_str() + run.replay.rfind("\n@end ") + 6));
    if (refusedRun(static_cast<int>(i))) run.replay = withWrongCheckpoint(run.replay);
  }
  const auto playable = lastTicket + std::chrono::milliseconds(longest * 1000 / 60 + 500);

  std::set<long long> accepted;
  auto upload = [&](int index, Client& client) {
    Planned& run = plan[static_cast<std::size_t>(index)];
    const Reply r = client.upload(tokens[static_cast<std::size_t>(run.player)], run.ticket, run.replay);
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
  ServerProcess worker1, worker2;
  startWorker(worker1, "5", "worker1");
  startWorker(worker2, "1", "worker2");
  if (HasFatalFailure()) return;
  const long long killed = worker1.pid();
  int victim = -1;
  long long orphan = 0;
  const std::string simLog = folder_ / "sim.log";
  for (const auto deadline = Clock::now() + std::chrono::seconds(30); victim < 0 && Clock::now() < deadline;) {
    for (const SimEvent& e : simEvents(simLog)) {
      if (e.what == "start" && e.process == killed && byClock.count(e.clock)) {
        victim = byClock[e.clock];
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
        EXPECT_EQ(r.body.value("score", -1LL), plan[static_cast<std::size_t>(i)].score)
            << "run " << i << ": " << r.text;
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
    ASSERT_EQ(byClock.count(e.clock), 1u) << "a simulator for no run of this test: clock " << e.clock;
    const int i = byClock[e.clock];
    if (e.what == "start") ++starts[i];
    if (e.what == "start" && e.process == killed) ++killedStarts[i];
    if (e.what == "done" && e.process != killed) ++seenThrough[i];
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
  // Equal scores keep the order of upload, which is the order of the plan.
  json expected = json::array();
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (std::string(plan[i].game->difficulty) == "EXTREME" && !refusedRun(static_cast<int>(i)))
      expected.push_back({"scale player " + std::to_string(plan[i].player), plan[i].score});
  }
  std::stable_sort(expected.begin(), expected.end(), [](const json& l, const json& r) { return l[1] > r[1]; });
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
