// A ranked game in the Windows program under Wine against the project's own
// server on 127.0.0.1 (started here, from the Linux server build): R on the
// title page with EXTREME under the cursor registers the name through
// WinHTTP, fetches a ticket and starts the game on its clock; standing still
// ends it; the game is uploaded, verified by the server's simulator and the
// verdict with the board's rank is shown. The replay the Windows game wrote
// also verifies on the Linux simulator, and the token is nowhere but its
// own file: not in the error stream, the log or the replay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/e2e_pages.h"
#include "tests/ranked/raw_server.h"
#include "tests/server/child_process.h"
#include "tests/windows/e2e/windows_e2e_fixture.h"

using namespace e2e;
using namespace windows_e2e;

namespace {

// Every file named `name` under `folder`.
std::vector<std::string> filesNamed(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() == name) found.push_back(it->path().string());
  }
  return found;
}

TEST_F(WindowsE2e, AnExtremeGameFromRIsVerifiedAndItsReplayVerifiesOnLinuxToo) {
  // No token from an earlier run: this one registers.
  for (const std::string& token : filesNamed(userFolder(), "scoreboard-token")) std::filesystem::remove(token);
  const std::string serverDir = makeTempDir("velsora-win-server");
  const int port = ranked_test::deadPort();
  const server_test::StartedProgram server = server_test::startProgram(
      {VELSORA_SERVER_PATH, "serve", "--listen", "127.0.0.1:" + std::to_string(port), "--db",
       "sqlite:" + serverDir + "/scores.sqlite", "--workers", "1"},
      {{"XDG_DATA_HOME", serverDir}}, serverDir + "/server.log", std::chrono::seconds(30));
  ASSERT_NE(server.firstLine.find("127.0.0.1:"), std::string::npos) << server.why << server.firstLine;

  // A portable copy: the replay, the outbox and the log beside the program.
  const std::string folder = workDir + "/portable";
  std::error_code ec;
  std::filesystem::copy(std::filesystem::path(stagedExe()).parent_path(), folder,
                        std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  Launch l = windowsLaunch(folder + "/zenvalo.exe", runtimeDir);
  l.arguments.insert(l.arguments.end(),
                     {"--server", "http://127.0.0.1:" + std::to_string(port), "--name", "Wine Player"});
  Game& game = start(l);
  const Shot easy = keep(settled(game, isTitle), "title");
  ASSERT_TRUE(isTitle(easy)) << "no title page; see " << artefactDir;
  // EXTREME is one to the left of a fresh title's EASY: R once the title
  // shows another difficulty than the one it opened with.
  const Box difficulty{200, 128, 640, 148};
  const auto moved = [&](const Shot& s) {
    if (!s.valid() || s.width != easy.width || s.height != easy.height) return false;
    for (int y = difficulty.top; y < difficulty.bottom; ++y) {
      for (int x = difficulty.left; x < difficulty.right; ++x) {
        const Rgb p = s.at(x, y), q = easy.at(x, y);
        if (p.red != q.red || p.green != q.green || p.blue != q.blue) return isTitle(s);
      }
    }
    return false;
  };
  Shot extreme;
  for (int tries = 0; tries < 10 && !moved(extreme); ++tries) {
    game.press("Left");
    extreme = game.waitForShot(moved, 5.0);
  }
  ASSERT_TRUE(moved(extreme)) << "Left did not change the difficulty; see " << artefactDir;
  keep(extreme, "extreme");
  game.press("r");
  const std::string err =
      stderrUntil(l.stderrFile, {"ranked game verified: ", "refused", "no ranked game"}, 240.0);
  keep(game.capture(), "verdict");
  EXPECT_NE(err.find("asking http://127.0.0.1:" + std::to_string(port) + " for a ticket"), std::string::npos)
      << err;
  EXPECT_NE(err.find("zenvalo: ranked game on EXTREME\n"), std::string::npos) << err;
  EXPECT_NE(err.find("ranked game over: sending it to the scoreboard"), std::string::npos) << err;
  EXPECT_NE(err.find("ranked game verified: "), std::string::npos) << err << textOf(serverDir + "/server.log");
  EXPECT_NE(err.find(" on EXTREME, rank 1 on the board"), std::string::npos) << err;
  EXPECT_EQ(game.quitWithEscape(60.0), 0) << game.description;

  // The token, in the user's profile, is in no file the game wrote beside.
  const std::vector<std::string> tokens = filesNamed(userFolder(), "scoreboard-token");
  ASSERT_EQ(tokens.size(), 1u) << "no token (or more than one) under " << userFolder();
  const std::string secret = textOf(tokens[0]).substr(0, 32);
  ASSERT_EQ(secret.size(), 32u);
  const std::string replay = folder + "/last-game.replay";
  EXPECT_NE(textOf(replay).find("@gameover"), std::string::npos);
  for (const std::string& file : {l.stderrFile, replay, folder + "/zenvalo.log"}) {
    EXPECT_EQ(textOf(file).find(secret), std::string::npos) << "the token is in " << file;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/outbox", ec)) << "a sent game still waits: " << ec.message();

  // The server verified the Windows game (the verdict above); the Linux
  // simulator verifies the same replay on its ticket's clock.
  std::string verdict;
  EXPECT_EQ(runCommand({ZENVALO_SIM_BIN, "--verify", replay}, &verdict), 0) << verdict;
  // Kept for the check of every build's replays on every simulator
  // (tools/server/cross-verify.sh), when the test command names a folder.
  if (const char* kept = std::getenv("VELSORA_RANKED_REPLAYS"); kept != nullptr && *kept != '\0') {
    std::filesystem::create_directories(kept, ec);
    std::filesystem::copy_file(replay, std::string(kept) + "/windows.replay",
                               std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "the replay could not be kept in " << kept << ": " << ec.message();
  }

  server_test::stopProgram(server.pid, std::chrono::seconds(10));
  removeTree(serverDir);
}

}  // namespace
