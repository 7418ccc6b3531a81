// The Windows program end to end under Wine: zenvalo.exe from its portable
// zip and from its installer, on a private Xvfb display, played with real
// keys; its title picture against the Linux build's, pixel for pixel (both
// on SDL's software renderer); the scores where a Windows player finds them.
// The fixture (windows_e2e_fixture.h) starts each program under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/e2e_pages.h"
#include "tests/e2e/player_keys.h"
#include "tests/windows/e2e/windows_e2e_fixture.h"

using namespace e2e;
using namespace windows_e2e;

namespace {

TEST_F(WindowsE2e, TitlePictureEqualsTheLinuxBuilds) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Launch linux;
  linux.program = ZENVALO_BIN;
  linux.workDir = workDir;
  linux.runtimeDir = runtimeDir;
  linux.home = workDir;
  linux.env = {"SDL_RENDER_DRIVER=software"};
  Game& linuxGame = start(linux);
  const Shot linuxTitle = keep(settled(linuxGame, isTitle), "linux-title");
  games.clear();

  // Started elsewhere: the program finds resource\ beside itself.
  Game& windowsGame = start(windowsLaunch(stagedExe(), runtimeDir));
  const Shot windowsTitle = keep(settled(windowsGame, isTitle), "windows-title");
  ASSERT_TRUE(linuxTitle.valid() && windowsTitle.valid());
  ASSERT_EQ(windowsTitle.width, linuxTitle.width);
  ASSERT_EQ(windowsTitle.height, linuxTitle.height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < linuxTitle.pixels.size(); ++i) {
    differing += (linuxTitle.pixels[i] & 0xFFFFFF) != (windowsTitle.pixels[i] & 0xFFFFFF);
  }
  EXPECT_EQ(differing, 0u) << "pixels differ between the builds' title pictures; see " << artefactDir;
}

TEST_F(WindowsE2e, PortableZipRunsFromAFolderWithNonAsciiLettersAndKeepsItsScoresAndPicturesThere) {
  const std::string folder = workDir + "/Spiele Ünïcødé 日本語";
  std::filesystem::create_directories(folder);
  const std::string zip = WindowsBuild + "/velsora-" + Version + "-windows-x64.zip";
  ASSERT_EQ(runCommand({"unzip", "-q", zip, "-d", folder}), 0) << zip;
  const std::string game = folder + "/velsora-" + Version;
  Game& windowsGame = start(windowsLaunch(game + "/zenvalo.exe", runtimeDir));
  ASSERT_TRUE(playToGameOver(windowsGame));
  std::string bytes;
  ASSERT_TRUE(readFile(game + "/data.dat", bytes)) << "a portable game keeps data.dat beside itself";
  EXPECT_EQ(bytes.size(), 40u);
  // F12: a whole PNG beside data.dat, in the folder of non-ASCII letters.
  windowsGame.press("F12");
  std::string picture;
  for (int i = 0; i < 200 && picture.empty(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(game)) {
      if (entry.path().extension() == ".png") readFile(entry.path().string(), picture);
    }
    if (picture.empty()) sleepFor(0.1);
  }
  ASSERT_GT(picture.size(), 8u) << "F12 left no picture (or an empty one) beside the portable game";
  EXPECT_EQ(picture.substr(1, 3), "PNG");
  quit(windowsGame);
}

