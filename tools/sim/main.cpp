// zenvalo-sim: the game's own start-up, frame loop and shutdown on the
// headless kit, driven by an input script and a simulated wall clock, with an
// optional trace of the game state and log of every kit call.
//
//   zenvalo-sim [--input FILE] [--frames N] [--clock T0] [--fps F]
//               [--trace FILE] [--calls FILE]
//               [--bot] [--difficulty D] [--record FILE]
//               [--ranked-clock BASE] [--write-replay FILE]
//   zenvalo-sim --verify FILE [--json] [--ranked-clock BASE] [...]
//
// --bot plays by itself (on difficulty D, default 3: EXTREME) and needs
// --frames; --record writes the keys of every pass as an input script that
// replays the same run without the bot.
//
// A replay (shell/replay/replay_file.h) given to --input runs with its recorded
// clock, in a folder whose data.dat holds its starting table. --verify runs
// it with a private copy of that table (the folder's data.dat is left
// alone), prints the final score of each game and checks the recorded
// checkpoints, game overs and final ranking: exit 0 when all match, 1 naming
// the first pass whose state differs. A version-2 replay without
// checkpoints is refused (status 2) before it runs, and so, after it ran, is
// a file that holds no checkpoint and no game over: nothing was verified.
// --record writes checkpoints too. Every writer ends with a checkpoint after
// the last pass that ran the game, so that no pass goes unchecked.
// With --json, --verify prints one JSON object on stdout instead of its
// text (a file it refuses too, still with status 2); stderr is unchanged.
//
// Ranked games run on the clock of a ticket the scoreboard hands out: during
// pass n (1 for the first pass of the replay, its lead-in included) the game
// reads BASE + n / 60, which is this simulator's own clock with T0 = BASE.
// --verify --ranked-clock BASE also holds the replay to that: every @clock
// line must give BASE + p / 60 for the first pass p it applies to, and every
// clock read of the run must come from an @clock line and read the same;
// the first difference fails the check (status 1) naming its pass and line.
// --write-replay FILE writes the run (from a fresh program's first pass) as
// a complete replay, as the program writes one: header, steps, @clock lines
// where the clock read changes, checkpoints, game overs, footer and @end,
// atomically. With --ranked-clock BASE the run plays on the ticket's clock
// (an input script with @clock lines of its own is refused); without it, on
// --clock and --fps as any run.
//
// A value may also follow as --name=VALUE, and a name may be shortened while
// it stays unambiguous (getopt_long's rules). '-' as FILE is standard input
// or output. Faults of the simulator itself are reported on stderr with exit
// status 2 before the game starts; otherwise the exit status is the
// program's own.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/ranking.h"
#include "game/save_folder.h"
#include "kit/kit_number.h"
#include "kit/headless/kit_headless.h"
#include "kit/kit_quote.h"
#include "kit/os/os.h"
#include "play/wall_clock.h"
#include "shell/frame_loop.h"
#include "game/keys.h"
#include "shell/replay/input_script.h"
#include "shell/replay/replay_file.h"
#include "shell/replay/state_hash.h"
#include "tools/sim/bot.h"
#include "tools/sim/json_text.h"
#include "tools/sim/trace.h"

namespace {

struct Options {
  const char* input = nullptr;
  long long frames = -1;
  long long clockStart = 1000000000;
  long long fps = 60;
  const char* trace = nullptr;
  const char* calls = nullptr;
  bool bot = false;
  long long difficulty = 3;
  const char* record = nullptr;
  const char* verify = nullptr;
  bool clockGiven = false;  // --clock or --fps
  bool json = false;
  bool ranked = false;
  long long rankedBase = 0;
  const char* writeReplay = nullptr;
};

// A ranked game's clock: what the ticket's clock gives during a pass.
constexpr long long RankedPassesPerSecond = 60;

// The first place a ranked replay's clock leaves the ticket's: an @clock
// line, or a clock read of the run (line 0: no @clock line before it).
struct ClockDifference {
  long long pass = 0;  // 0: none
  int line = 0;
  std::int64_t reads = 0;
  std::int64_t ticket = 0;
};

// The run written as a replay (--write-replay): what each pass read, kept
// until the next pass begins (the clock is read and the game may end after
// the keys are set), then handed to the writer.
struct ReplayOutput {
  const char* path = nullptr;
  ReplayWriter writer;
  ReplayTable start{};
  bool open = false;
  long long pass = 0;
  std::vector<int> keys;
  bool clockRead = false;
  std::int64_t clock = 0;
  bool gameOver = false;
  int score = 0;
  bool check = false;
  std::uint64_t hash = 0;

