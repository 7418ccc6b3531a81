// One table of Store tests, run against both back ends: SQLite on a file in a
// fresh folder and PostgreSQL on a real server the test starts itself
// (postgres_harness.h). Whatever a server or worker relies on is checked here
// once for both: the conflicts the database decides, the queue's leases and
// attempts, the boards' order, and values that must come back byte for byte.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "server/replay_check.h"
#include "server/store.h"
#include "tests/server/postgres_harness.h"

namespace {

using server::Claim;
using server::Difficulty;
using server::Mode;
using server::Player;
using server::RunState;
using server::Store;
using server::StoreStatus;
using server::Ticket;

constexpr std::int64_t kIssued = 1'700'000'000'000;
constexpr std::int64_t kTicketLife = 30 * 60 * 1000;
constexpr std::int64_t kLease = 60'000;

// Names that break naive quoting, LIKE patterns, format strings and byte
// counting.
const char* const kHostile[] = {
    "O'Brien",
    "\"quoted\" name",
    "'; DROP TABLE players; --",
    "Robert'); DELETE FROM runs WHERE ('1'='1",
    "back\\slash \\x00 $1 %s %_",
    "Ünïcødé 名前 プレイヤー 🎮",
    "\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9 \xe2\x80\x8f mixed",
};

std::string replayBytes(int seed) {
  // Every byte value, NUL and invalid UTF-8 included, then a tail that
  // makes each replay distinct.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>((i + seed) & 0xff);
  bytes += "@end " + std::to_string(seed) + "\n";
  return bytes;
}

std::string sha(int n) {
  std::string text = std::to_string(n);
  return std::string(64 - text.size(), 'a') + text;
}

class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      char pattern[] = "/tmp/velsora-store-XXXXXX";
      ASSERT_NE(::mkdtemp(pattern), nullptr);
      folder_ = pattern;
      address_ = "sqlite:" + folder_ + "/board.sqlite";
    } else {
      std::string why;
      address_ = server_test::freshPostgresUri(why);
      ASSERT_FALSE(address_.empty()) << why;
    }
    store_ = open();
    ASSERT_NE(store_, nullptr);
    store_->migrate();
  }

  void TearDown() override {
    store_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // Another Store on the same database, as another thread or process opens.
  std::unique_ptr<Store> open() { return open(address_); }
  std::unique_ptr<Store> open(const std::string& address) {
    std::string error;
    std::unique_ptr<Store> store = server::openStore(address, error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  // A second database nobody has migrated yet.
  std::string freshAddress() {
    if (GetParam() == "sqlite") return "sqlite:" + folder_ + "/fresh.sqlite";
    std::string why;
    std::string uri = server_test::freshPostgresUri(why);
    EXPECT_FALSE(uri.empty()) << why;
    return uri;
  }

  Player player(const std::string& name) {
    Player made;
    EXPECT_EQ(store_->createPlayer(name, "key:" + name, "token:" + name, kIssued, made), StoreStatus::Ok) << name;
    return made;
  }

  Ticket issue(const Player& who, Difficulty difficulty = Difficulty::Normal, Mode mode = Mode::Ranked,
               const std::string& day = "2026-12-17", bool canRank = true) {
    Ticket ticket;
    ticket.id = "ticket-" + std::to_string(++tickets_);
    ticket.playerId = who.id;
    ticket.difficulty = difficulty;
    ticket.mode = mode;
    ticket.clock = 1'000'000'000u + static_cast<std::uint32_t>(tickets_);
    ticket.version = "1.0.0";
    ticket.issuedAt = kIssued;
    ticket.expiresAt = kIssued + kTicketLife;
    ticket.day = day;
    ticket.canRank = canRank;
    int abandoned = -1;
    store_->issueTicket(ticket, abandoned);
    return ticket;
  }

  server::Run runFor(const Ticket& ticket, int n) {
    server::Run run;
    run.playerId = ticket.playerId;
    run.ticketId = ticket.id;
    run.passes = 1000 + n;
    run.version = "1.0.0";
    run.sha256 = sha(n);
    run.playHash = "play " + sha(n);
    run.flags = "";
    run.uploadedAt = kIssued + n;
    return run;
  }

  // Uploads run n on the ticket; its replay is replayBytes(n) unless
  // `replay` is given.
  std::int64_t upload(const Ticket& ticket, int n, const std::string& replay = "") {
    std::int64_t id = 0;
    bool duplicate = false;
    EXPECT_EQ(store_->acceptRun(runFor(ticket, n), replay.empty() ? replayBytes(n) : replay, id, duplicate),
              StoreStatus::Ok)
        << n;
    return id;
  }

  // Verifies every queued run, oldest first, with the scores given by run id
  // (rejected when a run has none).
  void verifyAll(const std::map<std::int64_t, std::int64_t>& scores) {
    while (std::optional<Claim> claim = store_->claimRun("verifier", kIssued, kLease)) {
      auto score = scores.find(claim->run.id);
      const RunState state = score == scores.end() ? RunState::Rejected : RunState::Verified;
      ASSERT_TRUE(store_->finishRun(claim->run.id, "verifier", state, score == scores.end() ? 0 : score->second,
                                    state == RunState::Rejected ? "differs" : "", ""));
    }
  }

  // Takes the database back to the tables the first release of the server
  // made, as a database made then would be found: the steps added since
  // undone (the Store is closed meanwhile).
  void undoLaterSteps() {
    store_.reset();
    if (GetParam() == "sqlite") {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((folder_ + "/board.sqlite").c_str(), &db), SQLITE_OK);
      char* message = nullptr;
      const int rc =
          sqlite3_exec(db,
                       "DROP TABLE bests; DROP INDEX runs_by_play_hash; ALTER TABLE runs DROP COLUMN play_hash; "
                       "PRAGMA user_version = 0;",
                       nullptr, nullptr, &message);
      const std::string why = message ? message : "";
      sqlite3_free(message);
      sqlite3_close(db);
      ASSERT_EQ(rc, SQLITE_OK) << why;
    } else {
      pqxx::connection connection(address_);
      pqxx::work txn(connection);
      txn.exec(
          "DROP TABLE bests; ALTER TABLE runs DROP COLUMN play_hash; "
          "CREATE INDEX runs_verified ON runs (player_id, score DESC, uploaded_at, id) WHERE state = 'verified'; "
          "UPDATE velsora_schema SET version = 1");
      txn.commit();
    }
    store_ = open();
    ASSERT_TRUE(store_);
  }

  // A board as (rank, run, score, flags) rows, to compare whole boards.
  std::vector<std::tuple<int, std::int64_t, std::int64_t, std::string>> rowsOf(Difficulty difficulty, Mode mode,
                                                                               const std::string& day = "") {
    std::vector<std::tuple<int, std::int64_t, std::int64_t, std::string>> rows;
    for (const server::BoardRow& row : store_->board(difficulty, mode, day, 100))
      rows.emplace_back(row.rank, row.runId, row.score, row.flags);
    return rows;
  }

  std::string folder_;
  std::string address_;
  std::unique_ptr<Store> store_;
  int tickets_ = 0;
};

TEST_P(StoreTest, PlayersAreFoundByTokenAndATakenNameKeyConflicts) {
  Player alice = player("Alice");
  Player found;
  EXPECT_EQ(store_->createPlayer("ALICE", "key:Alice", "token:other", kIssued, found), StoreStatus::Conflict);
  std::optional<Player> byToken = store_->playerByTokenHash("token:Alice");
  ASSERT_TRUE(byToken);
  EXPECT_EQ(byToken->id, alice.id);
  EXPECT_EQ(byToken->name, "Alice");
  EXPECT_EQ(byToken->nameKey, "key:Alice");
  EXPECT_FALSE(store_->playerByTokenHash("token:ALICE"));
  EXPECT_FALSE(store_->playerByTokenHash(""));
  // A second connection sees the first's players at once.
  std::unique_ptr<Store> other = open();
  ASSERT_TRUE(other);
  EXPECT_EQ(other->createPlayer("Alice", "key:Alice", "token:third", kIssued, found), StoreStatus::Conflict);
  EXPECT_TRUE(other->playerByTokenHash("token:Alice"));
}

TEST_P(StoreTest, HostileStringsAndBinaryReplaysRoundTrip) {
  int n = 0;
  for (const char* text : kHostile) {
    ++n;
    SCOPED_TRACE(text);
    Player made;
    ASSERT_EQ(store_->createPlayer(text, std::string("key ") + text, std::string("token ") + text, kIssued, made),
              StoreStatus::Ok);
    std::optional<Player> found = store_->playerByTokenHash(std::string("token ") + text);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, text);
    EXPECT_EQ(found->nameKey, std::string("key ") + text);

    Ticket ticket;
    ticket.id = std::string("id ") + text;
    ticket.playerId = made.id;
    ticket.difficulty = Difficulty::Extreme;
    ticket.mode = Mode::Daily;
    ticket.clock = 4'294'967'295u;
    ticket.version = text;
    ticket.issuedAt = kIssued;
    ticket.expiresAt = kIssued + kTicketLife;
    ticket.day = "2026-12-17";
    int abandoned = -1;
    store_->issueTicket(ticket, abandoned);
    std::optional<Ticket> stored = store_->ticket(ticket.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->version, text);
    EXPECT_EQ(stored->clock, 4'294'967'295u);
    EXPECT_EQ(stored->mode, Mode::Daily);
    EXPECT_EQ(stored->difficulty, Difficulty::Extreme);

    server::Run run = runFor(ticket, n);
    run.version = text;
    run.flags = text;
    run.sha256 = std::string("sha ") + text;
    run.playHash = std::string("play ") + text;
    std::int64_t id = 0;
    bool duplicate = false;
    ASSERT_EQ(store_->acceptRun(run, replayBytes(n), id, duplicate), StoreStatus::Ok);
    std::optional<server::Run> back = store_->run(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version, text);
    EXPECT_EQ(back->flags, text);
    EXPECT_EQ(back->sha256, run.sha256);
    EXPECT_EQ(back->playHash, run.playHash);
    EXPECT_EQ(store_->replay(id), replayBytes(n));

    std::optional<Claim> claim = store_->claimRun(text, kIssued, kLease);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->replay, replayBytes(n));
    EXPECT_EQ(claim->ticket.version, text);
    ASSERT_TRUE(store_->finishRun(id, text, RunState::Rejected, 0, text, text));
    back = store_->run(id);
    EXPECT_EQ(back->reason, text);
    EXPECT_EQ(back->flags, text);
  }
  // Every value went in as a parameter: the tables are all still there.
  EXPECT_EQ(store_->queueDepth(), 0);
  EXPECT_TRUE(store_->playerByTokenHash(std::string("token ") + kHostile[0]));
  EXPECT_EQ(store_->keepSecret(kHostile[2], kHostile[3]), kHostile[3]);
}