// The table of what a player presses, shared with the Linux and web
// builds' tests, on the portable Windows program (pictures beside
// data.dat).
TEST_F(WindowsE2e, WhatAPlayerPressesShowsOnTheWindowsBuild) {
  const std::string folder = workDir + "/portable";
  std::error_code ec;
  std::filesystem::copy(std::filesystem::path(stagedExe()).parent_path(), folder,
                        std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  Game& game = start(windowsLaunch(folder + "/zenvalo.exe", runtimeDir));
  keep(settled(game, isTitle), "title");
  PlayerKeysBuild build;
  build.seconds = 60.0;
  build.savedPictures = [folder] { return picturesSavedIn(folder); };

  build.keep = [&](const Shot& shot, const std::string& name) { keep(shot, name); };
  playPlayerKeys(game, readPlayerKeys(std::string(VELSORA_SOURCE_DIR) + "/tests/player-keys.txt"), build);
  EXPECT_EQ(game.quitWithEscape(60.0), 0) << game.description;
}

TEST_F(WindowsE2e, InstallerInstallsSilentlyAndTheGameKeepsScoresInAppDataThroughAnUninstall) {
  const std::string setup = WindowsBuild + "/velsora-" + Version + "-setup.exe";
  const std::string installed = userFolder() + "/AppData/Local/Programs/Velsora";
  std::error_code ec;
  std::filesystem::remove_all(installed, ec);
  ASSERT_EQ(runCommand({wineProgram(), setup, "/S"}), 0) << setup;
  const std::string saves = userFolder() + "/AppData/Roaming/Velsora";
  ASSERT_TRUE(std::filesystem::is_regular_file(installed + "/zenvalo.exe")) << installed;
  EXPECT_TRUE(std::filesystem::is_directory(installed + "/data/resource"));
  EXPECT_TRUE(std::filesystem::is_regular_file(
      userFolder() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velsora.lnk"));
  // "Apps & features" shows the size of what was installed (in KiB: the
  // DLLs and the data alone are megabytes) and links to the project.
  std::string entry;
  EXPECT_EQ(runCommand({wineProgram(), "reg", "query",
                        "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velsora"},
                       &entry),
            0);
  EXPECT_NE(entry.find("URLInfoAbout    REG_SZ    http"), std::string::npos) << entry;
  EXPECT_NE(entry.find("HelpLink    REG_SZ    http"), std::string::npos) << entry;
  const std::string sizeKey = "EstimatedSize    REG_DWORD    0x";
  const std::string::size_type size = entry.find(sizeKey);
  ASSERT_NE(size, std::string::npos) << entry;
  EXPECT_GT(std::stoul(entry.substr(size + sizeKey.size()), nullptr, 16), 1024u) << entry;
  std::filesystem::remove_all(saves, ec);

  Game& game = start(windowsLaunch(installed + "/zenvalo.exe", runtimeDir));
  ASSERT_TRUE(playToGameOver(game));
  std::string bytes;
  ASSERT_TRUE(readFile(saves + "/data.dat", bytes)) << "the installed game keeps data.dat in %APPDATA%\\Velsora";
  EXPECT_EQ(bytes.size(), 40u);

  // A second copy says why in a message box and does not start.
  Game second(windowsLaunch(installed + "/zenvalo.exe", runtimeDir));
  const WindowInfo box = waitForMessageBox(game.window(), 60.0);
  ASSERT_NE(box.id, 0u) << "no message box from the second copy";
  // Kept to look at, when X lets it be read: a box Wine is still mapping
  // answers the capture with BadMatch, so it is tried a few times.
  Shot boxShot;
  for (int i = 0; i < 30 && !boxShot.valid(); ++i) {
    boxShot = captureWindow(box.id);
    if (!boxShot.valid()) sleepFor(0.1);
  }
  if (boxShot.valid()) keep(boxShot, "second-copy-box");
  runCommand({"xdotool", "key", "--window", std::to_string(box.id), "Return"});
  EXPECT_NE(second.waitForExit(60.0), 0) << "a second copy must refuse to start; " << second.description;
  quit(game);

  // The replay the Windows game wrote verifies with the Linux simulator.
  ASSERT_TRUE(std::filesystem::is_regular_file(saves + "/last-game.replay"));
  std::string verdict;
  EXPECT_EQ(runCommand({ZENVALO_SIM_BIN, "--verify", saves + "/last-game.replay"}, &verdict), 0) << verdict;

  ASSERT_EQ(runCommand({wineProgram(), installed + "/uninstall.exe", "/S"}), 0);
  // The uninstaller copies itself away and finishes from there.
  for (int i = 0; i < 100 && std::filesystem::exists(installed + "/zenvalo.exe"); ++i) sleepFor(0.2);
  EXPECT_FALSE(std::filesystem::exists(installed + "/zenvalo.exe"));
  EXPECT_TRUE(readFile(saves + "/data.dat", bytes)) << "the uninstaller keeps the scores";
}

// A player starts the game from a shortcut, with no error stream: what it
// says goes to zenvalo.log in its save folder (beside a portable copy). From
// a console its messages stay on the error stream and no log is written.
TEST_F(WindowsE2e, MessagesOfAGameStartedWithoutAConsoleAreKeptInALog) {
  const std::string game = workDir + "/portable";
  std::error_code ec;
  std::filesystem::copy(std::filesystem::path(stagedExe()).parent_path(), game,
                        std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string log = game + "/zenvalo.log";
  // A replay that is not there: the game says so and ends before a window.
  const std::vector<std::string> run = {game + "/zenvalo.exe", "--replay", "Z:\\no-such-folder\\lost.replay"};

  std::string out;
  std::vector<std::string> fromConsole = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", wineProgram()};
  fromConsole.insert(fromConsole.end(), run.begin(), run.end());
  EXPECT_NE(runCommand(fromConsole, &out), 0);
  EXPECT_NE(out.find("lost.replay"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(log)) << "a game with an error stream writes no log";

  std::vector<std::string> fromShortcut = {wineProgram(), "start", "/wait", "/unix"};
  fromShortcut.insert(fromShortcut.end(), run.begin(), run.end());
  runCommand(fromShortcut, &out);
  std::string text;
  ASSERT_TRUE(readFile(log, text)) << "no zenvalo.log beside the portable game; " << out;
  EXPECT_NE(text.find("--- zenvalo started "), std::string::npos) << text;
  EXPECT_NE(text.find("lost.replay"), std::string::npos) << text;
}

}  // namespace

// Where Wine's desktop has no display, the game says so: the reason Wine
// noted, not the stale error code Windows leaves behind such a refusal.
TEST_F(WindowsE2e, AGameWithoutADisplaySaysWhyItHasNoWindow) {
  runCommand({"wineserver", "-k"});
  runCommand({"wineserver", "-w"});
  std::string out;
  EXPECT_NE(runCommand({"env", "-u", "DISPLAY", "sh", "-c", "cd \"$1\" && exec \"$0\" zenvalo.exe 2>&1",
                        wineProgram(), std::filesystem::path(stagedExe()).parent_path().string()},
                       &out),
            0);
  EXPECT_NE(out.find("kit: cannot open a window"), std::string::npos) << out;
  EXPECT_NE(out.find("DISPLAY is not set"), std::string::npos) << out;
  EXPECT_EQ(out.find("Environment variable not found"), std::string::npos) << out;
}