  void begin(long long number, const std::vector<int>& held) {
    close();
    open = true;
    pass = number;
    keys = held;
    clockRead = false;
    gameOver = false;
    check = false;
  }
  // One value a pass, as the program's recorder keeps it: the first read.
  void readClock(std::int64_t seconds) {
    if (!open || clockRead) return;
    clockRead = true;
    clock = seconds;
  }
  void close() {
    if (!open) return;
    writer.pass(keys, clockRead, clock);
    if (gameOver) writer.gameOver(score);
    if (check) writer.check(pass, hash);
    open = false;
  }
};

// A game as the simulator saw it end.
struct EndedGame {
  long long pass;
  int score;
  int difficulty;
};

// Writes the keys of each pass as script lines, one line per run of passes
// with the same keys, with checkpoints after the line holding their pass and
// the final ranking (the file stays a plain script: no header, the
// simulator's clock; its step lines are those it had without checkpoints).
struct Recorder {
  std::FILE* file = nullptr;
  std::vector<int> keys;
  long long count = 0;
  std::string pending;        // checkpoint lines to follow the current step line
  long long checkedPass = 0;  // the last pass given a checkpoint

  void line(const std::string& text) {
    flush();
    std::fputs(text.c_str(), file);
  }

  void pass(const std::vector<int>& now) {
    if (count > 0 && now == keys) {
      ++count;
      return;
    }
    flush();
    keys = now;
    count = 1;
  }
  void flush() {
    if (file == nullptr) return;
    if (count > 0) {
      std::fprintf(file, "%lld", count);
      for (int code : keys) std::fprintf(file, " %s", keyNameForCode(code));
      std::fputc('\n', file);
      count = 0;
    }
    std::fputs(pending.c_str(), file);
    pending.clear();
  }
};

struct Run {
  InputScript script;
  long long clockStart = 0;
  long long fps = 60;
  std::FILE* trace = nullptr;
  std::string traceLine;
  bool useBot = false;
  Bot bot;
  const Game* lastGame = nullptr;  // the game as the last pass left it
  Recorder recorder;
  int lastScene = SceneTitle;
  std::vector<EndedGame> endedGames;
  // --verify: the next recorded checkpoint to compare, and the first that
  // differs (pass 0: none).
  std::size_t nextCheck = 0;
  bool checking = false;
  long long firstDiffering = 0;
  int firstDifferingLine = 0;
  // The keys given to the last pass, and how many passes changed them.
  std::vector<int> lastKeys;
  long long keyChanges = 0;
  // --verify --ranked-clock: the ticket's clock and the first clock read
  // that leaves it.
  bool rankedCheck = false;
  long long rankedBase = 0;
  ClockDifference clockRead;
  ReplayOutput output;
  // The pass after which the run stops (the window closes), and the last
  // pass that ran the game: --record and --write-replay end with a
  // checkpoint there, so that no pass of the file goes unchecked.
  long long frames = 0;
  long long lastObserved = 0;
};

Run run;

const char* const Usage =
    "usage: zenvalo-sim [--input FILE] [--frames N] [--clock T0] [--fps F] [--trace FILE] [--calls FILE]\n"
    "                   [--bot] [--difficulty D] [--record FILE] [--ranked-clock BASE] [--write-replay FILE]\n"
    "       zenvalo-sim --verify FILE [--json] [--ranked-clock BASE] [--trace FILE] [--calls FILE]\n"
    "--verify FILE        play a replay or script from a private copy of its table and hold the run to\n"
    "                     its checkpoints, game overs and final ranking: status 0 when all match, 1\n"
    "                     naming the first pass that differs, 2 for a file refused: damaged, a version-2\n"
    "                     replay without checkpoints, or one holding no game (nothing was verified)\n"
    "--write-replay FILE  write the run as a complete replay (atomically; FILE is no '-'), on the clock\n"
    "                     of --ranked-clock, or else of --clock and --fps\n"
    "--ranked-clock BASE  a ranked game: during pass n the clock reads BASE + n / 60 (BASE from 0 to\n"
    "                     4294967295); with --verify the replay's clock must follow it\n"
    "--json               --verify prints one JSON object on stdout instead of its text\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "zenvalo-sim: %s\n", message.c_str());
  return 2;
}

// Numbers read as everywhere in the program (kit/kit_number.h).
bool parseInteger(const char* text, long long min, long long max, long long& out) {
  std::int64_t value = 0;
  if (text == nullptr || kitParseWhole(text, min, max, value) != KitNumber::Ok) return false;
  out = value;
  return true;
}

