// The server's own rules as tables, without a server: which names a player
// may take and which are one name, what the upload check refuses, which
// replays play one game, the verdict on each kind of simulator report, the
// board's JSON, and which client a request is limited as.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/client_address.h"
#include "server/names.h"
#include "server/replay_check.h"
#include "server/verdict.h"

namespace {

using namespace server;

struct NameCase {
  const char* name;
  const char* input;
  bool ok;
  const char* keyOrReason;  // the key when accepted, part of the reason when refused
};

const NameCase nameCases[] = {
    {"plain", "Zenko", true, "zenko"},
    {"full width folds to ASCII", "\xEF\xBC\xBA\xEF\xBD\x85\xEF\xBD\x8E", true, "zen"},
    {"inner space", "Ze nko", true, "ze nko"},
    {"Japanese", "\xE3\x81\x9C\xE3\x82\x93\xE3\x81\x93", true, "\xE3\x81\x9C\xE3\x82\x93\xE3\x81\x93"},
    {"sixteen", "abcdefghijklmnop", true, "abcdefghijklmnop"},
    // e + combining acute is one code point after NFC: 16, not 17.
    {"combining mark composed", "abcdefghijklmnoe\xCC\x81", true, "abcdefghijklmno\xC3\xA9"},
    {"German sharp s folds",
     "Stra\xC3\x9F"
     "e",
     true, "strasse"},
    {"too short", "ab", false, "shorter than 3"},
    {"too long", "abcdefghijklmnopq", false, "longer than 16"},
    {"leading space", " Zenko", false, "starts or ends"},
    {"trailing space", "Zenko ", false, "starts or ends"},
    {"zero-width space", "Zen\xE2\x80\x8Bko", false, "invisible format"},
    {"zero-width joiner", "Zen\xE2\x80\x8Dko", false, "invisible format"},
    {"right-to-left override", "Zen\xE2\x80\xAEko", false, "invisible format"},
    {"byte order mark", "\xEF\xBB\xBFZenko", false, "invisible format"},
    {"Hangul filler", "Zen\xE3\x85\xA4ko", false, "invisible"},
    {"variation selector", "Zen\xEF\xB8\x8Fko", false, "invisible"},
    {"control", "Zen\x07ko", false, "control"},
    {"newline", "Zen\nko", false, "control"},
    {"private use", "Zen\xEE\x80\x80ko", false, "private-use"},
    {"unassigned", "Zen\xCD\xB8ko", false, "unassigned"},
    {"non-character", "Zen\xEF\xB7\x90ko", false, "unassigned"},
    {"no-break space", "Zen\xC2\xA0ko", false, "white space"},
    {"ideographic space", "Zen\xE3\x80\x80ko", false, "white space"},
    {"invalid UTF-8", "Zen\xC3ko", false, "not valid UTF-8"},
    {"overlong UTF-8", "Zen\xC0\xAFko", false, "not valid UTF-8"},
};

TEST(ServerRulesTest, PlayerNames) {
  for (const NameCase& c : nameCases) {
    const NameCheck r = checkPlayerName(c.input);
    EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.reason;
    if (c.ok)
      EXPECT_EQ(r.key, c.keyOrReason) << c.name;
    else
      EXPECT_NE(r.reason.find(c.keyOrReason), std::string::npos) << c.name << ": " << r.reason;
  }
}

std::string replayWith(const std::string& body, std::int64_t passes) {
  return "velsora-replay 2\n@version 1.0.0\n@build release\n@table 0 0 0 0 0 0 0 0 0 0\n" + body + "@end " +
         std::to_string(passes) + "\n";
}

TEST(ServerRulesTest, UploadChecks) {
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    const char* reason;
  };
  const std::uint32_t clock = 4000000000u;  // near the top: the sums must not wrap
  const Case cases[] = {
      {"clock at passes 1 and 60", replayWith("@clock 4000000000\n59 Left\n@clock 4000000001\n1\n", 60), true, ""},
      {"a later first clock line", replayWith("119 Left\n@clock 4000000002\n1\n", 120), true, ""},
      {"clock a second early", replayWith("@clock 4000000000\n58 Left\n@clock 4000000001\n2\n", 60), false,
       "after pass 58 reads 4000000001; the ticket's clock gives 4000000000"},
      {"clock of another ticket", replayWith("@clock 1765860000\n10\n", 10), false, "after pass 0"},
      // Only the last of several lines before one pass plays, but the
      // simulator holds each of them to the ticket.
      {"an earlier line before the same pass off", replayWith("@clock 4000000005\n@clock 4000000000\n60\n", 60),
       false, "line 5: the @clock line after pass 0 reads 4000000005"},
      {"a line between two right ones off",
       replayWith("@clock 4000000000\n@clock 4000000007\n@clock 4000000000\n60\n", 60), false,
       "line 6: the @clock line after pass 0 reads 4000000007"},
      {"an hour and a pass", replayWith("216001\n", 216001), false, "at most 216000"},
      {"exactly an hour", replayWith("215940\n@clock 4000003599\n60\n", 216000), true, ""},
      {"a plain script", "10 Left\n", false, "not a replay"},
      {"damaged end", replayWith("10\n", 11), false, "line 6: '@end' counts 11"},
  };
  for (const Case& c : cases) {
    const UploadCheck r = checkUpload(c.file, clock);
    EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.reason;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
  }
}

