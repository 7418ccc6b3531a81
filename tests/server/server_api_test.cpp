// The scoreboard's API and the threats it stands against, through a real
// server process on 127.0.0.1 and real HTTP. Every test runs against each
// database the machine can give: SQLite always, PostgreSQL when the
// PostgreSQL harness is there and can start one. The verifier is a
// stand-in simulator (fake_sim.cpp) that reports what the real one would,
// steered by comment lines in the replay; the real simulator's own test is
// at the end.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server_harness.h"

#if __has_include("postgres_harness.h")
#include "postgres_harness.h"
#define VELSORA_TEST_POSTGRES 1
#endif

using namespace server_test;

namespace {

std::string databaseFor(const std::string& kind, const TempFolder& folder, std::string& why) {
  if (kind == "sqlite") return "sqlite:" + (folder / "scores.sqlite");
#ifdef VELSORA_TEST_POSTGRES
  return server_test::freshPostgresUri(why);
#else
  why = "no PostgreSQL harness (tests/server/postgres_harness.h) in this tree";
  return "";
#endif
}

class ServerApiTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string why;
    database_ = databaseFor(GetParam(), folder_, why);
    if (database_.empty()) GTEST_FAIL() << why;
    restart({});
  }

  // (Re)starts the server with the stand-in simulator, `extra` options and
  // `env` added to its environment.
  void restart(const std::vector<std::string>& extra, const std::map<std::string, std::string>& env = {}) {
    server_.stop();
    std::vector<std::string> args = {
        "--db", database_, "--sim", std::string("1.0.0=") + FAKE_SIM_PATH, "--sim-timeout", "3", "--workers", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string why;
    std::map<std::string, std::string> all = env;
    all.emplace("XDG_DATA_HOME", folder_.path());
    ASSERT_TRUE(server_.start(args, all, folder_ / "server.log", why)) << why;
    client_ = std::make_unique<Client>(server_.port());
  }

  // A player with a ticket; the ticket's answer.
  json ticketFor(const std::string& token, const std::string& difficulty = "EXTREME",
                 const std::string& mode = "ranked") {
    const Reply r = client_->ticket(token, difficulty, mode);
    EXPECT_EQ(r.status, 201) << r.text;
    return r.body;
  }

  // A replay fit for `ticket`, unique in its bytes and in its game: the
  // keys it holds differ from plan to plan, so two plans on one daily clock
  // are two games.
  ReplayPlan planFor(const json& ticket) {
    ReplayPlan s;
    s.clock = ticket.value("clock", 0u);
    s.passes = 60;
    s.nonce = "run " + std::to_string(++nonce_) + " " + ticket.value("ticket", "");
    static const char* const keys[] = {"Left", "Right", "Up", "Down", "Z", "C"};
    s.keys.clear();
    for (int k = 0; k < 6; ++k) {
      if (nonce_ & (1 << k)) s.keys += std::string(s.keys.empty() ? "" : " ") + keys[k];
    }
    return s;
  }

  // Waits until a replay of `passes` passes could have been played since now.
  static void waitForPlay(std::int64_t passes) {
    std::this_thread::sleep_for(std::chrono::milliseconds(passes * 1000 / 60 + 150));
  }

  std::string log() { return readFile(folder_ / "server.log"); }

  TempFolder folder_;
  std::string database_;
  ServerProcess server_;
  std::unique_ptr<Client> client_;
  int nonce_ = 0;
};