// A script from standard input is read up to the same limit as a file.
bool readAll(const char* path, std::string& out, std::string& reason) {
  if (std::strcmp(path, "-") != 0) return readScriptFile(path, out, reason);
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
    if (out.size() + n > MaxScriptFileBytes) {
      reason = "is larger than " + std::to_string(MaxScriptFileBytes / (1024u * 1024u)) + " MiB";
      out.clear();
      return false;
    }
    out.append(buf, n);
  }
  if (std::ferror(stdin)) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

std::FILE* openOutput(const char* path) {
  if (std::strcmp(path, "-") == 0) return stdout;
  return std::fopen(path, "wb");
}

std::int64_t ticketClock(long long pass) { return run.rankedBase + pass / RankedPassesPerSecond; }

// Reads come in rising pass order, so the first that differs is kept.
void checkTicketClock(long long pass, const ReplayClock* line, std::int64_t reads) {
  if (run.clockRead.pass != 0) return;
  const std::int64_t ticket = ticketClock(pass);
  if (line != nullptr && reads == ticket) return;
  run.clockRead = ClockDifference{pass, line != nullptr ? line->line : 0, reads, ticket};
}

// During the pass whose frame number is n the game reads T0 + n / F, or
// what the script's last @clock line before the pass gives.
std::int64_t simulatedClock() {
  long long n = headless::pass();
  const ReplayClock* line = run.script.replay.clockLineForPass(n);
  const std::int64_t clock =
      line != nullptr ? line->seconds : static_cast<std::int64_t>(run.clockStart + n / run.fps);
  if (run.rankedCheck) checkTicketClock(n, line, clock);
  run.output.readClock(clock);
  return clock;
}

// The first @clock line whose value is not the ticket's clock for the first
// pass it applies to. Of several lines before one pass the reader keeps the
// first and the first that differs from it: were both right they would agree.
ClockDifference firstClockLineOffTicket() {
  for (const ReplayClock& c : run.script.replay.clocks) {
    if (c.afterPasses >= INT64_MAX - 1) break;  // after every pass a run can have
    const long long pass = c.afterPasses + 1;
    const std::int64_t ticket = ticketClock(pass);
    if (c.firstSeconds != ticket) return ClockDifference{pass, c.firstLine, c.firstSeconds, ticket};
    if (c.strayLine != 0) return ClockDifference{pass, c.strayLine, c.straySeconds, ticket};
  }
  return ClockDifference{};
}

// The ranked clock's verdict: the earlier of the first line and the first
// read off the ticket's clock (the line on a tie); empty when it follows.
std::string rankedClockMismatch(ClockDifference& first) {
  const ClockDifference line = firstClockLineOffTicket();
  first = run.clockRead;
  if (line.pass != 0 && (first.pass == 0 || line.pass <= first.pass)) first = line;
  if (first.pass == 0) return "";
  const std::string at = "pass " + std::to_string(first.pass);
  const std::string ticket = "the ticket's clock gives " + std::to_string(first.ticket);
  if (first.line == 0) return at + ": the clock is read with no @clock line before it; " + ticket;
  return at + " (line " + std::to_string(first.line) + "): the clock reads " + std::to_string(first.reads) +
         " but " + ticket;
}

// A checkpoint after `pass` into the recorded script and the written
// replay, once. Computed from the state only; nothing feeds back.
void writeCheck(const Game& game, long long pass) {
  Recorder& recorder = run.recorder;
  ReplayOutput& out = run.output;
  const bool toRecord = recorder.file != nullptr && recorder.checkedPass < pass;
  const bool toOutput = out.open && out.pass == pass && !out.check;
  if (!toRecord && !toOutput) return;
  const std::uint64_t hash = gameStateHash(game, pass);
  if (toRecord) {
    recorder.pending += checkLine(pass, hash);
    recorder.checkedPass = pass;
  }
  if (toOutput) {
    out.check = true;
    out.hash = hash;
  }
}

// The loop ends before the game runs again: the last pass that ran it gets
// its checkpoint now, while the game is still there.
void checkLastPass() {
  if (run.lastGame != nullptr && run.lastObserved > 0) writeCheck(*run.lastGame, run.lastObserved);
}

void setKeysForPass(int pass) {
  headless::releaseAllKeys();
  static const std::vector<int> none;
  const std::vector<int>* keys = &none;
  if (run.useBot) {
    run.bot.choose(run.lastGame);
    keys = &run.bot.keys;
  } else if (const std::vector<int>* scripted = run.script.keysForPass(pass)) {
    keys = scripted;
  }
  for (int code : *keys) headless::setKey(code, true);
  // Escape ends the loop in this pass before the game runs: the pass before
  // was the last one to run it.
  if (std::find(keys->begin(), keys->end(), static_cast<int>(KeyEscape)) != keys->end()) checkLastPass();
  if (run.recorder.file) run.recorder.pass(*keys);
  if (*keys != run.lastKeys) {
    ++run.keyChanges;
    run.lastKeys = *keys;
  }
  if (run.output.path != nullptr) run.output.begin(pass, *keys);
}