// A play hash names the game a replay plays, not how its lines are
// written: each file is compared with the first one's hash.
TEST(ServerRulesTest, PlayHashes) {
  const std::string game =
      replayWith("@clock 1000\n59 Left\n@check 59 0123456789abcdef\n@clock 1001\n61 Left Z\n", 120);
  struct Case {
    const char* name;
    std::string file;
    bool same;
  };
  const Case cases[] = {
      {"comments and blank lines",
       replayWith("# mine\n\n@clock 1000\n# really\n59 Left\n\n@clock 1001\n61 Left Z\n", 120), true},
      {"spacing, key case and key order", replayWith("@clock  1000\n59\tleft\n@clock 1001\n61   z LEFT \n", 120),
       true},
      {"passes split into more lines",
       replayWith("@clock 1000\n30 Left\n29 Left\n0 Up\n@clock 1001\n1 Left Z\n60 Left Z\n", 120), true},
      {"clock lines that change nothing",
       replayWith("@clock 1000\n@clock 1000\n30 Left\n@clock 1000\n29 Left\n@clock "
                  "1001\n61 Left Z\n@clock 1002\n",
                  120),
       true},
      {"another header and footer",
       "velsora-replay 2\n@version 1.0.1\n@build release\n@table 5 0 0 0 0 0 0 0 0 0\n@clock 1000\n59 "
       "Left\n@clock "
       "1001\n61 Left Z\n@gameover 7\n@ranking 7 5 0 0 0 0 0 0 0 0\n@end 120\n",
       true},
      {"a checkpoint line within a run of passes",
       replayWith("@clock 1000\n20 Left\n@check 20 0123456789abcdef\n39 Left\n@clock 1001\n61 Left Z\n", 120),
       true},
      {"another key", replayWith("@clock 1000\n59 Left\n@clock 1001\n61 Left C\n", 120), false},
      {"a key a pass later", replayWith("@clock 1000\n60 Left\n@clock 1001\n60 Left Z\n", 120), false},
      {"a pass more", replayWith("@clock 1000\n59 Left\n@clock 1001\n62 Left Z\n", 121), false},
      {"another clock", replayWith("@clock 2000\n59 Left\n@clock 2001\n61 Left Z\n", 120), false},
      {"the clock turning a pass later", replayWith("@clock 1000\n60 Left\n@clock 1001\n60 Left Z\n", 120), false},
  };
  std::string first;
  ASSERT_TRUE(playHashOf(game, first));
  EXPECT_EQ(first.size(), 64u);
  for (const Case& c : cases) {
    std::string hash;
    ASSERT_TRUE(playHashOf(c.file, hash)) << c.name;
    EXPECT_EQ(hash == first, c.same) << c.name;
  }
  std::string none;
  EXPECT_FALSE(playHashOf("10 Left\nnot a step\n", none));
}

