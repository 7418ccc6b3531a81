// Replays: a session recorded through the program's own recorder (here on
// the headless kit, with a clock that steps backwards) replays in the
// simulator call for call; the last game's replay holds that game alone;
// damaged files are refused naming their line, by the simulator and by the
// program, before anything starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/keys.h"
#include "game/ranking.h"
#include "kit/headless/kit_headless.h"
#include "shell/frame_loop.h"
#include "shell/replay/input_script.h"
#include "shell/replay/replay_session.h"
#include "sim_test_support.h"

using namespace sim_support;

namespace {

const std::string sim = ZENVALO_SIM_PATH;
const std::string program = ZENVALO_PATH;
const std::string version = VELSORA_VERSION_TEXT;

std::string tableBytes(const std::vector<int>& table) {
  RankingTable t{};
  for (std::size_t i = 0; i < table.size() && i < t.size(); ++i) t[i] = table[i];
  return rankingFileBytes(t);
}

const std::vector<int> startTable = {900, 800, 700, 600, 500, 400, 300, 200, 100, 0};

// Title, the ranking page and back, NORMAL, a game standing still until hit,
// back to the title, a second game that moves first, back, and Escape.
const char* const sessionKeys =
    "2\n1 Right\n1\n1 Space\n1\n1 Space\n1 Enter\n400\n1 Enter\n3\n1 Enter\n30 Up Z\n20 Left\n400\n1 Enter\n5\n1 "
    "Escape\n";

// The recorder's system clock: a few seconds pass, then the clock is set
// back by an hour (a time adjustment), then it goes on.
std::int64_t steppingBackClock() {
  const int pass = headless::pass();
  if (pass < 440) return 1800000000 + pass / 60;
  return 1800000000 - 3600 + pass / 60;
}

class InProcessSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous = here;
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    std::filesystem::create_directory_symlink(std::string(VELSORA_SOURCE_DIR) + "/resource", folder / "resource");
    std::filesystem::create_directory_symlink(std::string(VELSORA_SOURCE_DIR) + "/BGM", folder / "BGM");
    writeText(folder / "data.dat", tableBytes(startTable));
  }
  void TearDown() override {
    setReplaySystemClock(nullptr);
    headless::reset();
    if (chdir(previous.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << previous;
  }

  // Plays the keys on the headless kit with the program's recorder on.
  std::vector<std::string> playRecorded(const std::string& keys,
                                        const std::string& recordFile = "session.replay") {
    std::string error;
    EXPECT_TRUE(parseInputScript(keys, script, error)) << error;
    headless::reset();
    headless::setRecording(true);
    headless::setPassHook([this](int pass) {
      headless::releaseAllKeys();
      if (const std::vector<int>* held = script.keysForPass(pass)) {
        for (int code : *held) headless::setKey(code, true);
      }
    });
    setReplaySystemClock(steppingBackClock);
    resetKeys();
    EXPECT_TRUE(beginReplaySession(recordFile, "", stderr));
    EXPECT_EQ(runGame(), 0);
    endReplaySession(stderr);
    return headless::calls();
  }

  Folder folder;
  std::string previous;
  InputScript script;
};

TEST_F(InProcessSession, RecordedSessionReplaysCallForCallWithTheClockSteppingBack) {
  const std::vector<std::string> played = playRecorded(sessionKeys);
  const std::string realSave = readText(folder / "data.dat");
  const std::string text = readText(folder / "session.replay");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("velsora-replay 2\n@version " + version + "\n@build release\n@table 900 800 700", 0), 0u)
      << text;
  // The clock went back and the file says so.
  EXPECT_NE(text.find("@clock 1800000007\n"), std::string::npos) << text;
  EXPECT_NE(text.find("@clock 1799996407\n"), std::string::npos) << text;

  // From the same starting file the simulator makes the same kit calls.
  writeText(folder / "data.dat", tableBytes(startTable));
  Outcome o = run(sim, {"--input", "session.replay", "--calls", "calls.txt"}, folder);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> replayed = lines(readText(folder / "calls.txt"));
  ASSERT_EQ(replayed.size(), played.size());
  for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(replayed[i], played[i]) << "call " << i;
  EXPECT_EQ(readText(folder / "data.dat"), realSave);

  // Without the step back the run is another one: the clock is what decides.
  std::string forward = text;
  forward.replace(forward.find("@clock 1799996407\n"), 18, "@clock 1800000007\n");
  writeText(folder / "forward.replay", forward);
  writeText(folder / "data.dat", tableBytes(startTable));
  o = run(sim, {"--input", "forward.replay", "--calls", "calls2.txt"}, folder);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(lines(readText(folder / "calls2.txt")), played);

  // --verify names both games and their scores, and agrees with the file.
  o = run(sim, {"--verify", "session.replay"}, folder);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("game 1: NORMAL, score "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("game 2: NORMAL, score "), std::string::npos) << o.out;
}

