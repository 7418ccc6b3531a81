// The scoreboard's storage: players, tickets, runs (with their replays and
// the verification queue) and the boards read from them. One interface, two
// back ends that pass the same table of tests: SQLite (one server on one
// machine, the default) and PostgreSQL (any number of servers and workers on
// one database: the queue is a table claimed with FOR UPDATE SKIP LOCKED).
//
// Every operation is one transaction. Times are milliseconds since the Unix
// epoch, given by the caller (tests pass their own). Nothing here formats
// SQL from values: every value is a bound parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

enum class Difficulty { Easy = 0, Normal = 1, Hard = 2, Extreme = 3 };
enum class Mode { Ranked, Daily };

struct Player {
  std::int64_t id = 0;
  std::string name;     // as the player wrote it (NFC)
  std::string nameKey;  // NFKC case fold: unique
};

struct Ticket {
  std::string id;  // 128 random bits, hex
  std::int64_t playerId = 0;
  Difficulty difficulty = Difficulty::Easy;
  Mode mode = Mode::Ranked;
  std::uint32_t clock = 0;
  std::string version;  // the game version the server expects
  std::int64_t issuedAt = 0;
  std::int64_t expiresAt = 0;
  std::string day;      // UTC day of issue, YYYY-MM-DD
  bool canRank = true;  // daily: only the player's first daily ticket of the day
  std::string state;    // "open", "used", "abandoned"
};

enum class RunState { Queued, Running, Verified, Rejected, Error };

struct Run {
  std::int64_t id = 0;
  std::int64_t playerId = 0;
  std::string ticketId;
  RunState state = RunState::Queued;
  std::int64_t score = 0;   // the server's own run's score; 0 until verified
  std::string reason;       // why rejected or error; empty otherwise
  std::int64_t passes = 0;  // passes in the replay (from its @end line)
  std::string version;      // the replay's @version
  std::string sha256;       // of the replay bytes as uploaded (decompressed)
  std::string playHash;     // of the game it plays (playHashOf, replay_check.h)
  std::string flags;        // comma-separated, e.g. "review" for inhuman input
  std::int64_t uploadedAt = 0;
  int attempts = 0;  // verifier starts so far
};

// A run handed to a worker: the run, its ticket and its replay bytes.
struct Claim {
  Run run;
  Ticket ticket;
  std::string replay;
};

struct BoardRow {
  int rank = 0;
  std::string name;
  std::int64_t score = 0;
  std::int64_t passes = 0;
  std::int64_t uploadedAt = 0;
  std::string version;
  std::int64_t runId = 0;
  std::string flags;
};

// The names the database and the API give run states and modes.
const char* runStateName(RunState state);
// False when `name` is no state's.
bool runStateNamed(const std::string& name, RunState& state);
const char* modeName(Mode mode);

enum class StoreStatus { Ok, Conflict, NotFound, Forbidden, Gone };

class Store {
 public:
  virtual ~Store() = default;

  // Creates the tables if they are missing and brings a database an earlier
  // version made up to date (its boards' bests filled from its runs, its
  // runs' play hashes from their replays, the first of several copies
  // keeping its own); idempotent, safe from several processes at once.
  virtual void migrate() = 0;

  // Conflict when the name key is taken.
  virtual StoreStatus createPlayer(const std::string& name, const std::string& nameKey,
                                   const std::string& tokenHash, std::int64_t now, Player& out) = 0;
  virtual std::optional<Player> playerByTokenHash(const std::string& tokenHash) = 0;

  // Issues `ticket` (its id, clock, times, day and canRank already filled):
  // the player's open ticket of the same difficulty, if any, becomes
  // "abandoned"; `abandoned` gets how many of the player's tickets ever were.
  virtual void issueTicket(const Ticket& ticket, int& abandoned) = 0;
  // Whether the player already had a daily ticket on that day.
  virtual bool hadDailyTicket(std::int64_t playerId, const std::string& day) = 0;
  virtual std::optional<Ticket> ticket(const std::string& id) = 0;

  // Stores an uploaded run and queues it, in one transaction: the ticket
  // turns "used". NotFound: no such ticket; Forbidden: another player's;
  // Gone: expired (at `run.uploadedAt`) or abandoned; Conflict: the ticket
  // was used already, or the same replay bytes (sha256) or the same game
  // (playHash) were stored before (`duplicate` tells which).
  virtual StoreStatus acceptRun(const Run& run, const std::string& replay, std::int64_t& runId,
                                bool& duplicate) = 0;
  virtual std::optional<Run> run(std::int64_t id) = 0;
  virtual std::optional<std::string> replay(std::int64_t runId) = 0;
  // Runs queued or running.
  virtual std::int64_t queueDepth() = 0;

  // Claims the oldest queued run, or a running one whose lease ran out, for
  // `worker` until now + leaseMs; counts the attempt. None when nothing waits.
  // A run that already had 3 attempts is not handed out a fourth time: the
  // claim ends it as Error (reason: the verifier did not finish in 3
  // attempts) and takes the next one. Workers killed mid-run release
  // nothing, so only the claim can stop a run that kills its workers.
  virtual std::optional<Claim> claimRun(const std::string& worker, std::int64_t now, std::int64_t leaseMs) = 0;
  // Ends a claimed run (Verified, Rejected or Error) if `worker` still holds
  // it; false when it does not (the lease was lost and another took it). A
  // verified run whose ticket can rank becomes its player's best on its
  // board, in the same transaction, unless the best kept scored more or as
  // much with an earlier upload.
  virtual bool finishRun(std::int64_t runId, const std::string& worker, RunState state, std::int64_t score,
                         const std::string& reason, const std::string& flags) = 0;
  // Puts a claimed run back in the queue (its verifier crashed; the attempt
  // stays counted) if `worker` still holds it, noting why; false when it
  // does not.
  // (Every back end overrides this and keepSecret; the defaults only keep a
  // back end that predates them building, and throw std::logic_error.)
  virtual bool releaseRun(std::int64_t runId, const std::string& worker, const std::string& reason);

  // Each player's best verified run on one board, highest score first (the
  // earlier upload first on a tie). day: "YYYY-MM-DD" for daily boards,
  // ignored for ranked. Read from the bests that finishRun keeps: the first
  // `limit` rows of an index, however many runs the board holds.
  // Runs whose ticket cannot rank (a player's later daily tickets of a day)
  // are on no board.
  virtual std::vector<BoardRow> board(Difficulty difficulty, Mode mode, const std::string& day, int limit) = 0;

  // The value kept under `name`: `fresh` is stored when there is none yet
  // (the first start), and the stored one is returned ever after, also to
  // every other server on the same database.
  virtual std::string keepSecret(const std::string& name, const std::string& fresh);
};

// "sqlite:PATH" or a path; "postgresql://..." (libpq's URI). Null with
// `error` set when the back end cannot be opened.
std::unique_ptr<Store> openStore(const std::string& address, std::string& error);
std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& error);
std::unique_ptr<Store> openPostgresStore(const std::string& uri, std::string& error);

}  // namespace server
