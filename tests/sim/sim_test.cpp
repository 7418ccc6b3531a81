// The simulator as a user runs it: its options, its trace and calls files,
// its refusals before the game starts, determinism, the debug build, and a
// run on the shipped assets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "sim_test_support.h"

using namespace sim_support;

namespace {

// Paths of the release and debug simulator programs that run() starts; every test here uses the
// release one except the debug-build test.
const std::string sim = ZENVALO_SIM_PATH;
const std::string simDebug = ZENVALO_SIM_DEBUG_PATH;

// Parses each trace line as one JSON value; a line that fails to parse adds a failure naming the
// line but is still pushed, so later lines keep their index.
std::vector<Json> traceOf(const std::string& text) {
  std::vector<Json> out;
  for (const std::string& l : lines(text)) {
    Json j;
    EXPECT_TRUE(parseJson(l, j)) << l;
    out.push_back(std::move(j));
  }
  return out;
}

// Start, then wait long enough for the first enemy's bullets to hit the
// player standing in the middle.
const char* const playScript = "2\n1 Enter\n400\n";

TEST(SimTest, TraceLineFormat) {
  Folder f;
  // Comment and blank lines add no passes: 2 idle passes, Enter in pass 3, then 10 more, 13 passes
  // in all, so frames 3 to 13 give 11 trace lines.
  writeText(f / "in.txt", "# start at once\n2\n1 Enter\n\n10\n");
  Outcome o = run(sim, {"--input", "in.txt", "--trace", "trace.txt"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> text = lines(readText(f / "trace.txt"));
  ASSERT_EQ(text.size(), 11u);  // passes 3 to 13 ran update
  // Enter was pressed in pass 3: the scene changed, nothing has moved yet.
  EXPECT_EQ(text[0],
            "{\"frame\":3,\"scene\":1,\"difficulty\":0,\"menuCursor\":0,\"score\":0,\"spawnCount\":0,"
            "\"showPopups\":1,\"ranking\":[0,0,0,0,0,0,0,0,0,0],\"objects\":["
            "[0,2,2,\"player\",320,240,0,0,0,0,0,1,0,1,1,0,1,0,0,100000,0,256,0,0,null],"
            "[1,2,2,\"enemy\",0,0,0,0,0,0,0,1,0,1,0,0,0,60,60,100000,0,256,1,0,null]]}");
  // The reader keeps object fields in file order, so comparing the key list checks their order as
  // well as their names.
  const std::vector<std::string> keys = {"frame",      "scene",      "difficulty", "menuCursor", "score",
                                         "spawnCount", "showPopups", "ranking",    "objects"};
  std::vector<Json> trace = traceOf(readText(f / "trace.txt"));
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Json& t = trace[i];
    ASSERT_EQ(t.type, Json::Object);
    std::vector<std::string> seen;
    for (const auto& field : t.fields) seen.push_back(field.first);
    EXPECT_EQ(seen, keys);
    // Line i must belong to frame i + 3, so no frame is skipped or written twice.
    EXPECT_EQ(t["frame"].integer(), static_cast<long long>(i) + 3);
    EXPECT_EQ(t["ranking"].items.size(), 10u);
    // Every object must be an array of TraceFieldCount values, the layout the TraceField indices
    // rely on.
    for (const Json& o : t["objects"].items) EXPECT_EQ(o.items.size(), std::size_t{TraceFieldCount});
  }
  // After the first play frame the player has its speed and both moved a tick.
  EXPECT_EQ(trace[1]["objects"][0][TraceFieldTick].integer(), 3);
  // Numbers keep their text, so speed is checked as printed, "1" rather than "1.0".
  EXPECT_EQ(trace[1]["objects"][0][TraceFieldSpeed].text, "1");
  EXPECT_EQ(trace[1]["objects"][1][TraceFieldFireTimer].integer(), 59);
}

// Runs playScript, 2 + 1 + 400 = 403 passes, with the trace on stdout.
TEST(SimTest, SpriteNamesAndShots) {
  Folder f;
  writeText(f / "in.txt", playScript);
  Outcome o = run(sim, {"--input", "in.txt", "--trace", "-"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  std::set<std::string> sprites, shots;
  bool gameOver = false;
  for (const Json& t : traceOf(o.out)) {
    for (const Json& obj : t["objects"].items) {
      sprites.insert(obj[TraceFieldSprite].text);
      // Objects that fire nothing hold null here, as the player and enemy in the first trace line
      // do, and are left out of the set.
      if (obj[TraceFieldShotSprite].type == Json::String) shots.insert(obj[TraceFieldShotSprite].text);
      const long long kind = obj[TraceFieldKind].integer();
      // Kind 0 must be drawn as "player", kind 10 as "bullet" and every other kind as "enemy".
      EXPECT_EQ(obj[TraceFieldSprite].text, kind == 0 ? "player" : kind == 10 ? "bullet" : "enemy");
    }
    // Scene 3 counts as reaching game over in every test of this file.
    gameOver = gameOver || t["scene"].integer() == 3;
  }
  EXPECT_EQ(sprites, (std::set<std::string>{"player", "enemy", "bullet"}));
  EXPECT_EQ(shots, (std::set<std::string>{"bullet"}));
  EXPECT_TRUE(gameOver);
  // Forty zero bytes: ten ranking entries of four bytes each, as the debug test's reading of 0x01
  // bytes as 0x01010101 shows.
  EXPECT_EQ(readText(f / "data.dat"), std::string(40, '\0'));  // the game over saved
}

// Every float is printed so that it reads back as the same float.
TEST(SimTest, FloatsReadBackExactly) {
  Folder f;
  // Enter in pass 3, then 30 passes holding C, Right and Down; trace[2] is the first frame after
  // the Enter frame.
  writeText(f / "in.txt", "2\n1 Enter\n30 C Right Down\n300\n");
  Outcome o = run(sim, {"--input", "in.txt", "--trace", "-"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<Json> trace = traceOf(o.out);
  ASSERT_GT(trace.size(), 5u);
  const Json& player = trace[2]["objects"][0];
  // vx is 4 × 0.7 computed in float, printed with nine significant digits as 2.79999995.
  EXPECT_EQ(player[TraceFieldVx].text, "2.79999995");
  EXPECT_EQ(std::strtof(player[TraceFieldVx].text.c_str(), nullptr), 4.0f * 0.7f);
  EXPECT_EQ(player[TraceFieldSpeed].text, "0.699999988");
  std::size_t floats = 0;
  for (const Json& t : trace) {
    for (const Json& obj : t["objects"].items) {
      for (TraceField i : {TraceFieldX, TraceFieldY, TraceFieldVx, TraceFieldVy, TraceFieldSpeed, TraceFieldGrazeX,
                           TraceFieldGrazeY, TraceFieldClosestDistance}) {
        const std::string& text = obj[i].text;
        char again[32];
        // Nine significant digits are enough for any float to read back unchanged; the trace text
        // must equal this reprint exactly, so the printer uses the same %.9g form.
        std::snprintf(again, sizeof again, "%.9g", static_cast<double>(std::strtof(text.c_str(), nullptr)));
        ASSERT_EQ(text, again);
        ++floats;
      }
    }
  }
  // A floor on the number of checked values keeps the test from passing on a nearly empty trace.
  EXPECT_GT(floats, 1000u);
}

TEST(SimTest, CallsFormat) {
  Folder f;
  // No script: --frames alone sets the number of passes, and each kit call is written as [pass,
  // name, arguments..., last value].
  Outcome o = run(sim, {"--frames", "4", "--calls", "calls.txt"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> calls = lines(readText(f / "calls.txt"));
  ASSERT_GT(calls.size(), 10u);
  const std::vector<std::string> head = {
      R"([0,"ChangeWindowMode",1,0])",  R"([0,"KitSetWindowTitle","Velsora",0])",
      R"([0,"KitSetLogDraw",1,0])",     R"([0,"KitInit",0])",
      R"([0,"KitSetDrawTarget",-2,0])", R"([0,"KitFlip",0])",
      R"([0,"KitPumpMessages",0])",     R"([0,"KitClearScreen",0])",
      R"([0,"KitGetKeyStates",[],0])",  R"([1,"KitPumpMessages",0])"};
  // Pass 0 holds the set-up calls and the first key read; pass 1 begins by pumping messages.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 10), head);
  // The run ends in pass 4 with a flip and then KitEnd.
  EXPECT_EQ(calls[calls.size() - 2], R"([4,"KitFlip",-1])");
  EXPECT_EQ(calls.back(), R"([4,"KitEnd",0])");
  // A pass number, a quoted Kit name or ChangeWindowMode, optional arguments, and a last value
  // that is an integer or a quoted lowercase six-digit hex colour.
  const std::regex shape(R"re(^\[\d+,"(Kit[A-Za-z]+|ChangeWindowMode)"(,.*)?,(-?\d+|"#[0-9a-f]{6}")\]$)re");
  int keyReads = 0;
  for (const std::string& c : calls) {
    EXPECT_TRUE(std::regex_match(c, shape)) << c;
    Json j;
    EXPECT_TRUE(parseJson(c, j)) << c;
    if (c.find("\"KitGetKeyStates\"") != std::string::npos) ++keyReads;
  }
  // One key read per pass: four with --frames 4.
  EXPECT_EQ(keyReads, 4);
  // The title page of pass 3 and 4, with its texts as UTF-8.
  EXPECT_NE(readText(f / "calls.txt").find(R"([3,"KitDrawText",240,100,"#ff00ff","←　難易度変更　→",0])"),
            std::string::npos);
}

// One pass-count case: extra arguments, the script, and the key reads and trace lines it must
// give.
struct FramesCase {
  const char* name;
  std::vector<std::string> args;
  std::string script;
  int keyReads;
  int traceLines;
};
void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

class SimFramesTest : public ::testing::TestWithParam<FramesCase> {};

TEST_P(SimFramesTest, PassesRun) {
  const FramesCase& c = GetParam();
  Folder f;
  writeText(f / "in.txt", c.script);
  std::vector<std::string> args = c.args;
  // Each case gets the same three output options on top of its own arguments.
  for (const char* a : {"--input", "in.txt", "--trace", "t.txt", "--calls", "c.txt"}) args.push_back(a);
  Outcome o = run(sim, args, f);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string calls = readText(f / "c.txt");
  int reads = 0;
  // Searching again from p + 1 finds every later call of the name, so reads counts them all.
  for (std::size_t p = calls.find("\"KitGetKeyStates\""); p != std::string::npos;
       p = calls.find("\"KitGetKeyStates\"", p + 1))
    ++reads;
  EXPECT_EQ(reads, c.keyReads);
  EXPECT_EQ(static_cast<int>(lines(readText(f / "t.txt")).size()), c.traceLines);
  // "KitEnd",0] is 11 characters, so finding it at size - 11 means the last call line ends with
  // it, even when no pass ran.
  EXPECT_EQ(lines(calls).back().find("\"KitEnd\",0]"), lines(calls).back().size() - 11);
}

// The first script is 2 + 1 + 7 = 10 passes: 10 key reads, and trace lines for frames 3 to 10,
// eight in all. --frames 6 cuts a 73-pass script to 6 (frames 3 to 6, four lines); --frames 12
// runs past a 3-pass script; --frames 0 and a comment-only script run no pass; Escape in pass 5
// stops a 50-pass run after 5 reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimFramesTest,
    ::testing::Values(FramesCase{"ScriptLengthByDefault", {}, "2\n1 Enter\n7 Left\n", 10, 8},
                      FramesCase{"FramesCutsTheScript", {"--frames", "6"}, "2\n1 Enter\n70 Left\n", 6, 4},
                      FramesCase{"FramesBeyondTheScript", {"--frames", "12"}, "3\n", 12, 10},
                      FramesCase{"ZeroFrames", {"--frames", "0"}, "30\n", 0, 0},
                      FramesCase{"EmptyScript", {}, "# nothing\n", 0, 0},
                      FramesCase{"EscapeEndsEarly", {"--frames", "50"}, "4\n1 Escape\n", 5, 2}),
    [](const ::testing::TestParamInfo<FramesCase>& info) { return std::string(info.param.name); });

// Runs playScript on the given program with the trace on stdout and the extra options appended,
// and returns the trace; a non-zero exit adds a failure but the text is still returned.
std::string traceWith(const std::vector<std::string>& extra, const std::string& program = sim) {
  Folder f;
  writeText(f / "in.txt", playScript);
  std::vector<std::string> args = {"--input", "in.txt", "--trace", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  Outcome o = run(program, args, f);
  EXPECT_EQ(o.status, 0) << o.err;
  return o.out;
}

// The wall clock seeds the enemies' draws; it is T0 + frame / F.
TEST(SimTest, ClockAndFpsDecideTheRun) {
  // The same clock twice gives the same trace, --fps 60 changes nothing, and another clock,
  // another rate or no --clock each give a different one.
  const std::string base = traceWith({"--clock", "1000"});
  EXPECT_EQ(traceWith({"--clock", "1000"}), base);
  EXPECT_EQ(traceWith({"--clock", "1000", "--fps", "60"}), base);  // 60 is the default rate
  EXPECT_NE(traceWith({"--clock", "1001"}), base);
  EXPECT_NE(traceWith({"--clock", "1000", "--fps", "1"}), base);
  EXPECT_NE(traceWith({}), base);
}

TEST(SimTest, SameScriptAndClockGiveTheSameTraceAndCalls) {
  std::string traces[2], calls[2];
  for (int i = 0; i < 2; ++i) {
    Folder f;
    // The script moves on the title page, starts, then holds several key sets, so both runs cover
    // menu input and play.
    writeText(f / "in.txt", "2\n1 Right\n1\n1 Enter\n20 Z Up Left\n40 C\n200 Space Down\n");
    Outcome o = run(sim, {"--input", "in.txt", "--clock", "1234567", "--trace", "t", "--calls", "c"}, f);
    ASSERT_EQ(o.status, 0) << o.err;
    traces[i] = readText(f / "t");
    calls[i] = readText(f / "c");
  }
  EXPECT_FALSE(traces[0].empty());
  // Fresh folders and the same --clock: both files must match byte for byte.
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_EQ(calls[0], calls[1]);
}

// The same 8-pass script three ways: to files, with the script on stdin and the trace on stdout,
// and with the calls on stdout; each stdout must equal its file.
TEST(SimTest, DashMeansStandardStreams) {
  Folder f;
  writeText(f / "in.txt", "2\n1 Enter\n5 Up\n");
  Outcome toFiles = run(sim, {"--input", "in.txt", "--trace", "t.txt", "--calls", "c.txt"}, f);
  ASSERT_EQ(toFiles.status, 0);
  Folder g;
  // The folder g has no in.txt, so the script can only come from stdin.
  Outcome traceOut = run(sim, {"--input", "-", "--trace", "-"}, g, "2\n1 Enter\n5 Up\n");
  ASSERT_EQ(traceOut.status, 0) << traceOut.err;
  EXPECT_EQ(traceOut.out, readText(f / "t.txt"));
  Folder h;
  writeText(h / "in.txt", "2\n1 Enter\n5 Up\n");
  Outcome callsOut = run(sim, {"--input", "in.txt", "--calls", "-"}, h);
  ASSERT_EQ(callsOut.status, 0);
  EXPECT_EQ(callsOut.out, readText(f / "c.txt"));
}

// One refusal: the script written to in.txt, the arguments, and text that stderr must contain.
struct Refusal {
  const char* name;
  std::string script;             // in.txt
  std::vector<std::string> args;  // empty: --input in.txt --calls c.txt --trace t.txt
  std::string message;            // part of the error on stderr
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class SimRefusalTest : public ::testing::TestWithParam<Refusal> {};

// A bad script line, unreadable input, unwritable output or a bad option is
// refused before the game starts: no kit call is recorded, no trace line and
// no save file written. A bad script is found before any output is opened.
TEST_P(SimRefusalTest, RefusedBeforeTheGameStarts) {
  const Refusal& c = GetParam();
  Folder f;
  writeText(f / "in.txt", c.script);
  // The folder is there for the InputIsAFolder case, which names it as --input.
  ASSERT_EQ(mkdir((f / "folder").c_str(), 0755), 0);
  // Bad-script cases run with the default arguments and must create no output file at all; option
  // cases may already have opened one, which must then be empty.
  const bool badScript = c.args.empty();
  const std::vector<std::string> args =
      badScript ? std::vector<std::string>{"--input", "in.txt", "--calls", "c.txt", "--trace", "t.txt"} : c.args;
  Outcome o = run(sim, args, f);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  for (const char* out : {"c.txt", "t.txt"}) {
    if (badScript) {
      EXPECT_FALSE(std::filesystem::exists(f / out)) << out;
    } else if (std::filesystem::exists(f / out)) {
      EXPECT_EQ(readText(f / out), "") << out;
    }
  }
  // No case may leave a save file behind.
  EXPECT_FALSE(std::filesystem::exists(f / "data.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimRefusalTest,
    ::testing::Values(
        Refusal{"NoCount", "3 Enter\nfoo\n", {}, "line 2"},
        Refusal{"UnknownKey", "# comment\n\n2 Jump\n", {}, "line 3"},
        Refusal{"NegativeCount", "-1 Enter\n", {}, "line 1"},
        Refusal{"CountWithLetters", "2 Enter\n1 Up\n1x Down\n", {}, "line 3"},
        Refusal{"KeyWithoutCount", "Enter\n", {}, "line 1"},
        Refusal{"MissingInput", "5\n", {"--input", "missing.txt", "--calls", "c.txt"}, "missing.txt"},
        Refusal{"InputIsAFolder", "5\n", {"--input", "folder", "--calls", "c.txt"}, "folder"},
        Refusal{"TraceInMissingFolder",
                "5\n",
                {"--input", "in.txt", "--calls", "c.txt", "--trace", "nowhere/t.txt"},
                "nowhere/t.txt"},
        Refusal{"CallsInMissingFolder", "5\n", {"--input", "in.txt", "--calls", "nowhere/c.txt"}, "nowhere/c.txt"},
        Refusal{"BadFrames", "5\n", {"--frames", "ten", "--calls", "c.txt"}, "--frames"},
        Refusal{"BadFps", "5\n", {"--fps", "0", "--calls", "c.txt"}, "--fps"},
        Refusal{"UnknownOption", "5\n", {"--speed", "2"}, "--speed"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(SimTest, KeyNamesAreCaseInsensitiveAndCrLfIsAccepted) {
  Folder f;
  // CRLF line ends and mixed-case key names: Enter in pass 3, then 3 passes of Right and Z, so
  // frames 3 to 6 give 4 trace lines and x grows from 320 by 18.
  writeText(f / "in.txt", "2\r\n1 eNTER\r\n3 right z\r\n");
  Outcome o = run(sim, {"--input", "in.txt", "--trace", "-"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<Json> trace = traceOf(o.out);
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace.back()["objects"][0][TraceFieldX].text, "338");  // 3 frames at 6
}

// The simulator meets the faults of the real program: a FIFO as the save
// file and folders named like assets neither block nor stop the game; each
// fault is said on stderr, and the FIFO stays a FIFO.
TEST(SimTest, FilesThatAreNoRegularFilesNeitherBlockNorStopTheGame) {
  Folder f;
  // Opening a FIFO for reading waits for a writer, so a plain open of data.dat would stall the
  // run; the run must still end with status 0.
  ASSERT_EQ(mkfifo((f / "data.dat").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((f / "resource").c_str(), 0755), 0);
  // Folders named like a picture and a sound make those loads meet a path that is no regular file.
  ASSERT_EQ(mkdir((f / "resource/title.png").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((f / "BGM").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((f / "BGM/main.mp3").c_str(), 0755), 0);
  writeText(f / "in.txt", playScript);
  Outcome o = run(sim, {"--input", "in.txt", "--trace", "t.txt"}, f);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("kit: cannot load picture resource/title.png: is a directory"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("kit: cannot read sound BGM/main.mp3: is a directory"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("cannot read the ranking from data.dat: is a FIFO"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("cannot save the ranking to data.dat: is a FIFO"), std::string::npos) << o.err;
  struct stat st;
  // lstat looks at the path itself, so data.dat must still be a FIFO and not a file written in its
  // place.
  ASSERT_EQ(lstat((f / "data.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The game was played to its game over.
  EXPECT_NE(readText(f / "t.txt").find("\"scene\":3"), std::string::npos);
}

// A script fault and the whole stderr it must produce, trailing newline included.
struct ScriptFault {
  const char* name;
  std::string script;
  std::string message;  // the whole of stderr
};
void PrintTo(const ScriptFault& c, std::ostream* os) { *os << c.name; }

class SimScriptFaultTest : public ::testing::TestWithParam<ScriptFault> {};

// A faulty script is refused before the game starts with one line that says
// what is wrong and quotes the input with every byte a terminal would act on
// escaped.
TEST_P(SimScriptFaultTest, RefusedWithOnePrintableLine) {
  const ScriptFault& c = GetParam();
  Folder f;
  writeText(f / "in.txt", c.script);
  Outcome o = run(sim, {"--input", "in.txt", "--calls", "c.txt"}, f);
  // readText gives an empty string for a missing file too, so the calls file may be absent or
  // empty.
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, c.message);
  EXPECT_EQ(readText(f / "c.txt"), "");
}

// A count of 18 nines is taken; 10^18 and a 20-digit count are refused. NUL, ESC, 0x7F and 0xFF
// appear as \x00, \x1B, \x7F and \xFF, a quote and a backslash get a backslash, and a word is cut
// after 40 characters with three dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimScriptFaultTest,
    ::testing::Values(ScriptFault{"TwentyDigitCountIsTooLarge", "2\n12345678901234567890 Up\n",
                                  "zenvalo-sim: in.txt: line 2: pass count '12345678901234567890' is too large "
                                  "(at most 999999999999999999)\n"},
                      ScriptFault{"LargestCountIsTaken", "999999999999999999\n1000000000000000000\n",
                                  "zenvalo-sim: in.txt: line 2: pass count '1000000000000000000' is too large "
                                  "(at most 999999999999999999)\n"},
                      ScriptFault{"NulInsideAKeyName", std::string("1 Up\n3 Ri\0ght\n", 15),
                                  "zenvalo-sim: in.txt: line 2: unknown key 'Ri\\x00ght'\n"},
                      ScriptFault{
                          "TerminalEscapeAsCount", "\x1b[2J\x7f\xff 5\n",
                          "zenvalo-sim: in.txt: line 1: expected a pass count, got '\\x1B[2J\\x7F\\xFF'\n"},
                      ScriptFault{"QuoteAndBackslashEscaped", "1 it's\\\n",
                                  "zenvalo-sim: in.txt: line 1: unknown key 'it\\'s\\\\'\n"},
                      ScriptFault{"LongWordIsCut", "1 " + std::string(5000, 'x') + "\n",
                                  "zenvalo-sim: in.txt: line 1: unknown key '" + std::string(40, 'x') + "...'\n"}),
    [](const ::testing::TestParamInfo<ScriptFault>& info) { return std::string(info.param.name); });

// The debug build plays the same game frame for frame; only leaving the
// game-over page differs: it resets the cursor and the in-memory ranking.
TEST(SimTest, DebugBuildPlaysTheSameGameAndResetsAfterIt) {
  // Same clock on both builds: the playScript traces must be identical.
  EXPECT_EQ(traceWith({"--clock", "77"}, simDebug), traceWith({"--clock", "77"}));

  // Two idle passes, Right (which leaves the release cursor at 1), one idle, Enter in pass 5, 350
  // passes, Enter in pass 2 + 1 + 1 + 1 + 350 + 1 = 356, then 3 more.
  const std::string script = "2\n1 Right\n1\n1 Enter\n350\n1 Enter\n3\n";
  const int secondEnterPass = 356;
  std::vector<Json> traces[2];
  const std::string programs[2] = {sim, simDebug};
  for (int i = 0; i < 2; ++i) {
    Folder f;
    // Every ranking byte is 0x01, so each four-byte entry reads 0x01010101 unless the run clears
    // it.
    writeText(f / "data.dat", std::string(40, '\x01'));
    writeText(f / "in.txt", script);
    Outcome o = run(programs[i], {"--input", "in.txt", "--trace", "-"}, f);
    ASSERT_EQ(o.status, 0) << o.err;
    traces[i] = traceOf(o.out);
    ASSERT_EQ(readText(f / "data.dat").size(), 40u);
  }
  ASSERT_EQ(traces[0].size(), traces[1].size());
  long long firstGameOver = 0;
  for (const Json& t : traces[0]) {
    if (t["scene"].integer() == 3) {
      firstGameOver = t["frame"].integer();
      break;
    }
  }
  // Game over must fall after the start in pass 5 and before pass 356, so the second Enter leaves
  // the game-over page.
  ASSERT_GT(firstGameOver, 5);
  ASSERT_LT(firstGameOver, secondEnterPass);
  const Json& release = traces[0].back();
  const Json& debug = traces[1].back();
  // Both builds end on the title page, scene 0; only the debug build has reset the cursor and the
  // first ranking entry to 0.
  EXPECT_EQ(release["scene"].integer(), 0);
  EXPECT_EQ(debug["scene"].integer(), 0);
  EXPECT_EQ(release["menuCursor"].integer(), 1);
  EXPECT_EQ(debug["menuCursor"].integer(), 0);
  EXPECT_EQ(release["ranking"][0].integer(), 0x01010101);
  EXPECT_EQ(debug["ranking"][0].integer(), 0);
}

// The shipped pictures and sounds, copied beside the simulator: every load
// gives a handle. Fails (never skips) when a committed file is missing.
TEST(SimTest, ShippedAssetsLoad) {
  const std::filesystem::path source = VELSORA_SOURCE_DIR;
  const char* const files[] = {"resource/chara.png",
                               "resource/tama.png",
                               "resource/effects.png",
                               "resource/title.png",
                               "resource/se_sorunami_system44.mp3",
                               "resource/se_sorunami_system46.mp3",
                               "resource/se_sorunami_system47.mp3",
                               "BGM/main.mp3"};
  for (const char* file : files) {
    // The assets are committed: a missing one is a broken checkout or tree.
    ASSERT_TRUE(std::filesystem::is_regular_file(source / file)) << "missing committed asset " << file;
  }
  Folder f;
  for (const char* sub : {"resource", "BGM"}) {
    // Both folders are copied whole, so the simulator finds the assets at the relative paths the
    // game uses.
    std::filesystem::copy(source / sub, f / sub, std::filesystem::copy_options::recursive);
  }
  // Three passes are enough for every load call and the first title draw, with the calls on
  // stdout.
  Outcome o = run(sim, {"--frames", "3", "--calls", "-"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> loads;
  for (const std::string& l : lines(o.out)) {
    if (l.find("\"KitLoadImage\"") != std::string::npos || l.find("\"KitLoadSound\"") != std::string::npos)
      loads.push_back(l);
  }
  ASSERT_EQ(loads.size(), 9u);
  // A load line holding ,-1] has -1 as its last value; no load may.
  for (const std::string& l : loads) EXPECT_EQ(l.find(",-1]"), std::string::npos) << l;
  // The title page of pass 3 must draw with exactly these arguments.
  EXPECT_NE(o.out.find(R"([3,"KitDrawImageRect",0,0,0,0,640,480,4,1,0,0])"), std::string::npos);
}

}  // namespace

// The bot plays EXTREME with the shipped assets until enemies fire homing
// bullets; the keys it recorded replay, without the bot, to the same trace.
TEST(SimTest, BotRunReachesHomingAndReplaysExactly) {
  const std::filesystem::path source = VELSORA_SOURCE_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(source / "resource")) << "missing committed assets";
  Folder botRun, replay;
  for (const Folder* f : {&botRun, &replay}) {
    // Both folders get the same assets, so the replay loads what the bot run loaded.
    std::filesystem::copy(source / "resource", f->path() + "/resource");
    std::filesystem::copy(source / "BGM", f->path() + "/BGM");
  }
  // The bot plays difficulty 3 for up to 5000 passes and writes the keys it pressed to keys.txt.
  Outcome played =
      run(sim, {"--bot", "--difficulty", "3", "--frames", "5000", "--record", "keys.txt", "--trace", "trace.json"},
          botRun);
  ASSERT_EQ(played.status, 0) << played.err;
  const std::string trace = readText(botRun / "trace.json");
  // These sprite names appear in the trace only if such bullets were on screen during the run.
  EXPECT_NE(trace.find("\"bounceBullet\""), std::string::npos);
  EXPECT_NE(trace.find("\"homingBullet\""), std::string::npos);

  std::filesystem::copy_file(botRun / "keys.txt", replay / "keys.txt");
  // No --bot and no --difficulty: the recorded keys alone must choose the difficulty and play the
  // same game.
  Outcome replayed = run(sim, {"--input", "keys.txt", "--frames", "5000", "--trace", "trace.json"}, replay);
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  // Comparing inside EXPECT_TRUE prints only the message on failure, not two very long traces.
  EXPECT_TRUE(readText(replay / "trace.json") == trace) << "the replay left the bot's run";
}
