// The PostgreSQL back end of the Store: any number of servers and workers on
// one database. The database does the coordination: unique constraints decide
// conflicts (a name key, a replay's sha256, one open ticket per player and
// difficulty), row locks order the uploads of one ticket and the tickets of
// one player, and the verification queue is the runs table itself, claimed
// with FOR UPDATE SKIP LOCKED under a lease.
//
// Each Store holds one connection (a server opens a few for its HTTP side and
// one per verifier thread) and runs every operation as one transaction. Values only ever travel as bound
// parameters; the only text put into SQL is this file's own.
#include <pqxx/pqxx>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/replay_check.h"
#include "server/store.h"

namespace server {
namespace {

// A run that started this many verifiers without a result ends as an error
// at the next claim instead of going out again (the SQLite back end keeps the
// same rule).
constexpr int kMaxAttempts = 3;

// Serialises migrations of concurrent starters: CREATE ... IF NOT EXISTS alone
// races on the system catalogues when two processes create the same table.
constexpr std::int64_t kMigrationLock = 0x56656c736f7261;  // "Velsora"

// Each step runs once, in order, inside the migration's locked transaction;
// schema_version remembers how many ran. New steps are appended, never edited.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE players (
  id          BIGSERIAL PRIMARY KEY,
  name        TEXT NOT NULL,
  name_key    TEXT NOT NULL UNIQUE,
  token_hash  TEXT NOT NULL UNIQUE,
  created_at  BIGINT NOT NULL
);
CREATE TABLE tickets (
  id          TEXT PRIMARY KEY,
  player_id   BIGINT NOT NULL REFERENCES players(id),
  difficulty  SMALLINT NOT NULL CHECK (difficulty BETWEEN 0 AND 3),
  mode        TEXT NOT NULL CHECK (mode IN ('ranked', 'daily')),
  clock       BIGINT NOT NULL,
  version     TEXT NOT NULL,
  issued_at   BIGINT NOT NULL,
  expires_at  BIGINT NOT NULL,
  day         TEXT NOT NULL,
  can_rank    BOOLEAN NOT NULL,
  state       TEXT NOT NULL CHECK (state IN ('open', 'used', 'abandoned'))
);
CREATE UNIQUE INDEX tickets_one_open ON tickets (player_id, difficulty) WHERE state = 'open';
CREATE INDEX tickets_player_day ON tickets (player_id, day) WHERE mode = 'daily';
CREATE TABLE runs (
  id           BIGSERIAL PRIMARY KEY,
  player_id    BIGINT NOT NULL REFERENCES players(id),
  ticket_id    TEXT NOT NULL UNIQUE REFERENCES tickets(id),
  state        TEXT NOT NULL CHECK (state IN ('queued', 'running', 'verified', 'rejected', 'error')),
  score        BIGINT NOT NULL DEFAULT 0,
  reason       TEXT NOT NULL DEFAULT '',
  passes       BIGINT NOT NULL,
  version      TEXT NOT NULL,
  sha256       TEXT NOT NULL UNIQUE,
  flags        TEXT NOT NULL DEFAULT '',
  uploaded_at  BIGINT NOT NULL,
  attempts     INTEGER NOT NULL DEFAULT 0,
  worker       TEXT NOT NULL DEFAULT '',
  lease_until  BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX runs_waiting ON runs (id) WHERE state IN ('queued', 'running');
CREATE INDEX runs_verified ON runs (player_id, score DESC, uploaded_at, id) WHERE state = 'verified';
CREATE TABLE replays (
  run_id  BIGINT PRIMARY KEY REFERENCES runs(id),
  bytes   BYTEA NOT NULL
);
CREATE TABLE secrets (
  name   TEXT PRIMARY KEY,
  value  TEXT NOT NULL
);
)sql",
    // Each player's best verified run per board (day '' on the all-time
    // boards), kept by finishRun, so a board is the first rows of an index;
    // filled from the runs a database already holds.
    R"sql(
CREATE TABLE bests (
  difficulty   SMALLINT NOT NULL,
  mode         TEXT NOT NULL,
  day          TEXT NOT NULL,
  player_id    BIGINT NOT NULL REFERENCES players(id),
  run_id       BIGINT NOT NULL REFERENCES runs(id),
  score        BIGINT NOT NULL,
  uploaded_at  BIGINT NOT NULL,
  PRIMARY KEY (difficulty, mode, day, player_id)
);
CREATE INDEX bests_ranked ON bests (difficulty, mode, day, score DESC, uploaded_at, run_id);
DROP INDEX runs_verified;  -- the boards' old query's, now a cost at every verification
INSERT INTO bests (difficulty, mode, day, player_id, run_id, score, uploaded_at)
  SELECT DISTINCT ON (t.difficulty, t.mode, CASE WHEN t.mode = 'daily' THEN t.day ELSE '' END, r.player_id)
    t.difficulty, t.mode, CASE WHEN t.mode = 'daily' THEN t.day ELSE '' END, r.player_id, r.id, r.score,
    r.uploaded_at
  FROM runs r JOIN tickets t ON t.id = r.ticket_id
  WHERE r.state = 'verified' AND t.can_rank
  ORDER BY t.difficulty, t.mode, CASE WHEN t.mode = 'daily' THEN t.day ELSE '' END, r.player_id,
    r.score DESC, r.uploaded_at, r.id;
)sql",
    // The game a run plays (playHashOf), unique as the replay's bytes are;
    // fillPlayHashes gives the runs stored before it theirs.
    R"sql(
