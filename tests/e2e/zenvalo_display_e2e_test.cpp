// How the real program reaches a large screen: each test starts zenvalo on a
// private 2560x1600 Xvfb (with openbox where fullscreen must be honoured),
// presses real keys and compares screenshots of the scaled window with the
// 640x480 picture the game draws.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"

using namespace e2e;

namespace {

const Rgb Magenta{255, 0, 255};
const Rgb White{255, 255, 255};
const Rgb NoticeRed{150, 20, 20};  // the band of a notice
const Box TitleHint{240, 100, 380, 116};
const Box ScoreHud{500, 0, 640, 16};
const char* const BigScreen = "2560x1600x24";
constexpr int ScreenWidth = 2560;
constexpr int ScreenHeight = 1600;

bool isTitle(const Shot& s) { return s.valid() && s.countShade(TitleHint, Magenta) >= 30; }
bool isPlay(const Shot& s) {
  return s.valid() && s.countShade(ScoreHud, White) >= 20 && s.countShade(TitleHint, Magenta) == 0;
}

// The 640x480 picture inside a shot, read back from its rectangle at a
// whole factor (every factor-th pixel).
Shot pictureAt(const Shot& shot, int left, int top, int factor) {
  Shot picture;
  if (!shot.valid() || left < 0 || top < 0 || left + 640 * factor > shot.width ||
      top + 480 * factor > shot.height) {
    return picture;
  }
  picture.width = 640;
  picture.height = 480;
  picture.pixels.resize(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      picture.pixels[std::size_t(y) * 640 + std::size_t(x)] =
          shot.pixels[std::size_t(top + y * factor) * std::size_t(shot.width) + std::size_t(left + x * factor)];
    }
  }
  return picture;
}

// The picture as the window shows it at the largest whole factor, centred.
Shot centredPicture(const Shot& shot) {
  if (!shot.valid()) return Shot{};
  int factor = std::min(shot.width / 640, shot.height / 480);
  if (factor < 1) return Shot{};
  return pictureAt(shot, (shot.width - 640 * factor) / 2, (shot.height - 480 * factor) / 2, factor);
}

// Pixels that differ between two pictures of the same size (-1: sizes differ).
int differences(const Shot& a, const Shot& b) {
  if (!a.valid() || a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    n += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF) ? 1 : 0;
  return n;
}

// Pixels of the shot outside the picture's box that are not as they must
// be: a thin grey frame hugging the box (one pixel per factor, where the
// window has room for it) and black bars beyond it.
int wrongOutsidePicture(const Shot& s, const Box& inside) {
  const int height = inside.bottom - inside.top;
  const int t = height >= 480 ? height / 480 : 1;
  const Box ring{inside.left - t, inside.top - t, inside.right + t, inside.bottom + t};
  int n = 0;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
      const bool frame = !in && x >= ring.left && x < ring.right && y >= ring.top && y < ring.bottom;
      const Rgb p = s.at(x, y);
      if (frame) {
        n += p.red == 72 && p.green == 72 && p.blue == 72 ? 0 : 1;
      } else if (!in && !s.isBlack(x, y)) {
        ++n;
      }
    }
  }
  return n;
}

// Pixels of the shot outside the picture's box that are not black (the
// frame switched off leaves only bars there).
int litOutsidePicture(const Shot& s, const Box& inside) {
  int n = 0;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
      n += !in && !s.isBlack(x, y) ? 1 : 0;
    }
  }
  return n;
}

int countLines(const std::string& text, const std::string& start) {
  int n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) n += line.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