// A recorded checkpoint at a pass that ran no update (the run ended, or
// the start-up passes) differs from whatever the run did there.
void skipChecksBefore(long long pass) {
  const std::vector<ReplayCheck>& checks = run.script.replay.checks;
  while (run.nextCheck < checks.size() && checks[run.nextCheck].pass < pass) {
    if (run.firstDiffering == 0) {
      run.firstDiffering = checks[run.nextCheck].pass;
      run.firstDifferingLine = checks[run.nextCheck].line;
    }
    ++run.nextCheck;
  }
}

void checkPass(const Game& game, long long pass, bool gameOver) {
  if (run.checking) {
    skipChecksBefore(pass);
    const std::vector<ReplayCheck>& checks = run.script.replay.checks;
    if (run.nextCheck < checks.size() && checks[run.nextCheck].pass == pass) {
      if (run.firstDiffering == 0 && checks[run.nextCheck].hash != gameStateHash(game, pass)) {
        run.firstDiffering = pass;
        run.firstDifferingLine = checks[run.nextCheck].line;
      }
      ++run.nextCheck;
    }
  }
  ReplayOutput& out = run.output;
  if (out.open && out.pass == pass) {
    out.gameOver = gameOver;
    out.score = game.score;
  }
  if (gameOver || isCheckpointPass(pass) || pass == run.frames) writeCheck(game, pass);
}

void afterPass(const Game& game, int frameNumber, void*) {
  run.lastGame = &game;
  const bool gameOver = run.lastScene == ScenePlay && game.scene == SceneGameOver;
  if (gameOver) run.endedGames.push_back(EndedGame{headless::pass(), game.score, game.difficulty});
  run.lastScene = game.scene;
  run.lastObserved = headless::pass();
  if (run.checking || run.recorder.file || run.output.open) checkPass(game, headless::pass(), gameOver);
  if (run.trace == nullptr) return;
  run.traceLine.clear();
  appendTraceLine(game, frameNumber, run.traceLine);
  std::fwrite(run.traceLine.data(), 1, run.traceLine.size(), run.trace);
}

// The table as the game loads "data.dat" from the save folder into a new
// Game's table.
ReplayTable loadedTable() { return loadedRankingFile(); }

std::string tableText(const ReplayTable& table) {
  std::string text;
  for (int v : table) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

const char* difficultyName(int difficulty) {
  static const char* const names[] = {"EASY", "NORMAL", "HARD", "EXTREME"};
  return difficulty >= 0 && difficulty < 4 ? names[difficulty] : "?";
}

// A private folder holding data.dat with the replay's starting table (or,
// for a plain script, the table as loaded here), made the save folder.
bool makeVerifyFolder(std::string& folder, std::string& error) {
  const ReplayTable table = run.script.replay.header.present ? run.script.replay.header.table : loadedTable();
  if (!osMakePrivateTempFolder("velsora-verify", folder, error)) {
    error = "cannot make a private folder: " + error;
    return false;
  }
  setSaveFolder(folder.c_str());
  saveRankingFile(table);  // a failure is reported there
  if (loadedTable() != table) {
    setSaveFolder(nullptr);
    std::filesystem::remove_all(folder);
    error = "cannot write the starting table in '" + folder + "'";
    return false;
  }
  return true;
}

// The first way the run differs from the recording, as the words after
// "FILE: " on stderr; empty when everything matches. The ranked clock comes
// first: a replay off the ticket's clock is refused whatever it scores.
std::string firstMismatch(const ReplayTable& finalTable, ClockDifference& clock) {
  if (run.rankedCheck) {
    const std::string why = rankedClockMismatch(clock);
    if (!why.empty()) return "does not match: " + why;
  }
  const ReplayInfo& replay = run.script.replay;
  const bool tableChanged = replay.tableCheckLine != 0 && replay.tableCheck != tableHash(replay.header.table);
  if (run.firstDiffering != 0) {
    const std::string cause =
        tableChanged
            ? "the starting table (line " + std::to_string(replay.header.tableLine) + ") is not the one recorded"
            : "the keys or the clock before it differ from the recording's";
    return "does not match: pass " + std::to_string(run.firstDiffering) + " (line " +
           std::to_string(run.firstDifferingLine) + "): the state differs from the recorded checkpoint; " + cause;
  }
  if (tableChanged) {
    return "does not match: line " + std::to_string(replay.header.tableLine) +
           ": the starting table is not the one recorded (its hash on line " +
           std::to_string(replay.tableCheckLine) + " differs)";
  }
  // Game overs are compared where the file marks them, and in a replay
  // without checkpoints (a checkpoint follows every game over the recorder
  // saw, so the simulator's recordings mark none).
  const bool compareGameOvers = !replay.gameOvers.empty() || (replay.header.present && replay.checks.empty());
  const std::size_t count = compareGameOvers ? std::max(replay.gameOvers.size(), run.endedGames.size()) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string game = "game " + std::to_string(i + 1);
    std::string why;
    if (i >= replay.gameOvers.size()) {
      const EndedGame& g = run.endedGames[i];
      why = "pass " + std::to_string(g.pass) + ": " + game + " ended here with score " + std::to_string(g.score) +
            ", but the recording has no such game over";
    } else {
      const ReplayGameOver& want = replay.gameOvers[i];
      const std::string at = "pass " + std::to_string(want.pass) + " (line " + std::to_string(want.line) + ")";
      if (i >= run.endedGames.size()) {
        why = at + ": the recording's " + game + " ended here with score " + std::to_string(want.score) +
              ", but the replayed game did not end";
      } else {
        const EndedGame& got = run.endedGames[i];
        if (got.pass == want.pass && got.score == want.score) continue;
        why = (got.pass < want.pass ? "pass " + std::to_string(got.pass) : at) + ": the recording's " + game +
              " ended in pass " + std::to_string(want.pass) + " with score " + std::to_string(want.score) +
              ", the replayed one in pass " + std::to_string(got.pass) + " with score " +
              std::to_string(got.score);
      }
    }
    return "does not match: " + why;
  }
  if (replay.rankingLine != 0 && replay.ranking != finalTable) {
    return "does not match: line " + std::to_string(replay.rankingLine) +
           ": the recording ends with the ranking " + tableText(replay.ranking);
  }
  return "";
}

