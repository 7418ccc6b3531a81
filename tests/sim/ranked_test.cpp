// Ranked replays as the scoreboard's verifier runs them: a script's run
// written as a replay on a ticket's clock verifies (text and JSON, plain and
// ranked); a replay whose clock leaves the ticket's by one value is refused
// naming its pass and line; files the reader refuses give a JSON verdict
// too; any bytes of a file name come out as valid JSON.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_test_support.h"

using namespace sim_support;

namespace {

const std::string sim = ZENVALO_SIM_PATH;
const std::string simDebug = ZENVALO_SIM_DEBUG_PATH;
const std::string version = VELSORA_VERSION_TEXT;

// EXTREME (one move left of EASY on a fresh title page), then a run to the
// left: a graze or two and a game over within a few seconds.
const char* const extremeScript = "2\n1 Left\n1\n1 Enter\n100 Left\n300\n";
// Passes whose keys differ from the pass before: Left, none, Enter, Left, none.
constexpr long long extremeKeyChanges = 5;

// A short replay as the simulator writes one: Enter on a fresh title page
// in pass 3, with its checkpoint after that pass.
//   1 velsora-replay 2, 2 @version, 3 @build, 4 @table, 5 "2", 6 "1 Enter",
//   7 @check 3, 8 @ranking, 9 @tablecheck, 10 @end 3
std::string shortReplay() {
  Folder f;
  writeText(f / "s.txt", "2\n1 Enter\n");
  const Outcome o = run(sim, {"--input", "s.txt", "--write-replay", "s.replay"}, f);
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string text = readText(f / "s.replay");
  EXPECT_EQ(lines(text).size(), 10u) << text;
  EXPECT_EQ(text.find("velsora-replay 2\n@version " + version +
                      "\n@build release\n@table 0 0 0 0 0 0 0 0 0 0\n2\n1 Enter\n@check 3 "),
            0u)
      << text;
  return text;
}

Json verdictOf(const Outcome& o) {
  Json j;
  EXPECT_EQ(lines(o.out).size(), 1u) << o.out;
  EXPECT_TRUE(parseJson(o.out, j)) << o.out;
  EXPECT_EQ(j.type, Json::Object) << o.out;
  return j;
}

// The @clock lines of a replay: their line number, the first pass they apply
// to and their value.
struct ClockLine {
  int line;
  long long pass;
  long long seconds;
};

std::vector<ClockLine> clockLines(const std::string& text) {
  std::vector<ClockLine> out;
  long long passes = 0;
  int number = 0;
  for (const std::string& l : lines(text)) {
    ++number;
    if (!l.empty() && l[0] >= '0' && l[0] <= '9') passes += std::stoll(l);
    if (l.rfind("@clock ", 0) == 0) out.push_back(ClockLine{number, passes + 1, std::stoll(l.substr(7))});
  }
  return out;
}

std::string withLine(const std::string& text, int number, const std::string& replacement) {
  std::string out;
  int n = 0;
  for (const std::string& l : lines(text)) out += (++n == number ? replacement : l) + "\n";
  return out;
}

struct WriteCase {
  const char* name;
  bool debug;
  std::vector<std::string> clock;  // how the replay's clock is given
  long long base;                  // the ticket the replay follows
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class RankedWriteTest : public ::testing::TestWithParam<WriteCase> {};

// The written replay plays the same game as the script on the same clock,
// verifies plainly and on the ticket's clock, and the JSON verdict says what
// the text says.
TEST_P(RankedWriteTest, WrittenReplayVerifiesAndTheJsonSaysWhatTheGameScored) {
  const WriteCase& c = GetParam();
  const std::string program = c.debug ? simDebug : sim;
  Folder f;
  writeText(f / "game.txt", extremeScript);

  // The script on the same clock without a replay written: the score to expect.
  Folder plain;
  writeText(plain / "game.txt", extremeScript);
  Outcome o = run(program, {"--input", "game.txt", "--clock", std::to_string(c.base)}, plain);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string playedTable = readText(plain / "data.dat");
  ASSERT_EQ(playedTable.size(), 40u) << "the game ended and saved its ranking";

  std::vector<std::string> args = {"--input", "game.txt", "--write-replay", "game.replay"};
  args.insert(args.end(), c.clock.begin(), c.clock.end());
  o = run(program, args, f);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(readText(f / "data.dat"), playedTable) << "writing the replay changes nothing the game plays";
  const std::string text = readText(f / "game.replay");
  EXPECT_EQ(text.rfind("velsora-replay 2\n@version " + version + "\n@build " + (c.debug ? "debug" : "release") +
                           "\n@table 0 0 0 0 0 0 0 0 0 0\n2\n",
                       0),
            0u)
      << text;
  const std::vector<ClockLine> clocks = clockLines(text);
  ASSERT_FALSE(clocks.empty()) << text;
  for (const ClockLine& cl : clocks) EXPECT_EQ(cl.seconds, c.base + cl.pass / 60) << "line " << cl.line;
  for (const char* leftOver : {".game.replay.", "game.replay."}) {
    for (const auto& entry : std::filesystem::directory_iterator(f.path())) {
      EXPECT_EQ(entry.path().filename().string().rfind(leftOver, 0), std::string::npos) << entry.path();
    }
  }

  // Text: the game, the same ranking as the plain run.
  o = run(program, {"--verify", "game.replay"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> out = lines(o.out);
  ASSERT_GE(out.size(), 2u) << o.out;
  ASSERT_EQ(out[0].rfind("game 1: EXTREME, score ", 0), 0u) << o.out;

  // JSON, plain and on the ticket's clock.
  for (const bool ranked : {false, true}) {
    std::vector<std::string> verify = {"--verify", "game.replay", "--json"};
    if (ranked) verify.insert(verify.end(), {"--ranked-clock", std::to_string(c.base)});
    o = run(program, verify, f);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const Json v = verdictOf(o);
    std::vector<std::string> keys;
    for (const auto& field : v.fields) keys.push_back(field.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "matched", "reason", "version", "build", "passes", "games",
                                              "checkpoints", "keyChanges", "ranking", "rankedClock"}));
    EXPECT_EQ(v["file"].text, "game.replay");
    EXPECT_EQ(v["matched"].text, "true");
    EXPECT_EQ(v["reason"].type, Json::String);
    EXPECT_EQ(v["reason"].text, "");
    EXPECT_EQ(v["version"].text, version);
    EXPECT_EQ(v["build"].text, c.debug ? "debug" : "release");
    EXPECT_EQ(v["passes"].integer(), 405);
    ASSERT_EQ(v["games"].items.size(), 1u) << o.out;
    const Json& game = v["games"][0];
    EXPECT_EQ(game["difficulty"].text, "EXTREME");
    EXPECT_EQ("game 1: EXTREME, score " + game["score"].text + ", ended in pass " + game["pass"].text, out[0]);
    EXPECT_NE(text.find("@gameover " + game["score"].text + "\n"), std::string::npos) << text;
    EXPECT_EQ(v["ranking"].items.size(), 10u);
    EXPECT_EQ(v["ranking"][0].text, game["score"].text) << "the plain run saved the same score";
    std::string table = "ranking:";
    for (const Json& value : v["ranking"].items) table += " " + value.text;
    EXPECT_EQ(table, out[1]);
    std::size_t checks = 0;
    for (std::size_t at = text.find("\n@check "); at != std::string::npos; at = text.find("\n@check ", at + 1))
      ++checks;
    EXPECT_GT(checks, 1u);
    EXPECT_EQ(v["checkpoints"].integer(), static_cast<long long>(checks));
    EXPECT_EQ(v["keyChanges"].integer(), extremeKeyChanges);
    if (ranked) {
      EXPECT_EQ(v["rankedClock"]["base"].integer(), c.base);
      EXPECT_EQ(v["rankedClock"]["follows"].text, "true");
      EXPECT_EQ(v["rankedClock"]["firstDiffering"].text, "0");
    } else {
      EXPECT_EQ(v["rankedClock"].type, Json::Null);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankedWriteTest,
    ::testing::Values(WriteCase{"TicketAtZero", false, {"--ranked-clock", "0"}, 0},
                      WriteCase{"TicketOfToday", false, {"--ranked-clock", "1765860000"}, 1765860000},
                      WriteCase{"LargestTicket", false, {"--ranked-clock", "4294967295"}, 4294967295LL},
                      WriteCase{"DebugBuild", true, {"--ranked-clock", "1765860000"}, 1765860000},
                      // Without a ticket the run's own clock, the same model.
                      WriteCase{"SimulatorsClock", false, {"--clock", "1765860000"}, 1765860000}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

struct ClockFault {
  const char* name;
  // The written replay and its @clock lines to a damaged one; sets the
  // pass and line the refusal must name, or line 0 for a pass without one.
  std::string (*damage)(const std::string& text, const std::vector<ClockLine>& clocks, long long& pass, int& line);
  long long ticketOffset;  // the ticket checked against, from the one written with
  std::string words;       // the refusal after "pass P (line L): " or "pass P: "
};
void PrintTo(const ClockFault& c, std::ostream* os) { *os << c.name; }

constexpr long long writtenBase = 1765860000;

class RankedClockFaultTest : public ::testing::TestWithParam<ClockFault> {};

// Refused with status 1 in text and JSON, naming the first pass (and line)
// off the ticket's clock; the same file verifies plainly as before or fails
// for its own reasons, never for the ticket's.
TEST_P(RankedClockFaultTest, RefusedNamingThePassAndLine) {
  const ClockFault& c = GetParam();
  Folder f;
  writeText(f / "game.txt", extremeScript);
  Outcome o =
      run(sim,
          {"--input", "game.txt", "--ranked-clock", std::to_string(writtenBase), "--write-replay", "w.replay"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string written = readText(f / "w.replay");
  const std::vector<ClockLine> clocks = clockLines(written);
  ASSERT_GE(clocks.size(), 3u) << written;
  long long pass = 0;
  int line = 0;
  writeText(f / "r.replay", c.damage(written, clocks, pass, line));
  const std::string where =
      "pass " + std::to_string(pass) + (line > 0 ? " (line " + std::to_string(line) + ")" : "");
  const std::string reason = "does not match: " + where + ": " + c.words;
  const std::string ticket = std::to_string(writtenBase + c.ticketOffset);

  o = run(sim, {"--verify", "r.replay", "--ranked-clock", ticket}, f);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.err, "zenvalo-sim: r.replay: " + reason + "\n");
  EXPECT_EQ(o.out.rfind("game 1: EXTREME, score ", 0), 0u) << o.out;

  o = run(sim, {"--verify", "r.replay", "--json", "--ranked-clock", ticket}, f);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.err, "zenvalo-sim: r.replay: " + reason + "\n");
  const Json v = verdictOf(o);
  EXPECT_EQ(v["matched"].text, "false");
  EXPECT_EQ(v["reason"].text, reason);
  EXPECT_EQ(v["rankedClock"]["base"].text, ticket);
  EXPECT_EQ(v["rankedClock"]["follows"].text, "false");
  EXPECT_EQ(v["rankedClock"]["firstDiffering"].integer(), pass);

  o = run(sim, {"--verify", "r.replay"}, f);
  EXPECT_EQ(o.err.find("ticket"), std::string::npos) << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankedClockFaultTest,
    ::testing::Values(
        ClockFault{"SecondClockLineOneAhead",
                   [](const std::string& t, const std::vector<ClockLine>& cl, long long& pass, int& line) {
                     pass = cl[1].pass;
                     line = cl[1].line;
                     return withLine(t, line, "@clock " + std::to_string(cl[1].seconds + 1));
                   },
                   0,
                   "the clock reads " + std::to_string(writtenBase + 2) + " but the ticket's clock gives " +
                       std::to_string(writtenBase + 1)},
        ClockFault{"ThirdClockLineOneBehind",
                   [](const std::string& t, const std::vector<ClockLine>& cl, long long& pass, int& line) {
                     pass = cl[2].pass;
                     line = cl[2].line;
                     return withLine(t, line, "@clock " + std::to_string(cl[2].seconds - 1));
                   },
                   0,
                   "the clock reads " + std::to_string(writtenBase + 1) + " but the ticket's clock gives " +
                       std::to_string(writtenBase + 2)},
        // The clock stays one second longer: the line is right where it
        // stands, the read in the pass after is not.
        ClockFault{"ClockLineOnePassLate",
                   [](const std::string& t, const std::vector<ClockLine>& cl, long long& pass, int& line) {
                     pass = cl[1].pass;
                     line = cl[0].line;
                     return withLine(t, cl[1].line, "# taken out");
                   },
                   0,
                   "the clock reads " + std::to_string(writtenBase) + " but the ticket's clock gives " +
                       std::to_string(writtenBase + 1)},
        ClockFault{"NoClockLineBeforeARead",
                   [](const std::string& t, const std::vector<ClockLine>& cl, long long& pass, int& line) {
                     pass = cl[0].pass;
                     line = 0;
                     return withLine(t, cl[0].line, "# taken out");
                   },
                   0,
                   "the clock is read with no @clock line before it; the ticket's clock gives " +
                       std::to_string(writtenBase)},
        // A line the next one replaces before the same pass is a line too.
        ClockFault{"ReplacedClockLineOff",
                   [](const std::string& t, const std::vector<ClockLine>& cl, long long& pass, int& line) {
                     pass = cl[1].pass;
                     line = cl[1].line;
                     return withLine(t, line,
                                     "@clock " + std::to_string(cl[1].seconds - 1) + "\n@clock " +
                                         std::to_string(cl[1].seconds));
                   },
                   0,
                   "the clock reads " + std::to_string(writtenBase) + " but the ticket's clock gives " +
                       std::to_string(writtenBase + 1)},
        ClockFault{"AnotherTicket",
                   [](const std::string& t, const std::vector<ClockLine>& cl, long long& pass, int& line) {
                     pass = cl[0].pass;
                     line = cl[0].line;
                     return t;
                   },
                   1,
                   "the clock reads " + std::to_string(writtenBase) + " but the ticket's clock gives " +
                       std::to_string(writtenBase + 1)}),
    [](const ::testing::TestParamInfo<ClockFault>& info) { return std::string(info.param.name); });

// A file --verify refuses before the game: the reader's words in the JSON
// verdict on stdout, the usual line on stderr, status 2.
TEST(RankedVerifyTest, RefusedFilesGiveAJsonVerdict) {
  Folder f;
  const std::string good = shortReplay();
  writeText(f / "good.replay", good);
  const Outcome ok = run(sim, {"--verify", "good.replay", "--json"}, f);
  ASSERT_EQ(ok.status, 0) << ok.err << ok.out;
  struct Case {
    const char* file;
    std::string text;  // empty: no such file
    std::string error;
  };
  const Case cases[] = {
      {"key.replay", withLine(good, 6, "1 Jump"), "line 6: unknown key 'Jump'"},
      {"cut.replay", good.substr(0, good.find("@end")), "line 9: the replay ends without its '@end' line"},
      {"old.replay", withLine(good, 2, "@version 0.1"), "line 2: recorded by Velsora '0.1'"},
      {"missing.replay", "", "cannot read input script 'missing.replay': "},
  };
  for (const Case& c : cases) {
    if (!c.text.empty()) writeText(f / c.file, c.text);
    for (const bool ranked : {false, true}) {
      std::vector<std::string> args = {"--verify", c.file, "--json"};
      if (ranked) args.insert(args.end(), {"--ranked-clock", "5"});
      const Outcome o = run(sim, args, f);
      EXPECT_EQ(o.status, 2) << c.file << ": " << o.err;
      const Json v = verdictOf(o);
      std::vector<std::string> keys;
      for (const auto& field : v.fields) keys.push_back(field.first);
      EXPECT_EQ(keys, (std::vector<std::string>{"file", "matched", "error"})) << o.out;
      EXPECT_EQ(v["file"].text, c.file);
      EXPECT_EQ(v["matched"].text, "false");
      EXPECT_EQ(v["error"].text.rfind(c.error, 0), 0u) << o.out;
      const std::string line = c.text.empty() ? v["error"].text : std::string(c.file) + ": " + v["error"].text;
      EXPECT_EQ(o.err, "zenvalo-sim: " + line + "\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(f / "data.dat"));
}

// Every byte a file name may hold comes out as JSON: quotes, backslashes and
// control characters escaped, UTF-8 kept, anything else as U+FFFD, one line.
TEST(RankedVerifyTest, HostileFileNamesComeOutAsValidJson) {
  Folder f;
  const std::string name = std::string(
      "q\"b\\s\nn\tt\x01"
      "c\x7f"
      "d\xff"
      "e\xc0\xaf"
      "f\xed\xa0\x80"
      "g\xc3\xa9h\xe6\x97\xa5i\xf0\x9f\x8e\xae.replay");
  const std::string escaped =
      "\"q\\\"b\\\\s\\nn\\tt\\u0001c\\u007fd\\ufffde\\ufffd\\ufffdf\\ufffd\\ufffd\\ufffdg\xc3\xa9h\xe6\x97\xa5i"
      "\xf0\x9f\x8e\xae.replay\"";
  writeText(f / name, shortReplay());
  Outcome o = run(sim, {"--verify", name, "--json", "--ranked-clock", "0"}, f);
  EXPECT_EQ(o.status, 0) << o.err;
  verdictOf(o);
  EXPECT_EQ(o.out.rfind("{\"file\":" + escaped + ",\"matched\":true,", 0), 0u) << o.out;

  // Refused (no such file): the name escaped in the verdict, the message
  // quoting it as messages do.
  std::filesystem::remove(f / name);
  o = run(sim, {"--verify", name, "--json"}, f);
  EXPECT_EQ(o.status, 2) << o.err;
  verdictOf(o);
  EXPECT_EQ(
      o.out.rfind("{\"file\":" + escaped + ",\"matched\":false,\"error\":\"cannot read input script 'q\\\"b", 0),
      0u)
      << o.out;
}

struct OptionFault {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};
void PrintTo(const OptionFault& c, std::ostream* os) { *os << c.name; }

class RankedOptionTest : public ::testing::TestWithParam<OptionFault> {};

// Refused in one line with status 2 before the game starts: no ranking
// saved, no replay written.
TEST_P(RankedOptionTest, RefusedInOneLine) {
  const OptionFault& c = GetParam();
  Folder f;
  writeText(f / "game.txt", extremeScript);
  writeText(f / "clock.txt", "2\n1 Left\n1\n@clock 5\n1 Enter\n100\n");
  writeText(f / "game.replay",
            "velsora-replay 2\n@version " + version + "\n@build release\n@table 0 0 0 0 0 0 0 0 0 0\n3\n@end 3\n");
  const Outcome o = run(sim, c.args, f);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(lines(o.err).size(), 1u) << o.err;
  EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(f / "data.dat"));
  EXPECT_FALSE(std::filesystem::exists(f / "out.replay"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankedOptionTest,
    ::testing::Values(
        OptionFault{"TicketNegative",
                    {"--verify", "game.replay", "--ranked-clock", "-1"},
                    "--ranked-clock needs a whole number from 0 to 4294967295, got '-1'"},
        OptionFault{
            "TicketTooLarge", {"--verify", "game.replay", "--ranked-clock", "4294967296"}, "got '4294967296'"},
        OptionFault{"TicketNotANumber", {"--verify", "game.replay", "--ranked-clock", "12s"}, "got '12s'"},
        OptionFault{"TicketWithSign", {"--verify", "game.replay", "--ranked-clock", "+5"}, "got '+5'"},
        OptionFault{"TicketEmpty", {"--verify", "game.replay", "--ranked-clock="}, "got ''"},
        OptionFault{"TicketAlone",
                    {"--input", "game.txt", "--ranked-clock", "5"},
                    "--ranked-clock goes with --verify or --write-replay"},
        OptionFault{"TicketAndClock",
                    {"--input", "game.txt", "--ranked-clock", "5", "--clock", "5", "--write-replay", "out.replay"},
                    "it excludes --clock and --fps"},
        OptionFault{"JsonWithoutVerify", {"--input", "game.txt", "--json"}, "--json goes with --verify"},
        OptionFault{"JsonAndTraceOnStdout",
                    {"--verify", "game.replay", "--json", "--trace", "-"},
                    "--trace and --calls need a file"},
        OptionFault{"WriteToStdout", {"--input", "game.txt", "--write-replay", "-"}, "not '-'), got '-'"},
        OptionFault{"WriteWithVerify",
                    {"--verify", "game.replay", "--write-replay", "out.replay"},
                    "--verify excludes --write-replay"},
        OptionFault{
            "WriteWithoutInput", {"--write-replay", "out.replay"}, "--write-replay needs --input or --bot"},
        OptionFault{
            "WriteOverTheScript", {"--input", "game.txt", "--write-replay", "./game.txt"}, "which the run reads"},
        OptionFault{"WriteFromAReplay",
                    {"--input", "game.replay", "--write-replay", "out.replay"},
                    "game.replay: line 1: --write-replay plays a plain input script"},
        OptionFault{"ScriptClockOnATicket",
                    {"--input", "clock.txt", "--ranked-clock", "5", "--write-replay", "out.replay"},
                    "clock.txt: line 4: a ranked game runs on the ticket's clock"}),
    [](const ::testing::TestParamInfo<OptionFault>& info) { return std::string(info.param.name); });

// A replay that cannot be written after the run: one line, status 2.
TEST(RankedVerifyTest, UnwritableReplayIsReported) {
  Folder f;
  writeText(f / "game.txt", extremeScript);
  const Outcome o =
      run(sim, {"--input", "game.txt", "--ranked-clock", "5", "--write-replay", "nowhere/out.replay"}, f);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err.rfind("zenvalo-sim: cannot write the replay 'nowhere/out.replay': ", 0), 0u) << o.err;
  EXPECT_EQ(lines(o.err).size(), 1u) << o.err;
}

}  // namespace
