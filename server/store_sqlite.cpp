// The SQLite back end of the Store: one database file, one connection per
// Store object (each verifier thread opens its own, the HTTP side a few),
// write-ahead logging so readers never wait for the writer, and BEGIN
// IMMEDIATE for every transaction that writes, so two connections never
// deadlock on an upgrade. Every value is a bound parameter.
#include <sqlite3.h>

#include <mutex>
#include <stdexcept>
#include <utility>

#include "server/replay_check.h"
#include "server/store.h"

namespace server {

namespace {

// Base tables made with IF NOT EXISTS, so running this on every open leaves an existing database
// as it is. Later changes belong in Steps, because these statements never alter a table that
// already exists.
const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  token_hash TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tickets (
  id TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  difficulty INTEGER NOT NULL,
  mode TEXT NOT NULL,
  clock INTEGER NOT NULL,
  version TEXT NOT NULL,
  issued_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  day TEXT NOT NULL,
  can_rank INTEGER NOT NULL,
  state TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS tickets_by_player ON tickets(player_id, difficulty, state);
CREATE INDEX IF NOT EXISTS tickets_by_day ON tickets(player_id, mode, day);
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  ticket_id TEXT NOT NULL UNIQUE REFERENCES tickets(id),
  state TEXT NOT NULL,
  score INTEGER NOT NULL DEFAULT 0,
  reason TEXT NOT NULL DEFAULT '',
  passes INTEGER NOT NULL,
  version TEXT NOT NULL,
  sha256 TEXT NOT NULL UNIQUE,
  flags TEXT NOT NULL DEFAULT '',
  uploaded_at INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  worker TEXT,
  lease_until INTEGER,
  replay BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS runs_by_state ON runs(state, id);
CREATE TABLE IF NOT EXISTS secrets (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// The steps after the first release's tables, each run once and in order
// inside the migration's transaction; PRAGMA user_version counts the steps
// done (0 on a database the first release made). New steps are appended,
// never edited, and each sets user_version to its own number.
const char* const Steps[] = {
    // Each player's best verified run per board (day '' on the all-time
    // boards), kept by finishRun, so a board is the first rows of an index;
    // filled from the runs a database already holds.
    R"sql(
CREATE TABLE bests (
  difficulty INTEGER NOT NULL,
  mode TEXT NOT NULL,
  day TEXT NOT NULL,
  player_id INTEGER NOT NULL REFERENCES players(id),
  run_id INTEGER NOT NULL REFERENCES runs(id),
  score INTEGER NOT NULL,
  uploaded_at INTEGER NOT NULL,
  PRIMARY KEY (difficulty, mode, day, player_id)
);
CREATE INDEX bests_ranked ON bests(difficulty, mode, day, score DESC, uploaded_at, run_id);
INSERT INTO bests(difficulty, mode, day, player_id, run_id, score, uploaded_at)
  SELECT difficulty, mode, day, player_id, id, score, uploaded_at FROM (
    SELECT t.difficulty, t.mode, CASE WHEN t.mode = 'daily' THEN t.day ELSE '' END AS day, r.player_id, r.id,
      r.score, r.uploaded_at,
      ROW_NUMBER() OVER (PARTITION BY t.difficulty, t.mode, CASE WHEN t.mode = 'daily' THEN t.day ELSE '' END,
                         r.player_id ORDER BY r.score DESC, r.uploaded_at, r.id) AS nth
    FROM runs r JOIN tickets t ON t.id = r.ticket_id
    WHERE r.state = 'verified' AND t.can_rank = 1)
  WHERE nth = 1;
PRAGMA user_version = 1;
)sql",
    // The game a run plays (playHashOf), unique as the replay's bytes are;
    // fillPlayHashes gives the runs stored before it theirs.
    R"sql(
ALTER TABLE runs ADD COLUMN play_hash TEXT;
CREATE UNIQUE INDEX runs_by_play_hash ON runs(play_hash);
PRAGMA user_version = 2;
)sql",
};
constexpr int StepCount = static_cast<int>(sizeof Steps / sizeof Steps[0]);
// The step after which fillPlayHashes runs.
constexpr int PlayHashStep = 1;

// Claims a run gets at most; the worker ends a run as an error itself after
// its third crash, this catches the runs whose workers died with them.
constexpr std::int64_t MaxClaims = 3;

// Any text other than "daily", including an empty string, reads as Ranked.
Mode modeOf(const std::string& s) { return s == "daily" ? Mode::Daily : Mode::Ranked; }

// Error is returned whenever runStateNamed leaves the value as given.
RunState runStateOf(const std::string& s) {
  RunState state = RunState::Error;
  runStateNamed(s, state);
  return state;
}

// Thrown for every SQLite failure in this file; openSqliteStore turns one raised during migration
// into its error text.
class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One prepared statement; values bound by position (1-based, in order).
class Statement {
 public:
  // A length of -1 makes SQLite read the SQL up to its terminating NUL; a prepare failure throws,
  // so a Statement always holds a prepared handle.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw SqliteError(std::string("SQLite: ") + sqlite3_errmsg(db));
  }
  // Finalizing releases the statement's locks and bindings; callers scope Statements so this runs
  // before the next step of a transaction needs them gone.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The pre-increment makes the first bind go to parameter 1, so binds must be chained in the
  // order the placeholders appear.
  Statement& bind(std::int64_t v) {
    check(sqlite3_bind_int64(stmt_, ++bound_, v));
    return *this;
  }
  Statement& bind(const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the argument may be a temporary that dies
    // before step().
    check(sqlite3_bind_text(stmt_, ++bound_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // Bound as a BLOB rather than TEXT, so replay bytes are stored exactly, including any NUL or
  // invalid UTF-8.
  Statement& bindBlob(const std::string& v) {
    check(sqlite3_bind_blob(stmt_, ++bound_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // True while a row is there.
  bool step() {
    // Any code other than ROW or DONE throws, including SQLITE_BUSY once the busy timeout set in
    // openSqliteStore runs out.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqliteError(std::string("SQLite: ") + sqlite3_errmsg(db_));
  }
  // Runs a statement that returns no row; false on a UNIQUE violation.
  bool run() {
    // ROW counts as success too, so a write that also returns rows is not treated as an error.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    // Only UNIQUE violations become false; every other constraint, such as NOT NULL or a foreign
    // key, throws.
    if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) return false;
    throw SqliteError(std::string("SQLite: ") + sqlite3_errmsg(db_));
  }
  std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) {
    // Read through the blob accessor so text and the replay blob both come back as raw bytes with
    // their exact length. A NULL column, such as an unset play_hash, yields an empty string.
    const void* p = sqlite3_column_blob(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
  }

 private:
  // Every bind reports through here, so a bad parameter index or an out-of-memory error throws at
  // the bind rather than at step().
  void check(int rc) {
    if (rc != SQLITE_OK) throw SqliteError(std::string("SQLite: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  // Count of parameters bound so far; it is never reset, so each Statement binds one set of values
  // only once.
  int bound_ = 0;
};

// Order must match the offsets ticketFrom reads: id at 0 through state at 10.
const char* const TicketColumns =
    "id, player_id, difficulty, mode, clock, version, issued_at, expires_at, day, can_rank, state";

// Reads the eleven TicketColumns starting at column at; difficulty and clock are cast from the
// stored integers without range checks.
Ticket ticketFrom(Statement& s, int at) {
  Ticket t;
  t.id = s.text(at);
  t.playerId = s.integer(at + 1);
  t.difficulty = static_cast<Difficulty>(s.integer(at + 2));
  t.mode = modeOf(s.text(at + 3));
  t.clock = static_cast<std::uint32_t>(s.integer(at + 4));
  t.version = s.text(at + 5);
  t.issuedAt = s.integer(at + 6);
  t.expiresAt = s.integer(at + 7);
  t.day = s.text(at + 8);
  t.canRank = s.integer(at + 9) != 0;
  t.state = s.text(at + 10);
  return t;
}

// Order must match runFrom's offsets, with play_hash last at offset 12.
const char* const RunColumns =
    "id, player_id, ticket_id, state, score, reason, passes, version, sha256, flags, uploaded_at, attempts, "
    "play_hash";

// Reads the thirteen RunColumns starting at column at. A NULL integer column reads as 0, which is
// how SQLite converts NULL.
Run runFrom(Statement& s, int at) {
  Run r;
  r.id = s.integer(at);
  r.playerId = s.integer(at + 1);
  r.ticketId = s.text(at + 2);
  r.state = runStateOf(s.text(at + 3));
  r.score = s.integer(at + 4);
  r.reason = s.text(at + 5);
  r.passes = s.integer(at + 6);
  r.version = s.text(at + 7);
  r.sha256 = s.text(at + 8);
  r.flags = s.text(at + 9);
  r.uploadedAt = s.integer(at + 10);
  r.attempts = static_cast<int>(s.integer(at + 11));
  r.playHash = s.text(at + 12);  // empty for a copy stored before the hash was kept
  return r;
}

// Each method takes mutex_ first, so one connection serves one call at a time. That is required
// because openSqliteStore opens it with SQLITE_OPEN_NOMUTEX. Methods ending in Locked assume the
// lock is already held.
class SqliteStore final : public Store {
 public:
  // Takes ownership of an open connection; the destructor closes it.
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  ~SqliteStore() override { sqlite3_close_v2(db_); }

  // Creates the base schema, then applies the Steps not yet recorded, all in one transaction, so
  // an interrupted migration leaves user_version and the tables unchanged. For example, a database
  // at user_version 1 runs only Steps[1], then fillPlayHashes. A fresh file runs both steps, and
  // the fill finds no runs.
  void migrate() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction t(*this);
    exec(Schema);
    Statement version(db_, "PRAGMA user_version");
    version.step();
    // user_version is 0 on a database where it was never set, so a first-release file runs every
    // step.
    const std::int64_t done = version.integer(0);
    if (done > StepCount) {
      throw SqliteError("SQLite: the database's schema (step " + std::to_string(done) +
                        ") is newer than this program's (" + std::to_string(StepCount) + ")");
    }
    for (std::int64_t step = done; step < StepCount; ++step) {
      exec(Steps[step]);
      // Runs after the step adding play_hash has executed, so the column and its unique index
      // exist before any hash is written.
      if (step == PlayHashStep) fillPlayHashes();
    }
    t.commit();
  }

  // Conflict covers a duplicate name_key or token_hash alike; out is written only on success, and
  // the early return rolls the transaction back.
  StoreStatus createPlayer(const std::string& name, const std::string& nameKey, const std::string& tokenHash,
                           std::int64_t now, Player& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction t(*this);
    Statement s(db_, "INSERT INTO players(name, name_key, token_hash, created_at) VALUES (?, ?, ?, ?)");
    if (!s.bind(name).bind(nameKey).bind(tokenHash).bind(now).run()) return StoreStatus::Conflict;
    out.id = sqlite3_last_insert_rowid(db_);
    out.name = name;
    out.nameKey = nameKey;
    t.commit();
    return StoreStatus::Ok;
  }

  // Read without a transaction; a connection in WAL mode reads the last committed state without
  // waiting for a writer.
  std::optional<Player> playerByTokenHash(const std::string& tokenHash) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "SELECT id, name, name_key FROM players WHERE token_hash = ?");
    s.bind(tokenHash);
    if (!s.step()) return std::nullopt;
    return Player{s.integer(0), s.text(1), s.text(2)};
  }

  // Marks every open ticket of this player and difficulty as abandoned, in either mode, before
  // adding the new one. abandoned receives the player's total of abandoned tickets over all
  // difficulties and all time, counted after this call's own abandonments.
  void issueTicket(const Ticket& ticket, int& abandoned) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction t(*this);
    Statement old(
        db_, "UPDATE tickets SET state = 'abandoned' WHERE player_id = ? AND difficulty = ? AND state = 'open'");
    old.bind(ticket.playerId).bind(static_cast<std::int64_t>(ticket.difficulty)).run();
    Statement add(
        db_,
        "INSERT INTO tickets(id, player_id, difficulty, mode, clock, version, issued_at, expires_at, day, "
        "can_rank, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'open')");
    add.bind(ticket.id)
        .bind(ticket.playerId)
        .bind(static_cast<std::int64_t>(ticket.difficulty))
        .bind(std::string(modeName(ticket.mode)))
        .bind(static_cast<std::int64_t>(ticket.clock))
        .bind(ticket.version)
        .bind(ticket.issuedAt)
        .bind(ticket.expiresAt)
        .bind(ticket.day)
        .bind(std::int64_t{ticket.canRank ? 1 : 0});
    // The throw leaves the transaction uncommitted, so the abandonments above are rolled back as
    // well.
    if (!add.run()) throw SqliteError("SQLite: a ticket with that id exists");
    Statement count(db_, "SELECT COUNT(*) FROM tickets WHERE player_id = ? AND state = 'abandoned'");
    count.bind(ticket.playerId).step();
    abandoned = static_cast<int>(count.integer(0));
    t.commit();
  }

  // Counts a daily ticket of that day in any state, whether open, used or abandoned.
  bool hadDailyTicket(std::int64_t playerId, const std::string& day) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "SELECT 1 FROM tickets WHERE player_id = ? AND mode = 'daily' AND day = ? LIMIT 1");
    return s.bind(playerId).bind(day).step();
  }

  std::optional<Ticket> ticket(const std::string& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return ticketLocked(id);
  }

  // The checks run in this order: missing ticket, another player's ticket, already used, then
  // abandoned or expired. An upload at exactly expiresAt counts as expired: with expiresAt 5000
  // and uploadedAt 5000, the result is Gone. duplicate is set only when the replay matches a
  // stored one, by file hash or play hash, or the insert hits a UNIQUE column.
  StoreStatus acceptRun(const Run& run, const std::string& replay, std::int64_t& runId, bool& duplicate) override {
    std::lock_guard<std::mutex> lock(mutex_);
    duplicate = false;
    Transaction t(*this);
    const std::optional<Ticket> ticket = ticketLocked(run.ticketId);
    if (!ticket) return StoreStatus::NotFound;
    if (ticket->playerId != run.playerId) return StoreStatus::Forbidden;
    if (ticket->state == "used") return StoreStatus::Conflict;
    if (ticket->state != "open" || ticket->expiresAt <= run.uploadedAt) return StoreStatus::Gone;
    // Checked before the insert so an ordinary duplicate is reported without relying on the
    // constraint; the insert's UNIQUE failure below still covers a second path to the same case.
    Statement same(db_, "SELECT 1 FROM runs WHERE sha256 = ? OR play_hash = ?");
    if (same.bind(run.sha256).bind(run.playHash).step()) {
      duplicate = true;
      return StoreStatus::Conflict;
    }
    Statement add(db_,
                  "INSERT INTO runs(player_id, ticket_id, state, passes, version, sha256, play_hash, flags, "
                  "uploaded_at, replay) VALUES (?, ?, 'queued', ?, ?, ?, ?, ?, ?, ?)");
    add.bind(run.playerId).bind(run.ticketId).bind(run.passes).bind(run.version).bind(run.sha256);
    add.bind(run.playHash).bind(run.flags).bind(run.uploadedAt).bindBlob(replay);
    if (!add.run()) {
      duplicate = true;
      return StoreStatus::Conflict;
    }
    runId = sqlite3_last_insert_rowid(db_);
    // Done in the same transaction as the insert, so a ticket is never left open with a run stored
    // against it.
    Statement use(db_, "UPDATE tickets SET state = 'used' WHERE id = ?");
    use.bind(run.ticketId).run();
    t.commit();
    return StoreStatus::Ok;
  }

  std::optional<Run> run(std::int64_t id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return runLocked(id);
  }

  std::optional<std::string> replay(std::int64_t runId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "SELECT replay FROM runs WHERE id = ?");
    if (!s.bind(runId).step()) return std::nullopt;
    return s.text(0);
  }

  // Counts runs waiting plus those being verified, including running rows whose lease has lapsed.
  std::int64_t queueDepth() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "SELECT COUNT(*) FROM runs WHERE state IN ('queued', 'running')");
    s.step();
    return s.integer(0);
  }