// The verdict as text: each game's final score, the ranking and the
// checkpoints on stdout.
void printVerdictText(const ReplayTable& finalTable) {
  for (std::size_t i = 0; i < run.endedGames.size(); ++i) {
    const EndedGame& g = run.endedGames[i];
    std::printf("game %zu: %s, score %d, ended in pass %lld\n", i + 1, difficultyName(g.difficulty), g.score,
                g.pass);
  }
  if (run.endedGames.empty()) std::printf("no game ended\n");
  std::printf("ranking: %s\n", tableText(finalTable).c_str());

  const ReplayInfo& replay = run.script.replay;
  if (replay.header.present && replay.header.formatVersion < 2) {
    std::printf("the replay carries no checkpoints (format version %d): only its game overs are checked\n",
                replay.header.formatVersion);
  } else if (!replay.checks.empty()) {
    std::printf("checkpoints: %zu\n", replay.checks.size());
  }
}

// The verdict as one JSON object on one line (the fields a scoreboard
// needs to count the game).
void printVerdictJson(const char* path, const ReplayTable& finalTable, const std::string& reason,
                      const ClockDifference& clock, long long passes) {
  const ReplayHeader& header = run.script.replay.header;
  std::string out = "{\"file\":";
  appendJsonString(out, path);
  out += std::string(",\"matched\":") + (reason.empty() ? "true" : "false");
  out += ",\"reason\":";
  appendJsonString(out, reason);
  out += ",\"version\":";
  appendJsonString(out, header.gameVersion);
  out += ",\"build\":";
  appendJsonString(out, header.build);
  out += ",\"passes\":" + std::to_string(passes) + ",\"games\":[";
  for (std::size_t i = 0; i < run.endedGames.size(); ++i) {
    const EndedGame& g = run.endedGames[i];
    out += std::string(i > 0 ? "," : "") + "{\"difficulty\":\"" + difficultyName(g.difficulty) +
           "\",\"score\":" + std::to_string(g.score) + ",\"pass\":" + std::to_string(g.pass) + "}";
  }
  out += "],\"checkpoints\":" + std::to_string(run.script.replay.checks.size());
  out += ",\"keyChanges\":" + std::to_string(run.keyChanges);
  out += ",\"ranking\":[";
  for (std::size_t i = 0; i < finalTable.size(); ++i) out += (i > 0 ? "," : "") + std::to_string(finalTable[i]);
  out += "],\"rankedClock\":";
  if (run.rankedCheck) {
    out += "{\"base\":" + std::to_string(run.rankedBase) + ",\"follows\":" + (clock.pass == 0 ? "true" : "false") +
           ",\"firstDiffering\":" + std::to_string(clock.pass) + "}";
  } else {
    out += "null";
  }
  out += "}\n";
  std::fputs(out.c_str(), stdout);
}