TEST(ServerRulesTest, Verdicts) {
  Ticket ticket;
  ticket.difficulty = Difficulty::Hard;
  ticket.clock = 77;
  ticket.issuedAt = 1000000;
  server::Run run;
  run.version = "1.0.0";
  run.uploadedAt = ticket.issuedAt + 20000;  // 20 s after the ticket
  run.attempts = 1;

  SimOutcome good;
  good.reported = true;
  SimReport& r = good.report;
  r.matched = true;
  r.version = "1.0.0";
  r.build = "release";
  r.passes = 1200;  // 20 s
  r.games = {SimGame{"HARD", 5400, 1100}};
  r.checkpoints = 21;
  r.keyChanges = 12 * 20;  // 12 a second: a quick person
  r.hasRankedClock = true;
  r.rankedBase = 77;
  r.follows = true;

  struct Case {
    const char* name;
    std::function<void(SimOutcome&, server::Run&)> change;
    RunState state;
    const char* reason;
  };
  const Case cases[] = {
      {"faithful", [](SimOutcome&, server::Run&) {}, RunState::Verified, ""},
      {"refused file", [](SimOutcome& o, server::Run&) { o.report.error = "line 9: unknown line"; },
       RunState::Rejected, "refused the replay: line 9"},
      {"mismatch", [](SimOutcome& o, server::Run&) { o.report.matched = false; }, RunState::Rejected,
       "does not match"},
      {"debug build", [](SimOutcome& o, server::Run&) { o.report.build = "debug"; }, RunState::Rejected, "debug"},
      {"no checkpoints", [](SimOutcome& o, server::Run&) { o.report.checkpoints = 0; }, RunState::Rejected,
       "checkpoints"},
      {"no game", [](SimOutcome& o, server::Run&) { o.report.games.clear(); }, RunState::Rejected,
       "0 finished games"},
      {"two games", [](SimOutcome& o, server::Run&) { o.report.games.push_back(o.report.games[0]); },
       RunState::Rejected, "2 finished games"},
      {"other difficulty", [](SimOutcome& o, server::Run&) { o.report.games[0].difficulty = "EASY"; },
       RunState::Rejected, "played on EASY, the ticket is for HARD"},
      {"clock not checked", [](SimOutcome& o, server::Run&) { o.report.hasRankedClock = false; },
       RunState::Rejected, "ticket's clock"},
      {"another base", [](SimOutcome& o, server::Run&) { o.report.rankedBase = 78; }, RunState::Rejected,
       "ticket's clock"},
      {"clock drifts",
       [](SimOutcome& o, server::Run&) {
         o.report.follows = false;
         o.report.firstDiffering = 600;
       },
       RunState::Rejected, "from pass 600"},
      // The simulator calls a replay off the ticket's clock no match, and
      // names the line; the player hears that the clock is what differs.
      {"clock off, in the simulator's words",
       [](SimOutcome& o, server::Run&) {
         o.report.matched = false;
         o.report.follows = false;
         o.report.firstDiffering = 120;
         o.report.reason =
             "does not match: pass 120 (line 12): the clock reads 80 but the ticket's clock gives 79";
       },
       RunState::Rejected, "the game's clock differs from the ticket's: pass 120 (line 12): the clock reads 80"},
      {"faster than real time", [](SimOutcome&, server::Run& run) { run.uploadedAt -= 1; }, RunState::Rejected,
       "1200 passes take 20 s"},
      {"wrong simulator", [](SimOutcome& o, server::Run&) { o.report.version = "1.0.1"; }, RunState::Error,
       "1.0.1"},
      {"crash, first try",
       [](SimOutcome& o, server::Run&) {
         o.reported = false;
         o.problem = "the simulator was killed by signal 11";
       },
       RunState::Queued, "signal 11"},
      {"crash, third try",
       [](SimOutcome& o, server::Run& run) {
         o.reported = false;
         o.problem = "the simulator was killed by signal 11";
         run.attempts = 3;
       },
       RunState::Error, "signal 11 (3 attempts)"},
  };
  for (const Case& c : cases) {
    SimOutcome o = good;
    server::Run changed = run;
    c.change(o, changed);
    const Verdict v = judgeRun(o, changed, ticket);
    EXPECT_EQ(static_cast<int>(v.state), static_cast<int>(c.state)) << c.name << ": " << v.reason;
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.name << ": " << v.reason;
    if (c.state == RunState::Verified) {
      EXPECT_EQ(v.score, 5400);
      EXPECT_EQ(v.flags, "");
    }
  }

  // One key change a second more than a person makes, over the whole game.
  SimOutcome fast = good;
  fast.report.keyChanges = 13 * 20;
  const Verdict flagged = judgeRun(fast, run, ticket);
  EXPECT_EQ(static_cast<int>(flagged.state), static_cast<int>(RunState::Verified));
  EXPECT_EQ(flagged.flags, "review");
}