TEST_P(StoreTest, ANewTicketAbandonsTheOpenOneOfItsDifficultyOnly) {
  Player alice = player("Alice");
  Player bob = player("Bob");
  Ticket first = issue(alice, Difficulty::Easy);
  Ticket hard = issue(alice, Difficulty::Hard);
  Ticket bobs = issue(bob, Difficulty::Easy);

  Ticket second = first;
  second.id = "second";
  second.clock = 42;
  int abandoned = -1;
  store_->issueTicket(second, abandoned);
  EXPECT_EQ(abandoned, 1);
  EXPECT_EQ(store_->ticket(first.id)->state, "abandoned");
  EXPECT_EQ(store_->ticket(hard.id)->state, "open");
  EXPECT_EQ(store_->ticket(bobs.id)->state, "open");

  std::optional<Ticket> stored = store_->ticket("second");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->state, "open");
  EXPECT_EQ(stored->playerId, alice.id);
  EXPECT_EQ(stored->difficulty, Difficulty::Easy);
  EXPECT_EQ(stored->mode, Mode::Ranked);
  EXPECT_EQ(stored->clock, 42u);
  EXPECT_EQ(stored->version, "1.0.0");
  EXPECT_EQ(stored->issuedAt, kIssued);
  EXPECT_EQ(stored->expiresAt, kIssued + kTicketLife);
  EXPECT_EQ(stored->day, "2026-12-17");
  EXPECT_TRUE(stored->canRank);
  EXPECT_FALSE(store_->ticket("nonexistent"));

  // A used ticket is not abandoned by the next one; the count only grows.
  upload(*stored, 1);
  Ticket third = second;
  third.id = "third";
  store_->issueTicket(third, abandoned);
  EXPECT_EQ(abandoned, 1);
  EXPECT_EQ(store_->ticket("second")->state, "used");
  Ticket fourth = second;
  fourth.id = "fourth";
  store_->issueTicket(fourth, abandoned);
  EXPECT_EQ(abandoned, 2);
  int bobsCount = -1;
  Ticket bobsNext = bobs;
  bobsNext.id = "bobs-next";
  store_->issueTicket(bobsNext, bobsCount);
  EXPECT_EQ(bobsCount, 1);
}