class DisplayE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    workDir = makeTempDir("velsora-display-e2e");
    runtimeDir = makeTempDir("velsora-display-rt");
    ASSERT_FALSE(workDir.empty());
    ASSERT_FALSE(runtimeDir.empty());
    ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
    configDir = workDir + "/config";
    ASSERT_EQ(mkdir(configDir.c_str(), 0700), 0);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    artefactDir = std::string(E2E_ARTIFACT_DIR) + "/" + info->test_suite_name() + "." + info->name();
    std::error_code ec;
    std::filesystem::remove_all(artefactDir, ec);
    std::filesystem::create_directories(artefactDir, ec);
  }

  void TearDown() override {
    games.clear();
    display.reset();
    removeTree(workDir);
    removeTree(runtimeDir);
    removeTree(shareDir);
  }

  void startDisplay(bool windowManager, const char* screen = BigScreen) {
    display = std::make_unique<Display>(screen, windowManager);
    ASSERT_TRUE(display->ok()) << "could not start Xvfb";
  }

  Launch launch(const std::vector<std::string>& args) const {
    Launch l;
    l.program = ZENVALO_BIN;
    l.workDir = workDir;
    l.runtimeDir = runtimeDir;
    l.configDir = configDir;
    l.arguments = args;
    l.stderrFile = workDir + "/stderr.txt";
    return l;
  }

  Game& start(const Launch& l) {
    games.push_back(std::make_unique<Game>(l));
    Game& game = *games.back();
    EXPECT_TRUE(game.waitForWindow(30.0)) << "no Velsora window appeared";
    return game;
  }

  // Captures until the window shows the title page centred at the largest
  // factor with black bars (a window just resized shows anything until its
  // next frame), keeps the capture and returns it.
  Shot waitForTitle(const Game& game, const std::string& name, int width = 0, int height = 0) {
    const auto centredTitle = [&](const Shot& s) {
      if (!s.valid() || (width != 0 && (s.width != width || s.height != height))) return false;
      const int factor = std::min(s.width / 640, s.height / 480);
      const int left = (s.width - 640 * factor) / 2;
      const int top = (s.height - 480 * factor) / 2;
      return isTitle(centredPicture(s)) &&
             wrongOutsidePicture(s, Box{left, top, left + 640 * factor, top + 480 * factor}) == 0;
    };
    Shot shot = game.waitForShot(centredTitle, 20.0);
    keep(shot, name);
    EXPECT_TRUE(centredTitle(shot)) << "no title page centred with its frame and bars in '" << name << "'; see "
                                    << artefactDir;
    if (width != 0) {
      EXPECT_EQ(shot.width, width) << name;
      EXPECT_EQ(shot.height, height) << name;
    }
    return shot;
  }

  void keep(const Shot& shot, const std::string& name) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++shots);
    shot.savePng(artefactDir + "/" + prefix + name + ".png");
  }

  // Keys go to the focused window; under load openbox may still be settling
  // the focus it gave a new or resized window, so the game's window is given
  // the focus before each press.
  void pressOn(const Game& game, const std::string& key) {
    EXPECT_TRUE(game.focus()) << "the game's window never took the focus";
    runCommand({"xdotool", "key", key});
  }

  void quit(Game& game) {
    EXPECT_TRUE(game.focus()) << "the game's window never took the focus";
    EXPECT_EQ(game.quitWithEscape(), 0) << game.description;
  }

  std::string stderrText() const {
    std::string text;
    readFile(workDir + "/stderr.txt", text);
    return text;
  }

  std::string settingsText() const {
    std::string text;
    readFile(configDir + "/velsora/settings", text);
    return text;
  }

  std::unique_ptr<Display> display;
  std::string workDir;
  std::string runtimeDir;
  std::string configDir;
  std::string artefactDir;
  std::string shareDir;  // copies for a run as another user
  std::vector<std::unique_ptr<Game>> games;
  int shots = 0;
};