TEST(ServerRulesTest, SimulatorReports) {
  SimReport r;
  std::string why;
  ASSERT_TRUE(parseSimReport(
      R"({"file":"f","matched":true,"reason":"","version":"1.0.0","build":"release","passes":900,)"
      R"("games":[{"difficulty":"EXTREME","score":3100,"pass":880}],"checkpoints":16,"keyChanges":40,)"
      R"("ranking":[3100,0,0,0,0,0,0,0,0,0],"rankedClock":{"base":12,"follows":true,"firstDiffering":0}})",
      r, why))
      << why;
  EXPECT_EQ(r.games.size(), 1u);
  EXPECT_EQ(r.games[0].score, 3100);
  EXPECT_EQ(r.rankedBase, 12);
  ASSERT_TRUE(parseSimReport(R"({"file":"f","matched":false,"error":"line 3: bad"})", r, why));
  EXPECT_EQ(r.error, "line 3: bad");
  EXPECT_FALSE(parseSimReport("game 1: EXTREME, score 3100", r, why));
  EXPECT_FALSE(parseSimReport(R"({"matched":true})", r, why));
}

// The board's answer is written without a JSON value in between: it must
// be what nlohmann::json writes for the same rows, whatever the names hold.
TEST(ServerRulesTest, BoardAnswersAreTheJsonOfTheirRows) {
  const char* const names[] = {
      "Zenko",
      "quote \" and back\\slash",
      "</script><img src=x>",
      "\x01\x1f\b\f\n\r\t\x7f controls",
      "Ünïcødé 名前 🎮",
      "not UTF-8: \xff\xc3\x28 \xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf end",
      "",
  };
  const char* const flags[] = {"", "review", "review,other", ",,review,"};
  std::vector<BoardRow> rows;
  int n = 0;
  for (const char* name : names) {
    BoardRow row;
    row.rank = ++n;
    row.name = name;
    row.score = 1000000 - n;
    row.passes = 10800 + n;
    row.uploadedAt = 1'765'860'000'000 + n * 86'400'000LL;
    row.version = n % 2 ? "1.0.0" : name;
    row.runId = 1000 + n;
    row.flags = flags[n % 4];
    rows.push_back(row);
  }
  using nlohmann::json;
  for (const Mode mode : {Mode::Ranked, Mode::Daily}) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, rows.size()}) {
      SCOPED_TRACE(std::string(modeName(mode)) + " " + std::to_string(count));
      const std::vector<BoardRow> some(rows.begin(), rows.begin() + static_cast<long>(count));
      json list = json::array();
      for (const BoardRow& r : some) {
        json flagList = json::array();
        std::string rest = r.flags + ",";
        for (std::size_t at = rest.find(','); at != std::string::npos; at = rest.find(',')) {
          if (at > 0) flagList.push_back(rest.substr(0, at));
          rest.erase(0, at + 1);
        }
        list.push_back(json{{"rank", r.rank},
                            {"name", r.name},
                            {"score", r.score},
                            {"passes", r.passes},
                            {"date", utcTime(r.uploadedAt)},
                            {"version", r.version},
                            {"run", r.runId},
                            {"flags", flagList}});
      }
      json expected{{"difficulty", "HARD"}, {"mode", modeName(mode)}, {"rows", list}};
      if (mode == Mode::Daily) expected["day"] = "2026-12-17";
      const std::string written = boardJson(Difficulty::Hard, mode, "2026-12-17", some);
      EXPECT_EQ(written, expected.dump(-1, ' ', false, json::error_handler_t::replace));
      EXPECT_TRUE(json::accept(written)) << written;
    }
  }
}