// A file --verify refuses before the game starts: the usual line on stderr,
// and with --json the object saying so on stdout; status 2.
int verifyFault(const Options& opt, const std::string& message, const std::string& error) {
  if (opt.json) {
    std::string out = "{\"file\":";
    appendJsonString(out, opt.verify);
    out += ",\"matched\":false,\"error\":";
    appendJsonString(out, error);
    out += "}\n";
    std::fputs(out.c_str(), stdout);
  }
  return fail(message);
}

// Every writer of version 2 puts a checkpoint after the last pass that ran
// the game (and after every 60th and each game over): a version-2 replay
// without one was cut down to pass as something it is not.
bool checkpointsPresent(const ReplayInfo& replay, std::string& error) {
  if (!replay.header.present || replay.header.formatVersion < 2 || !replay.checks.empty()) return true;
  error = "line 1: a replay of format version " + std::to_string(replay.header.formatVersion) +
          " holds '@check' lines and this one has none: nothing in it can be verified";
  return false;
}

// A run that matched but was held to nothing: no checkpoint and no game
// over in the file (an empty file, a plain script, a version-1 replay of no
// game). Empty when something was verified.
std::string nothingVerified() {
  const ReplayInfo& replay = run.script.replay;
  if (!replay.checks.empty() || !replay.gameOvers.empty()) return "";
  return "nothing was verified: the file records no game (no '@check' or '@gameover' line to hold the run to)";
}

// BASE of --ranked-clock: digits only, as a ticket gives it.
bool parseTicketClock(const char* text, long long& out) {
  if (text == nullptr || *text == '\0') return false;
  unsigned long long v = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    v = v * 10 + static_cast<unsigned long long>(*c - '0');
    if (v > 4294967295ULL) return false;
  }
  out = static_cast<long long>(v);
  return true;
}