TEST_P(StoreTest, DailyTicketsAreCountedPerPlayerAndDay) {
  Player alice = player("Alice");
  Player bob = player("Bob");
  EXPECT_FALSE(store_->hadDailyTicket(alice.id, "2026-12-17"));
  issue(alice, Difficulty::Normal, Mode::Ranked, "2026-12-17");
  EXPECT_FALSE(store_->hadDailyTicket(alice.id, "2026-12-17"));
  Ticket daily = issue(alice, Difficulty::Normal, Mode::Daily, "2026-12-17");
  EXPECT_TRUE(store_->hadDailyTicket(alice.id, "2026-12-17"));
  EXPECT_FALSE(store_->hadDailyTicket(alice.id, "2026-12-18"));
  EXPECT_FALSE(store_->hadDailyTicket(bob.id, "2026-12-17"));
  Ticket later = issue(alice, Difficulty::Normal, Mode::Daily, "2026-12-17", false);
  EXPECT_TRUE(store_->ticket(daily.id)->canRank);
  EXPECT_FALSE(store_->ticket(later.id)->canRank);
}

TEST_P(StoreTest, UploadsAreRefusedForWhatTheTicketOrReplayForbids) {
  Player alice = player("Alice");
  Player bob = player("Bob");
  Ticket used = issue(alice, Difficulty::Easy);
  const std::int64_t firstRun = upload(used, 1);
  Ticket abandoned = issue(alice, Difficulty::Normal);
  issue(alice, Difficulty::Normal);
  Ticket open = issue(alice, Difficulty::Hard);
  Ticket bobs = issue(bob, Difficulty::Hard);

  struct Case {
    const char* name;
    server::Run run;
    StoreStatus status;
    bool duplicate;
  };
  server::Run unknown = runFor(open, 2);
  unknown.ticketId = "no such ticket";
  server::Run expired = runFor(open, 3);
  expired.uploadedAt = open.expiresAt;
  server::Run sameBytes = runFor(open, 1);
  sameBytes.playHash = "another game";
  server::Run sameGame = runFor(open, 8);
  sameGame.playHash = runFor(used, 1).playHash;
  server::Run notHers = runFor(bobs, 4);
  notHers.playerId = alice.id;
  const Case cases[] = {
      {"unknown ticket", unknown, StoreStatus::NotFound, false},
      {"another player's ticket", notHers, StoreStatus::Forbidden, false},
      {"expired ticket", expired, StoreStatus::Gone, false},
      {"abandoned ticket", runFor(abandoned, 5), StoreStatus::Gone, false},
      {"used ticket", runFor(used, 6), StoreStatus::Conflict, false},
      {"the same replay again", sameBytes, StoreStatus::Conflict, true},
      {"the same game in other bytes", sameGame, StoreStatus::Conflict, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int64_t id = -7;
    bool duplicate = !c.duplicate;
    EXPECT_EQ(store_->acceptRun(c.run, replayBytes(99), id, duplicate), c.status);
    EXPECT_EQ(duplicate, c.duplicate);
    // Nothing of a refused upload stays: no run, no queue entry, the open
    // ticket still open.
    EXPECT_EQ(store_->queueDepth(), 1);
    EXPECT_EQ(store_->ticket(open.id)->state, "open");
  }
  EXPECT_EQ(store_->ticket(bobs.id)->state, "open");

  // The accepted run: queued in the same transaction, every field kept.
  std::optional<server::Run> run = store_->run(firstRun);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->state, RunState::Queued);
  EXPECT_EQ(run->playerId, alice.id);
  EXPECT_EQ(run->ticketId, used.id);
  EXPECT_EQ(run->passes, 1001);
  EXPECT_EQ(run->version, "1.0.0");
  EXPECT_EQ(run->sha256, sha(1));
  EXPECT_EQ(run->playHash, "play " + sha(1));
  EXPECT_EQ(run->uploadedAt, kIssued + 1);
  EXPECT_EQ(run->attempts, 0);
  EXPECT_EQ(run->score, 0);
  EXPECT_EQ(store_->ticket(used.id)->state, "used");
  EXPECT_EQ(store_->replay(firstRun), replayBytes(1));
  EXPECT_FALSE(store_->run(firstRun + 1000));
  EXPECT_FALSE(store_->replay(firstRun + 1000));

  // Just before it expires the open ticket still takes a new replay.
  server::Run last = runFor(open, 7);
  last.uploadedAt = open.expiresAt - 1;
  std::int64_t id = 0;
  bool duplicate = true;
  EXPECT_EQ(store_->acceptRun(last, replayBytes(7), id, duplicate), StoreStatus::Ok);
  EXPECT_FALSE(duplicate);
  EXPECT_EQ(store_->queueDepth(), 2);
}