// The reference: the title page at factor 1, then the same page at factor 2
// read back every other pixel must be the very same picture; and a window
// the player sized to factor 2 is remembered for the next start.
TEST_F(DisplayE2e, FactorTwoSampledEqualsFactorOneAndAResizeIsShownCentredWithBars) {
  startDisplay(false);
  Game& first = start(launch({"--scale", "1"}));
  const Shot one = waitForTitle(first, "title-factor-1", 640, 480);

  // Sized from outside: the picture stays 1:1 in the middle, bars around.
  runCommand({"xdotool", "windowsize", std::to_string(first.window()), "1000", "700"});
  const Shot wide = waitForTitle(first, "title-resized-1000x700", 1000, 700);
  EXPECT_EQ(differences(pictureAt(wide, 180, 110, 1), one), 0) << "factor 1, centred";
  EXPECT_EQ(wrongOutsidePicture(wide, Box{180, 110, 820, 590}), 0) << "black bars and the frame";
  runCommand({"xdotool", "windowsize", std::to_string(first.window()), "1400", "1000"});
  const Shot larger = waitForTitle(first, "title-resized-1400x1000", 1400, 1000);
  EXPECT_EQ(differences(pictureAt(larger, 60, 20, 2), one), 0) << "factor 2, centred";
  EXPECT_EQ(wrongOutsidePicture(larger, Box{60, 20, 1340, 980}), 0) << "black bars and the frame";
  quit(first);
  EXPECT_NE(settingsText().find("scale=2\n"), std::string::npos) << "the size the player made is kept:\n"
                                                                 << settingsText();

  Game& second = start(launch({"--scale", "2"}));
  const Shot two = waitForTitle(second, "title-factor-2", 1280, 960);
  EXPECT_EQ(differences(pictureAt(two, 0, 0, 2), one), 0) << "every other pixel of factor 2 is the factor-1 frame";
  // Sharp pixels: each 2x2 block is one colour.
  int blurred = 0;
  for (int y = 0; y < 960; y += 2) {
    for (int x = 0; x < 1280; x += 2) {
      const std::uint32_t p = two.pixels[std::size_t(y) * 1280 + std::size_t(x)] & 0xFFFFFF;
      blurred += (two.pixels[std::size_t(y) * 1280 + std::size_t(x) + 1] & 0xFFFFFF) != p ||
                 (two.pixels[std::size_t(y + 1) * 1280 + std::size_t(x)] & 0xFFFFFF) != p;
    }
  }
  EXPECT_EQ(blurred, 0);
  quit(second);

  // Without --scale the remembered factor opens the window.
  Game& third = start(launch({}));
  waitForTitle(third, "title-remembered-factor-2", 1280, 960);
  quit(third);
}

// F11 and Alt+Enter switch fullscreen (sharp, factor 3 with bars on this
// screen) and back to the window's size; Alt+Enter never starts a game;
// the choice is remembered, and --window wins over it for a run.
TEST_F(DisplayE2e, F11AndAltEnterSwitchFullscreenAndTheChoiceIsRemembered) {
  startDisplay(true);
  Game& game = start(launch({"--scale", "2"}));
  const Shot window = waitForTitle(game, "window", 1280, 960);
  const Shot one = pictureAt(window, 0, 0, 2);

  const struct {
    std::vector<std::string> keys;
    const char* name;
  } chords[] = {{{"F11"}, "f11"}, {{"alt+Return"}, "alt-enter"}};
  for (const auto& chord : chords) {
    pressOn(game, chord.keys[0]);
    const Shot full = waitForTitle(game, std::string(chord.name) + "-fullscreen", ScreenWidth, ScreenHeight);
    EXPECT_EQ(differences(pictureAt(full, 320, 80, 3), one), 0) << chord.name << ": factor 3, centred";
    EXPECT_EQ(wrongOutsidePicture(full, Box{320, 80, 2240, 1520}), 0)
        << chord.name << ": black bars and the frame";
    EXPECT_NE(settingsText().find("fullscreen=1\n"), std::string::npos) << chord.name;
    pressOn(game, chord.keys[0]);
    const Shot back = waitForTitle(game, std::string(chord.name) + "-window-again", 1280, 960);
    EXPECT_EQ(differences(pictureAt(back, 0, 0, 2), one), 0) << chord.name << ": still the title page";
    EXPECT_NE(settingsText().find("fullscreen=0\n"), std::string::npos) << chord.name;
  }

  // Alt held, Enter pressed and released: fullscreen, and no game started.
  ASSERT_TRUE(game.focus()) << "the game's window never took the focus";
  game.keyDown({"alt"});
  game.press("Return");
  game.keyUp({"alt"});
  sleepFor(0.5);
  const Shot held = waitForTitle(game, "alt-enter-held-fullscreen", ScreenWidth, ScreenHeight);
  EXPECT_FALSE(isPlay(centredPicture(held)));
  quit(game);

  // Fullscreen was left on: the next start opens in fullscreen...
  Game& again = start(launch({}));
  waitForTitle(again, "remembered-fullscreen", ScreenWidth, ScreenHeight);
  quit(again);
  // ...unless the command line asks for a window.
  Game& windowed = start(launch({"--window", "--scale", "1"}));
  waitForTitle(windowed, "window-option-wins", 640, 480);
  // A plain Enter still starts a game.
  windowed.press("Return");
  const Shot play = windowed.waitForShot([](const Shot& s) { return isPlay(s); }, 20.0);
  keep(play, "enter-starts-a-game");
  EXPECT_TRUE(isPlay(play));
  quit(windowed);
  EXPECT_NE(settingsText().find("fullscreen=1\n"), std::string::npos)
      << "command-line values are for the run only";
}