ALTER TABLE runs ADD COLUMN play_hash TEXT UNIQUE;
)sql",
};
// The step after which fillPlayHashes runs.
constexpr int kPlayHashStep = 2;

// A board: the first rows of bests_ranked, however many runs the board
// holds, and only then their runs and players.
const char* const kBoardStatement = "board";
const char* const kBoardSql =
    "SELECT p.name, r.score, r.passes, r.uploaded_at, r.version, r.id, r.flags "
    "FROM (SELECT run_id, player_id, score, uploaded_at FROM bests "
    "      WHERE difficulty = $1 AND mode = $2 AND day = $3 "
    "      ORDER BY score DESC, uploaded_at, run_id LIMIT $4) b "
    "JOIN runs r ON r.id = b.run_id JOIN players p ON p.id = b.player_id "
    "ORDER BY b.score DESC, b.uploaded_at, b.run_id";

const char* const kRunColumns =
    "r.id, r.player_id, r.ticket_id, r.state, r.score, r.reason, r.passes, r.version, r.sha256, r.flags, "
    "r.uploaded_at, r.attempts, r.play_hash";
constexpr int kRunColumnCount = 13;
constexpr int kTicketColumnCount = 11;
const char* const kTicketColumns =
    "t.id, t.player_id, t.difficulty, t.mode, t.clock, t.version, t.issued_at, t.expires_at, t.day, t.can_rank, "
    "t.state";

RunState runStateFrom(const std::string& name) {
  RunState state = RunState::Error;
  if (!runStateNamed(name, state))
    throw std::runtime_error("the runs table holds an unknown state \"" + name + "\"");
  return state;
}

Run runFrom(const pqxx::row& row, int at = 0) {
  Run run;
  run.id = row[at + 0].as<std::int64_t>();
  run.playerId = row[at + 1].as<std::int64_t>();
  run.ticketId = row[at + 2].as<std::string>();
  run.state = runStateFrom(row[at + 3].as<std::string>());
  run.score = row[at + 4].as<std::int64_t>();
  run.reason = row[at + 5].as<std::string>();
  run.passes = row[at + 6].as<std::int64_t>();
  run.version = row[at + 7].as<std::string>();
  run.sha256 = row[at + 8].as<std::string>();
  run.flags = row[at + 9].as<std::string>();
  run.uploadedAt = row[at + 10].as<std::int64_t>();
  run.attempts = row[at + 11].as<int>();
  // None for a copy stored before the hash was kept.
  run.playHash = row[at + 12].is_null() ? std::string() : row[at + 12].as<std::string>();
  return run;
}