TEST_F(InProcessSession, LastGameReplayHoldsTheLastGameAlone) {
  // Left by a run killed while it saved the last game: swept at the next.
  writeText(folder / ".last-game.replay.Ab12Zz", "velsora-replay 2\n");
  playRecorded(sessionKeys);
  EXPECT_FALSE(std::filesystem::exists(folder / ".last-game.replay.Ab12Zz"));
  const std::string realSave = readText(folder / "data.dat");
  const std::string last = readText(folder / "last-game.replay");
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.find("Escape"), std::string::npos) << "the quit after the game is not part of it";

  Outcome session = run(sim, {"--verify", "session.replay"}, folder);
  Outcome game = run(sim, {"--verify", "last-game.replay"}, folder);
  ASSERT_EQ(game.status, 0) << game.err;
  ASSERT_EQ(session.status, 0) << session.err;
  // One game, ending like the session's second game, with the same ranking.
  const std::vector<std::string> s = lines(session.out);
  const std::vector<std::string> g = lines(game.out);
  // Games, the ranking, then how many checkpoints held.
  ASSERT_EQ(s.size(), 4u) << session.out;
  ASSERT_EQ(g.size(), 3u) << game.out;
  EXPECT_EQ(s[3].rfind("checkpoints: ", 0), 0u) << session.out;
  EXPECT_EQ(g[2].rfind("checkpoints: ", 0), 0u) << game.out;
  const auto scoreOf = [](const std::string& line) { return line.substr(0, line.find(", ended")); };
  EXPECT_EQ(scoreOf(g[0]), "game 1: NORMAL, score " + scoreOf(s[1]).substr(scoreOf(s[1]).rfind(' ') + 1));
  EXPECT_EQ(g[1], s[2]) << "the same final ranking";
  EXPECT_EQ(readText(folder / "data.dat"), realSave) << "--verify leaves the folder's data.dat alone";
}

