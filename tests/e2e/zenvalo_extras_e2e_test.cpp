// What a player meets around the game, end to end in the real program: the
// pages in English, the screenshot key, and a replay watched with its label,
// speeds and one-frame steps. Each test starts zenvalo on its own Xvfb and
// keeps its screenshots under the build folder.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/e2e_pages.h"
#include "tests/e2e/player_keys.h"

using namespace e2e;

namespace {

// The pages' texts at their places (16-pixel font, 8 pixels per ASCII
// character, 16 per Japanese one).
// Where the English words reach beyond the Japanese ones: past the
// Japanese hint's right end (368), past "全難易度含む" (386), past "難易度"
// (348), and past "GAME ENTERキー" (362).
const Box EnglishHintTail{384, 100, 424, 116};
const Box EnglishRankingTail{392, 30, 418, 46};
const Box EnglishOverTail{352, 100, 380, 116};
const Box EnglishStartTail{364, 170, 370, 186};
// The replay's label in the bottom-left corner.
const Box ReplayCorner{0, 400, 400, 480};
// Where the options page's entries stand, counted from the first.
constexpr int KitVolumeEntry = 3;
constexpr int KitEffectsEntry = 4;
constexpr int KitLanguageEntry = 6;
constexpr int KitControlsEntry = 11;

bool showsReplay(const Shot& s) { return s.countShade(ReplayCorner, MarkerBlue) >= 500; }
// The options page: a box edged in light blue in the middle of the picture.
const Rgb PageEdge{120, 140, 220};
bool showsOptions(const Shot& s) { return s.countExact(Box{0, 0, 640, 480}, PageEdge) >= 1000; }

// The size of the game's window as the X server has it.
WindowInfo windowOf(const Game& game) {
  for (const WindowInfo& w : listWindows()) {
    if (w.id == game.window()) return w;
  }
  return WindowInfo{};
}

// Whether the bytes the disk audio driver wrote from `from` on are all zero
// (silence); false when there are none.
bool silentFrom(const std::string& file, std::size_t from, std::size_t& size) {
  std::string bytes;
  if (!readFile(file, bytes)) return false;
  size = bytes.size();
  if (bytes.size() <= from) return false;
  return bytes.find_first_not_of('\0', from) == std::string::npos;
}

// The right end of the replay label's box (half see-through marker blue):
// its widest row.
int replayLabelRight(const Shot& s) {
  int right = 0;
  for (int y = ReplayCorner.top; y < ReplayCorner.bottom; ++y) {
    for (int x = ReplayCorner.left; x < ReplayCorner.right; ++x) {
      if (s.countShade(Box{x, y, x + 1, y + 1}, MarkerBlue) > 0) right = std::max(right, x);
    }
  }
  return right;
}

bool sameBox(const Shot& a, const Shot& b, const Box& box) {
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      const Rgb p = a.at(x, y);
      const Rgb q = b.at(x, y);
      if (p.red != q.red || p.green != q.green || p.blue != q.blue) return false;
    }
  }
  return true;
}

std::vector<std::string> picturesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("Velsora-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A saved picture decoded as the player's viewer would: PNG to pixels.
Shot decodePng(const std::string& path) {
  Shot shot;
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return shot;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb == nullptr) return shot;
  shot.width = argb->w;
  shot.height = argb->h;
  for (int y = 0; y < argb->h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) shot.pixels.push_back(row[x] & 0xFFFFFF);
  }
  SDL_FreeSurface(argb);
  return shot;
}