  // Takes the lowest-id run that is queued or running with a lapsed lease, and leases it to worker
  // until now plus leaseMs. A NULL lease_until never compares less than now, so it never counts as
  // lapsed. Runs already claimed MaxClaims times are ended as errors on the way, and the loop
  // moves on to the next candidate.
  std::optional<Claim> claimRun(const std::string& worker, std::int64_t now, std::int64_t leaseMs) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction t(*this);
    std::int64_t id = 0;
    for (;;) {
      Statement pick(
          db_,
          "SELECT id, attempts FROM runs WHERE state = 'queued' OR (state = 'running' AND lease_until < ?) "
          "ORDER BY id LIMIT 1");
      // The commit keeps any runs the loop ended as errors even when no run is left to claim.
      if (!pick.bind(now).step()) {
        t.commit();  // keeps the runs ended below
        return std::nullopt;
      }
      id = pick.integer(0);
      // attempts counts earlier claims. For example, a run claimed twice reads 2 and is taken,
      // becoming 3; once that lease lapses, the next pick reads 3 and ends it.
      if (pick.integer(1) < MaxClaims) break;
      // Its verifiers never finished (killed with their worker, or killing
      // it): a fourth would fare no better.
      Statement end(db_,
                    "UPDATE runs SET state = 'error', reason = ?, worker = NULL, lease_until = NULL WHERE id = ?");
      end.bind(std::string("the verifier did not finish in 3 attempts")).bind(id).run();
    }
    Statement take(db_,
                   "UPDATE runs SET state = 'running', worker = ?, lease_until = ?, attempts = attempts + 1 "
                   "WHERE id = ?");
    // attempts grows here, not in finishRun, so a worker that dies mid-run still uses up a claim.
    take.bind(worker).bind(now + leaseMs).bind(id).run();
    Claim claim;
    claim.run = *runLocked(id);
    claim.ticket = *ticketLocked(claim.run.ticketId);
    Statement bytes(db_, "SELECT replay FROM runs WHERE id = ?");
    bytes.bind(id).step();
    claim.replay = bytes.text(0);
    t.commit();
    return claim;
  }

  // Only the worker still holding the run's lease can finish it. A run whose lease was taken by
  // another worker after lapsing changes no row, and the call returns false without touching
  // bests.
  bool finishRun(std::int64_t runId, const std::string& worker, RunState state, std::int64_t score,
                 const std::string& reason, const std::string& flags) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction t(*this);
    Statement s(db_,
                "UPDATE runs SET state = ?, score = ?, reason = ?, flags = ?, worker = NULL, lease_until = NULL "
                "WHERE id = ? AND worker = ? AND state = 'running'");
    s.bind(std::string(runStateName(state))).bind(score).bind(reason).bind(flags).bind(runId).bind(worker).run();
    const bool done = sqlite3_changes(db_) == 1;
    // The upsert inserts nothing when the ticket has can_rank 0. Row values compare left to right,
    // so the new run replaces the kept one on a higher score, then an earlier upload, then a lower
    // id. For example, with a kept score of 500 uploaded at 1000, a new 500 uploaded at 900
    // replaces it, and a new 500 uploaded at 1100 does not.
    if (done && state == RunState::Verified) {
      // The player's best on the run's board: this run unless the one kept
      // scored more, or as much and was uploaded first (runs are verified
      // in any order).
      Statement best(
          db_,
          "INSERT INTO bests(difficulty, mode, day, player_id, run_id, score, uploaded_at)"
          " SELECT t.difficulty, t.mode, CASE WHEN t.mode = 'daily' THEN t.day ELSE '' END, r.player_id, r.id,"
          "   r.score, r.uploaded_at"
          " FROM runs r JOIN tickets t ON t.id = r.ticket_id WHERE r.id = ? AND t.can_rank = 1"
          " ON CONFLICT(difficulty, mode, day, player_id) DO UPDATE SET"
          "   run_id = excluded.run_id, score = excluded.score, uploaded_at = excluded.uploaded_at"
          " WHERE (-excluded.score, excluded.uploaded_at, excluded.run_id)"
          "   < (-bests.score, bests.uploaded_at, bests.run_id)");
      best.bind(runId).run();
    }
    t.commit();
    return done;
  }

  // Puts the run back in the queue without resetting attempts, so released runs still count toward
  // MaxClaims.
  bool releaseRun(std::int64_t runId, const std::string& worker, const std::string& reason) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction t(*this);
    Statement s(db_,
                "UPDATE runs SET state = 'queued', reason = ?, worker = NULL, lease_until = NULL "
                "WHERE id = ? AND worker = ? AND state = 'running'");
    s.bind(reason).bind(runId).bind(worker).run();
    const bool done = sqlite3_changes(db_) == 1;
    t.commit();
    return done;
  }

  // Ties on score and upload time are ordered by run id. Each row's rank is its position in the
  // result, so no two rows share a rank.
  std::vector<BoardRow> board(Difficulty difficulty, Mode mode, const std::string& day, int limit) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first rows of bests_ranked, however many runs the board holds.
    Statement s(db_,
                "SELECT p.name, r.score, r.passes, r.uploaded_at, r.version, r.id, r.flags"
                " FROM bests b JOIN runs r ON r.id = b.run_id JOIN players p ON p.id = b.player_id"
                " WHERE b.difficulty = ? AND b.mode = ? AND b.day = ?"
                " ORDER BY b.score DESC, b.uploaded_at, b.run_id LIMIT ?");
    s.bind(static_cast<std::int64_t>(difficulty)).bind(std::string(modeName(mode)));
    // Non-daily boards are stored under day '', so the caller's day is ignored for them.
    s.bind(mode == Mode::Daily ? day : std::string()).bind(static_cast<std::int64_t>(limit));
    std::vector<BoardRow> rows;
    while (s.step()) {
      BoardRow row;
      row.rank = static_cast<int>(rows.size()) + 1;
      row.name = s.text(0);
      row.score = s.integer(1);
      row.passes = s.integer(2);
      row.uploadedAt = s.integer(3);
      row.version = s.text(4);
      row.runId = s.integer(5);
      row.flags = s.text(6);
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // The first value stored under a name stays. Later calls return that value and discard fresh, so
  // connections racing at startup all agree on one secret.
  std::string keepSecret(const std::string& name, const std::string& fresh) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction t(*this);
    // OR IGNORE skips the insert when the name exists, instead of failing on the primary key.
    Statement add(db_, "INSERT OR IGNORE INTO secrets(name, value) VALUES (?, ?)");
    add.bind(name).bind(fresh).run();
    Statement get(db_, "SELECT value FROM secrets WHERE name = ?");
    get.bind(name).step();
    std::string value = get.text(0);
    t.commit();
    return value;
  }

 private:
  // BEGIN IMMEDIATE ... COMMIT, rolled back when left without commit (an
  // early return or an exception).
  class Transaction {
   public:
    // IMMEDIATE takes the write lock at BEGIN, so a transaction that reads and then writes cannot
    // fail to upgrade partway through.
    explicit Transaction(SqliteStore& store) : store_(store) { store_.exec("BEGIN IMMEDIATE"); }
    // Uses sqlite3_exec directly so the destructor never throws; ROLLBACK errors are ignored.
    ~Transaction() {
      if (!done_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // If COMMIT throws, done_ stays false and the destructor rolls back.
    void commit() {
      store_.exec("COMMIT");
      done_ = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    SqliteStore& store_;
    bool done_ = false;
  };

  // Runs SQL that may hold several statements, and takes no parameters, so it is used only for
  // fixed text; the error message SQLite allocates is freed before throwing.
  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw SqliteError("SQLite: " + text);
    }
  }

  // Gives the runs stored before play hashes were kept theirs, a batch at a
  // time, in upload order: of several copies of one game the first gets
  // the hash and the others keep none (they stay as they are). A replay the
  // reader refuses keeps none either.
  void fillPlayHashes() {
    // after holds the last id seen, advanced even for replays playHashOf refuses, so each batch
    // starts past the previous one and the loop ends on the first empty batch.
    for (std::int64_t after = 0;;) {
      std::vector<std::pair<std::int64_t, std::string>> hashes;
      bool any = false;
      {
        // The batch statement is finalized when this block closes, before any update below runs.
        Statement batch(db_, "SELECT id, replay FROM runs WHERE id > ? ORDER BY id LIMIT 500");
        batch.bind(after);
        while (batch.step()) {
          any = true;
          after = batch.integer(0);
          std::string hash;
          if (playHashOf(batch.text(1), hash)) hashes.emplace_back(after, hash);
        }
      }
      if (!any) return;
      // The NOT EXISTS guard skips a hash already given to an earlier id, so the unique index
      // never rejects an update and later copies keep NULL.
      for (const auto& [id, hash] : hashes) {
        Statement keep(db_,
                       "UPDATE runs SET play_hash = ? WHERE id = ? "
                       "AND NOT EXISTS (SELECT 1 FROM runs WHERE play_hash = ?)");
        keep.bind(hash).bind(id).bind(hash).run();
      }
    }
  }

  // Caller must hold mutex_; runs inside whatever transaction the caller opened.
  std::optional<Ticket> ticketLocked(const std::string& id) {
    Statement s(db_, (std::string("SELECT ") + TicketColumns + " FROM tickets WHERE id = ?").c_str());
    if (!s.bind(id).step()) return std::nullopt;
    return ticketFrom(s, 0);
  }

  std::optional<Run> runLocked(std::int64_t id) {
    Statement s(db_, (std::string("SELECT ") + RunColumns + " FROM runs WHERE id = ?").c_str());
    if (!s.bind(id).step()) return std::nullopt;
    return runFrom(s, 0);
  }

  sqlite3* db_;
  // Guards db_ for every public method, since the connection has no mutex of its own.
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's per-connection locking; SqliteStore's mutex_ takes its place.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = "cannot open the SQLite database '" + path + "': " + (db ? sqlite3_errmsg(db) : "out of memory");
    // sqlite3_open_v2 can return a handle even on failure, so it is closed here; a null handle is
    // a no-op for sqlite3_close_v2.
    sqlite3_close_v2(db);
    return nullptr;
  }
  // Several connections (the HTTP side, each verifier) share the file: wait
  // for a writer rather than fail, and let readers read meanwhile.
  sqlite3_busy_timeout(db, 10000);
  char* message = nullptr;
  if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;",
                   nullptr, nullptr, &message) != SQLITE_OK) {
    error = "cannot set up the SQLite database '" + path + "': " + (message ? message : "unknown error");
    sqlite3_free(message);
    sqlite3_close_v2(db);
    return nullptr;
  }
  // From here the store owns db, so the early return below closes the connection through the
  // store's destructor.
  auto store = std::make_unique<SqliteStore>(db);
  try {
    store->migrate();
  } catch (const std::exception& e) {
    error = "cannot make the tables in '" + path + "': " + e.what();
    return nullptr;
  }
  return store;
}

}  // namespace server
