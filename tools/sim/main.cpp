// zenvalo-sim: the game's own start-up, frame loop and shutdown on the
// headless kit, driven by an input script and a simulated wall clock, with an
// optional trace of the game state and log of every kit call.
//
//   zenvalo-sim [--input FILE] [--frames N] [--clock T0] [--fps F]
//               [--trace FILE] [--calls FILE]
//               [--bot] [--difficulty D] [--record FILE]
//   zenvalo-sim --verify FILE [...]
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
// the first pass whose state differs. --record writes checkpoints too.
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
  std::string pending;  // checkpoint lines to follow the current step line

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
};

Run run;

const char* const Usage =
    "usage: zenvalo-sim [--input FILE] [--frames N] [--clock T0] [--fps F] [--trace FILE] [--calls FILE]\n"
    "                   [--bot] [--difficulty D] [--record FILE]\n"
    "       zenvalo-sim --verify FILE [--trace FILE] [--calls FILE]\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "zenvalo-sim: %s\n", message.c_str());
  return 2;
}

bool parseInteger(const char* text, long long min, long long& out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < min) return false;
  out = v;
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

// During the pass whose frame number is n the game reads T0 + n / F.
std::int64_t simulatedClock() {
  long long n = headless::pass();
  std::int64_t recorded = 0;
  if (run.script.replay.clockForPass(n, recorded)) return recorded;
  return static_cast<std::int64_t>(run.clockStart + n / run.fps);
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
  if (run.recorder.file) run.recorder.pass(*keys);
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

// Checkpoints are computed from the state only; nothing feeds back.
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
  if (run.recorder.file && (gameOver || isCheckpointPass(pass))) {
    run.recorder.pending += checkLine(pass, gameStateHash(game, pass));
  }
}

void afterPass(const Game& game, int frameNumber, void*) {
  run.lastGame = &game;
  const bool gameOver = run.lastScene == ScenePlay && game.scene == SceneGameOver;
  if (gameOver) run.endedGames.push_back(EndedGame{headless::pass(), game.score, game.difficulty});
  run.lastScene = game.scene;
  if (run.checking || run.recorder.file) checkPass(game, headless::pass(), gameOver);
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

// Prints the final score of each game; false (with the first pass that does
// not match on stderr) when they differ from the recorded game overs.
bool reportGames(const char* path) {
  for (std::size_t i = 0; i < run.endedGames.size(); ++i) {
    const EndedGame& g = run.endedGames[i];
    std::printf("game %zu: %s, score %d, ended in pass %lld\n", i + 1, difficultyName(g.difficulty), g.score,
                g.pass);
  }
  if (run.endedGames.empty()) std::printf("no game ended\n");
  const ReplayTable finalTable = loadedTable();
  std::printf("ranking: %s\n", tableText(finalTable).c_str());

  const ReplayInfo& replay = run.script.replay;
  if (replay.header.present && replay.header.formatVersion < 2) {
    std::printf("the replay carries no checkpoints (format version %d): only its game overs are checked\n",
                replay.header.formatVersion);
  } else if (!replay.checks.empty()) {
    std::printf("checkpoints: %zu\n", replay.checks.size());
  }
  const bool tableChanged = replay.tableCheckLine != 0 && replay.tableCheck != tableHash(replay.header.table);
  if (run.firstDiffering != 0) {
    const std::string cause =
        tableChanged
            ? "the starting table (line " + std::to_string(replay.header.tableLine) + ") is not the one recorded"
            : "the keys or the clock before it differ from the recording's";
    std::fprintf(stderr,
                 "zenvalo-sim: %s: does not match: pass %lld (line %d): the state differs from the recorded "
                 "checkpoint; %s\n",
                 path, run.firstDiffering, run.firstDifferingLine, cause.c_str());
    return false;
  }
  if (tableChanged) {
    std::fprintf(stderr,
                 "zenvalo-sim: %s: does not match: line %d: the starting table is not the one recorded (its "
                 "hash on line %d differs)\n",
                 path, replay.header.tableLine, replay.tableCheckLine);
    return false;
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
    std::fprintf(stderr, "zenvalo-sim: %s: does not match: %s\n", path, why.c_str());
    return false;
  }
  if (replay.rankingLine != 0 && replay.ranking != finalTable) {
    std::fprintf(stderr, "zenvalo-sim: %s: does not match: line %d: the recording ends with the ranking %s\n",
                 path, replay.rankingLine, tableText(replay.ranking).c_str());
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
        if (!parseInteger(value, 0, opt.frames) || opt.frames > 2147483647LL)
          return fail("--frames needs a whole number from 0 to 2147483647, got '" + std::string(value) + "'");
        break;
      case OptionIdClock:
        if (!parseInteger(value, -9223372036854775807LL, opt.clockStart) ||
            opt.clockStart > 9223372036854775807LL - 2147483647LL)
          return fail("--clock needs a whole number of seconds, got '" + std::string(value) + "'");
        break;
      case OptionIdFps:
        if (!parseInteger(value, 1, opt.fps))
          return fail("--fps needs a positive whole number, got '" + std::string(value) + "'");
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
        if (!parseInteger(value, 0, opt.difficulty) || opt.difficulty > 3)
          return fail("--difficulty needs 0 (EASY) to 3 (EXTREME), got '" + std::string(value) + "'");
        break;
      default:  // '?': an unknown or ambiguous option, or a value given to --bot or --help
        return fail("unknown argument '" + arg + "'\n" + Usage);
    }
  }
  if (optind < argc) return fail("unknown argument '" + std::string(argv[optind]) + "'\n" + Usage);

  if (opt.verify && (opt.input || opt.bot || opt.record))
    return fail("--verify excludes --input, --bot and --record");
  if (opt.verify) opt.input = opt.verify;
  if (opt.bot && opt.input) return fail("--bot and --input exclude each other");
  if (opt.bot && opt.frames < 0) return fail("--bot needs --frames");
  if (opt.input) {
    std::string text, error;
    std::string reason;
    if (!readAll(opt.input, text, reason))
      return fail("cannot read input script " + kitQuoted(opt.input, 200) + ": " + reason);
    if (!parseInputScript(text, run.script, error)) return fail(std::string(opt.input) + ": " + error);
    if (!replayFitsThisBuild(run.script.replay, error)) return fail(std::string(opt.input) + ": " + error);
    const ReplayHeader& header = run.script.replay.header;
    if (header.present && !opt.verify && loadedTable() != header.table) {
      return fail(std::string(opt.input) + ": line " + std::to_string(header.tableLine) +
                  ": the replay starts from the table " + tableText(header.table) + " but data.dat here holds " +
                  tableText(loadedTable()) + "; run it where data.dat holds that table, or use --verify");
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
  run.clockStart = opt.clockStart;
  run.fps = opt.fps;
  run.useBot = opt.bot;
  run.bot.difficulty = static_cast<int>(opt.difficulty);

  std::string verifyFolder;
  if (opt.verify) {
    std::string error;
    if (!makeVerifyFolder(verifyFolder, error)) return fail(error);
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
  if (opt.verify) {
    const bool matched = reportGames(opt.verify);
    std::error_code ec;
    std::filesystem::remove_all(verifyFolder, ec);
    if (status == 0 && !matched) status = 1;
  }
  return status;
}