class ExtrasE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    display = std::make_unique<Display>();
    ASSERT_TRUE(display->ok()) << "could not start Xvfb";
    workDir = makeTempDir("velsora-e2e");
    runtimeDir = makeTempDir("velsora-rt");
    homeDir = makeTempDir("velsora-home");
    ASSERT_FALSE(workDir.empty() || runtimeDir.empty() || homeDir.empty());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    artefactDir = std::string(E2E_ARTIFACT_DIR) + "/" + info->test_suite_name() + "." + info->name();
    std::error_code ec;
    std::filesystem::remove_all(artefactDir, ec);
    std::filesystem::create_directories(artefactDir, ec);
  }

  void TearDown() override {
    games.clear();
    removeTree(workDir);
    removeTree(runtimeDir);
    removeTree(homeDir);
    display.reset();
  }

  Launch launch() const {
    Launch l;
    l.program = ZENVALO_BIN;
    l.workDir = workDir;
    l.runtimeDir = runtimeDir;
    l.home = homeDir;
    return l;
  }

  Game& start(const Launch& l) {
    games.push_back(std::make_unique<Game>(l));
    Game& game = *games.back();
    EXPECT_TRUE(game.waitForWindow(30.0)) << "no Velsora window appeared";
    return game;
  }

  Shot keep(const Shot& shot, const std::string& name) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++shots);
    EXPECT_TRUE(shot.savePng(artefactDir + "/" + prefix + name + ".png"));
    return shot;
  }

  template <class Predicate>
  Shot waitAndKeep(const Game& game, Predicate page, const std::string& name, double seconds = 20.0) {
    Shot shot = game.waitForShot(page, seconds);
    keep(shot, name);
    EXPECT_TRUE(shot.valid() && page(shot)) << "'" << name << "' did not appear; see " << artefactDir;
    return shot;
  }

  void quitWithEscape(Game& game) { EXPECT_EQ(game.quitWithEscape(), 0) << game.description; }

  std::unique_ptr<Display> display;
  std::string workDir;
  std::string runtimeDir;
  std::string homeDir;
  std::string artefactDir;
  std::vector<std::unique_ptr<Game>> games;
  int shots = 0;
};

// --lang en: every page shows its English words where the Japanese ones
// stand, in their colours; the Japanese default leaves those places empty.
TEST_F(ExtrasE2e, EnglishTextsOnEveryPage) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Launch english = launch();
  english.arguments = {"--lang", "en"};
  Game& game = start(english);
  ASSERT_NE(game.window(), 0u);
  const Shot title = waitAndKeep(game, isTitle, "title-en");
  EXPECT_GE(title.countShade(EnglishHintTail, Magenta), 20);
  EXPECT_GE(title.countShade(EnglishStartTail, Violet), 5);
  game.press("space");
  const Shot ranking = waitAndKeep(game, isRanking, "ranking-en");
  EXPECT_GE(ranking.countShade(EnglishRankingTail, White), 20);
  game.press("space");
  waitAndKeep(game, isTitle, "title-en-again");
  game.press("Return");
  waitAndKeep(game, isPlay, "play-en");
  game.keyDown({"z", "Left", "Up"});
  const Shot over = game.waitForShot(isGameOver, 15.0);
  game.keyUp({"z", "Left", "Up"});
  keep(over, "game-over-en");
  ASSERT_TRUE(isGameOver(over));
  EXPECT_GE(over.countShade(EnglishOverTail, White), 20);
  quitWithEscape(game);

  Game& japanese = start(launch());
  const Shot titleJa = waitAndKeep(japanese, isTitle, "title-ja");
  EXPECT_EQ(titleJa.countShade(EnglishHintTail, Magenta), 0);
  japanese.press("space");
  const Shot rankingJa = waitAndKeep(japanese, isRanking, "ranking-ja");
  EXPECT_EQ(rankingJa.countNonBlack(EnglishRankingTail), 0);
  quitWithEscape(japanese);
}

