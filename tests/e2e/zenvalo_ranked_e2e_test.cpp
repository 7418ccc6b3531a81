// A ranked game in the real program against the project's own server on
// 127.0.0.1: R on the title page with EXTREME under the cursor registers
// the name, fetches a ticket and starts the game on its clock; standing
// still ends it; the game is uploaded, verified by the server's simulator
// and the verdict with the board's rank is shown (the notice's text is
// also the program's line on stderr). The token stays in its 0600 file.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../server/child_process.h"
#include "gtest/gtest.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/e2e_pages.h"
#include "tests/ranked/raw_server.h"

namespace {

using namespace e2e;

// The title's difficulty line, and whether two pictures differ there.
const Box TitleDifficulty{200, 128, 640, 148};
bool differsIn(const Shot& a, const Shot& b, const Box& box) {
  if (!a.valid() || !b.valid() || a.width != b.width || a.height != b.height) return false;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      const Rgb p = a.at(x, y), q = b.at(x, y);
      if (p.red != q.red || p.green != q.green || p.blue != q.blue) return true;
    }
  }
  return false;
}

// A ranked game's replay kept for the check that each build's replays
// verify on the other builds' simulators (tools/server/cross-verify.sh),
// when the test command names a folder for them.
void keepRankedReplay(const std::string& replay, const std::string& build) {
  const char* folder = std::getenv("VELSORA_RANKED_REPLAYS");
  if (folder == nullptr || *folder == '\0') return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::copy_file(replay, std::string(folder) + "/" + build + ".replay",
                             std::filesystem::copy_options::overwrite_existing, ec);
  EXPECT_FALSE(ec) << "the replay could not be kept in " << folder << ": " << ec.message();
}