// The options page's frame entry switches the thin frame around the field in
// fullscreen at once: off leaves black bars only, on brings the frame back;
// the picture inside is the same either way, and the choice is kept.
TEST_F(DisplayE2e, FrameEntrySwitchesTheFrameOutsideThePictureOnly) {
  startDisplay(true);
  Game& game = start(launch({"--fullscreen"}));
  const Box inside{320, 80, 2240, 1520};
  const Shot framed = waitForTitle(game, "fullscreen-framed", ScreenWidth, ScreenHeight);
  const Shot picture = pictureAt(framed, 320, 80, 3);
  EXPECT_GT(litOutsidePicture(framed, inside), 0) << "the frame is on by default";
  constexpr int FrameEntry = 7;
  pressOn(game, "o");
  for (int i = 0; i < FrameEntry; ++i) pressOn(game, "Down");
  pressOn(game, "Return");
  pressOn(game, "Escape");
  const auto bare = [&](const Shot& s) {
    return s.valid() && s.width == ScreenWidth && isTitle(centredPicture(s)) && litOutsidePicture(s, inside) == 0;
  };
  Shot off = game.waitForShot(bare, 20.0);
  keep(off, "fullscreen-frame-off");
  EXPECT_TRUE(bare(off)) << "the frame is still drawn; see " << artefactDir;
  EXPECT_EQ(differences(pictureAt(off, 320, 80, 3), picture), 0) << "the picture changed";
  EXPECT_NE(settingsText().find("frame=0\n"), std::string::npos) << settingsText();
  quit(game);

  // Kept: the next start has no frame; switched on again, it is back.
  Game& again = start(launch({"--fullscreen"}));
  off = again.waitForShot(bare, 20.0);
  keep(off, "restarted-frame-off");
  EXPECT_TRUE(bare(off)) << "the frame came back after a restart";
  pressOn(again, "o");
  for (int i = 0; i < FrameEntry; ++i) pressOn(again, "Down");
  pressOn(again, "Return");
  pressOn(again, "Escape");
  const Shot on = waitForTitle(again, "fullscreen-framed-again", ScreenWidth, ScreenHeight);
  EXPECT_EQ(differences(pictureAt(on, 320, 80, 3), picture), 0) << "the picture changed";
  EXPECT_NE(settingsText().find("frame=1\n"), std::string::npos) << settingsText();
  quit(again);
}