// The session ends with a checkpoint after the last pass that ran the game,
// the one before the pass that read Escape, and the last game's replay with
// its game over's: no pass goes unchecked. Keys edited after the last
// checkpoint of a second (the title's menu moved in the passes before the
// quit) fail at that last pass.
TEST_F(InProcessSession, TheLastPassThatRanTheGameIsChecked) {
  playRecorded(sessionKeys);
  const std::string text = readText(folder / "session.replay");
  InputScript session, last;
  std::string error;
  ASSERT_TRUE(parseInputScript(text, session, error)) << error;
  ASSERT_TRUE(parseInputScript(readText(folder / "last-game.replay"), last, error)) << error;
  ASSERT_FALSE(session.replay.checks.empty());
  ASSERT_FALSE(last.replay.checks.empty());
  const long long lastRun = session.totalPasses - 1;
  EXPECT_EQ(session.replay.checks.back().pass, lastRun);
  EXPECT_NE(lastRun % CheckpointPasses, 0) << "a pass a periodic checkpoint would cover anyway";
  EXPECT_EQ(last.replay.checks.back().pass, last.totalPasses);
  EXPECT_EQ(last.replay.gameOvers.back().pass, last.totalPasses);

  std::vector<std::string> ls = lines(text);
  std::size_t escape = 0;
  while (escape < ls.size() && ls[escape] != "1 Escape") ++escape;
  ASSERT_LT(escape, ls.size()) << text;
  std::size_t before = escape - 1;
  while (before > 0 && (ls[before].empty() || ls[before][0] < '0' || ls[before][0] > '9')) --before;
  ASSERT_EQ(ls[before].find(' '), std::string::npos) << "the title's idle passes hold no key: " << ls[before];
  ls[before] += " Right";
  std::string edited;
  for (const std::string& l : ls) edited += l + "\n";
  writeText(folder / "edited.replay", edited);
  const Outcome o = run(sim, {"--verify", "edited.replay"}, folder);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("does not match: pass " + std::to_string(lastRun) + " (line "), std::string::npos) << o.err;
}

// Watching on the headless kit: whatever is held meanwhile, the recorded
// session plays call for call, and the player's data.dat stays as it was;
// after the last game's replay has ended, the real Escape quits.
TEST_F(InProcessSession, WatchingPlaysOnlyTheRecordingAndEscapeQuits) {
  const std::vector<std::string> recorded = playRecorded(sessionKeys);
  const std::string save = readText(folder / "data.dat");
  const auto watch = [](const std::string& file, int escapeFrom) {
    headless::reset();
    headless::setRecording(true);
    headless::setPassHook([escapeFrom](int pass) {
      headless::releaseAllKeys();
      for (int code : {KeyRight, KeyUp, KeySpace, KeyEnter}) headless::setKey(code, true);
      if (escapeFrom > 0 && pass >= escapeFrom) headless::setKey(KeyEscape, true);
    });
    resetKeys();
    EXPECT_TRUE(beginReplaySession("", file, stderr));
    EXPECT_EQ(runGame(), 0);
    endReplaySession(stderr);
  };
  watch("session.replay", 0);
  EXPECT_EQ(headless::calls(), recorded);
  EXPECT_EQ(readText(folder / "data.dat"), save);

  InputScript last;
  std::string error;
  ASSERT_TRUE(parseInputScript(readText(folder / "last-game.replay"), last, error)) << error;
  const int end = static_cast<int>(last.totalPasses);
  watch("last-game.replay", end + 30);
  EXPECT_EQ(headless::pass(), end + 30) << "the game stood still after the replay until Escape";
  EXPECT_EQ(readText(folder / "data.dat"), save);
}

// A session file that cannot be written costs the recording, not the game:
// it plays as without one, and the last game is still kept.
TEST_F(InProcessSession, UnwritableSessionFileLeavesTheGameAlone) {
  const std::vector<std::string> recorded = playRecorded(sessionKeys);
  const std::string save = readText(folder / "data.dat");
  const std::string last = readText(folder / "last-game.replay");
  writeText(folder / "data.dat", tableBytes(startTable));
  std::filesystem::remove(folder / "last-game.replay");
  EXPECT_EQ(playRecorded(sessionKeys, "no-such-folder/session.replay"), recorded);
  EXPECT_EQ(readText(folder / "data.dat"), save);
  EXPECT_EQ(readText(folder / "last-game.replay"), last);
}

// A replay to damage: a game on EASY standing still, with its clock.
std::string goodReplay() {
  return "velsora-replay 1\n@version " + version +
         "\n@build release\n@table 9 8 7 6 5 4 3 2 1 0\n2\n1 Enter\n@clock 1000\n400\n@end 403\n";
}

std::string replaceLine(const std::string& text, int number, const std::string& with) {
  std::vector<std::string> ls = lines(text);
  ls[static_cast<std::size_t>(number - 1)] = with;
  std::string out;
  for (const std::string& l : ls) out += l + "\n";
  return out;
}