// F12 saves the game's picture, exactly as shown and without the notice
// that names it (green: done), in the save folder of a portable copy; where
// the pictures folder cannot be made, a notice in the colour of a problem
// says so and the game goes on.
TEST_F(ExtrasE2e, ScreenshotKeySavesThePictureOrSaysWhyNot) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Game& game = start(launch());
  ASSERT_NE(game.window(), 0u);
  const Shot title = waitAndKeep(game, isTitle, "title");
  game.press("F12");
  const Shot done = waitAndKeep(game, showsDoneNotice, "notice");
  EXPECT_FALSE(showsNotice(done)) << "a saved picture is no problem";
  std::vector<std::string> saved;
  for (int i = 0; i < 50 && saved.empty(); ++i) {
    saved = picturesIn(workDir);
    if (saved.empty()) sleepFor(0.1);
  }
  ASSERT_EQ(saved.size(), 1u);
  const Shot picture = decodePng(workDir + "/" + saved[0]);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  keep(picture, "saved-picture");
  EXPECT_TRUE(sameBox(picture, title, Box{0, 0, 640, 480})) << "the saved picture is the title page as shown";
  game.press("F12");
  for (int i = 0; i < 50 && picturesIn(workDir).size() < 2; ++i) sleepFor(0.1);
  EXPECT_EQ(picturesIn(workDir).size(), 2u) << "a second picture gets a name of its own";
  game.press("space");
  waitAndKeep(game, isRanking, "ranking-after-screenshots");
  quitWithEscape(game);

  // Installed (not portable): the pictures folder named by XDG_PICTURES_DIR
  // is a file, so nothing can be saved there.
  const std::string elsewhere = makeTempDir("velsora-e2e-cwd");
  ASSERT_FALSE(elsewhere.empty());
  ASSERT_TRUE(writeFile(homeDir + "/not-a-folder", "x"));
  Launch installed = launch();
  installed.workDir = elsewhere;
  installed.arguments = {"--data-dir", VELSORA_SOURCE_DIR, "--save-dir", elsewhere};
  installed.env = {"XDG_PICTURES_DIR=" + homeDir + "/not-a-folder"};
  installed.stderrFile = elsewhere + "/stderr.txt";
  Game& blocked = start(installed);
  waitAndKeep(blocked, isTitle, "title-installed");
  blocked.press("F12");
  const Shot refused = waitAndKeep(blocked, showsNotice, "notice-not-saved");
  EXPECT_FALSE(showsDoneNotice(refused));
  blocked.press("Return");
  waitAndKeep(blocked, isPlay, "play-after-failure");
  quitWithEscape(blocked);
  std::string err;
  readFile(elsewhere + "/stderr.txt", err);
  EXPECT_NE(err.find("screenshot not saved: " + homeDir + "/not-a-folder"), std::string::npos) << err;
  EXPECT_TRUE(picturesIn(elsewhere).empty());
  removeTree(elsewhere);
}

// The table of what a player presses, shared with the Windows and web
// builds' tests, on the Linux program (a portable copy: pictures beside
// data.dat).
TEST_F(ExtrasE2e, WhatAPlayerPressesShowsOnTheLinuxBuild) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Game& game = start(launch());
  ASSERT_NE(game.window(), 0u);
  waitAndKeep(game, isTitle, "title");
  PlayerKeysBuild build;
  build.savedPictures = [&] { return picturesSavedIn(workDir); };

  build.keep = [&](const Shot& shot, const std::string& name) { keep(shot, name); };
  playPlayerKeys(game, readPlayerKeys(std::string(VELSORA_SOURCE_DIR) + "/tests/player-keys.txt"), build);
  quitWithEscape(game);
}