// Without a window manager (a kiosk session, a bare X server) nobody acts on
// a fullscreen request: the game covers the screen with its window itself,
// and the picture is laid out for the size the window really has, never cut.
// Started in fullscreen, the same; back in a window, the factor it had.
TEST_F(DisplayE2e, WithoutAWindowManagerFullscreenCoversTheScreenAndNothingIsCut) {
  startDisplay(false);
  Game& game = start(launch({"--scale", "2"}));
  const Shot window = waitForTitle(game, "window", 1280, 960);
  const Shot one = pictureAt(window, 0, 0, 2);
  for (const char* key : {"F11", "alt+Return"}) {
    pressOn(game, key);
    const Shot full = waitForTitle(game, std::string(key) + "-fullscreen", ScreenWidth, ScreenHeight);
    EXPECT_EQ(differences(pictureAt(full, 320, 80, 3), one), 0) << key << ": factor 3, centred, whole";
    pressOn(game, key);
    const Shot back = waitForTitle(game, std::string(key) + "-window-again", 1280, 960);
    EXPECT_EQ(differences(pictureAt(back, 0, 0, 2), one), 0) << key;
  }
  quit(game);
  EXPECT_EQ(settingsText().find("scale="), std::string::npos)
      << "covering the screen is not the player's sizing:\n"
      << settingsText();

  Game& started = start(launch({"--fullscreen", "--scale", "2"}));
  const Shot full = waitForTitle(started, "started-fullscreen", ScreenWidth, ScreenHeight);
  EXPECT_EQ(differences(pictureAt(full, 320, 80, 3), one), 0);
  pressOn(started, "F11");
  waitForTitle(started, "started-fullscreen-window", 1280, 960);
  quit(started);
}

// A window never larger than the screen: on 1920x1080 factor 3 (1920x1440)
// would put the title bar off the screen. Asked for on the command line or
// remembered from a larger monitor, the window opens at the largest factor
// that fits, 2, and a notice says so (red band across the top, one line on
// stderr); the remembered value is left as it is for the larger monitor.
TEST_F(DisplayE2e, AScaleLargerThanTheScreenOpensAtTheLargestThatFitsWithANotice) {
  startDisplay(false, "1920x1080x24");
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* settings;
    int asked;
  } cases[] = {
      {"option-3", {"--scale", "3"}, nullptr, 3},
      {"option-16", {"--scale", "16"}, nullptr, 16},
      {"remembered-4", {}, "scale=4\n", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.settings != nullptr) {
      mkdir((configDir + "/velsora").c_str(), 0700);
      ASSERT_TRUE(writeFile(configDir + "/velsora/settings", c.settings));
    }
    Game& game = start(launch(c.args));
    const Shot shot = game.waitForShot(
        [](const Shot& s) {
          return s.width == 1280 && s.countExact(Box{0, 0, 1280, 16}, NoticeRed) > 1000;
        },
        20.0);
    keep(shot, c.name);
    EXPECT_EQ(shot.width, 1280);
    EXPECT_EQ(shot.height, 960);
    EXPECT_GT(shot.countExact(Box{0, 0, 1280, 16}, NoticeRed), 1000) << "the notice band";
    quit(game);
    const std::string expected =
        "kit: scale " + std::to_string(c.asked) + " is larger than this screen: the window opens at scale 2\n";
    EXPECT_NE(stderrText().find(expected), std::string::npos) << stderrText();
    if (c.settings != nullptr) {
      EXPECT_NE(settingsText().find(c.settings), std::string::npos) << settingsText();
    }
  }
}

TEST_F(DisplayE2e, BadScaleIsRefusedBeforeAnyWindow) {
  startDisplay(false);
  for (const char* value : {"0", "17", "x", "-1", "2x"}) {
    for (bool withDisplay : {true, false}) {
      if (!withDisplay) {
        // Without a display a window could not even be tried: the status
        // must still be the command line's.
        unsetenv("DISPLAY");
      }
      Game game(launch({"--scale", value}));
      setenv("DISPLAY", display->name().c_str(), 1);
      EXPECT_EQ(game.waitForExit(10.0), 2) << "--scale " << value << " " << game.description;
      const std::string err = stderrText();
      EXPECT_NE(err.find("--scale"), std::string::npos) << err;
      EXPECT_EQ(err.find("kit:"), std::string::npos) << "no kit start: " << err;
    }
  }
}

