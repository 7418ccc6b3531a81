// Replay files: an input script of the simulator with a header and a few
// '@' lines, so that a game played by a person can be kept, watched again
// and checked headless. The game is decided by its keys, its wall-clock
// reads and the ranking table it starts from; a replay carries all three.
//
//   velsora-replay 2                      format and its version (line 1)
//   @version 1.0.0                        the game's version
//   @build release                        release or debug
//   @table 0 0 0 0 0 0 0 0 0 0            "data.dat" as loaded at the start
//   2                                     steps: COUNT KEY... as in any script
//   @clock 1765860000                     the clock from the next pass on
//   1 Enter
//   ...
//   @check 1200 5f0c2a9e81d4b3c7          the state after pass 1200
//   @gameover 1200                        the game ended in the pass before
//   @ranking 1200 900 800 ...             "data.dat" after the last pass
//   @tablecheck 9d3e0f41a2c6b807          the hash of the @table line's values
//   @end 4711                             passes in the file (not cut short)
//
// Checkpoints (version 2): the state hash of shell/replay/state_hash.h after
// every CheckpointPasses-th pass that ran the game, and after each game
// over. A checkpoint names its pass and follows the step line holding it, so
// that the step lines stay as they are without checkpoints (one per run of
// passes with the same keys). Version 1 files have none and are still read.
//
// The reader of input scripts hands line 1 and every '@' line here; a script
// without the format line stays a plain script (it may still hold @clock).
// No kit, no SDL: the program and the simulator both link this.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"

constexpr int ReplayFormatVersion = 2;
constexpr int ReplayTableSize = RankingSize;
using ReplayTable = RankingTable;
// The largest script or replay file read or written: far above a day of
// recorded play, far below what would exhaust memory (/dev/zero, a runaway
// file).
constexpr std::size_t MaxScriptFileBytes = 128u * 1024u * 1024u;
// A checkpoint at least this often (a second of play at 60 passes a second).
constexpr std::int64_t CheckpointPasses = 60;

struct ReplayHeader {
  bool present = false;  // line 1 names the format
  int formatVersion = 0;
  std::string gameVersion;
  std::string build;
  ReplayTable table{};
  // Line numbers of the header lines; 0: not seen.
  int versionLine = 0;
  int buildLine = 0;
  int tableLine = 0;
};

// From the pass after `afterPasses` passes on, the wall clock reads `seconds`.
struct ReplayClock {
  std::int64_t afterPasses;
  std::int64_t seconds;
  int line = 0;  // the @clock line giving `seconds`
  // Of several @clock lines before the same pass the last counts; the first
  // of them and the first whose value differs from the first's (line 0:
  // none) are kept, so that a check holding every line to one value (a
  // ranked game's clock) sees them all without keeping each.
  int firstLine = 0;
  std::int64_t firstSeconds = 0;
  int strayLine = 0;
  std::int64_t straySeconds = 0;
};

// A game ended (play turned into the game-over page) in pass `pass`.
struct ReplayGameOver {
  std::int64_t pass;
  std::int64_t score;
  int line;
};

// The state hash after `pass` passes.
struct ReplayCheck {
  std::int64_t pass;
  std::uint64_t hash;
  int line;
};

struct ReplayInfo {
  ReplayHeader header;
  std::vector<ReplayClock> clocks;  // rising afterPasses
  std::vector<ReplayGameOver> gameOvers;
  std::vector<ReplayCheck> checks;  // rising pass
  // The footer: "data.dat" at the end, the hash of the starting table.
  ReplayTable ranking{};
  int rankingLine = 0;  // 0: no @ranking line
  std::uint64_t tableCheck = 0;
  int tableCheckLine = 0;
  bool ended = false;
  std::int64_t endPasses = 0;
  int endLine = 0;

  // The recorded clock during that pass (1 for the first); false when no
  // @clock line comes before it.
  bool clockForPass(std::int64_t pass, std::int64_t& seconds) const;
  // The @clock line that gives it; null when none comes before the pass.
  const ReplayClock* clockLineForPass(std::int64_t pass) const;
};

// Whether the line is one for parseReplayLine: its first word starts with
// '@' or is the format name.
bool isReplayLine(const std::string& line);
// Reads one such line; passesSoFar is the sum of the step counts before it.
// On failure sets error to "line N: ...".
bool parseReplayLine(const std::string& line, int lineNumber, std::int64_t passesSoFar, ReplayInfo& info,
                     std::string& error);
// After the last line (lastLine is its number): a replay needs its whole
// header and its @end line.
bool finishReplay(int lastLine, std::int64_t totalPasses, const ReplayInfo& info, std::string& error);

// This program's version and build ("release" or "debug").
const char* replayGameVersion();
const char* replayBuild();
// Whether this program plays the replay as it was recorded: a file with a
// header must come from the same version and build.
bool replayFitsThisBuild(const ReplayInfo& info, std::string& error);

// The first lines of a replay.
std::string replayHeaderText(const std::string& gameVersion, const std::string& build, const ReplayTable& table);

// Writes passes as replay lines: one step per run of passes with the same
// keys, an @clock line before a pass whose clock differs from the last one
// written. Text collects in `text`; the owner takes it away when it likes.
class ReplayWriter {
 public:
  // One pass: the keys held (scan codes in rising order) and, when the game
  // read the clock during the pass, its value.
  void pass(const std::vector<int>& keys, bool clockRead, std::int64_t clock);
  // `count` passes holding keys, without clock reads.
  void steps(const std::vector<int>& keys, std::int64_t count);
  // The game ended in the last pass given.
  void gameOver(std::int64_t score);
  // The state hash after pass `pass` (the last one given); written after
  // the step line that holds it.
  void check(std::int64_t pass, std::uint64_t hash);
  // The footer: "data.dat" after the last pass, and the hash of the
  // starting table (a plain script has none: pass null).
  void footer(const ReplayTable& ranking, const ReplayTable* start);
  // The last line; nothing may follow.
  void end();

  std::string text;
  std::int64_t passes = 0;

 private:
  void flush();
  std::vector<int> runKeys;
  std::string pendingChecks;  // lines to follow the current step line
  std::int64_t runCount = 0;
  bool clockWritten = false;
  std::int64_t lastClock = 0;
};

// Whether the pass after `passes` passes gets a checkpoint (a game over
// always does).
inline bool isCheckpointPass(std::int64_t passes) { return passes > 0 && passes % CheckpointPasses == 0; }

// A hash as a replay line writes it: sixteen lower-case hex digits.
std::string hashText(std::uint64_t hash);
// The checkpoint line "@check PASS HASH".
std::string checkLine(std::int64_t pass, std::uint64_t hash);

// Writes the file whole or not at all: a temporary file beside it, flushed
// to disk and renamed over it. On failure sets error and leaves no file.
// Temporaries that killed saves of the same file left are removed first.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);