// The project's own server on a free port of 127.0.0.1, on SQLite in
// `folder`; stopped when the value goes.
struct LocalServer {
  int port = ranked_test::deadPort();
  server_test::StartedProgram program;
  explicit LocalServer(const std::string& folder)
      : program(server_test::startProgram(
            {VELSORA_SERVER_PATH, "serve", "--listen", "127.0.0.1:" + std::to_string(port), "--db",
             "sqlite:" + folder + "/scores.sqlite", "--workers", "1"},
            {{"XDG_DATA_HOME", folder}}, folder + "/server.log", std::chrono::seconds(30))) {}
  ~LocalServer() {
    if (program.pid > 0) server_test::stopProgram(program.pid, std::chrono::seconds(10));
  }
  bool up() const { return program.firstLine.find("127.0.0.1:") != std::string::npos; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// The program in `work` with its own runtime folder and home, its stderr
// kept in work/stderr.txt, playing ranked on `server` as `name`.
Launch rankedLaunch(const std::string& work, const std::string& runtime, const std::string& home,
                    const std::string& server, const std::string& name) {
  Launch l;
  l.program = ZENVALO_BIN;
  l.workDir = work;
  l.runtimeDir = runtime;
  l.home = home;
  l.stderrFile = work + "/stderr.txt";
  l.arguments = {"--server", server, "--name", name};
  return l;
}

TEST(RankedE2e, AnExtremeGameFromRIsVerifiedAndItsRankShown) {
  Display display;
  ASSERT_TRUE(display.ok()) << "could not start Xvfb";
  const std::string work = makeTempDir("velsora-e2e-ranked"), runtime = makeTempDir("velsora-rt"),
                    home = makeTempDir("velsora-home"), serverDir = makeTempDir("velsora-server");
  ASSERT_TRUE(linkAssets(work, VELSORA_SOURCE_DIR));
  LocalServer server(serverDir);
  ASSERT_TRUE(server.up()) << server.program.why << server.program.firstLine;
  const int port = server.port;

  const Launch l = rankedLaunch(work, runtime, home, server.address(), "E2E Player");
  {
    Game game(l);
    ASSERT_TRUE(game.waitForWindow(30.0)) << "no Velsora window appeared";
    // EXTREME is one to the left of a fresh title's EASY: R once the title
    // shows another difficulty than the one it opened with (a slow build
    // may not yet take keys when its window appears).
    const Shot easy = game.waitForShot(isTitle, 30.0);
    ASSERT_TRUE(isTitle(easy)) << "no title page";
    const auto moved = [&](const Shot& s) { return isTitle(s) && differsIn(s, easy, TitleDifficulty); };
    Shot extreme;
    for (int tries = 0; tries < 10 && !moved(extreme); ++tries) {
      game.press("Left");
      extreme = game.waitForShot(moved, 3.0);
    }
    ASSERT_TRUE(moved(extreme)) << "Left did not change the difficulty";
    game.press("r");
    const std::string err =
        stderrUntil(l.stderrFile, {"ranked game verified: ", "refused", "no ranked game"}, 150.0);
    EXPECT_NE(err.find("asking http://127.0.0.1:" + std::to_string(port) + " for a ticket"), std::string::npos)
        << err;
    EXPECT_NE(err.find("zenvalo: ranked game on EXTREME\n"), std::string::npos) << err;
    EXPECT_NE(err.find("ranked game over: sending it to the scoreboard"), std::string::npos) << err;
    EXPECT_NE(err.find("ranked game verified: "), std::string::npos) << err << textOf(serverDir + "/server.log");
    EXPECT_NE(err.find(" on EXTREME, rank 1 on the board"), std::string::npos) << err;
    // The notice stands over the picture while the game shows its game-over page.
    const Shot shot = game.capture();
    EXPECT_TRUE(shot.valid());
    EXPECT_EQ(game.quitWithEscape(), 0) << game.description;
  }

  const std::string token = home + "/.config/velsora/scoreboard-token";
  struct stat st {};
  ASSERT_EQ(stat(token.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string secret = textOf(token).substr(0, 32);
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_EQ(textOf(l.stderrFile).find(secret), std::string::npos);
  const std::string replay = textOf(work + "/last-game.replay");
  EXPECT_NE(replay.find("@gameover"), std::string::npos);
  keepRankedReplay(work + "/last-game.replay", "linux");
  EXPECT_EQ(replay.find(secret), std::string::npos);
  // Sent and taken: nothing waits in the outbox.
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(work + "/outbox", ec)) << ec.message();

  removeTree(work);
  removeTree(runtime);
  removeTree(home);
  removeTree(serverDir);
}

// A name another player holds: R tells the server's reason and where to
// change the name, plays nothing ranked, and keeps no token; the holder's
// game is untouched.
TEST(RankedE2e, ATakenNameIsToldWithTheServersReasonAndKeepsNoToken) {
  Display display;
  ASSERT_TRUE(display.ok()) << "could not start Xvfb";
  const std::string work = makeTempDir("velsora-e2e-taken"), runtime = makeTempDir("velsora-rt"),
                    serverDir = makeTempDir("velsora-server");
  ASSERT_TRUE(linkAssets(work, VELSORA_SOURCE_DIR));
  LocalServer server(serverDir);
  ASSERT_TRUE(server.up()) << server.program.why << server.program.firstLine;
  const std::string holderHome = makeTempDir("velsora-home"), otherHome = makeTempDir("velsora-home");
  const struct {
    const std::string& home;
    const char* told;
  } players[] = {{holderHome, "ranked game on EASY"}, {otherHome, "was refused: the name is taken"}};
  for (const auto& p : players) {
    SCOPED_TRACE(p.told);
    const Launch l = rankedLaunch(work, runtime, p.home, server.address(), "Same Name");
    Game game(l);
    ASSERT_TRUE(game.waitForWindow(30.0)) << "no Velsora window appeared";
    ASSERT_TRUE(isTitle(game.waitForShot(isTitle, 30.0))) << "no title page";
    std::string err;
    for (int tries = 0; tries < 10 && err.find(p.told) == std::string::npos; ++tries) {
      game.press("r");
      err = stderrUntil(l.stderrFile, {p.told, "no ranked game"}, 3.0);
    }
    EXPECT_NE(err.find(p.told), std::string::npos) << err;
    EXPECT_EQ(err.find("no ranked game"), std::string::npos) << err;
    EXPECT_EQ(game.quitWithEscape(), 0) << game.description;
  }
  const std::string err = textOf(work + "/stderr.txt");
  EXPECT_NE(err.find("; O changes it"), std::string::npos) << err;
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::exists(holderHome + "/.config/velsora/scoreboard-token", ec));
  EXPECT_FALSE(std::filesystem::exists(otherHome + "/.config/velsora/scoreboard-token", ec));

  removeTree(work);
  removeTree(runtime);
  removeTree(holderHome);
  removeTree(otherHome);
  removeTree(serverDir);
}

// A server that cannot give a ticket: the title keeps answering while the
// ticket is awaited, the notice says why, and a free game starts on the
// difficulty asked for (none when the cursor moved meanwhile).
TEST(RankedE2e, NoTicketFromADeadSlowOrBabblingServerPlaysAFreeGame) {
  Display display;
  ASSERT_TRUE(display.ok()) << "could not start Xvfb";
  const struct {
    const char* name;
    const char* answer;  // nullptr: nobody listens
    int delayMs;
    const char* told;
    bool moveWhileWaiting;
  } cases[] = {
      {"nobody listening", nullptr, 0, "no ranked game (cannot reach the server", false},
      {"garbage", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", 0,
       "no ranked game (the server answered 200 with no reason it could read)", false},
      {"answers after 30 s", "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}", 30000,
       "no ranked game (no answer within 10 s)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string work = makeTempDir("velsora-e2e-noticket"), runtime = makeTempDir("velsora-rt"),
                      home = makeTempDir("velsora-home");
    ASSERT_TRUE(linkAssets(work, VELSORA_SOURCE_DIR));
    std::unique_ptr<ranked_test::RawServer> raw;
    int port = ranked_test::deadPort();
    if (c.answer != nullptr) {
      raw = std::make_unique<ranked_test::RawServer>(c.answer, c.delayMs);
      const std::string url = raw->url();
      port = std::stoi(url.substr(url.rfind(':') + 1));
    }
    const Launch l =
        rankedLaunch(work, runtime, home, "http://127.0.0.1:" + std::to_string(port), "Patient Player");
    {
      Game game(l);
      ASSERT_TRUE(game.waitForWindow(30.0)) << "no Velsora window appeared";
      const Shot title = game.waitForShot(isTitle, 30.0);
      ASSERT_TRUE(isTitle(title)) << "no title page";
      std::string err;
      for (int tries = 0; tries < 10 && err.find("asking ") == std::string::npos; ++tries) {
        game.press("r");
        err = stderrUntil(l.stderrFile, {"asking "}, 2.0);
      }
      ASSERT_NE(err.find("asking "), std::string::npos) << err;
      if (c.moveWhileWaiting) {
        // The frame goes on while the server keeps its answer.
        game.press("Left");
        const Shot moved = game.waitForShot(
            [&](const Shot& s) { return isTitle(s) && differsIn(s, title, TitleDifficulty); }, 5.0);
        EXPECT_TRUE(isTitle(moved)) << "the title stood still while the ticket was awaited";
      }
      err = stderrUntil(l.stderrFile, {"no ranked game"}, 30.0);
      EXPECT_NE(err.find(c.told), std::string::npos) << err;
      if (c.moveWhileWaiting) {
        EXPECT_TRUE(isTitle(game.waitForShot(isTitle, 5.0)));
      } else {
        // Standing still, a game may be over before the first look.
        const auto played = [](const Shot& s) { return isPlay(s) || isGameOver(s); };
        EXPECT_TRUE(played(game.waitForShot(played, 10.0))) << "no free game after the notice";
      }
      EXPECT_EQ(game.quitWithEscape(), 0) << game.description;
    }
    removeTree(work);
    removeTree(runtime);
    removeTree(home);
  }
}

// A ticket that comes after the cursor left its difficulty starts nothing
// under the player's feet: it is kept, and R back on its difficulty plays
// it at once without asking again (the stand-in server answers once).
TEST(RankedE2e, ALateTicketIsKeptForItsDifficulty) {
  Display display;
  ASSERT_TRUE(display.ok()) << "could not start Xvfb";
  const std::string work = makeTempDir("velsora-e2e-late"), runtime = makeTempDir("velsora-rt"),
                    home = makeTempDir("velsora-home");
  ASSERT_TRUE(linkAssets(work, VELSORA_SOURCE_DIR));
  const std::string body =
      "{\"ticket\":\"0123456789abcdef0123456789abcdef\",\"clock\":1797000000,\"difficulty\":\"EASY\","
      "\"mode\":\"ranked\"}";
  ranked_test::RawServer raw("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body,
                             3000);
  const std::string url = raw.url();
  const std::string server = url.substr(0, url.rfind('/'));
  // Registered before: the one request is the ticket's.
  std::error_code made;
  ASSERT_TRUE(std::filesystem::create_directories(home + "/.config/velsora", made)) << made.message();
  {
    std::ofstream token(home + "/.config/velsora/scoreboard-token");
    token << "fedcba9876543210fedcba9876543210 " << server << " Late Player\n";
  }
  const Launch l = rankedLaunch(work, runtime, home, server, "Late Player");
  {
    Game game(l);
    ASSERT_TRUE(game.waitForWindow(30.0)) << "no Velsora window appeared";
    const Shot easy = game.waitForShot(isTitle, 30.0);
    ASSERT_TRUE(isTitle(easy)) << "no title page";
    std::string err;
    for (int tries = 0; tries < 10 && err.find("asking ") == std::string::npos; ++tries) {
      game.press("r");
      err = stderrUntil(l.stderrFile, {"asking "}, 2.0);
    }
    ASSERT_NE(err.find("asking "), std::string::npos) << err;
    game.press("Left");
    EXPECT_TRUE(isTitle(
        game.waitForShot([&](const Shot& s) { return isTitle(s) && differsIn(s, easy, TitleDifficulty); }, 5.0)));
    err = stderrUntil(l.stderrFile, {"came after the cursor moved"}, 20.0);
    EXPECT_NE(err.find("the ticket for EASY came after the cursor moved; R on EASY plays it"), std::string::npos)
        << err;
    EXPECT_TRUE(isTitle(game.capture())) << "a late ticket started a game";
    game.press("Right");
    ASSERT_TRUE(isTitle(
        game.waitForShot([&](const Shot& s) { return isTitle(s) && !differsIn(s, easy, TitleDifficulty); }, 5.0)));
    game.press("r");
    err = stderrUntil(l.stderrFile, {"zenvalo: ranked game on EASY"}, 10.0);
    EXPECT_NE(err.find("zenvalo: ranked game on EASY"), std::string::npos) << err;
    // Standing still ends it; it was the ticket's game, so it is sent (to
    // a stand-in that answers no more: it waits in the outbox).
    err = stderrUntil(l.stderrFile, {"ranked game over: sending it to the scoreboard", "did not start"}, 120.0);
    EXPECT_NE(err.find("ranked game over: sending it to the scoreboard"), std::string::npos) << err;
    EXPECT_EQ(game.quitWithEscape(), 0) << game.description;
  }
  removeTree(work);
  removeTree(runtime);
  removeTree(home);
}

}  // namespace