TEST_P(StoreTest, ClaimsTakeTheOldestRunWithItsTicketAndReplay) {
  Player alice = player("Alice");
  EXPECT_FALSE(store_->claimRun("w1", kIssued, kLease));
  std::vector<std::int64_t> ids;
  std::vector<Ticket> tickets;
  for (int n = 1; n <= 3; ++n) {
    tickets.push_back(issue(alice, static_cast<Difficulty>(n)));
    ids.push_back(upload(tickets.back(), n));
  }
  for (int n = 1; n <= 3; ++n) {
    std::optional<Claim> claim = store_->claimRun("w" + std::to_string(n), kIssued, kLease);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->run.id, ids[n - 1]);
    EXPECT_EQ(claim->run.state, RunState::Running);
    EXPECT_EQ(claim->run.attempts, 1);
    EXPECT_EQ(claim->run.sha256, sha(n));
    EXPECT_EQ(claim->ticket.id, tickets[n - 1].id);
    EXPECT_EQ(claim->ticket.clock, tickets[n - 1].clock);
    EXPECT_EQ(claim->ticket.difficulty, tickets[n - 1].difficulty);
    EXPECT_EQ(claim->replay, replayBytes(n));
  }
  EXPECT_FALSE(store_->claimRun("w4", kIssued + 1, kLease));
  EXPECT_EQ(store_->queueDepth(), 3);

  // Only the holder ends a run, and only once.
  EXPECT_FALSE(store_->finishRun(ids[0], "w2", RunState::Verified, 5, "", ""));
  EXPECT_TRUE(store_->finishRun(ids[0], "w1", RunState::Verified, 12345, "", "review"));
  EXPECT_FALSE(store_->finishRun(ids[0], "w1", RunState::Rejected, 0, "again", ""));
  EXPECT_TRUE(store_->finishRun(ids[1], "w2", RunState::Rejected, 0, "the replay differs at pass 7", ""));
  EXPECT_TRUE(store_->finishRun(ids[2], "w3", RunState::Error, 0, "the simulator failed", ""));
  std::optional<server::Run> verified = store_->run(ids[0]);
  EXPECT_EQ(verified->state, RunState::Verified);
  EXPECT_EQ(verified->score, 12345);
  EXPECT_EQ(verified->flags, "review");
  EXPECT_EQ(store_->run(ids[1])->state, RunState::Rejected);
  EXPECT_EQ(store_->run(ids[1])->reason, "the replay differs at pass 7");
  EXPECT_EQ(store_->run(ids[2])->state, RunState::Error);
  EXPECT_EQ(store_->queueDepth(), 0);
  EXPECT_FALSE(store_->claimRun("w1", kIssued + 10 * kLease, kLease));
}

TEST_P(StoreTest, AnExpiredLeaseIsClaimedAgainAndTheLoserCannotFinish) {
  Player alice = player("Alice");
  const std::int64_t id = upload(issue(alice), 1);
  ASSERT_TRUE(store_->claimRun("slow", kIssued, kLease));
  // Held until the lease ends, then free for another worker.
  EXPECT_FALSE(store_->claimRun("fast", kIssued + kLease - 1, kLease));
  std::optional<Claim> again = store_->claimRun("fast", kIssued + kLease + 1, kLease);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->run.id, id);
  EXPECT_EQ(again->run.attempts, 2);
  EXPECT_EQ(again->replay, replayBytes(1));
  EXPECT_FALSE(store_->finishRun(id, "slow", RunState::Verified, 999, "", ""));
  EXPECT_FALSE(store_->releaseRun(id, "slow", "late"));
  EXPECT_TRUE(store_->finishRun(id, "fast", RunState::Verified, 100, "", ""));
  EXPECT_EQ(store_->run(id)->score, 100);
  EXPECT_EQ(store_->run(id)->attempts, 2);
}

TEST_P(StoreTest, AReleasedRunIsQueuedAgainWithItsAttemptCounted) {
  Player alice = player("Alice");
  const std::int64_t id = upload(issue(alice), 1);
  ASSERT_TRUE(store_->claimRun("w1", kIssued, kLease));
  EXPECT_FALSE(store_->releaseRun(id, "w2", "not mine"));
  EXPECT_TRUE(store_->releaseRun(id, "w1", "the simulator was killed by signal 11"));
  std::optional<server::Run> run = store_->run(id);
  EXPECT_EQ(run->state, RunState::Queued);
  EXPECT_EQ(run->attempts, 1);
  EXPECT_EQ(run->reason, "the simulator was killed by signal 11");
  EXPECT_EQ(store_->queueDepth(), 1);
  EXPECT_FALSE(store_->finishRun(id, "w1", RunState::Verified, 1, "", ""));
  std::optional<Claim> claim = store_->claimRun("w2", kIssued + 1, kLease);
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->run.attempts, 2);
  EXPECT_TRUE(store_->finishRun(id, "w2", RunState::Verified, 7, "", ""));
}