struct Damaged {
  const char* name;
  std::string text;
  std::string where;  // "line N"
  std::string reason;
};
void PrintTo(const Damaged& d, std::ostream* os) { *os << d.name; }

std::vector<Damaged> damagedCases() {
  const std::string good = goodReplay();
  return {
      {"CutBeforeTheEnd", good.substr(0, good.find("@end")), "line 8", "cut short"},
      {"CutInsideALine", good.substr(0, good.find("@clock") + 4), "line 7", "unknown line '@clo'"},
      {"NewerFormat", replaceLine(good, 1, "velsora-replay 3"), "line 1", "format version"},
      {"OtherGameVersion", replaceLine(good, 2, "@version 0.9.0"), "line 2", "recorded by Velsora '0.9.0'"},
      {"OtherBuild", replaceLine(good, 3, "@build debug"), "line 3", "debug build"},
      {"UnknownBuild", replaceLine(good, 3, "@build fast"), "line 3", "unknown build"},
      {"Garbage",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0garbage\xff\n\x01\x02\n",
                   22),
       "line 1", "expected a pass count"},
      {"HugeCount", replaceLine(good, 8, "123456789012345678901"), "line 8", "123456789012345678901"},
      {"UnknownKey", replaceLine(good, 6, "1 Jump"), "line 6", "unknown key"},
      {"ClockNotANumber", replaceLine(good, 7, "@clock soon"), "line 7", "not a whole number of seconds"},
      {"ClockTooLarge", replaceLine(good, 7, "@clock 99999999999999999999"), "line 7", "out of range"},
      {"ShortTable", replaceLine(good, 4, "@table 1 2 3"), "line 4", "needs 10 values, got 3"},
      {"TableValueNotANumber", replaceLine(good, 4, "@table 1 2 3 4 5 6 7 8 9 x"), "line 4", "table value 'x'"},
      {"MissingTable", replaceLine(good, 4, "# no table"), "line 1", "no '@table' line"},
      {"WrongEndCount", replaceLine(good, 9, "@end 5"), "line 9", "hold 403"},
      {"StepsAfterTheEnd", good + "5 Up\n", "line 9", "follow '@end'"},
      {"HeaderLineTwice", replaceLine(good, 7, "@build release"), "line 7", "a second '@build'"},
      {"HeaderInAPlainScript", "@build release\n5\n", "line 1", "belongs in a replay header"},
      {"FormatLineNotFirst", "5\nvelsora-replay 1\n", "line 2", "must be the first line"},
      {"CheckpointInVersion1", replaceLine(good, 7, "@check 2 0123456789abcdef"), "line 7", "format version 1"},
      {"CheckpointNotAHash", replaceLine(replaceLine(good, 1, "velsora-replay 2"), 7, "@check 2 12345"), "line 7",
       "not sixteen hex digits"},
      {"CheckpointAfterItsLine",
       replaceLine(replaceLine(good, 1, "velsora-replay 2"), 7, "@check 9 0123456789abcdef"), "line 7",
       "the steps before it hold 3"},
  };
}

class DamagedReplayTest : public ::testing::TestWithParam<Damaged> {};

