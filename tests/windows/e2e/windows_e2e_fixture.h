// The Windows end-to-end tests' fixture: the run's Wine prefix, a private
// Xvfb display with Wine's desktop up on it, Windows programs started under
// Wine with their error streams kept, and what a failed test leaves to
// diagnose it. The Wine prefix is the run's (WINEPREFIX, made by
// tests/windows/wine_prefix.sh), else one made here for this process.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/e2e_pages.h"

namespace windows_e2e {

using namespace e2e;

inline bool isPlayOrOver(const Shot& s) { return isPlay(s) || isGameOver(s); }

inline const std::string Version = VELSORA_VERSION_TEXT;
inline const std::string WindowsBuild = WINDOWS_BUILD_DIR;

// The run's Wine prefix; made once per process when the runner gave none.
inline std::string prefixPath() {
  static std::string prefix;
  if (!prefix.empty()) return prefix;
  if (const char* given = std::getenv("WINEPREFIX"); given != nullptr && *given != '\0') {
    prefix = given;
  } else {
    std::string out;
    if (runCommand({std::string(VELSORA_SOURCE_DIR) + "/tests/windows/wine_prefix.sh"}, &out) == 0) {
      prefix = out.substr(0, out.find('\n'));
      setenv("WINEPREFIX", prefix.c_str(), 1);
    }
  }
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  return prefix;
}

// Where Wine keeps the user's Windows folders.
inline std::string userFolder() {
  // Wine names it after $USER as it stands (even empty), else the account.
  const char* user = std::getenv("USER");
  if (user == nullptr) {
    const passwd* account = getpwuid(getuid());
    user = account != nullptr ? account->pw_name : "";
  }
  return prefixPath() + "/drive_c/users/" + user;
}

inline std::string wineProgram() { return "/usr/bin/wine"; }

// The same capture twice in a row: a page that has settled.
inline Shot settled(const Game& game, bool (*page)(const Shot&)) {
  Shot last = game.waitForShot(page, 60.0);
  for (int i = 0; i < 40; ++i) {
    sleepFor(0.25);
    Shot again = game.capture();
    if (again.valid() && page(again) && again.pixels == last.pixels) return again;
    last = again;
  }
  return last;
}

// A window named Velsora that is not the game's: a message box.
inline WindowInfo waitForMessageBox(unsigned long gameWindow, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    for (const WindowInfo& w : listWindows()) {
      if (w.name == "Velsora" && w.id != gameWindow && w.width > 0 && w.width != 640) return w;
    }
    sleepFor(0.2);
  }
  return WindowInfo{};
}

class WindowsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefixPath().empty()) << "no Wine prefix (tests/windows/wine_prefix.sh failed)";
    // Wine's desktop process keeps the display it was started on. One left
    // by an earlier program (started with no display, or on a display that
    // is gone) would refuse every window of this test, so the prefix's
    // programs and server are ended first; the game's start brings them
    // back on this test's display.
    runCommand({"wineserver", "-k"});
    runCommand({"wineserver", "-w"});
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    artefactDir = std::string(E2E_ARTIFACT_DIR) + "/windows." + info->name();
    std::error_code ec;
    std::filesystem::remove_all(artefactDir, ec);
    std::filesystem::create_directories(artefactDir, ec);
    display = std::make_unique<Display>();
    ASSERT_TRUE(display->ok()) << "could not start Xvfb";
    // The desktop comes up on this display before the game asks for a
    // window: a program that meets it still starting gets no window at all.
    std::string waited;
    ASSERT_EQ(runCommand({"sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                          std::string(VELSORA_SOURCE_DIR) + "/tests/windows/wait_for_desktop.sh",
                          WindowsBuild + "/tests/windows/desktop_ready.exe", "120"},
                         &waited),
              0)
        << waited;
    workDir = makeTempDir("velsora-win-e2e");
    runtimeDir = makeTempDir("velsora-win-rt");
  }

  void TearDown() override {
    if (HasFailure()) keepDiagnosis();
    games.clear();
    removeTree(workDir);
    removeTree(runtimeDir);
    display.reset();
  }

  // What a failed test leaves to diagnose it: the display as it was, and
  // each Windows program's error stream (the game's messages and Wine's own
  // errors), also shown in the test's output.
  void keepDiagnosis() {
    if (display && display->ok()) {
      runCommand({"sh", "-c", "xwd -root -silent | convert xwd:- \"$0\"", artefactDir + "/zz-display.png"});
    }
    for (const std::string& file : errorStreams) {
      std::string text;
      if (readFile(file, text) && !text.empty()) {
        if (text.size() > 4000) text = "...\n" + text.substr(text.size() - 4000);
        ADD_FAILURE() << "the error stream of a Windows program (" << file << "):\n" << text;
      }
    }
  }

  // A copy of a Windows program under Wine, started in `cwd`; its error
  // stream is kept among the test's artefacts.
  Launch windowsLaunch(const std::string& exe, const std::string& cwd) {
    Launch l;
    l.program = wineProgram();
    l.arguments = {exe};
    l.workDir = cwd;
    l.runtimeDir = runtimeDir;
    l.stderrFile = artefactDir + "/wine-" + std::to_string(errorStreams.size() + 1) + ".stderr.txt";
    errorStreams.push_back(l.stderrFile);
    l.env = {"WINEPREFIX=" + prefixPath(), "WINEDEBUG=-all,err+all",
             // Wine turns Unix file names into Windows ones through the locale's
             // character set: without a UTF-8 one (a bare machine has none set)
             // a folder with non-ASCII letters cannot be reached.
             "LC_ALL=C.UTF-8", "WINEDLLOVERRIDES=mscoree,mshtml=", "SDL_RENDER_DRIVER=software"};
    return l;
  }

  Game& start(const Launch& l) {
    games.push_back(std::make_unique<Game>(l));
    Game& game = *games.back();
    EXPECT_TRUE(game.waitForWindow(90.0)) << "no Velsora window from " << l.program;
    return game;
  }

  Shot keep(const Shot& shot, const std::string& name) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++shots);
    EXPECT_TRUE(shot.savePng(artefactDir + "/" + prefix + name + ".png"));
    return shot;
  }

  // From the title: EXTREME, start, run into the first enemy; the game-over
  // page. Returns false (having failed the test) when a page never came.
  bool playToGameOver(Game& game) {
    keep(settled(game, isTitle), "title");
    for (int i = 0; i < 3; ++i) game.press("Right");
    game.press("Return");
    // On a busy machine Wine's captures are slow and EXTREME ends a game
    // quickly: a game that already ended started too.
    Shot play = keep(game.waitForShot(isPlayOrOver, 30.0), "play");
    EXPECT_TRUE(isPlayOrOver(play)) << "the game did not start; see " << artefactDir;
    game.keyDown({"z", "Left", "Up"});
    Shot over = game.waitForShot(isGameOver, 60.0);
    game.keyUp({"z", "Left", "Up"});
    keep(over, "game-over");
    EXPECT_TRUE(isGameOver(over)) << "no game-over page; see " << artefactDir;
    return isGameOver(over);
  }

  void quit(Game& game) {
    game.press("Return");
    game.waitForShot(isTitle, 30.0);
    EXPECT_EQ(game.quitWithEscape(60.0), 0) << game.description;
  }

  std::unique_ptr<Display> display;
  std::string workDir;
  std::string runtimeDir;
  std::string artefactDir;
  std::vector<std::unique_ptr<Game>> games;
  std::vector<std::string> errorStreams;
  int shots = 0;
};

// The staged portable folder the zip is made of.
inline std::string stagedExe() { return WindowsBuild + "/windows-stage/velsora-" + Version + "/zenvalo.exe"; }

}  // namespace windows_e2e