TEST_P(StoreTest, ARunIsNeverHandedOutAFourthTime) {
  // Workers killed in the middle leave nothing behind but an expiring lease.
  Player alice = player("Alice");
  const std::int64_t crashing = upload(issue(alice, Difficulty::Easy), 1);
  std::int64_t now = kIssued;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    std::optional<Claim> claim = store_->claimRun("w" + std::to_string(attempt), now, kLease);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->run.id, crashing);
    EXPECT_EQ(claim->run.attempts, attempt);
    now += 2 * kLease;
  }
  const std::int64_t next = upload(issue(alice, Difficulty::Hard), 2);
  std::optional<Claim> claim = store_->claimRun("w4", now, kLease);
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->run.id, next);
  std::optional<server::Run> ended = store_->run(crashing);
  EXPECT_EQ(ended->state, RunState::Error);
  EXPECT_EQ(ended->attempts, 3);
  EXPECT_FALSE(ended->reason.empty());
  EXPECT_FALSE(store_->finishRun(crashing, "w3", RunState::Verified, 1, "", ""));
  EXPECT_EQ(store_->queueDepth(), 1);

  // The same through releases: the third release leaves it to the claim.
  const std::int64_t released = upload(issue(alice, Difficulty::Extreme), 3);
  ASSERT_TRUE(store_->finishRun(next, "w4", RunState::Verified, 10, "", ""));
  for (int attempt = 1; attempt <= 3; ++attempt) {
    claim = store_->claimRun("r", now, kLease);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->run.id, released);
    ASSERT_TRUE(store_->releaseRun(released, "r", "crashed"));
  }
  EXPECT_FALSE(store_->claimRun("r", now, kLease));
  EXPECT_EQ(store_->run(released)->state, RunState::Error);
  EXPECT_EQ(store_->queueDepth(), 0);
}