// The client a request is limited as: the TCP peer, or from a trusted proxy
// the rightmost address in X-Forwarded-For that is no trusted proxy.
TEST(ServerRulesTest, ClientAddresses) {
  const std::set<std::string> trusted = {"10.0.0.1", "10.0.0.2", "2001:db8::1"};
  const struct {
    const char* name;
    std::string peer;
    std::vector<std::string> forwardedFor;
    std::string client;
  } cases[] = {
      {"no proxy, no header", "198.51.100.4", {}, "198.51.100.4"},
      {"a header from a peer that is no proxy", "198.51.100.4", {"203.0.113.9"}, "198.51.100.4"},
      {"a proxy without the header", "10.0.0.1", {}, "10.0.0.1"},
      {"one client behind a proxy", "10.0.0.1", {"203.0.113.9"}, "203.0.113.9"},
      {"what the client sent before it", "10.0.0.1", {"1.2.3.4, 5.6.7.8,203.0.113.9"}, "203.0.113.9"},
      {"two trusted proxies", "10.0.0.2", {"203.0.113.9, 10.0.0.1"}, "203.0.113.9"},
      {"the header said twice", "10.0.0.2", {"6.6.6.6, 203.0.113.9", "10.0.0.1"}, "203.0.113.9"},
      {"nothing but proxies", "10.0.0.1", {"10.0.0.2, 2001:db8:0::1"}, "10.0.0.2"},
      {"garbage the client sent", "10.0.0.1", {"<script>, unknown, 203.0.113.9"}, "203.0.113.9"},
      {"garbage where the proxy wrote", "10.0.0.1", {"203.0.113.9, unknown"}, "10.0.0.1"},
      {"an empty entry where the proxy wrote", "10.0.0.1", {"203.0.113.9,"}, "10.0.0.1"},
      {"a port is no address", "10.0.0.1", {"203.0.113.9:4711"}, "10.0.0.1"},
      {"IPv6 written two ways", "2001:db8:0:0:0:0:0:1", {"2001:DB8::42"}, "2001:db8::42"},
      {"an IPv4 peer on a dual-stack socket", "::ffff:10.0.0.1", {"::ffff:203.0.113.9"}, "203.0.113.9"},
  };
  for (const auto& c : cases) EXPECT_EQ(clientAddress(c.peer, c.forwardedFor, trusted), c.client) << c.name;

  std::string address;
  EXPECT_TRUE(canonicalAddress("127.0.0.1", address));
  EXPECT_EQ(address, "127.0.0.1");
  for (const char* bad : {"", "localhost", " 127.0.0.1", "127.0.0.1:80", "[::1]", "256.0.0.1", "::1%lo"})
    EXPECT_FALSE(canonicalAddress(bad, address)) << bad;
}

}  // namespace