// A replay watched in the window: REPLAY with its progress in the corner
// (never in the game's picture), Right and Left change the speed shown in
// the label, and while paused Space steps exactly one frame.
TEST_F(ExtrasE2e, WatchedReplayShowsItsLabelSpeedsAndSteps) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  std::string version;
  ASSERT_EQ(runCommand({ZENVALO_BIN, "--version"}, &version), 0);
  version = version.substr(version.rfind(' ') + 1);
  version.erase(version.find_last_not_of("\n") + 1);
  // A lead-in on the title, then a long game weaving up and down.
  std::string replay =
      "velsora-replay 1\n@version " + version + "\n@build release\n@table 0 0 0 0 0 0 0 0 0 0\n3\n1 Enter\n";
  long long passes = 4;
  for (int i = 0; i < 60; ++i) {
    replay += "30 Up\n30 Down\n";
    passes += 60;
  }
  replay += "@end " + std::to_string(passes) + "\n";
  ASSERT_TRUE(writeFile(workDir + "/watch.replay", replay));

  Launch watching = launch();
  watching.arguments = {"--replay", "watch.replay"};
  Game& game = start(watching);
  ASSERT_NE(game.window(), 0u);
  const Shot first = waitAndKeep(
      game, [](const Shot& s) { return isPlay(s) && showsReplay(s); }, "replay-label");
  // Paused and stepped first, while the replayed game is still in play (a
  // step on the game-over page that follows would change nothing), then
  // resumed for the speeds.
  game.press("p");
  const Shot paused = waitAndKeep(game, showsPause, "paused", 5.0);
  sleepFor(0.5);
  const Shot still = keep(game.capture(), "paused-later");
  // The whole field above the replay's label: the player moves every pass of
  // this replay, so one step always shows there, even before the first
  // bullet (a box above the player once missed it).
  const Box field{0, 20, 640, 440};
  EXPECT_TRUE(sameBox(paused, still, field)) << "the replay stands still while paused";
  game.press("space");
  const Shot stepped = waitAndKeep(
      game, [&](const Shot& s) { return !sameBox(s, still, field) && showsPause(s); }, "stepped", 5.0);
  sleepFor(0.5);
  const Shot stillAfter = keep(game.capture(), "stepped-later");
  EXPECT_TRUE(sameBox(stepped, stillAfter, field)) << "one step, then standing still again";

  game.press("p");
  waitAndKeep(
      game, [](const Shot& s) { return showsReplay(s) && !showsPause(s); }, "resumed", 5.0);
  const int normal = replayLabelRight(first);
  game.press("Right");
  const Shot faster = waitAndKeep(
      game, [normal](const Shot& s) { return showsReplay(s) && replayLabelRight(s) > normal + 8; }, "x2", 5.0);
  const int doubled = replayLabelRight(faster);
  game.press("Left");
  game.press("Left");
  waitAndKeep(
      game, [doubled](const Shot& s) { return showsReplay(s) && replayLabelRight(s) > doubled + 8; }, "x1-2", 5.0);

  // The label is the overlay's: a screenshot of the game's picture has none.
  game.press("F12");
  std::vector<std::string> saved;
  for (int i = 0; i < 50 && saved.empty(); ++i) {
    saved = picturesIn(workDir);
    if (saved.empty()) sleepFor(0.1);
  }
  ASSERT_EQ(saved.size(), 1u);
  const Shot picture = decodePng(workDir + "/" + saved[0]);
  keep(picture, "replay-picture");
  EXPECT_EQ(picture.countExact(ReplayCorner, MarkerBlue), 0);
  EXPECT_FALSE(showsPause(picture));
  quitWithEscape(game);
}