TEST_P(StoreTest, ConcurrentWorkersClaimEveryRunExactlyOnce) {
  Player alice = player("Alice");
  constexpr int kRuns = 24;
  std::set<std::int64_t> uploaded;
  for (int n = 0; n < kRuns; ++n) uploaded.insert(upload(issue(alice, static_cast<Difficulty>(n % 4)), n));
  constexpr int kWorkers = 4;
  std::vector<std::unique_ptr<Store>> stores;
  for (int w = 0; w < kWorkers; ++w) stores.push_back(open());
  std::vector<std::vector<std::int64_t>> claimed(kWorkers);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWorkers; ++w) {
    threads.emplace_back([&, w] {
      const std::string worker = "worker-" + std::to_string(w);
      try {
        while (std::optional<Claim> claim = stores[w]->claimRun(worker, kIssued, kLease)) {
          claimed[w].push_back(claim->run.id);
          if (claim->replay != replayBytes(static_cast<int>(claim->run.passes - 1000))) ++failures;
          if (!stores[w]->finishRun(claim->run.id, worker, RunState::Verified, claim->run.id, "", "")) ++failures;
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << worker << ": " << e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  std::multiset<std::int64_t> all;
  for (const auto& ids : claimed) all.insert(ids.begin(), ids.end());
  EXPECT_EQ(std::set<std::int64_t>(all.begin(), all.end()), uploaded);
  EXPECT_EQ(all.size(), uploaded.size()) << "a run was claimed twice";
  EXPECT_EQ(store_->queueDepth(), 0);
  // Each run scored its id, so Alice's best on each board is the last one
  // uploaded there, whichever worker finished which run first.
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    std::int64_t last = 0;
    int n = 0;
    for (std::int64_t id : uploaded) {
      if (n++ % 4 == d) last = id;
    }
    std::vector<server::BoardRow> board = store_->board(static_cast<Difficulty>(d), Mode::Ranked, "", 10);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].runId, last);
    EXPECT_EQ(board[0].score, last);
  }
}

TEST_P(StoreTest, ConcurrentStartsAndTicketsKeepOneOpenTicket) {
  // Several processes starting on one fresh database at once.
  const std::string fresh = freshAddress();
  constexpr int kStarters = 4;
  std::vector<std::unique_ptr<Store>> stores;
  for (int i = 0; i < kStarters; ++i) {
    stores.push_back(open(fresh));
    ASSERT_TRUE(stores.back());
  }
  std::vector<std::thread> threads;
  std::vector<std::string> secrets(kStarters);
  for (int i = 0; i < kStarters; ++i) {
    threads.emplace_back([&, i] {
      try {
        stores[i]->migrate();
        secrets[i] = stores[i]->keepSecret("daily-clock", "secret-" + std::to_string(i));
      } catch (const std::exception& e) {
        ADD_FAILURE() << "starter " << i << ": " << e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  for (int i = 1; i < kStarters; ++i) EXPECT_EQ(secrets[i], secrets[0]);
  EXPECT_EQ(stores[0]->keepSecret("daily-clock", "later"), secrets[0]);
  EXPECT_EQ(store_->keepSecret("daily-clock", "another database"), "another database");

  // Servers issuing tickets to one player at once.
  Player alice;
  ASSERT_EQ(stores[0]->createPlayer("Alice", "alice", "token", kIssued, alice), StoreStatus::Ok);
  constexpr int kEach = 10;
  for (int i = 0; i < kStarters; ++i) {
    threads.emplace_back([&, i] {
      try {
        for (int k = 0; k < kEach; ++k) {
          Ticket ticket;
          ticket.id = "t" + std::to_string(i) + "-" + std::to_string(k);
          ticket.playerId = alice.id;
          ticket.difficulty = Difficulty::Hard;
          ticket.issuedAt = kIssued;
          ticket.expiresAt = kIssued + kTicketLife;
          ticket.day = "2026-12-17";
          ticket.version = "1.0.0";
          int abandoned = 0;
          stores[i]->issueTicket(ticket, abandoned);
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << "issuer " << i << ": " << e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int open = 0;
  int abandoned = 0;
  for (int i = 0; i < kStarters; ++i) {
    for (int k = 0; k < kEach; ++k) {
      std::optional<Ticket> ticket = stores[0]->ticket("t" + std::to_string(i) + "-" + std::to_string(k));
      ASSERT_TRUE(ticket);
      open += ticket->state == "open";
      abandoned += ticket->state == "abandoned";
    }
  }
  EXPECT_EQ(open, 1);
  EXPECT_EQ(abandoned, kStarters * kEach - 1);
}

TEST_P(StoreTest, BoardsRankEachPlayersBestVerifiedRun) {
  Player alice = player("Alice");
  Player bob = player("Bob");
  Player carol = player("Carol");
  Player dave = player("Dave");
  std::map<std::int64_t, std::int64_t> scores;
  // Alice: 500 then 900. Bob: 900 later than Alice's, and 900 again later
  // still. Carol: 300. Dave: a rejected 5000 and a queued run.
  const std::int64_t alice500 = upload(issue(alice), 1);
  const std::int64_t alice900 = upload(issue(alice), 2);
  const std::int64_t bob900 = upload(issue(bob), 3);
  const std::int64_t bob900Again = upload(issue(bob), 4);
  const std::int64_t carol300 = upload(issue(carol), 5);
  upload(issue(dave), 6);
  // Other boards: Carol's better EXTREME run and daily run.
  const std::int64_t carolExtreme = upload(issue(carol, Difficulty::Extreme), 7);
  const std::int64_t carolDaily = upload(issue(carol, Difficulty::Normal, Mode::Daily), 8);
  scores = {{alice500, 500}, {alice900, 900},      {bob900, 900},     {bob900Again, 900},
            {carol300, 300}, {carolExtreme, 7000}, {carolDaily, 8000}};
  verifyAll(scores);
  upload(issue(dave), 9);  // queued, not on any board

  std::vector<server::BoardRow> board = store_->board(Difficulty::Normal, Mode::Ranked, "", 10);
  ASSERT_EQ(board.size(), 3u);
  const struct {
    int rank;
    const char* name;
    std::int64_t score;
    std::int64_t runId;
    std::int64_t passes;
  } expected[] = {
      {1, "Alice", 900, alice900, 1002}, {2, "Bob", 900, bob900, 1003}, {3, "Carol", 300, carol300, 1005}};
  for (std::size_t i = 0; i < board.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(board[i].rank, expected[i].rank);
    EXPECT_EQ(board[i].name, expected[i].name);
    EXPECT_EQ(board[i].score, expected[i].score);
    EXPECT_EQ(board[i].runId, expected[i].runId);
    EXPECT_EQ(board[i].passes, expected[i].passes);
    EXPECT_EQ(board[i].uploadedAt, kIssued + expected[i].passes - 1000);
    EXPECT_EQ(board[i].version, "1.0.0");
  }
  std::vector<server::BoardRow> top = store_->board(Difficulty::Normal, Mode::Ranked, "", 2);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[1].name, "Bob");
  std::vector<server::BoardRow> extreme = store_->board(Difficulty::Extreme, Mode::Ranked, "", 10);
  ASSERT_EQ(extreme.size(), 1u);
  EXPECT_EQ(extreme[0].runId, carolExtreme);
  EXPECT_TRUE(store_->board(Difficulty::Easy, Mode::Ranked, "", 10).empty());
}

TEST_P(StoreTest, DailyBoardsTakeTheirDayAndOnlyTicketsThatCanRank) {
  Player alice = player("Alice");
  Player bob = player("Bob");
  const std::int64_t aliceDay1 = upload(issue(alice, Difficulty::Normal, Mode::Daily, "2026-12-17"), 1);
  // Alice's second daily ticket that day plays and verifies but ranks nowhere.
  const std::int64_t aliceAgain = upload(issue(alice, Difficulty::Normal, Mode::Daily, "2026-12-17", false), 2);
  const std::int64_t bobDay1 = upload(issue(bob, Difficulty::Normal, Mode::Daily, "2026-12-17"), 3);
  const std::int64_t bobDay2 = upload(issue(bob, Difficulty::Normal, Mode::Daily, "2026-12-18"), 4);
  const std::int64_t aliceRanked = upload(issue(alice, Difficulty::Normal, Mode::Ranked, "2026-12-17"), 5);
  verifyAll({{aliceDay1, 100}, {aliceAgain, 99999}, {bobDay1, 200}, {bobDay2, 50}, {aliceRanked, 70}});
  EXPECT_EQ(store_->run(aliceAgain)->state, RunState::Verified);

  std::vector<server::BoardRow> day1 = store_->board(Difficulty::Normal, Mode::Daily, "2026-12-17", 10);
  ASSERT_EQ(day1.size(), 2u);
  EXPECT_EQ(day1[0].runId, bobDay1);
  EXPECT_EQ(day1[0].rank, 1);
  EXPECT_EQ(day1[1].runId, aliceDay1);
  EXPECT_EQ(day1[1].rank, 2);
  std::vector<server::BoardRow> day2 = store_->board(Difficulty::Normal, Mode::Daily, "2026-12-18", 10);
  ASSERT_EQ(day2.size(), 1u);
  EXPECT_EQ(day2[0].runId, bobDay2);
  EXPECT_TRUE(store_->board(Difficulty::Normal, Mode::Daily, "2026-12-19", 10).empty());
  std::vector<server::BoardRow> ranked = store_->board(Difficulty::Normal, Mode::Ranked, "", 10);
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_EQ(ranked[0].runId, aliceRanked);
}

// A player's runs on one board, verified (or rejected) in an order of the
// case's choosing, as workers finish them: after each, the one row the
// player has on the board.
TEST_P(StoreTest, EachBoardKeepsAPlayersBestInWhateverOrderRunsAreVerified) {
  struct Upload {
    std::int64_t score;  // -1: rejected
    const char* flags;
  };
  const struct {
    const char* name;
    std::vector<Upload> uploads;  // in upload order
    std::vector<int> finished;    // indexes into uploads, in verification order
    std::vector<int> best;        // the board's run after each (-1: none)
  } cases[] = {
      {"a higher score replaces the best", {{500, ""}, {900, ""}}, {0, 1}, {0, 1}},
      {"a lower score leaves it", {{900, ""}, {500, ""}}, {0, 1}, {0, 0}},
      {"a higher score verified first stays", {{500, ""}, {900, ""}}, {1, 0}, {1, 1}},
      {"on a tie the earlier upload stays", {{700, ""}, {700, ""}}, {0, 1}, {0, 0}},
      {"on a tie the earlier upload wins, verified last", {{700, ""}, {700, ""}, {700, ""}}, {2, 1, 0}, {2, 1, 0}},
      {"a rejected run never counts", {{-1, ""}, {100, ""}, {-1, ""}}, {0, 1, 2}, {-1, 1, 1}},
      {"a run flagged for review is a best like any", {{100, ""}, {200, "review"}}, {0, 1}, {0, 1}},
  };
  int player = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Player who = this->player("Player" + std::to_string(++player));
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < c.uploads.size(); ++i) ids.push_back(upload(issue(who), player * 10 + int(i)));
    // Every run of the case claimed at once, each by a worker of its own.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      std::optional<Claim> claim = store_->claimRun("w" + std::to_string(i), kIssued, kLease);
      ASSERT_TRUE(claim);
      ASSERT_EQ(claim->run.id, ids[i]);
    }
    for (std::size_t step = 0; step < c.finished.size(); ++step) {
      const int i = c.finished[step];
      const Upload& u = c.uploads[static_cast<std::size_t>(i)];
      ASSERT_TRUE(store_->finishRun(ids[static_cast<std::size_t>(i)], "w" + std::to_string(i),
                                    u.score < 0 ? RunState::Rejected : RunState::Verified,
                                    std::max<std::int64_t>(0, u.score), u.score < 0 ? "differs" : "", u.flags));
      const int want = c.best[step];
      std::vector<server::BoardRow> mine;
      for (const server::BoardRow& row : store_->board(Difficulty::Normal, Mode::Ranked, "", 100))
        if (row.name == who.name) mine.push_back(row);
      SCOPED_TRACE(step);
      if (want < 0) {
        EXPECT_TRUE(mine.empty());
        continue;
      }
      ASSERT_EQ(mine.size(), 1u);
      EXPECT_EQ(mine[0].runId, ids[static_cast<std::size_t>(want)]);
      EXPECT_EQ(mine[0].score, c.uploads[static_cast<std::size_t>(want)].score);
      EXPECT_EQ(mine[0].flags, c.uploads[static_cast<std::size_t>(want)].flags);
    }
  }
}

// A database made before the server kept each player's best per board and
// each run's play hash: the store started on it fills the bests from the
// runs, so every board reads as it did, and the play hashes from the
// replays, so a game stored then cannot be uploaded again; it keeps both
// from then on.
TEST_P(StoreTest, ADatabaseOfTheFirstReleaseKeepsItsBoardsAndGames) {
  Player alice = player("Alice");
  Player bob = player("Bob");
  const std::int64_t alice500 = upload(issue(alice), 1);
  const std::int64_t alice900 = upload(issue(alice), 2);
  const std::int64_t bob900 = upload(issue(bob), 3);
  const std::int64_t bobHard = upload(issue(bob, Difficulty::Hard), 4);
  const std::int64_t rejected = upload(issue(bob, Difficulty::Hard), 5);
  const std::int64_t aliceDaily = upload(issue(alice, Difficulty::Easy, Mode::Daily, "2026-12-17"), 6);
  const std::int64_t aliceAgain = upload(issue(alice, Difficulty::Easy, Mode::Daily, "2026-12-17", false), 7);
  const std::int64_t bobDaily = upload(issue(bob, Difficulty::Easy, Mode::Daily, "2026-12-18"), 8);
  // One game stored twice, the copy with a comment: the first release
  // compared bytes only.
  const std::string game =
      "velsora-replay 2\n@version 1.0.0\n@build release\n@table 0 0 0 0 0 0 0 0 0 0\n@clock 1000\n59 Left\n"
      "@check 59 0123456789abcdef\n@clock 1001\n1 Left\n@gameover 10\n@ranking 10 0 0 0 0 0 0 0 0 0\n@end 60\n";
  std::string gameHash;
  ASSERT_TRUE(server::playHashOf(game, gameHash));
  Player carol = player("Carol");
  const std::int64_t original = upload(issue(carol), 10, game);
  const std::int64_t copy = upload(issue(carol, Difficulty::Hard), 11, "# copied\n" + game);
  verifyAll({{alice500, 500},
             {alice900, 900},
             {bob900, 900},
             {bobHard, 40},
             {aliceDaily, 10},
             {aliceAgain, 99999},
             {bobDaily, 20}});
  ASSERT_EQ(store_->run(rejected)->state, RunState::Rejected);
  const auto normal = rowsOf(Difficulty::Normal, Mode::Ranked);
  const auto hard = rowsOf(Difficulty::Hard, Mode::Ranked);
  const auto day1 = rowsOf(Difficulty::Easy, Mode::Daily, "2026-12-17");
  const auto day2 = rowsOf(Difficulty::Easy, Mode::Daily, "2026-12-18");
  ASSERT_EQ(normal.size(), 2u);
  ASSERT_EQ(day1.size(), 1u);

  undoLaterSteps();
  store_->migrate();
  EXPECT_EQ(rowsOf(Difficulty::Normal, Mode::Ranked), normal);
  EXPECT_EQ(rowsOf(Difficulty::Hard, Mode::Ranked), hard);
  EXPECT_EQ(rowsOf(Difficulty::Easy, Mode::Daily, "2026-12-17"), day1);
  EXPECT_EQ(rowsOf(Difficulty::Easy, Mode::Daily, "2026-12-18"), day2);
  EXPECT_TRUE(rowsOf(Difficulty::Extreme, Mode::Ranked).empty());
  // The first of the two copies has the game's hash, the later one none;
  // a third copy is refused, replays the reader refuses keep none.
  EXPECT_EQ(store_->run(original)->playHash, gameHash);
  EXPECT_EQ(store_->run(copy)->playHash, "");
  EXPECT_EQ(store_->run(alice500)->playHash, "");
  server::Run third = runFor(issue(carol, Difficulty::Extreme), 12);
  third.playHash = gameHash;
  std::int64_t id = 0;
  bool duplicate = false;
  EXPECT_EQ(store_->acceptRun(third, "# a third copy\n" + game, id, duplicate), StoreStatus::Conflict);
  EXPECT_TRUE(duplicate);

  // From there on as on a new database: Bob's better run takes the lead.
  const std::int64_t bob1000 = upload(issue(bob), 9);
  verifyAll({{bob1000, 1000}});
  const auto after = rowsOf(Difficulty::Normal, Mode::Ranked);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(std::get<1>(after[0]), bob1000);
  EXPECT_EQ(std::get<1>(after[1]), alice900);
}

TEST_P(StoreTest, MigratingAgainKeepsEverything) {
  Player alice = player("Alice");
  const std::int64_t id = upload(issue(alice), 1);
  std::unique_ptr<Store> restarted = open();
  ASSERT_TRUE(restarted);
  restarted->migrate();
  restarted->migrate();
  EXPECT_TRUE(restarted->playerByTokenHash("token:Alice"));
  EXPECT_EQ(restarted->replay(id), replayBytes(1));
  EXPECT_EQ(restarted->queueDepth(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// What only the PostgreSQL back end meets: a server that restarts under its
// connections, and addresses that carry a password.
class PostgresStoreTest : public ::testing::Test {};

TEST_F(PostgresStoreTest, ConnectionErrorsNameNoPassword) {
  std::string why;
  const std::string uri = server_test::freshPostgresUri(why);
  ASSERT_FALSE(uri.empty()) << why;
  const std::string& password = server_test::sharedPostgres().password();
  const std::string port = std::to_string(server_test::sharedPostgres().port());
  const struct {
    const char* name;
    std::string uri;
    std::string secret;
  } cases[] = {
      {"wrong password", "postgresql://velsora:Wr0ngSecret@127.0.0.1:" + port + "/postgres", "Wr0ngSecret"},
      {"no such database", uri + "_missing", password},
      {"password parameter", "postgresql://velsora@127.0.0.1:" + port + "/postgres?password=Par4mSecret",
       "Par4mSecret"},
      {"bad percent escape", "postgresql://velsora:S3cret%zz@127.0.0.1:" + port + "/postgres", "S3cret"},
      {"nobody listening", "postgresql://velsora:" + password + "@127.0.0.1:1/postgres", password},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(server::openStore(c.uri, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find(c.secret), std::string::npos) << error;
    EXPECT_NE(error.find("PostgreSQL"), std::string::npos) << error;
  }
}

TEST_F(PostgresStoreTest, AStoreOutlivesADatabaseRestart) {
  std::string why;
  const std::string uri = server_test::freshPostgresUri(why);
  ASSERT_FALSE(uri.empty()) << why;
  std::string error;
  std::unique_ptr<Store> store = server::openStore(uri, error);
  ASSERT_TRUE(store) << error;
  store->migrate();
  Player alice;
  ASSERT_EQ(store->createPlayer("Alice", "alice", "token", kIssued, alice), StoreStatus::Ok);
  server_test::sharedPostgres().restart();
  // The first call after the restart may meet the broken connection; it says
  // so without the password, and the next call connects again.
  try {
    store->queueDepth();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).find(server_test::sharedPostgres().password()), std::string::npos);
  }
  EXPECT_TRUE(store->playerByTokenHash("token"));
}

}  // namespace