// Refused by --input, by --verify and by the program, naming the line,
// before anything runs: no save file appears and no window opens.
TEST_P(DamagedReplayTest, RefusedNamingTheLine) {
  const Damaged& d = GetParam();
  Folder f;
  writeText(f / "bad.replay", d.text);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{sim, "--input", "bad.replay", "--calls", "c.txt"},
        std::vector<std::string>{sim, "--verify", "bad.replay"},
        std::vector<std::string>{program, "--replay", "bad.replay"}}) {
    Outcome o = run(args[0], std::vector<std::string>(args.begin() + 1, args.end()), f);
    EXPECT_EQ(o.status, 2) << args[0] << " " << args[1] << ": " << o.err;
    EXPECT_NE(o.err.find("bad.replay: " + d.where + ": "), std::string::npos) << args[1] << ": " << o.err;
    EXPECT_NE(o.err.find(d.reason), std::string::npos) << args[1] << ": " << o.err;
    EXPECT_FALSE(std::filesystem::exists(f / "data.dat"));
    if (std::filesystem::exists(f / "c.txt")) {
      EXPECT_EQ(readText(f / "c.txt"), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedReplayTest, ::testing::ValuesIn(damagedCases()),
                         [](const ::testing::TestParamInfo<Damaged>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReplayTest, ProgramWatchesOnlyReplays) {
  Folder f;
  writeText(f / "plain.txt", "2\n1 Enter\n400\n");
  Outcome o = run(program, {"--replay", "plain.txt"}, f);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("plain.txt: line 1: not a replay"), std::string::npos) << o.err;
  o = run(program, {"--replay", "missing.replay"}, f);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("cannot read the replay 'missing.replay'"), std::string::npos) << o.err;
}

// What is given as a replay, script or recording but is no regular file, or
// one too large to hold: refused in one line before any window or pass, never
// waited on (a FIFO) or read until memory runs out (/dev/zero). Run under
// timeout(1) so that a wait shows as a failure, not a hung test.
struct NotAFileCase {
  const char* name;
  bool simulator;
  const char* option;
  const char* file;  // below the test's folder unless absolute
  const char* reason;
};
void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

class NotAFileTest : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(NotAFileTest, RefusedInOneLineBeforeAnythingRuns) {
  const NotAFileCase& c = GetParam();
  Folder f;
  ASSERT_EQ(mkfifo((f / "fifo").c_str(), 0600), 0);
  // Sparse: larger than the limit without taking the disk.
  writeText(f / "huge.replay", "");
  std::filesystem::resize_file(f / "huge.replay", MaxScriptFileBytes + 1);
  std::filesystem::create_directory(f / "folder");
  const std::string target = c.simulator ? sim : program;
  const Outcome o = run("/usr/bin/timeout", {"20", target, c.option, c.file}, f);
  EXPECT_EQ(o.status, 2) << o.err;
  const std::string what = std::string(c.option) == "--record" ? "record to"
                           : c.simulator                       ? "read input script"
                                                               : "read the replay";
  EXPECT_NE(o.err.find(std::string(c.simulator ? "zenvalo-sim" : "zenvalo") + ": cannot " + what + " '" + c.file +
                       "': " + c.reason + "\n"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(std::filesystem::exists(f / "data.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotAFileTest,
    ::testing::Values(
        NotAFileCase{"ReplayDevZero", false, "--replay", "/dev/zero", "is a character device, not a regular file"},
        NotAFileCase{"ReplayFifo", false, "--replay", "fifo", "is a FIFO, not a regular file"},
        NotAFileCase{"ReplayFolder", false, "--replay", "folder", "is a directory, not a regular file"},
        NotAFileCase{"ReplayTooLarge", false, "--replay", "huge.replay", "is larger than 128 MiB"},
        NotAFileCase{"RecordFifo", false, "--record", "fifo", "is a FIFO, not a regular file"},
        NotAFileCase{"RecordDevice", false, "--record", "/dev/zero", "is a character device, not a regular file"},
        NotAFileCase{"VerifyDevZero", true, "--verify", "/dev/zero", "is a character device, not a regular file"},
        NotAFileCase{"VerifyFifo", true, "--verify", "fifo", "is a FIFO, not a regular file"},
        NotAFileCase{"InputDevZero", true, "--input", "/dev/zero", "is a character device, not a regular file"},
        NotAFileCase{"InputTooLarge", true, "--input", "huge.replay", "is larger than 128 MiB"}),
    [](const ::testing::TestParamInfo<NotAFileCase>& info) { return std::string(info.param.name); });

// The game's own files are never recorded over, by whatever name they are
// given (the ranking would be emptied at the start, the last game's replay
// replaced at the first game over); an empty name is a usage error.
TEST(ReplayTest, RecordingRefusesTheGamesOwnFilesAndEmptyNames) {
  Folder f;
  std::filesystem::create_directories(f / "saves");
  std::filesystem::create_directories(f / "config/velsora");
  const std::string ranking = tableBytes(startTable);
  writeText(f / "saves/data.dat", ranking);
  writeText(f / "saves/last-game.replay", "kept\n");
  writeText(f / "config/velsora/settings", "volume=30\n");
  std::filesystem::create_symlink("saves/data.dat", f / "link.dat");
  std::filesystem::create_hard_link(f / "saves/last-game.replay", f / "hard.replay");
  const std::pair<const char*, const char*> cases[] = {
      {"saves/data.dat", "cannot record to 'saves/data.dat': it is the game's own "},
      {"./saves/../saves/last-game.replay", "it is the game's own "},
      {"link.dat", "it is the game's own "},
      {"hard.replay", "it is the game's own "},
      {"config/velsora/settings", "it is the game's own "},
      {"", "--record needs a file name, got ''"},
  };
  for (const auto& [file, message] : cases) {
    const Outcome o = run(
        "/usr/bin/env",
        {"XDG_CONFIG_HOME=" + (f / "config"), "timeout", "20", program, "--save-dir", "saves", "--record", file},
        f);
    EXPECT_EQ(o.status, 2) << file << ": " << o.err;
    EXPECT_NE(o.err.find(message), std::string::npos) << file << ": " << o.err;
  }
  EXPECT_EQ(readText(f / "saves/data.dat"), ranking);
  EXPECT_EQ(readText(f / "saves/last-game.replay"), "kept\n");
  EXPECT_EQ(readText(f / "config/velsora/settings"), "volume=30\n");
  const Outcome o = run(program, {"--replay", ""}, f);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("--replay needs a file name, got ''"), std::string::npos) << o.err;
}

TEST(ReplayTest, SimulatorReadsStandardInputUpToTheSameLimit) {
  Folder f;
  const Outcome o = run("/bin/sh",
                        {"-c", "head -c " + std::to_string(MaxScriptFileBytes + 1) + " /dev/zero | timeout 20 " +
                                   sim + " --input -"},
                        f);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("cannot read input script '-': is larger than 128 MiB"), std::string::npos) << o.err;
}

TEST(ReplayTest, VerifyNamesThePassWhereTheRecordingDiffers) {
  Folder f;
  std::string text = goodReplay();
  Outcome o;
  writeText(f / "r.replay", text);
  o = run(sim, {"--verify", "r.replay"}, f);
  ASSERT_EQ(o.status, 1) << "the game over is not recorded";
  EXPECT_NE(o.err.find("but the recording has no such game over"), std::string::npos) << o.err;
  const std::string out = o.out;
  ASSERT_EQ(out.rfind("game 1: EASY, score 0, ended in pass ", 0), 0u) << out;
  const std::string pass = out.substr(37, out.find('\n') - 37);

  // Recorded where it happens: verified.
  std::string steps = "2\n1 Enter\n@clock 1000\n" + std::to_string(std::stoi(pass) - 3) + "\n@gameover 0\n" +
                      std::to_string(403 - std::stoi(pass)) + "\n@end 403\n";
  const std::string header = text.substr(0, text.find("2\n1 Enter"));
  writeText(f / "r.replay", header + steps);
  o = run(sim, {"--verify", "r.replay"}, f);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, out + "");

  // A recorded score the game does not reach: named with its pass and line.
  std::string wrong = header + steps;
  wrong.replace(wrong.find("@gameover 0"), 11, "@gameover 7");
  writeText(f / "r.replay", wrong);
  o = run(sim, {"--verify", "r.replay"}, f);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("pass " + pass + " (line 9): the recording's game 1 ended in pass " + pass +
                       " with score 7, the replayed one in pass " + pass + " with score 0"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(std::filesystem::exists(f / "data.dat"));
}

// EXTREME: a run to the left into a game over, then the game-over page up
// to pass 405, the last; the last checkpoint a second of play gives is
// after pass 360.
const char* const extremeScript = "2\n1 Left\n1\n1 Enter\n100 Left\n300\n";

// The text without the lines that start with `prefix`.
std::string withoutLines(const std::string& text, const std::string& prefix) {
  std::string out;
  for (const std::string& l : lines(text)) {
    if (l.rfind(prefix, 0) != 0) out += l + "\n";
  }
  return out;
}

// The last step line "COUNT" split so that its last five passes hold Enter
// (on the game-over page: a new game and the title).
std::string enterAtTheEnd(const std::string& text) {
  std::vector<std::string> ls = lines(text);
  std::size_t last = 0;
  for (std::size_t i = 0; i < ls.size(); ++i) {
    if (!ls[i].empty() && ls[i][0] >= '0' && ls[i][0] <= '9') last = i;
  }
  const long long count = std::stoll(ls[last]);
  if (count <= 5 || ls[last] != std::to_string(count)) return "the last step cannot be split: " + ls[last];
  ls[last] = std::to_string(count - 5) + "\n5 Enter";
  std::string out;
  for (const std::string& l : ls) out += l + "\n";
  return out;
}

struct VerdictCase {
  const char* name;
  std::string (*file)(const std::string& written);  // from the replay the simulator wrote
  int status;
  std::string out;    // how the text verdict on stdout starts ("": nothing)
  std::string words;  // how the message after "FILE: " starts ("": none), and the JSON's reason or error
};
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class VerifyVerdictTest : public ::testing::TestWithParam<VerdictCase> {
 protected:
  static void SetUpTestSuite() {
    Folder f;
    writeText(f / "game.txt", extremeScript);
    const Outcome o = run(sim, {"--input", "game.txt", "--write-replay", "game.replay"}, f);
    ASSERT_EQ(o.status, 0) << o.err;
    written = new std::string(readText(f / "game.replay"));
  }
  static void TearDownTestSuite() {
    delete written;
    written = nullptr;
  }
  static std::string* written;
};
std::string* VerifyVerdictTest::written = nullptr;

const std::string nothingVerified = "nothing was verified: the file records no game";

std::vector<VerdictCase> verdictCases() {
  return {
      {"WrittenReplay", [](const std::string& w) { return w; }, 0, "game 1: EXTREME, score 200, ended in pass ",
       ""},
      {"ByteOrderMark", [](const std::string& w) { return "\xEF\xBB\xBF" + w; }, 0, "game 1: EXTREME, score 200",
       ""},
      // As versions before the checkpoint after the last pass wrote it.
      {"NoCheckpointAfterTheLastPass", [](const std::string& w) { return withoutLines(w, "@check 405 "); }, 0,
       "game 1: EXTREME, score 200", ""},
      {"KeysEditedAfterTheLastCheckpointOfASecond", [](const std::string& w) { return enterAtTheEnd(w); }, 1,
       "game 1: EXTREME, score 200",
       "does not match: pass 405 (line 28): the state differs from the recorded checkpoint; the keys"},
      {"Version2WithoutCheckpoints",
       [](const std::string& w) { return enterAtTheEnd(withoutLines(w, "@check ")); }, 2, "",
       "line 1: a replay of format version 2 holds '@check' lines and this one has none"},
      {"EmptyFile", [](const std::string&) { return std::string(); }, 2, "no game ended\nranking: 0 0",
       nothingVerified},
      {"PlainScript", [](const std::string&) { return std::string(extremeScript); }, 2,
       "game 1: EXTREME, score 200", nothingVerified},
      {"PlainScriptWithByteOrderMark",
       [](const std::string&) { return "\xEF\xBB\xBF" + std::string(extremeScript); }, 2,
       "game 1: EXTREME, score 200", nothingVerified},
      // The simulator's own recording of a script holds checkpoints.
      {"RecordedScript",
       [](const std::string&) {
         Folder f;
         writeText(f / "game.txt", extremeScript);
         const Outcome o = run(sim, {"--input", "game.txt", "--record", "rec.txt"}, f);
         return o.status == 0 ? readText(f / "rec.txt") : "not recorded: " + o.err;
       },
       0, "game 1: EXTREME, score 200", ""},
      {"Version1OfNoGame",
       [](const std::string&) {
         return "velsora-replay 1\n@version " + version +
                "\n@build release\n@table 0 0 0 0 0 0 0 0 0 0\n3\n@end 3\n";
       },
       2, "no game ended\nranking: 0 0", nothingVerified},
  };
}

// What --verify says of each kind of file, in text and in JSON, through the
// real simulator: a replay it wrote verifies (with a byte-order mark, and
// without the checkpoint after its last pass as older versions wrote it);
// keys edited after the last checkpoint of a second fail at the last pass;
// a version-2 replay stripped of its checkpoints is refused before it runs,
// and a file that held the run to nothing after it.
TEST_P(VerifyVerdictTest, StatusAndReason) {
  const VerdictCase& c = GetParam();
  Folder f;
  writeText(f / "r.replay", c.file(*written));
  Outcome o = run(sim, {"--verify", "r.replay"}, f);
  EXPECT_EQ(o.status, c.status) << o.err;
  if (c.out.empty()) {
    EXPECT_EQ(o.out, "");
  } else {
    EXPECT_EQ(o.out.rfind(c.out, 0), 0u) << o.out;
  }
  if (c.words.empty()) {
    EXPECT_EQ(o.err, "");
  } else {
    EXPECT_EQ(o.err.rfind("zenvalo-sim: r.replay: " + c.words, 0), 0u) << o.err;
    EXPECT_EQ(lines(o.err).size(), 1u) << o.err;
  }

  o = run(sim, {"--verify", "r.replay", "--json"}, f);
  EXPECT_EQ(o.status, c.status) << o.err;
  Json v;
  ASSERT_TRUE(parseJson(o.out, v)) << o.out;
  EXPECT_EQ(v["matched"].text, c.status == 0 ? "true" : "false") << o.out;
  if (c.status == 2) {
    std::vector<std::string> keys;
    for (const auto& field : v.fields) keys.push_back(field.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "matched", "error"})) << o.out;
    EXPECT_EQ(v["error"].text.rfind(c.words, 0), 0u) << o.out;
  } else {
    EXPECT_EQ(v["reason"].text.rfind(c.words, 0), 0u) << o.out;
    EXPECT_EQ(v["reason"].text.empty(), c.words.empty()) << o.out;
  }
  EXPECT_FALSE(std::filesystem::exists(f / "data.dat")) << "--verify plays from a private copy";
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyVerdictTest, ::testing::ValuesIn(verdictCases()),
                         [](const ::testing::TestParamInfo<VerdictCase>& info) {
                           return std::string(info.param.name);
                         });

// --input of a replay needs the table it started from in the folder's data.dat.
TEST(ReplayTest, InputRefusesAnotherStartingTable) {
  Folder f;
  writeText(f / "r.replay", goodReplay());
  Outcome o = run(sim, {"--input", "r.replay"}, f);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("line 4: the replay starts from the table 9 8 7 6 5 4 3 2 1 0 but data.dat here holds 0 0"),
            std::string::npos)
      << o.err;
  writeText(f / "data.dat", tableBytes({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  o = run(sim, {"--input", "r.replay"}, f);
  EXPECT_EQ(o.status, 0) << o.err;
}

}  // namespace