Ticket ticketFrom(const pqxx::row& row, int at = 0) {
  Ticket ticket;
  ticket.id = row[at + 0].as<std::string>();
  ticket.playerId = row[at + 1].as<std::int64_t>();
  ticket.difficulty = static_cast<Difficulty>(row[at + 2].as<int>());
  ticket.mode = row[at + 3].as<std::string>() == "daily" ? Mode::Daily : Mode::Ranked;
  ticket.clock = static_cast<std::uint32_t>(row[at + 4].as<std::int64_t>());
  ticket.version = row[at + 5].as<std::string>();
  ticket.issuedAt = row[at + 6].as<std::int64_t>();
  ticket.expiresAt = row[at + 7].as<std::int64_t>();
  ticket.day = row[at + 8].as<std::string>();
  ticket.canRank = row[at + 9].as<bool>();
  ticket.state = row[at + 10].as<std::string>();
  return ticket;
}

std::string bytesFrom(const pqxx::field& field) {
  pqxx::binarystring bytes(field);
  return bytes.str();
}

std::string percentDecoded(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// The passwords an address carries: in its user part (postgresql://user:pw@)
// and as a password= parameter, both as written and percent-decoded.
std::vector<std::string> passwordsIn(const std::string& uri) {
  std::vector<std::string> found;
  const std::size_t scheme = uri.find("://");
  if (scheme != std::string::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t end = uri.find_first_of("/?", start);
    const std::string authority = uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
      const std::string userInfo = authority.substr(0, at);
      const std::size_t colon = userInfo.find(':');
      if (colon != std::string::npos) found.push_back(userInfo.substr(colon + 1));
    }
  }
  for (std::size_t at = uri.find("password="); at != std::string::npos; at = uri.find("password=", at + 1)) {
    const std::size_t start = at + 9;
    const std::size_t end = uri.find_first_of("& ", start);
    found.push_back(uri.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  std::vector<std::string> all;
  for (const std::string& password : found) {
    if (password.empty()) continue;
    all.push_back(password);
    all.push_back(percentDecoded(password));
  }
  return all;
}

std::string withoutPasswords(std::string text, const std::vector<std::string>& passwords) {
  for (const std::string& password : passwords) replaceAll(text, password, "***");
  return text;
}

class PostgresStore final : public Store {
 public:
  PostgresStore(std::string uri, std::unique_ptr<pqxx::connection> connection)
      : uri_(std::move(uri)), connection_(std::move(connection)) {}

  static std::unique_ptr<pqxx::connection> connect(const std::string& uri) {
    try {
      auto connection = std::make_unique<pqxx::connection>(uri);
      // Planning the board's join took longer than running it: prepared,
      // its plan is kept for the connection's life.
      connection->prepare(kBoardStatement, kBoardSql);
      return connection;
    } catch (const std::exception& e) {
      const std::vector<std::string> passwords = passwordsIn(uri);
      std::string message = withoutPasswords(e.what(), passwords);
      while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
      throw std::runtime_error("cannot connect to the PostgreSQL database " + withoutPasswords(uri, passwords) +
                               ": " + message);
    }
  }

 private:
  // Runs one operation in its own transaction. A connection that broke (the
  // database restarted, the network dropped) is opened again for the next
  // operation; the broken one fails with a message that names no password.
  // A read of one statement needs no transaction around it
  // (pqxx::nontransaction): one round trip to the database, not three.
  template <typename Transaction = pqxx::work, typename Operation>
  auto transact(Operation&& operation) {
    if (!connection_) connection_ = connect(uri_);
    try {
      Transaction txn(*connection_);
      return operation(txn);
    } catch (const pqxx::broken_connection& e) {
      connection_.reset();
      throw std::runtime_error("lost the connection to the PostgreSQL database: " +
                               withoutPasswords(e.what(), passwordsIn(uri_)));
    }
  }

 public:
  void migrate() override {
    transact([&](pqxx::work& txn) {
      txn.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
      txn.exec("CREATE TABLE IF NOT EXISTS velsora_schema (version INTEGER NOT NULL)");
      pqxx::result version = txn.exec("SELECT version FROM velsora_schema");
      int done = 0;
      if (version.empty()) {
        txn.exec("INSERT INTO velsora_schema (version) VALUES (0)");
      } else {
        done = version[0][0].as<int>();
      }
      const int total = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);
      if (done > total) {
        throw std::runtime_error("the database's schema (version " + std::to_string(done) +
                                 ") is newer than this program's (" + std::to_string(total) + ")");
      }
      for (int step = done; step < total; ++step) {
        txn.exec(kMigrations[step]);
        if (step == kPlayHashStep) fillPlayHashes(txn);
      }
      txn.exec_params("UPDATE velsora_schema SET version = $1", total);
      txn.commit();
    });
  }

  StoreStatus createPlayer(const std::string& name, const std::string& nameKey, const std::string& tokenHash,
                           std::int64_t now, Player& out) override {
    return transact([&](pqxx::work& txn) {
      // A taken name key (or, against all odds, token) leaves no row and no
      // aborted transaction: the unique index decides, even between servers.
      pqxx::result made = txn.exec_params(
          "INSERT INTO players (name, name_key, token_hash, created_at) VALUES ($1, $2, $3, $4) "
          "ON CONFLICT DO NOTHING RETURNING id",
          name, nameKey, tokenHash, now);
      if (made.empty()) return StoreStatus::Conflict;
      txn.commit();
      out.id = made[0][0].as<std::int64_t>();
      out.name = name;
      out.nameKey = nameKey;
      return StoreStatus::Ok;
    });
  }

  std::optional<Player> playerByTokenHash(const std::string& tokenHash) override {
    return transact<pqxx::nontransaction>([&](pqxx::transaction_base& txn) -> std::optional<Player> {
      pqxx::result found =
          txn.exec_params("SELECT id, name, name_key FROM players WHERE token_hash = $1", tokenHash);
      txn.commit();
      if (found.empty()) return std::nullopt;
      Player player;
      player.id = found[0][0].as<std::int64_t>();
      player.name = found[0][1].as<std::string>();
      player.nameKey = found[0][2].as<std::string>();
      return player;
    });
  }

  void issueTicket(const Ticket& ticket, int& abandoned) override {
    transact([&](pqxx::work& txn) {
      // The player's row lock orders two servers issuing to the same player,
      // so the second sees the first's ticket and abandons it.
      pqxx::result player = txn.exec_params("SELECT id FROM players WHERE id = $1 FOR UPDATE", ticket.playerId);
      if (player.empty()) throw std::runtime_error("no player " + std::to_string(ticket.playerId));
      txn.exec_params(
          "UPDATE tickets SET state = 'abandoned' WHERE player_id = $1 AND difficulty = $2 AND state = 'open'",
          ticket.playerId, static_cast<int>(ticket.difficulty));
      bool canRank = ticket.canRank;
      if (ticket.mode == Mode::Daily && canRank) {
        // Only the first daily ticket of a day ranks, even when two servers
        // both answered hadDailyTicket before either stored its ticket.
        canRank =
            !txn.exec_params1(
                    "SELECT EXISTS (SELECT 1 FROM tickets WHERE player_id = $1 AND mode = 'daily' AND day = $2)",
                    ticket.playerId, ticket.day)[0]
                 .as<bool>();
      }
      txn.exec_params(
          "INSERT INTO tickets (id, player_id, difficulty, mode, clock, version, issued_at, expires_at, day, "
          "can_rank, state) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, 'open')",
          ticket.id, ticket.playerId, static_cast<int>(ticket.difficulty), modeName(ticket.mode),
          static_cast<std::int64_t>(ticket.clock), ticket.version, ticket.issuedAt, ticket.expiresAt, ticket.day,
          canRank);
      abandoned = txn.exec_params1("SELECT count(*) FROM tickets WHERE player_id = $1 AND state = 'abandoned'",
                                   ticket.playerId)[0]
                      .as<int>();
      txn.commit();
    });
  }

  bool hadDailyTicket(std::int64_t playerId, const std::string& day) override {
    return transact<pqxx::nontransaction>([&](pqxx::transaction_base& txn) {
      bool had =
          txn.exec_params1(
                 "SELECT EXISTS (SELECT 1 FROM tickets WHERE player_id = $1 AND mode = 'daily' AND day = $2)",
                 playerId, day)[0]
              .as<bool>();
      txn.commit();
      return had;
    });
  }

  std::optional<Ticket> ticket(const std::string& id) override {
    return transact<pqxx::nontransaction>([&](pqxx::transaction_base& txn) -> std::optional<Ticket> {
      pqxx::result found =
          txn.exec_params(std::string("SELECT ") + kTicketColumns + " FROM tickets t WHERE t.id = $1", id);
      txn.commit();
      if (found.empty()) return std::nullopt;
      return ticketFrom(found[0]);
    });
  }

  StoreStatus acceptRun(const Run& run, const std::string& replay, std::int64_t& runId, bool& duplicate) override {
    duplicate = false;
    return transact([&](pqxx::work& txn) {
      // The ticket's row lock orders two uploads against one ticket.
      pqxx::result ticket = txn.exec_params(
          "SELECT player_id, state, expires_at FROM tickets WHERE id = $1 FOR UPDATE", run.ticketId);
      if (ticket.empty()) return StoreStatus::NotFound;
      if (ticket[0][0].as<std::int64_t>() != run.playerId) return StoreStatus::Forbidden;
      const std::string state = ticket[0][1].as<std::string>();
      if (state == "used") return StoreStatus::Conflict;
      // A ticket is good until just before expiresAt.
      if (state != "open" || ticket[0][2].as<std::int64_t>() <= run.uploadedAt) return StoreStatus::Gone;
      if (!txn.exec_params("SELECT 1 FROM runs WHERE sha256 = $1 OR play_hash = $2", run.sha256, run.playHash)
               .empty()) {
        duplicate = true;
        return StoreStatus::Conflict;
      }
      // Two tickets uploading the same bytes or game at once: the unique
      // sha256 and play_hash let one in; the other waits for it and then
      // stores nothing.
      pqxx::result made = txn.exec_params(
          "INSERT INTO runs (player_id, ticket_id, state, passes, version, sha256, play_hash, flags, uploaded_at) "
          "VALUES ($1, $2, 'queued', $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING RETURNING id",
          run.playerId, run.ticketId, run.passes, run.version, run.sha256, run.playHash, run.flags,
          run.uploadedAt);
      if (made.empty()) {
        duplicate = true;
        return StoreStatus::Conflict;
      }
      runId = made[0][0].as<std::int64_t>();
      txn.exec_params("INSERT INTO replays (run_id, bytes) VALUES ($1, $2)", runId,
                      pqxx::binarystring(replay.data(), replay.size()));
      txn.exec_params("UPDATE tickets SET state = 'used' WHERE id = $1", run.ticketId);
      txn.commit();
      return StoreStatus::Ok;
    });
  }

  std::optional<Run> run(std::int64_t id) override {
    return transact<pqxx::nontransaction>([&](pqxx::transaction_base& txn) -> std::optional<Run> {
      pqxx::result found =
          txn.exec_params(std::string("SELECT ") + kRunColumns + " FROM runs r WHERE r.id = $1", id);
      txn.commit();
      if (found.empty()) return std::nullopt;
      return runFrom(found[0]);
    });
  }

  std::optional<std::string> replay(std::int64_t runId) override {
    return transact<pqxx::nontransaction>([&](pqxx::transaction_base& txn) -> std::optional<std::string> {
      pqxx::result found = txn.exec_params("SELECT bytes FROM replays WHERE run_id = $1", runId);
      txn.commit();
      if (found.empty()) return std::nullopt;
      return bytesFrom(found[0][0]);
    });
  }

  std::int64_t queueDepth() override {
    return transact<pqxx::nontransaction>([&](pqxx::transaction_base& txn) {
      std::int64_t depth =
          txn.exec1("SELECT count(*) FROM runs WHERE state IN ('queued', 'running')")[0].as<std::int64_t>();
      txn.commit();
      return depth;
    });
  }

  std::optional<Claim> claimRun(const std::string& worker, std::int64_t now, std::int64_t leaseMs) override {
    return transact([&](pqxx::work& txn) -> std::optional<Claim> {
      for (;;) {
        // Rows another worker is claiming right now are skipped, not waited
        // for: each claim takes the oldest run nobody else holds.
        pqxx::result next = txn.exec_params(
            "SELECT id, attempts FROM runs "
            "WHERE state = 'queued' OR (state = 'running' AND lease_until < $1) "
            "ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED",
            now);
        if (next.empty()) {
          txn.commit();
          return std::nullopt;
        }
        const std::int64_t id = next[0][0].as<std::int64_t>();
        if (next[0][1].as<int>() >= kMaxAttempts) {
          txn.exec_params(
              "UPDATE runs SET state = 'error', reason = $2, worker = '', lease_until = 0 WHERE id = $1", id,
              "the verifier did not finish in " + std::to_string(kMaxAttempts) + " attempts");
          continue;
        }
        pqxx::row claimed =
            txn.exec_params1(std::string("UPDATE runs r SET state = 'running', worker = $2, lease_until = $3, "
                                         "attempts = r.attempts + 1 FROM tickets t, replays b "
                                         "WHERE r.id = $1 AND t.id = r.ticket_id AND b.run_id = r.id RETURNING ") +
                                 kRunColumns + ", " + kTicketColumns + ", b.bytes",
                             id, worker, now + leaseMs);
        txn.commit();
        Claim claim;
        claim.run = runFrom(claimed, 0);
        claim.ticket = ticketFrom(claimed, kRunColumnCount);
        claim.replay = bytesFrom(claimed[kRunColumnCount + kTicketColumnCount]);
        return claim;
      }
    });
  }

  bool finishRun(std::int64_t runId, const std::string& worker, RunState state, std::int64_t score,
                 const std::string& reason, const std::string& flags) override {
    if (state != RunState::Verified && state != RunState::Rejected && state != RunState::Error) return false;
    return transact([&](pqxx::work& txn) {
      // Only the lease holder's result counts: once another worker took the
      // run over, the first one's late answer changes nothing.
      pqxx::result done = txn.exec_params(
          "UPDATE runs SET state = $3, score = $4, reason = $5, flags = $6, worker = '', lease_until = 0 "
          "WHERE id = $1 AND state = 'running' AND worker = $2",
          runId, worker, runStateName(state), score, reason, flags);
      if (done.affected_rows() != 1) return false;
      if (state == RunState::Verified) {
        // The player's best on the run's board: this run unless the one
        // kept scored more, or as much and was uploaded first (runs are
        // verified in any order). Two workers finishing two runs of one
        // player meet at the row's lock, the second comparing with the
        // first's result.
        txn.exec_params(
            "INSERT INTO bests (difficulty, mode, day, player_id, run_id, score, uploaded_at) "
            "SELECT t.difficulty, t.mode, CASE WHEN t.mode = 'daily' THEN t.day ELSE '' END, r.player_id, r.id, "
            "  r.score, r.uploaded_at "
            "FROM runs r JOIN tickets t ON t.id = r.ticket_id WHERE r.id = $1 AND t.can_rank "
            "ON CONFLICT (difficulty, mode, day, player_id) DO UPDATE SET "
            "  run_id = excluded.run_id, score = excluded.score, uploaded_at = excluded.uploaded_at "
            "WHERE (-excluded.score, excluded.uploaded_at, excluded.run_id) "
            "  < (-bests.score, bests.uploaded_at, bests.run_id)",
            runId);
      }
      txn.commit();
      return true;
    });
  }

  bool releaseRun(std::int64_t runId, const std::string& worker, const std::string& reason) override {
    return transact([&](pqxx::work& txn) {
      pqxx::result done = txn.exec_params(
          "UPDATE runs SET state = 'queued', reason = $3, worker = '', lease_until = 0 "
          "WHERE id = $1 AND state = 'running' AND worker = $2",
          runId, worker, reason);
      txn.commit();
      return done.affected_rows() == 1;
    });
  }

  std::string keepSecret(const std::string& name, const std::string& fresh) override {
    return transact([&](pqxx::work& txn) {
      // Two servers starting at once: one insert wins, both read its value.
      txn.exec_params("INSERT INTO secrets (name, value) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING", name,
                      fresh);
      std::string kept = txn.exec_params1("SELECT value FROM secrets WHERE name = $1", name)[0].as<std::string>();
      txn.commit();
      return kept;
    });
  }

  std::vector<BoardRow> board(Difficulty difficulty, Mode mode, const std::string& day, int limit) override {
    if (limit <= 0) return {};
    return transact<pqxx::nontransaction>([&](pqxx::transaction_base& txn) {
      pqxx::result rows = txn.exec_prepared(kBoardStatement, static_cast<int>(difficulty), modeName(mode),
                                            mode == Mode::Daily ? day : std::string(), limit);
      txn.commit();
      std::vector<BoardRow> board;
      for (const pqxx::row& row : rows) {
        BoardRow entry;
        entry.rank = static_cast<int>(board.size()) + 1;
        entry.name = row[0].as<std::string>();
        entry.score = row[1].as<std::int64_t>();
        entry.passes = row[2].as<std::int64_t>();
        entry.uploadedAt = row[3].as<std::int64_t>();
        entry.version = row[4].as<std::string>();
        entry.runId = row[5].as<std::int64_t>();
        entry.flags = row[6].as<std::string>();
        board.push_back(std::move(entry));
      }
      return board;
    });
  }

 private:
  // Gives the runs stored before play hashes were kept theirs, a batch at a
  // time, in upload order: of several copies of one game the first gets
  // the hash and the others keep none (they stay as they are). A replay the
  // reader refuses keeps none either.
  static void fillPlayHashes(pqxx::work& txn) {
    for (std::int64_t after = 0;;) {
      pqxx::result batch = txn.exec_params(
          "SELECT r.id, b.bytes FROM runs r JOIN replays b ON b.run_id = r.id WHERE r.id > $1 ORDER BY r.id "
          "LIMIT 500",
          after);
      if (batch.empty()) return;
      for (const pqxx::row& row : batch) {
        after = row[0].as<std::int64_t>();
        std::string hash;
        if (!playHashOf(bytesFrom(row[1]), hash)) continue;
        txn.exec_params(
            "UPDATE runs SET play_hash = $2 WHERE id = $1 AND NOT EXISTS (SELECT 1 FROM runs WHERE play_hash = "
            "$2)",
            after, hash);
      }
    }
  }

  std::string uri_;
  std::unique_ptr<pqxx::connection> connection_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& uri, std::string& error) {
  try {
    return std::make_unique<PostgresStore>(uri, PostgresStore::connect(uri));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace server