// The same file by either name (a link or a second name of it); a name
// that does not exist yet is no file's.
bool sameFile(const char* a, const char* b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Writes the replay collected during the run; false (with the line on
// stderr) when it cannot be written.
bool writeReplayFile() {
  ReplayOutput& out = run.output;
  out.close();
  out.writer.footer(loadedTable(), &out.start);
  out.writer.end();
  std::string error;
  if (!writeFileAtomically(out.path, out.writer.text, error)) {
    fail("cannot write the replay " + kitQuoted(out.path, 200) + ": " + error);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  // Long options only (and -h). '+' stops at the first word that is not an
  // option, so a stray word is reported rather than moved past; ':' tells a
  // missing value apart from an unknown option; getopt prints nothing itself.
  enum OptionId {
    OptionIdInput = 256,  // above every character getopt returns
    OptionIdFrames,
    OptionIdClock,
    OptionIdFps,
    OptionIdTrace,
    OptionIdCalls,
    OptionIdBot,
    OptionIdDifficulty,
    OptionIdRecord,
    OptionIdVerify,
    OptionIdJson,
    OptionIdRankedClock,
    OptionIdWriteReplay,
  };
  static const option longOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"input", required_argument, nullptr, OptionIdInput},
      {"frames", required_argument, nullptr, OptionIdFrames},
      {"clock", required_argument, nullptr, OptionIdClock},
      {"fps", required_argument, nullptr, OptionIdFps},
      {"trace", required_argument, nullptr, OptionIdTrace},
      {"calls", required_argument, nullptr, OptionIdCalls},
      {"bot", no_argument, nullptr, OptionIdBot},
      {"difficulty", required_argument, nullptr, OptionIdDifficulty},
      {"record", required_argument, nullptr, OptionIdRecord},
      {"verify", required_argument, nullptr, OptionIdVerify},
      {"json", no_argument, nullptr, OptionIdJson},
      {"ranked-clock", required_argument, nullptr, OptionIdRankedClock},
      {"write-replay", required_argument, nullptr, OptionIdWriteReplay},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  for (;;) {
    // The word getopt is about to read, for naming it in an error.
    const std::string arg = optind < argc ? argv[optind] : "";
    const int id = getopt_long(argc, argv, "+:h", longOptions, nullptr);
    if (id == -1) break;
    const char* value = optarg;
    switch (id) {
      case 'h':
        std::fputs(Usage, stdout);
        return 0;
      case ':':
        return fail("option " + arg + " needs a value\n" + Usage);
      case OptionIdInput:
        opt.input = value;
        break;
      case OptionIdFrames:
        if (!parseInteger(value, 0, 2147483647LL, opt.frames))
          return fail("--frames needs a whole number from 0 to 2147483647, got '" + std::string(value) + "'");
        break;
      case OptionIdClock:
        if (!parseInteger(value, -9223372036854775807LL, 9223372036854775807LL - 2147483647LL, opt.clockStart))
          return fail("--clock needs a whole number of seconds, got '" + std::string(value) + "'");
        opt.clockGiven = true;
        break;
      case OptionIdFps:
        if (!parseInteger(value, 1, 9223372036854775807LL, opt.fps))
          return fail("--fps needs a positive whole number, got '" + std::string(value) + "'");
        opt.clockGiven = true;
        break;
      case OptionIdTrace:
        opt.trace = value;
        break;
      case OptionIdCalls:
        opt.calls = value;
        break;
      case OptionIdBot:
        opt.bot = true;
        break;
      case OptionIdRecord:
        opt.record = value;
        break;
      case OptionIdVerify:
        opt.verify = value;
        break;
      case OptionIdDifficulty:
        if (!parseInteger(value, 0, 3, opt.difficulty))
          return fail("--difficulty needs 0 (EASY) to 3 (EXTREME), got '" + std::string(value) + "'");
        break;
      case OptionIdJson:
        opt.json = true;
        break;
      case OptionIdRankedClock:
        if (!parseTicketClock(value, opt.rankedBase))
          return fail("--ranked-clock needs a whole number from 0 to 4294967295, got " + kitQuoted(value, 40));
        opt.ranked = true;
        break;
      case OptionIdWriteReplay:
        if (*value == '\0' || std::strcmp(value, "-") == 0)
          return fail("--write-replay needs a file name (written atomically, so not '-'), got " +
                      kitQuoted(value, 40));
        opt.writeReplay = value;
        break;
      default:  // '?': an unknown or ambiguous option, or a value given to --bot or --help
        return fail("unknown argument '" + arg + "'\n" + Usage);
    }
  }
  if (optind < argc) return fail("unknown argument '" + std::string(argv[optind]) + "'\n" + Usage);

  if (opt.verify && (opt.input || opt.bot || opt.record))
    return fail("--verify excludes --input, --bot and --record");
  if (opt.verify && opt.writeReplay) return fail("--verify excludes --write-replay");
  if (opt.json && !opt.verify) return fail("--json goes with --verify");
  if (opt.json &&
      ((opt.trace && std::strcmp(opt.trace, "-") == 0) || (opt.calls && std::strcmp(opt.calls, "-") == 0)))
    return fail("--json prints on standard output: --trace and --calls need a file");
  if (opt.ranked && !opt.verify && !opt.writeReplay)
    return fail("--ranked-clock goes with --verify or --write-replay");
  if (opt.ranked && opt.clockGiven) return fail("--ranked-clock sets the clock: it excludes --clock and --fps");
  if (opt.writeReplay && !opt.input && !opt.bot) return fail("--write-replay needs --input or --bot");
  if (opt.verify) opt.input = opt.verify;
  if (opt.bot && opt.input) return fail("--bot and --input exclude each other");
  if (opt.bot && opt.frames < 0) return fail("--bot needs --frames");
  if (opt.writeReplay) {
    // The run saves data.dat at a game over and reads its script first.
    for (const char* own : {"data.dat", opt.input}) {
      if (own != nullptr && sameFile(opt.writeReplay, own))
        return fail("--write-replay " + kitQuoted(opt.writeReplay, 200) + " is " + kitQuoted(own, 200) +
                    ", which the run reads; choose another file");
    }
  }
  if (opt.input) {
    std::string text, error;
    std::string reason;
    if (!readAll(opt.input, text, reason)) {
      const std::string message = "cannot read input script " + kitQuoted(opt.input, 200) + ": " + reason;
      return opt.verify ? verifyFault(opt, message, message) : fail(message);
    }
    if (!parseInputScript(text, run.script, error)) {
      return opt.verify ? verifyFault(opt, std::string(opt.input) + ": " + error, error)
                        : fail(std::string(opt.input) + ": " + error);
    }
    if (!replayFitsThisBuild(run.script.replay, error)) {
      return opt.verify ? verifyFault(opt, std::string(opt.input) + ": " + error, error)
                        : fail(std::string(opt.input) + ": " + error);
    }
    const ReplayHeader& header = run.script.replay.header;
    if (opt.verify && !checkpointsPresent(run.script.replay, error)) {
      return verifyFault(opt, std::string(opt.input) + ": " + error, error);
    }
    if (header.present && !opt.verify && loadedTable() != header.table) {
      return fail(std::string(opt.input) + ": line " + std::to_string(header.tableLine) +
                  ": the replay starts from the table " + tableText(header.table) + " but data.dat here holds " +
                  tableText(loadedTable()) + "; run it where data.dat holds that table, or use --verify");
    }
    // A written replay starts from a fresh program, and a ranked one runs on
    // the ticket's clock alone.
    if (opt.writeReplay && header.present) {
      return fail(std::string(opt.input) + ": line 1: --write-replay plays a plain input script, not a replay");
    }
    if (opt.writeReplay && opt.ranked && !run.script.replay.clocks.empty()) {
      return fail(std::string(opt.input) + ": line " + std::to_string(run.script.replay.clocks.front().firstLine) +
                  ": a ranked game runs on the ticket's clock, not on the script's @clock lines");
    }
  }
  std::FILE* callsFile = nullptr;
  if (opt.calls) {
    callsFile = openOutput(opt.calls);
    if (callsFile == nullptr)
      return fail(std::string("cannot write calls file '") + opt.calls + "': " + std::strerror(errno));
  }
  if (opt.trace) {
    run.trace = openOutput(opt.trace);
    if (run.trace == nullptr)
      return fail(std::string("cannot write trace file '") + opt.trace + "': " + std::strerror(errno));
  }

  if (opt.record) {
    run.recorder.file = openOutput(opt.record);
    if (run.recorder.file == nullptr)
      return fail(std::string("cannot write record file '") + opt.record + "': " + std::strerror(errno));
  }

  long long frames = opt.frames >= 0 ? opt.frames : run.script.totalPasses;
  if (frames > 2147483647LL) frames = 2147483647LL;
  run.frames = frames;
  run.clockStart = opt.ranked ? opt.rankedBase : opt.clockStart;
  run.fps = opt.ranked ? RankedPassesPerSecond : opt.fps;
  run.useBot = opt.bot;
  run.bot.difficulty = static_cast<int>(opt.difficulty);
  run.rankedCheck = opt.verify && opt.ranked;
  run.rankedBase = opt.rankedBase;
  if (opt.writeReplay) {
    // The header holds data.dat as the game's first load will read it here.
    run.output.path = opt.writeReplay;
    run.output.start = loadedTable();
    run.output.writer.text = replayHeaderText(replayGameVersion(), replayBuild(), run.output.start);
  }

  std::string verifyFolder;
  if (opt.verify) {
    std::string error;
    if (!makeVerifyFolder(verifyFolder, error)) return verifyFault(opt, error, error);
  }

  headless::reset();
  headless::setRecording(false);
  headless::setSink(callsFile);
  headless::closeAfterPasses(static_cast<int>(frames));
  headless::setPassHook(setKeysForPass);
  setWallClockSource(simulatedClock);
  setPassObserver(afterPass, nullptr);

  run.checking = opt.verify != nullptr;
  int status = runGame();
  const long long passes = headless::pass();
  run.lastGame = nullptr;
  if (run.checking) skipChecksBefore(static_cast<long long>(run.script.totalPasses) + 1);
  if (run.recorder.file) {
    ReplayWriter footer;
    footer.footer(loadedTable(), nullptr);
    run.recorder.line(footer.text);
  }
  run.recorder.flush();

  bool writeFailed = false;
  for (std::FILE* f : {callsFile, run.trace, run.recorder.file}) {
    if (f == nullptr) continue;
    if (std::fflush(f) != 0 || std::ferror(f)) writeFailed = true;
    if (f != stdout) std::fclose(f);
  }
  if (writeFailed) std::fprintf(stderr, "zenvalo-sim: writing the trace or calls file failed\n");
  if (opt.writeReplay && !writeReplayFile()) status = 2;
  if (opt.verify) {
    const ReplayTable finalTable = loadedTable();
    ClockDifference clock;
    const std::string reason = firstMismatch(finalTable, clock);
    std::error_code ec;
    std::filesystem::remove_all(verifyFolder, ec);
    // A file that held the run to nothing is refused, after the games it
    // played are shown: a silent 0 would read as a verified game.
    const std::string nothing = reason.empty() ? nothingVerified() : "";
    if (!nothing.empty()) {
      if (!opt.json) printVerdictText(finalTable);
      return verifyFault(opt, std::string(opt.verify) + ": " + nothing, nothing);
    }
    if (opt.json) {
      printVerdictJson(opt.verify, finalTable, reason, clock, passes);
    } else {
      printVerdictText(finalTable);
    }
    if (!reason.empty()) std::fprintf(stderr, "zenvalo-sim: %s: %s\n", opt.verify, reason.c_str());
    if (status == 0 && !reason.empty()) status = 1;
  }
  return status;
}