// Settings the game cannot use: one warning each, and the game plays on
// (here it starts, switches fullscreen twice and quits normally).
enum class SettingsFault { Garbage, DirectoryInItsPlace, UnwritableFolder };

class DisplaySettingsFault : public DisplayE2e, public ::testing::WithParamInterface<SettingsFault> {};

TEST_P(DisplaySettingsFault, OneWarningAndTheGameRuns) {
  startDisplay(true);
  Launch l = launch({});
  const std::string folder = configDir + "/velsora";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  switch (GetParam()) {
    case SettingsFault::Garbage:
      ASSERT_TRUE(writeFile(folder + "/settings", std::string("scale=2\n\x01\x02 not a setting\nfullscreen=0\n")));
      break;
    case SettingsFault::DirectoryInItsPlace:
      ASSERT_EQ(mkdir((folder + "/settings").c_str(), 0700), 0);
      break;
    case SettingsFault::UnwritableFolder:
      ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
      ASSERT_EQ(chmod(configDir.c_str(), 0755), 0);
      if (geteuid() == 0) {
        // Permissions do not bind root: play as "nobody" instead, from copies.
        std::string why;
        const bool ready = runAsNobody(l, why);
        shareDir = l.sharedCopies;
        if (!ready) {
          GTEST_SKIP() << why << "; the unwritable settings folder cannot be tried as root";
        }
      }
      break;
  }
  Game& game = start(l);
  // Only the line the game cannot read is skipped: the file's factor 2 is
  // used. Without a file the defaults open a window at this screen's
  // largest factor, 3.
  const bool fileUsed = GetParam() == SettingsFault::Garbage;
  const int width = fileUsed ? 1280 : 1920, height = fileUsed ? 960 : 1440;
  waitForTitle(game, "title", width, height);
  // Switching fullscreen writes the settings (or tries to).
  pressOn(game, "F11");
  waitForTitle(game, "title-fullscreen", ScreenWidth, ScreenHeight);
  pressOn(game, "F11");
  waitForTitle(game, "title-window-again", width, height);
  quit(game);
  const std::string err = stderrText();
  // A folder in the file's place is told twice: it cannot be read, and the
  // F11 presses cannot be saved (once, though tried twice).
  EXPECT_EQ(countLines(err, "zenvalo: settings:"), GetParam() == SettingsFault::DirectoryInItsPlace ? 2 : 1)
      << err;
  if (GetParam() == SettingsFault::Garbage) {
    std::string text;
    ASSERT_TRUE(readFile(folder + "/settings", text));
    EXPECT_EQ(text, std::string("scale=2\n\x01\x02 not a setting\nfullscreen=0\n"))
        << "the line that was skipped is kept as it was";
    EXPECT_NE(err.find("line 2 not key=value, skipped"), std::string::npos) << err;
  }
  if (GetParam() == SettingsFault::DirectoryInItsPlace) {
    struct stat st {};
    ASSERT_EQ(stat((folder + "/settings").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the directory stays as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplaySettingsFault,
                         ::testing::Values(SettingsFault::Garbage, SettingsFault::DirectoryInItsPlace,
                                           SettingsFault::UnwritableFolder),
                         [](const ::testing::TestParamInfo<SettingsFault>& info) {
                           switch (info.param) {
                             case SettingsFault::Garbage:
                               return "Garbage";
                             case SettingsFault::DirectoryInItsPlace:
                               return "DirectoryInItsPlace";
                             default:
                               return "UnwritableFolder";
                           }
                         });

}  // namespace