// The options page as a player meets it: opened with O on the title, each
// entry's effect seen (window size, English pages, a key remapped and used
// to start a game), opened again from the pause to set the volume, whose
// effect is heard (silence) in the mixer's output.
TEST_F(ExtrasE2e, OptionsPageFromTitleAndPauseChangesApplyAtOnce) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Launch l = launch();
  l.audioDriver = "disk";
  l.env = {"SDL_DISKAUDIOFILE=" + workDir + "/audio.raw"};
  Game& game = start(l);
  ASSERT_NE(game.window(), 0u);
  waitAndKeep(game, isTitle, "title");
  game.press("o");
  waitAndKeep(game, showsOptions, "options-from-title");

  // Window scale: from "Fit" (the default) to 1x and 2x, then back to 1x.
  game.press("Right");
  game.press("Right");
  for (int i = 0; i < 50 && windowOf(game).width != 1280; ++i) sleepFor(0.1);
  EXPECT_EQ(windowOf(game).width, 1280);
  EXPECT_EQ(windowOf(game).height, 960);
  game.press("Left");
  for (int i = 0; i < 50 && windowOf(game).width != 640; ++i) sleepFor(0.1);
  EXPECT_EQ(windowOf(game).width, 640);

  // The effects' level to 0: the music stays heard (checked in play below).
  for (int i = 0; i < KitEffectsEntry; ++i) game.press("Down");
  for (int i = 0; i < 10; ++i) game.press("Left");
  // Language: English, seen on the title once the page is left.
  for (int i = KitEffectsEntry; i < KitLanguageEntry; ++i) game.press("Down");
  game.press("Right");
  // Controls: Enter becomes A.
  for (int i = KitLanguageEntry; i < KitControlsEntry; ++i) game.press("Down");
  game.press("Return");
  for (int i = 0; i < 4; ++i) game.press("Down");
  game.press("Return");
  game.press("a");
  keep(game.capture(), "enter-is-a");
  // A key used twice is refused with a word on the page.
  game.press("Down");
  game.press("Return");
  game.press("a");
  const Shot refused = keep(game.capture(), "space-refused");
  // The thin Japanese face leaves fewer pixels in the word's exact colour.
  EXPECT_GE(refused.countExact(Box{0, 300, 640, 480}, Rgb{255, 150, 150}), 20) << "no word on the page";
  game.press("Escape");
  game.press("Escape");
  const Shot english = waitAndKeep(
      game, [](const Shot& s) { return isTitle(s) && !showsOptions(s); }, "title-english");
  EXPECT_GE(english.countShade(EnglishHintTail, Magenta), 20);
  // The old Enter starts nothing; A does.
  game.press("Return");
  sleepFor(0.5);
  EXPECT_TRUE(isTitle(keep(game.capture(), "return-does-nothing")));
  game.press("a");
  waitAndKeep(game, isPlay, "play-started-with-a");

  // The music plays at its own level; from the pause, its level 0 silences it.
  sleepFor(1.0);
  std::size_t size = 0;
  EXPECT_FALSE(silentFrom(workDir + "/audio.raw", 0, size)) << "no music was heard with the effects at 0";
  game.press("p");
  waitAndKeep(game, showsPause, "paused");
  game.press("o");
  waitAndKeep(game, showsOptions, "options-from-pause");
  for (int i = 0; i < KitVolumeEntry; ++i) game.press("Down");
  for (int i = 0; i < 10; ++i) game.press("Left");
  keep(game.capture(), "volume-0");
  game.press("Escape");
  waitAndKeep(
      game, [](const Shot& s) { return showsPause(s) && !showsOptions(s); }, "back-to-pause");
  game.press("p");
  sleepFor(1.0);
  std::size_t from = 0;
  silentFrom(workDir + "/audio.raw", 0, from);
  sleepFor(1.0);
  EXPECT_TRUE(silentFrom(workDir + "/audio.raw", from, size)) << "music still heard at volume 0";
  EXPECT_GT(size, from) << "no sound output after the pause";
  quitWithEscape(game);

  // Kept in the settings file and in force after a restart: English pages,
  // A as Enter, both levels 0.
  std::string settings;
  ASSERT_TRUE(readFile(runtimeDir + "/config/velsora/settings", settings) ||
              readFile(homeDir + "/.config/velsora/settings", settings));
  for (const char* line : {"language=en\n", "key-enter=A\n", "music-volume=0\n", "effects-volume=0\n"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << " not in:\n" << settings;
  }
  Game& again = start(l);
  const Shot restarted = waitAndKeep(again, isTitle, "title-after-restart");
  EXPECT_GE(restarted.countShade(EnglishHintTail, Magenta), 20);
  again.press("a");
  waitAndKeep(again, isPlay, "play-with-a-after-restart");
  sleepFor(1.5);
  std::size_t restartSize = 0;
  EXPECT_TRUE(silentFrom(workDir + "/audio.raw", 0, restartSize)) << "volume 0 is kept";
  quitWithEscape(again);
}

}  // namespace