bool isHexOf(const std::string& s, std::size_t n) {
  return s.size() == n && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_P(ServerApiTest, PlayersGetAHashedTokenAndUniqueNames) {
  const Reply made = client_->postJson("/api/v1/players", {{"name", "Zenko"}});
  ASSERT_EQ(made.status, 201) << made.text;
  EXPECT_EQ(made.body["name"], "Zenko");
  const std::string token = made.body["token"];
  EXPECT_TRUE(isHexOf(token, 32)) << token;

  // The same name in another case or width is taken; a refused name says why.
  for (const char* taken : {"zenko", "ZENKO", "\xEF\xBC\xBA\xEF\xBD\x85\xEF\xBD\x8E\xEF\xBD\x8B\xEF\xBD\x8F"}) {
    const Reply r = client_->postJson("/api/v1/players", {{"name", taken}});
    EXPECT_EQ(r.status, 409) << taken << ": " << r.text;
  }
  const Reply bad = client_->postJson("/api/v1/players", {{"name",
                                                           "ab\xE2\x80\x8B"
                                                           "cd"}});
  EXPECT_EQ(bad.status, 422);
  EXPECT_NE(bad.body.value("error", "").find("invisible"), std::string::npos) << bad.text;
  EXPECT_EQ(client_->post("/api/v1/players", "{\"name\":").status, 400);
  EXPECT_EQ(client_->postJson("/api/v1/players", {{"name", 42}}).status, 422);

  // The token works, and only its hash is in the database.
  EXPECT_EQ(client_->ticket(token).status, 201);
  if (GetParam() == "sqlite") {
    server_.stop();
    std::string stored;
    for (const char* suffix : {"", "-wal"}) stored += readFile(folder_ / (std::string("scores.sqlite") + suffix));
    EXPECT_EQ(stored.find(token), std::string::npos);
  }
}

TEST_P(ServerApiTest, TicketsNeedATokenAndANewOneAbandonsTheOld) {
  const std::string token = client_->player("Ticketer");
  ASSERT_FALSE(token.empty());
  struct Case {
    const char* name;
    std::string token;
    json body;
    int status;
  };
  const Case cases[] = {
      {"no token", "", {{"difficulty", "EASY"}, {"mode", "ranked"}}, 401},
      {"unknown token", std::string(32, 'a'), {{"difficulty", "EASY"}, {"mode", "ranked"}}, 401},
      {"bad difficulty", token, {{"difficulty", "INSANE"}, {"mode", "ranked"}}, 422},
      {"bad mode", token, {{"difficulty", "EASY"}, {"mode", "practice"}}, 422},
      {"missing mode", token, {{"difficulty", "EASY"}}, 422},
  };
  for (const Case& c : cases)
    EXPECT_EQ(client_->postJson("/api/v1/tickets", c.body, c.token).status, c.status) << c.name;

  const json first = ticketFor(token, "HARD");
  EXPECT_EQ(first["difficulty"], "HARD");
  EXPECT_EQ(first["mode"], "ranked");
  EXPECT_EQ(first["version"], "1.0.0");
  EXPECT_TRUE(isHexOf(first.value("ticket", ""), 32));
  EXPECT_EQ(first["abandoned"], 0);
  EXPECT_EQ(ticketFor(token, "EASY")["abandoned"], 0);  // another difficulty stays open
  const json second = ticketFor(token, "HARD");
  EXPECT_EQ(second["abandoned"], 1);
  EXPECT_NE(second["ticket"], first["ticket"]);

  // The abandoned ticket no longer takes a run.
  waitForPlay(60);
  const Reply late = client_->upload(token, first["ticket"], makeReplay(planFor(first)));
  EXPECT_EQ(late.status, 410) << late.text;
}

TEST_P(ServerApiTest, DailyTicketsShareTheDaysClockAndOnlyTheFirstRanks) {
  const std::string a = client_->player("DailyA"), b = client_->player("DailyB");
  const json a1 = ticketFor(a, "NORMAL", "daily");
  const json b1 = ticketFor(b, "HARD", "daily");
  const json a2 = ticketFor(a, "NORMAL", "daily");
  EXPECT_EQ(a1["clock"], b1["clock"]);
  EXPECT_EQ(a1["clock"], a2["clock"]);
  EXPECT_TRUE(a1["canRank"].get<bool>());
  EXPECT_TRUE(b1["canRank"].get<bool>());
  EXPECT_FALSE(a2["canRank"].get<bool>());

  // The clock is the same after a restart (its secret is in the database),
  // and no ranked ticket gets it by construction.
  restart({});
  EXPECT_EQ(ticketFor(b, "EASY", "daily")["clock"], a1["clock"]);

  // The second daily game of the day verifies but ranks nowhere; the first
  // of another player ranks on the day's board.
  ReplayPlan second = planFor(a2), first = planFor(b1);
  second.directives = "# fake-sim: difficulty NORMAL\n";
  first.directives = "# fake-sim: difficulty HARD\n";
  waitForPlay(60);
  const Reply up2 = client_->upload(a, a2["ticket"], makeReplay(second));
  const Reply up1 = client_->upload(b, b1["ticket"], makeReplay(first));
  ASSERT_EQ(up2.status, 202) << up2.text;
  ASSERT_EQ(up1.status, 202) << up1.text;
  EXPECT_EQ(client_->awaitRun(up2.body["run"]).body["state"], "verified");
  EXPECT_EQ(client_->awaitRun(up1.body["run"]).body["state"], "verified");
  EXPECT_TRUE(client_->get("/api/v1/boards/NORMAL?mode=daily").body["rows"].empty());
  const Reply hard = client_->get("/api/v1/boards/HARD?mode=daily&day=" + a1["day"].get<std::string>());
  ASSERT_EQ(hard.body["rows"].size(), 1u) << hard.text;
  EXPECT_EQ(hard.body["rows"][0]["name"], "DailyB");
  EXPECT_TRUE(client_->get("/api/v1/boards/HARD?mode=ranked").body["rows"].empty());
  EXPECT_TRUE(client_->get("/api/v1/boards/HARD?mode=daily&day=2000-01-01").body["rows"].empty());
}

TEST_P(ServerApiTest, AVerifiedRunTakesTheSimulatorsScoreOntoTheBoard) {
  const std::string token = client_->player("Grazer");
  const json ticket = ticketFor(token);
  ReplayPlan plan = planFor(ticket);
  plan.score = 999999;                           // what the client claims
  plan.directives = "# fake-sim: score 4321\n";  // what the simulator finds
  const std::string replay = makeReplay(plan);
  waitForPlay(plan.passes);
  const Reply up = client_->upload(token, ticket["ticket"], gzipped(replay), "gzip");
  ASSERT_EQ(up.status, 202) << up.text;
  EXPECT_EQ(up.body["state"], "queued");
  const long long run = up.body["run"];

  const Reply done = client_->awaitRun(run);
  EXPECT_EQ(done.body["state"], "verified") << done.text;
  EXPECT_EQ(done.body["score"], 4321);
  EXPECT_EQ(done.body["passes"], plan.passes);

  const Reply board = client_->get("/api/v1/boards/EXTREME?mode=ranked&limit=10");
  ASSERT_EQ(board.status, 200);
  ASSERT_EQ(board.body["rows"].size(), 1u) << board.text;
  const json& row = board.body["rows"][0];
  EXPECT_EQ(row["rank"], 1);
  EXPECT_EQ(row["name"], "Grazer");
  EXPECT_EQ(row["score"], 4321);
  EXPECT_EQ(row["run"], run);
  EXPECT_EQ(row["version"], "1.0.0");
  EXPECT_TRUE(row["flags"].empty());
  EXPECT_TRUE(client_->get("/api/v1/boards/HARD").body["rows"].empty());

  // The replay comes back byte for byte, as uploaded before compression.
  const Reply bytes = client_->get("/api/v1/replays/" + std::to_string(run) + ".replay");
  EXPECT_EQ(bytes.status, 200);
  EXPECT_EQ(bytes.text, replay);
  EXPECT_EQ(client_->get("/api/v1/replays/999999.replay").status, 404);
  EXPECT_EQ(client_->get("/api/v1/runs/999999").status, 404);
}

// Each rule a verified replay must meet, one broken at a time.
TEST_P(ServerApiTest, EachVerificationRuleRejectsItsRun) {
  const std::string token = client_->player("RuleBreaker");
  struct Case {
    const char* name;
    std::string difficulty;
    std::function<void(ReplayPlan&)> change;
    bool waitFirst;
    const char* state;
    const char* reason;  // part of the reason
  };
  const Case cases[] = {
      {"faithful", "EXTREME", [](ReplayPlan&) {}, true, "verified", ""},
      {"another difficulty", "HARD", [](ReplayPlan&) {}, true, "rejected", "played on EXTREME"},
      {"checkpoint mismatch", "EXTREME", [](ReplayPlan& s) { s.directives = "# fake-sim: mismatch\n"; }, true,
       "rejected", "does not match"},
      {"two games", "EXTREME", [](ReplayPlan& s) { s.gameOvers = 2; }, true, "rejected", "2 finished games"},
      {"no game over", "EXTREME", [](ReplayPlan& s) { s.gameOvers = 0; }, true, "rejected", "0 finished games"},
      {"no clock lines", "EXTREME", [](ReplayPlan& s) { s.clockLines = false; }, true, "rejected",
       "clock differs"},
      {"uploaded sooner than played", "EXTREME", [](ReplayPlan& s) { s.passes = 600; }, false, "rejected",
       "passes take 10 s"},
  };
  std::vector<std::pair<const Case*, long long>> runs;
  for (const Case& c : cases) {
    // A fresh ticket for each, waited for only where the case wants it.
    const json ticket = ticketFor(token, c.difficulty);
    ReplayPlan plan = planFor(ticket);
    c.change(plan);
    if (c.waitFirst) waitForPlay(plan.passes);
    const Reply up = client_->upload(token, ticket["ticket"], makeReplay(plan));
    ASSERT_EQ(up.status, 202) << c.name << ": " << up.text;
    runs.emplace_back(&c, up.body["run"].get<long long>());
  }
  for (const auto& [c, run] : runs) {
    const Reply r = client_->awaitRun(run);
    EXPECT_EQ(r.body["state"], c->state) << c->name << ": " << r.text;
    EXPECT_NE(r.body.value("reason", "").find(c->reason), std::string::npos) << c->name << ": " << r.text;
  }
}

TEST_P(ServerApiTest, InhumanInputIsVerifiedAndShownForReview) {
  const std::string token = client_->player("Botlike");
  const json ticket = ticketFor(token);
  ReplayPlan plan = planFor(ticket);
  plan.everyPassNewKeys = true;
  waitForPlay(plan.passes);
  const Reply up = client_->upload(token, ticket["ticket"], makeReplay(plan));
  ASSERT_EQ(up.status, 202) << up.text;
  const Reply r = client_->awaitRun(up.body["run"]);
  EXPECT_EQ(r.body["state"], "verified") << r.text;
  EXPECT_EQ(r.body["flags"], json::array({"review"}));
  const Reply board = client_->get("/api/v1/boards/EXTREME");
  ASSERT_EQ(board.body["rows"].size(), 1u);
  EXPECT_EQ(board.body["rows"][0]["flags"], json::array({"review"}));
}

// A verifier that crashes, prints nothing or hangs costs an attempt; after
// three the run is an error, and the worker still verifies the next run.
TEST_P(ServerApiTest, CrashingVerifiersEndInErrorAndTheWorkerLivesOn) {
  const std::string token = client_->player("Crasher");
  std::vector<long long> broken;
  for (const char* how : {"crash", "silent", "hang"}) {
    const json ticket = ticketFor(token, how == std::string("hang")    ? "HARD"
                                         : how == std::string("crash") ? "EXTREME"
                                                                       : "EASY");
    ReplayPlan plan = planFor(ticket);
    plan.directives = std::string("# fake-sim: ") + how + "\n";
    waitForPlay(plan.passes);
    const Reply up = client_->upload(token, ticket["ticket"], makeReplay(plan));
    ASSERT_EQ(up.status, 202) << up.text;
    broken.push_back(up.body["run"]);
  }
  for (long long run : broken) {
    const Reply r = client_->awaitRun(run, 90);
    EXPECT_EQ(r.body["state"], "error") << r.text;
    EXPECT_NE(r.body.value("reason", "").find("3 attempts"), std::string::npos) << r.text;
  }
  const json ticket = ticketFor(token);
  waitForPlay(60);
  const Reply up = client_->upload(token, ticket["ticket"], makeReplay(planFor(ticket)));
  ASSERT_EQ(up.status, 202) << up.text;
  EXPECT_EQ(client_->awaitRun(up.body["run"]).body["state"], "verified");
  EXPECT_TRUE(server_.running());
}

// A server that verifies nothing itself and a stateless worker process on
// the same database: the run is verified all the same.
TEST_P(ServerApiTest, ASeparateWorkerVerifies) {
  restart({"--workers", "0"});
  const std::string token = client_->player("Remote");
  const json ticket = ticketFor(token);
  waitForPlay(60);
  const Reply up = client_->upload(token, ticket["ticket"], makeReplay(planFor(ticket)));
  ASSERT_EQ(up.status, 202) << up.text;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(client_->get("/api/v1/runs/" + std::to_string(up.body["run"].get<long long>())).body["state"],
            "queued");

  ServerProcess worker;
  std::string why;
  ASSERT_TRUE(worker.start({"--db", database_, "--sim", std::string("1.0.0=") + FAKE_SIM_PATH}, {},
                           folder_ / "worker.log", why, "worker"))
      << why;
  EXPECT_EQ(client_->awaitRun(up.body["run"]).body["state"], "verified");
  EXPECT_EQ(worker.stop(), 0);
}

// Reads do not wait for writes: while an upload waits for the database (a
// connection of the test's holds SQLite's write lock, or the row lock of
// the upload's ticket on PostgreSQL), the board, a run and the health
// check are answered, and the upload goes through once the lock is let go.
TEST_P(ServerApiTest, ReadsAreAnsweredWhileAnUploadWaitsForTheDatabase) {
  const std::string token = client_->player("Patient");
  const json ticket = ticketFor(token);
  const std::string replay = makeReplay(planFor(ticket));
  waitForPlay(60);
  const json earlier = ticketFor(token, "HARD");
  waitForPlay(60);
  const Reply first = client_->upload(token, earlier["ticket"], makeReplay(planFor(earlier)));
  ASSERT_EQ(first.status, 202) << first.text;

  // The lock, held by another connection until the reads are answered.
  sqlite3* db = nullptr;
  std::unique_ptr<pqxx::connection> pg;
  std::unique_ptr<pqxx::work> holder;
  if (GetParam() == "sqlite") {
    ASSERT_EQ(sqlite3_open((folder_ / "scores.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  } else {
    pg = std::make_unique<pqxx::connection>(database_);
    holder = std::make_unique<pqxx::work>(*pg);
    holder->exec_params("SELECT 1 FROM tickets WHERE id = $1 FOR UPDATE", ticket["ticket"].get<std::string>());
  }
  std::atomic<bool> uploaded{false};
  Reply upload;
  std::thread uploader([&] {
    Client own(server_.port());
    upload = own.upload(token, ticket["ticket"], replay);
    uploaded = true;
  });
  if (pg) {
    // Until the upload is seen waiting for the row.
    pqxx::connection watcher(database_);
    for (int i = 0; i < 200; ++i) {
      pqxx::work look(watcher);
      if (look.exec1("SELECT count(*) FROM pg_locks WHERE NOT granted")[0].as<int>() > 0) break;
      look.commit();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  } else {
    // SQLite shows no waiter; the upload is given time to reach its lock.
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  const Reply board = client_->get("/api/v1/boards/HARD");
  const Reply run = client_->get("/api/v1/runs/" + std::to_string(first.body["run"].get<long long>()));
  const Reply health = client_->get("/healthz");
  const bool waiting = !uploaded;
  if (db) {
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  } else {
    holder->commit();
  }
  uploader.join();
  EXPECT_TRUE(waiting) << "the reads were answered only after the upload";
  EXPECT_EQ(board.status, 200) << board.text;
  EXPECT_EQ(run.status, 200) << run.text;
  EXPECT_EQ(health.status, 200) << health.text;
  EXPECT_EQ(upload.status, 202) << upload.text;
}

// The simulator's child process: nothing inherited but 0, 1 and 2, standard
// input from /dev/null, limits set, nicer than the server, the replay in a
// private folder under TMPDIR, and of the server's environment only TMPDIR,
// PATH and the sanitizers' settings (a database password may be there).
TEST_P(ServerApiTest, TheSimulatorRunsWithNothingInherited) {
  const std::string tmp = folder_ / "tmp";
  std::filesystem::create_directories(tmp);
  std::ofstream(tmp + "/fake-sim.log").flush();
  restart({}, {{"TMPDIR", tmp}, {"VELSORA_TEST_SECRET", "hunter2"}});
  const std::string token = client_->player("Watcher");
  const json ticket = ticketFor(token);
  waitForPlay(60);
  const Reply up = client_->upload(token, ticket["ticket"], makeReplay(planFor(ticket)));
  ASSERT_EQ(up.status, 202) << up.text;
  client_->awaitRun(up.body["run"]);
  const json seen = json::parse(readFile(tmp + "/fake-sim.log"), nullptr, false);
  ASSERT_TRUE(seen.is_object()) << readFile(tmp + "/fake-sim.log");
  const std::set<std::string> passed = {"TMPDIR", "PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};
  for (const std::string& name : seen["env"].get<std::vector<std::string>>())
    EXPECT_EQ(passed.count(name), 1u) << name << " reached the simulator";
  EXPECT_EQ(seen["fds"].get<std::set<int>>(), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(seen["stdin"], "/dev/null");
  EXPECT_EQ(seen["cpu"], 3);
  EXPECT_EQ(seen["nice"], std::min(getpriority(PRIO_PROCESS, 0) + 10, 19));  // the server's requests go first
#ifdef VELSORA_TEST_ADDRESS_LIMIT
  EXPECT_NE(seen["as"], -1);
#endif
  const std::string file = seen["file"];
  EXPECT_EQ(file.rfind(seen["cwd"].get<std::string>() + "/", 0), 0u) << file;
  EXPECT_EQ(file.rfind(tmp + "/", 0), 0u) << file;
  EXPECT_FALSE(std::filesystem::exists(seen["cwd"].get<std::string>()));  // removed afterwards
}

struct UploadCase {
  const char* name;
  std::function<std::string(const ReplayPlan&)> body;
  const char* encoding;
  int status;
  const char* error;  // part of the error
};

TEST_P(ServerApiTest, BadUploadsAreRefusedWithTheReadersReason) {
  const std::string token = client_->player("Uploader");
  const auto big = [](std::size_t n) { return std::string("velsora-replay 2\n") + std::string(n, '#'); };
  const UploadCase cases[] = {
      {"over 256 KiB", [&](const ReplayPlan&) { return big(300 * 1024); }, "", 413, "256 KiB"},
      {"over 256 KiB once inflated",
       [&](const ReplayPlan&) { return gzipped(std::string(64 * 1024 * 1024, '\n')); }, "gzip", 413, "256 KiB"},
      {"not a replay", [](const ReplayPlan&) { return std::string("1 Left\n"); }, "", 422, "not a replay"},
      {"cut short",
       [](const ReplayPlan& s) {
         std::string r = makeReplay(s);
         return r.substr(0, r.rfind("@end"));
       },
       "", 422, "cut short"},
      {"unknown line",
       [](const ReplayPlan& s) {
         std::string r = makeReplay(s);
         return r.insert(r.find("@table"), "@score 99999999\n");
       },
       "", 422, "line 4: unknown line"},
      {"more than an hour",
       [](ReplayPlan s) {
         s.passes = 216001;
         return makeReplay(s);
       },
       "", 422, "at most 216000"},
      {"debug build",
       [](ReplayPlan s) {
         s.build = "debug";
         return makeReplay(s);
       },
       "", 422, "debug build"},
      {"unknown version",
       [](ReplayPlan s) {
         s.version = "0.9.0";
         return makeReplay(s);
       },
       "", 422, "0.9.0 cannot be verified"},
      {"a clock off by one second",
       [](ReplayPlan s) {
         s.clockSkew = 1;
         return makeReplay(s);
       },
       "", 422, "the ticket's clock gives"},
      {"gzip that is not", [](const ReplayPlan& s) { return makeReplay(s); }, "gzip", 400, ""},
  };
  for (const UploadCase& c : cases) {
    const json ticket = ticketFor(token);
    const Reply r = client_->upload(token, ticket["ticket"], c.body(planFor(ticket)), c.encoding);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.text;
    EXPECT_NE(r.body.value("error", "").find(c.error), std::string::npos) << c.name << ": " << r.text;
  }
  EXPECT_TRUE(server_.running());
}

TEST_P(ServerApiTest, TicketsAreSingleUseAndTheirPlayersOwn) {
  const std::string owner = client_->player("Owner"), other = client_->player("Other");
  const json ticket = ticketFor(owner);
  const ReplayPlan plan = planFor(ticket);
  const std::string replay = makeReplay(plan);
  waitForPlay(plan.passes);

  EXPECT_EQ(client_->upload(other, ticket["ticket"], replay).status, 403);
  EXPECT_EQ(client_->upload(owner, std::string(32, '0'), replay).status, 404);
  EXPECT_EQ(client_->upload(owner, "'; DROP TABLE runs; --", replay).status, 400);
  EXPECT_EQ(client_->upload("", ticket["ticket"], replay).status, 401);
  ASSERT_EQ(client_->upload(owner, ticket["ticket"], replay).status, 202);
  EXPECT_EQ(client_->upload(owner, ticket["ticket"], replay).status, 409);  // used

  // A daily game is the same game for everyone that day: another player's
  // replay of it, uploaded on one's own daily ticket, is turned away.
  const json daily = ticketFor(owner, "EXTREME", "daily");
  const json copier = ticketFor(other, "EXTREME", "daily");
  const std::string dayReplay = makeReplay(planFor(daily));
  waitForPlay(60);
  ASSERT_EQ(client_->upload(owner, daily["ticket"], dayReplay).status, 202);
  const Reply copy = client_->upload(other, copier["ticket"], dayReplay);
  EXPECT_EQ(copy.status, 409);
  EXPECT_NE(copy.body.value("error", "").find("uploaded before"), std::string::npos) << copy.text;
}

// Every player plays the day on one clock and every replay can be
// downloaded: another player's daily game, taken from the server and
// written out differently, is the same game and is turned away, however its
// lines are written. A game of one's own on the same clock still goes in.
TEST_P(ServerApiTest, ACopiedDailyGameIsRefusedHoweverItsLinesAreWritten) {
  const std::string player = client_->player("DayPlayer"), copier = client_->player("DayCopier");
  const json daily = ticketFor(player, "EXTREME", "daily");
  const json copierTicket = ticketFor(copier, "EXTREME", "daily");
  ASSERT_EQ(daily["clock"], copierTicket["clock"]);
  waitForPlay(60);
  const Reply up = client_->upload(player, daily["ticket"], makeReplay(planFor(daily)));
  ASSERT_EQ(up.status, 202) << up.text;
  const Reply download =
      client_->get("/api/v1/replays/" + std::to_string(up.body["run"].get<long long>()) + ".replay");
  ASSERT_EQ(download.status, 200);
  const std::string original = download.text;
  const std::size_t firstStep = original.find("\n59 ") + 1;
  const std::size_t firstClock = original.find("@clock ");
  ASSERT_NE(firstStep, 0u);
  ASSERT_NE(firstClock, std::string::npos);

  const auto replaced = [](std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
      text.replace(at, what.size(), with);
    return text;
  };
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> edit;
  } copies[] = {
      {"a comment line added", [](std::string r) { return r.insert(r.find("@clock"), "# my own game\n"); }},
      {"blank lines and spaces",
       [&](const std::string& r) { return replaced(replaced(r, "\n@check", "\n\n@check"), "\n59 ", "\n59   "); }},
      {"key names in capitals",
       [&](const std::string& r) {
         std::string step = r.substr(firstStep, r.find('\n', firstStep) - firstStep);
         std::string upper = step;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return replaced(r, step, upper);
       }},
      {"a step split in two",
       [&](std::string r) {
         const std::string keys = r.substr(firstStep + 3, r.find('\n', firstStep) - firstStep - 3);
         return r.replace(firstStep, 2, "30 " + keys + "\n29");
       }},
      {"a clock line said twice",
       [&](std::string r) {
         const std::string line = r.substr(firstClock, r.find('\n', firstClock) - firstClock + 1);
         return r.insert(firstClock, line);
       }},
  };
  for (const auto& copy : copies) {
    const std::string edited = copy.edit(original);
    ASSERT_NE(edited, original) << copy.name;
    const Reply r = client_->upload(copier, copierTicket["ticket"], edited);
    EXPECT_EQ(r.status, 409) << copy.name << ": " << r.text << "\n" << edited;
    EXPECT_NE(r.body.value("error", "").find("uploaded before"), std::string::npos) << copy.name << ": " << r.text;
  }
  // The copier's own game on the day's clock: other keys, another game.
  const Reply own = client_->upload(copier, copierTicket["ticket"], makeReplay(planFor(copierTicket)));
  EXPECT_EQ(own.status, 202) << own.text;
}

TEST_P(ServerApiTest, FloodsGet429AndAFullQueue503) {
  restart({"--workers", "0", "--queue-limit", "2"});
  const std::string token = client_->player("Flooder");
  // Per player: tickets run out long before the address's budget.
  int limited = 0;
  std::string retryAfter;
  for (int i = 0; i < 30; ++i) {
    const Reply r = client_->ticket(token, "EASY");
    if (r.status == 429) {
      ++limited;
      retryAfter = r.header("Retry-After");
    }
  }
  EXPECT_GT(limited, 0);
  EXPECT_FALSE(retryAfter.empty());

  // A full queue (no verifier runs here) turns uploads away for now.
  restart({"--workers", "0", "--queue-limit", "2"});
  std::vector<int> statuses;
  const std::string queuer = client_->player("Queuer");
  std::vector<json> tickets;
  for (const char* d : {"EASY", "NORMAL", "HARD"}) tickets.push_back(ticketFor(queuer, d));
  waitForPlay(60);
  for (const json& t : tickets) {
    const Reply r = client_->upload(queuer, t["ticket"], makeReplay(planFor(t)));
    statuses.push_back(r.status);
    if (r.status == 503) {
      EXPECT_FALSE(r.header("Retry-After").empty());
    }
  }
  EXPECT_EQ(statuses, (std::vector<int>{202, 202, 503}));

  // Per address: every /api/ request counts.
  restart({});
  limited = 0;
  for (int i = 0; i < 120; ++i) limited += client_->get("/api/v1/boards/EASY").status == 429;
  EXPECT_GT(limited, 0);
  EXPECT_EQ(client_->get("/healthz").status, 200);  // outside the API's budget
}

// Behind a proxy every request comes from the proxy's address: with
// --trusted-proxy the per-address limit takes the client from the
// proxy's X-Forwarded-For, and from any other peer it ignores the header, so
// a client cannot pick an address of its own to escape the limit. Each case
// sends 120 board reads from 127.0.0.1 (60 at once and 10 a second are
// allowed per address).
TEST_P(ServerApiTest, TheAddressLimitTrustsForwardedForFromItsProxyOnly) {
  const struct {
    const char* name;
    const char* proxies;  // --trusted-proxy
    std::function<std::string(int)> forwardedFor;
    bool limited;
  } cases[] = {
      {"one client behind the proxy", "127.0.0.1", [](int) { return "203.0.113.7"; }, true},
      {"many clients behind the proxy", "127.0.0.1", [](int i) { return "203.0.113." + std::to_string(i % 250); },
       false},
      {"a chain of trusted proxies", "10.1.1.1,127.0.0.1,2001:db8::1",
       [](int i) { return "198.51.100." + std::to_string(i % 250) + ", 10.1.1.1, 2001:db8:0:0::1"; }, false},
      {"a client naming itself before the proxy's entry", "127.0.0.1",
       [](int i) { return "198.51.100." + std::to_string(i % 250) + ", 203.0.113.7"; }, true},
      {"the header from a peer that is no trusted proxy", "127.0.0.2",
       [](int i) { return "203.0.113." + std::to_string(i % 250); }, true},
  };
  for (const auto& c : cases) {
    restart({"--trusted-proxy", c.proxies});
    int limited = 0;
    for (int i = 0; i < 120; ++i) {
      const Reply r = client_->get("/api/v1/boards/EASY", {{"X-Forwarded-For", c.forwardedFor(i)}});
      ASSERT_TRUE(r.status == 200 || r.status == 429) << c.name << ": " << r.status << " " << r.text;
      limited += r.status == 429;
    }
    EXPECT_EQ(limited > 0, c.limited) << c.name << ": " << limited << " of 120 refused";
  }
}

// Names and fields carrying SQL or markup are data, stored and given back
// as written.
TEST_P(ServerApiTest, HostileTextStaysText) {
  const std::string names[] = {"x');DROP TABLE p", "<img src=x>", "a\" OR 1=1--"};
  for (const std::string& name : names) {
    const Reply r = client_->postJson("/api/v1/players", {{"name", name}});
    ASSERT_EQ(r.status, 201) << name << ": " << r.text;
    EXPECT_EQ(r.body["name"], name);
    const json ticket = ticketFor(r.body["token"]);
    waitForPlay(60);
    const Reply up = client_->upload(r.body["token"], ticket["ticket"], makeReplay(planFor(ticket)));
    ASSERT_EQ(up.status, 202) << up.text;
    client_->awaitRun(up.body["run"]);
  }
  const Reply board = client_->get("/api/v1/boards/EXTREME");
  std::set<std::string> shown;
  for (const json& row : board.body["rows"]) shown.insert(row["name"]);
  for (const std::string& name : names) EXPECT_EQ(shown.count(name), 1u) << name;

  EXPECT_EQ(client_->get("/api/v1/boards/EASY'--").status, 404);
  EXPECT_EQ(client_->get("/api/v1/boards/EASY?mode=daily&day=2026'--").status, 422);
  EXPECT_EQ(client_->get("/api/v1/boards/EASY?limit=1%27--").status, 422);
  EXPECT_EQ(client_->get("/api/v1/boards/EASY?mode=weekly").status, 422);
  EXPECT_EQ(client_->get("/api/v1/runs/1%20OR%201=1").status, 404);
}

// The board page: one file with nothing from elsewhere, names written as
// text, a way to check a score by hand, and honest about what it proves.
TEST_P(ServerApiTest, TheBoardPageStandsAlone) {
  const Reply page = client_->get("/");
  ASSERT_EQ(page.status, 200);
  const std::string& html = page.text;
  EXPECT_NE(page.header("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page.header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  for (const char* absent : {"http://", "https://", "innerHTML", "<link", "src=\""})
    EXPECT_EQ(html.find(absent), std::string::npos) << absent;
  for (const char* present : {"name=\"viewport\"", "/play/#replay=", "zenvalo-sim --verify", "textContent",
                              "who pressed the keys", "EXTREME", "daily"})
    EXPECT_NE(html.find(present), std::string::npos) << present;
  // No game under /play/ in a web folder without one. (Left to its default,
  // the server serves the build-web/ beside the sources whenever one has
  // been built there.)
  std::filesystem::create_directories(folder_ / "no-game");
  restart({"--web", folder_ / "no-game"});
  EXPECT_EQ(client_->get("/play/").status, 404);
}

TEST_P(ServerApiTest, TheWebBuildIsServedUnderPlay) {
  std::filesystem::create_directories(folder_ / "web");
  std::ofstream(folder_ / "web/index.html") << "<p>the game</p>";
  restart({"--web", folder_ / "web"});
  const Reply r = client_->get("/play/index.html");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.text, "<p>the game</p>");
  // The page's files carry the mark by which the page takes this server
  // as its scoreboard; the board and the API do not.
  EXPECT_EQ(r.header("X-Velsora-Scoreboard"), "1");
  EXPECT_EQ(client_->get("/play/").header("X-Velsora-Scoreboard"), "1");
  EXPECT_EQ(client_->get("/").header("X-Velsora-Scoreboard"), "");
  EXPECT_EQ(client_->get("/api/v1/boards/EASY").header("X-Velsora-Scoreboard"), "");
  const Reply escape = client_->get("/play/../scores.sqlite");
  EXPECT_NE(escape.status, 200);
  EXPECT_EQ(escape.text.find("SQLite"), std::string::npos);
}

// What the browser checks the type of: it compiles the program as it streams
// only when it comes as WebAssembly, and registers the page's service worker
// only when it comes as JavaScript (the server says nosniff); the manifest
// makes the page installable.
TEST_P(ServerApiTest, TheWebBuildsFilesComeWithTheirTypes) {
  const struct {
    const char* file;
    const char* type;
  } cases[] = {
      {"zenvalo.wasm", "application/wasm"},
      {"sw.js", "javascript"},
      {"manifest.webmanifest", "application/manifest+json"},
  };
  std::filesystem::create_directories(folder_ / "web");
  for (const auto& c : cases) std::ofstream(folder_ / (std::string("web/") + c.file)) << c.file;
  restart({"--web", folder_ / "web"});
  for (const auto& c : cases) {
    const Reply r = client_->get(std::string("/play/") + c.file);
    EXPECT_EQ(r.status, 200) << c.file;
    EXPECT_NE(r.header("Content-Type").find(c.type), std::string::npos)
        << c.file << ": " << r.header("Content-Type");
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, ServerApiTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The real simulator: games played on a ticket's clock and written as
// replays by zenvalo-sim, uploaded, and verified by zenvalo-sim again in the
// server's worker, over each database.
class ServerRealSimulatorTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string why;
    database_ = databaseFor(GetParam(), folder_, why);
    if (database_.empty()) GTEST_FAIL() << why;
    // The server verifies with this build's simulator, as it does by default.
    ASSERT_TRUE(server_.start({"--db", database_, "--workers", "1"}, {{"XDG_DATA_HOME", folder_.path()}},
                              folder_ / "server.log", why))
        << why;
    client_ = std::make_unique<Client>(server_.port());
  }

  // Plays `script` with the simulator from a fresh program on `clock` and
  // returns the replay it wrote (empty on failure, with its output in `why`).
  std::string record(const std::string& name, const std::string& script, long long clock, std::string& why) {
    std::ofstream(folder_ / (name + ".txt")) << script;
    const std::string command = "cd " + folder_.path() + " && " + ZENVALO_SIM_PATH + " --input " + name +
                                ".txt --ranked-clock " + std::to_string(clock) + " --write-replay " + name +
                                ".replay > " + name + ".out 2>&1";
    if (std::system(command.c_str()) != 0) {
      why = readFile(folder_ / (name + ".out"));
      return "";
    }
    return readFile(folder_ / (name + ".replay"));
  }

  TempFolder folder_;
  std::string database_;
  ServerProcess server_;
  std::unique_ptr<Client> client_;
};

// The value after `tag` on the first line starting with it, or -1.
long long valueOf(const std::string& replay, const std::string& tag) {
  const std::size_t at = replay.find("\n" + tag + " ");
  return at == std::string::npos ? -1 : std::atoll(replay.c_str() + at + 1 + tag.size() + 1);
}

// The replay's lines, without their line ends.
std::vector<std::string> linesOf(const std::string& replay) {
  std::vector<std::string> lines;
  std::istringstream in(replay);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The line number (1 for the first) of the `index`-th line (0 for the
// first) starting with `tag`, or 0.
int lineOf(const std::string& replay, const std::string& tag, int index) {
  const std::vector<std::string> lines = linesOf(replay);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n].rfind(tag + " ", 0) == 0 && index-- == 0) return static_cast<int>(n + 1);
  }
  return 0;
}

std::string lineAt(const std::string& replay, int number) { return linesOf(replay).at(number - 1); }

// The replay with line `number` replaced by `line`.
std::string withLine(const std::string& replay, int number, const std::string& line) {
  std::string out;
  int n = 0;
  for (const std::string& l : linesOf(replay)) out += (++n == number ? line : l) + "\n";
  return out;
}

TEST_P(ServerRealSimulatorTest, ARealRankedGameVerifiesAndForgedCopiesAreRefused) {
  // Two players on EXTREME at once, so both games' play time passes together.
  const std::string player = client_->player("RealGame"), other = client_->player("Tamperer");
  const Reply ticket = client_->ticket(player), otherTicket = client_->ticket(other);
  ASSERT_EQ(ticket.status, 201) << ticket.text;
  ASSERT_EQ(otherTicket.status, 201) << otherTicket.text;
  const auto issued = std::chrono::steady_clock::now();

  // EXTREME (one move left of EASY on a fresh title page), then left into
  // the shots: a graze or two and a game over within a few seconds.
  const std::string script = "2\n1 Left\n1\n1 Enter\n100 Left\n300\n";
  std::string why;
  const std::string replay = record("game", script, ticket.body["clock"].get<long long>(), why);
  ASSERT_FALSE(replay.empty()) << why;
  const long long score = valueOf(replay, "@gameover"), passes = valueOf(replay, "@end");
  ASSERT_GE(score, 0) << replay;
  ASSERT_GT(passes, 0) << replay;

  // One @clock value a second off: refused at the upload, naming the line
  // and both values, and the ticket still takes the faithful file.
  const int clockLine = lineOf(replay, "@clock", 2);
  ASSERT_NE(clockLine, 0) << replay;
  const long long right = std::atoll(lineAt(replay, clockLine).c_str() + 7);
  const std::string shifted = withLine(replay, clockLine, "@clock " + std::to_string(right + 1));
  const Reply refused = client_->upload(player, ticket.body["ticket"], shifted);
  EXPECT_EQ(refused.status, 422) << refused.text;
  const std::string reason = refused.body.value("error", "");
  EXPECT_NE(reason.find("line " + std::to_string(clockLine) + ": the @clock line after pass"), std::string::npos)
      << reason;
  EXPECT_NE(
      reason.find("reads " + std::to_string(right + 1) + "; the ticket's clock gives " + std::to_string(right)),
      std::string::npos)
      << reason;

  // The other player's game with one checkpoint changed: the upload takes
  // it (the reader cannot know), the simulator names the pass and line.
  const std::string otherReplay = record("other", script, otherTicket.body["clock"].get<long long>(), why);
  ASSERT_FALSE(otherReplay.empty()) << why;
  const int checkLine = lineOf(otherReplay, "@check", 0);
  ASSERT_NE(checkLine, 0) << otherReplay;
  const std::string check = lineAt(otherReplay, checkLine);  // "@check PASS HASH"
  const std::string checkPass = check.substr(7, check.find(' ', 7) - 7);
  const std::string forged =
      withLine(otherReplay, checkLine, check.substr(0, check.size() - 1) + (check.back() == '0' ? "1" : "0"));

  std::this_thread::sleep_until(issued + std::chrono::milliseconds(passes * 1000 / 60 + 200));
  const Reply up = client_->upload(player, ticket.body["ticket"], replay);
  ASSERT_EQ(up.status, 202) << up.text;
  const Reply forgedUp = client_->upload(other, otherTicket.body["ticket"], forged);
  ASSERT_EQ(forgedUp.status, 202) << forgedUp.text;

  const Reply r = client_->awaitRun(up.body["run"], 120);
  EXPECT_EQ(r.body["state"], "verified") << r.text << readFile(folder_ / "server.log");
  EXPECT_EQ(r.body["score"], score);
  EXPECT_EQ(r.body["passes"], passes);
  EXPECT_TRUE(r.body["flags"].empty()) << r.text;
  const Reply board = client_->get("/api/v1/boards/EXTREME");
  ASSERT_EQ(board.body["rows"].size(), 1u) << board.text;
  EXPECT_EQ(board.body["rows"][0]["name"], "RealGame");
  EXPECT_EQ(board.body["rows"][0]["score"], score);
  EXPECT_EQ(board.body["rows"][0]["run"], up.body["run"]);
  EXPECT_EQ(client_->get("/api/v1/replays/" + std::to_string(up.body["run"].get<long long>()) + ".replay").text,
            replay);

  const Reply f = client_->awaitRun(forgedUp.body["run"], 120);
  EXPECT_EQ(f.body["state"], "rejected") << f.text << readFile(folder_ / "server.log");
  EXPECT_NE(f.body.value("reason", "")
                .find("does not match its own record: does not match: pass " + checkPass + " (line " +
                      std::to_string(checkLine) + ")"),
            std::string::npos)
      << f.text;
}

INSTANTIATE_TEST_SUITE_P(Databases, ServerRealSimulatorTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(ServerOptionsTest, HelpAndRefusals) {
  TempFolder folder;
  const auto run = [&](const std::string& args) {
    const std::string out = folder / "out.txt";
    const int status =
        std::system((std::string(VELSORA_SERVER_PATH) + " " + args + " > " + out + " 2>&1").c_str());
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out));
  };
  const auto help = run("--help");
  EXPECT_EQ(help.first, 0);
  EXPECT_NE(help.second.find("worker"), std::string::npos);
  EXPECT_NE(help.second.find("--trusted-proxy"), std::string::npos);
  for (const char* bad :
       {"--bogus", "--workers many", "--listen nowhere", "--sim 1.0.0", "--sim 1.0.0=/nonexistent", "serve extra",
        "worker", "--web /nonexistent --db sqlite:/tmp/none", "--trusted-proxy nginx.internal",
        "--trusted-proxy 127.0.0.1,,::1", "--trusted-proxy 127.0.0.1:8080"}) {
    const auto r = run(bad);
    EXPECT_EQ(r.first, 2) << bad << ": " << r.second;
    EXPECT_EQ(std::count(r.second.begin(), r.second.end(), '\n'), 1) << bad << ": " << r.second;
  }
}

}  // namespace
