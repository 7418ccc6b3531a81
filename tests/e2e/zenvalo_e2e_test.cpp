// The real program end to end: each test starts zenvalo (or zenvalo-debug)
// on its own Xvfb display, presses real keys and reads the pages back from
// screenshots, which are kept under the build folder as artefacts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/e2e_pages.h"
#include "tests/file_kinds.h"

using namespace e2e;

namespace {

const Rgb Green{0, 255, 0};
const Rgb Red{255, 0, 0};

// Where each page draws its texts (16-pixel font, 8 pixels per ASCII
// character, 16 per Japanese one).
const Box TitleStart{250, 170, 370, 186};
const Box TitleRanking{250, 360, 420, 376};
const Box NameRow{290, 130, 346, 146};
const Box EasyName{300, 130, 332, 146};
const Box NormalName{290, 130, 338, 146};
const Box RankingHeader{290, 30, 386, 46};
const Box RankingTitle{290, 50, 370, 66};
const Box OverTitle{400, 330, 550, 346};
constexpr int OverScoreDigitsX = 280 + 6 * GlyphReader::Advance;  // after "SCORE:"
constexpr int OverScoreY = 200;

bool showsNormal(const Shot& s) { return s.countShade(NormalName, Green) >= 20; }

// The red 3x3 marker over the centre of a player whose cell starts at (x, y).
int markerPixels(const Shot& s, int x, int y) { return s.countExact(Box{x + 15, y + 15, x + 18, y + 18}, Red); }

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

// The usual insertion into a table that is highest first.
void insertDescending(std::vector<int>& table, int score) {
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (table[k] < score) {
      table.insert(table.begin() + long(k), score);
      table.pop_back();
      return;
    }
  }
}

std::vector<std::string> directoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A window named Velsora that is not the game's: a message box.
WindowInfo waitForMessageBox(unsigned long gameWindow, const std::string& name = "Velsora",
                             unsigned long other = 0, double seconds = 20.0) {
  const double end = now() + seconds;
  while (now() < end) {
    for (const WindowInfo& w : listWindows()) {
      if (w.name == name && w.id != gameWindow && w.id != other && w.width > 0 && w.width != 640) return w;
    }
    sleepFor(0.1);
  }
  return WindowInfo{};
}

// Clicks the box's only button (OK, centred near its bottom).
void dismissMessageBox(const WindowInfo& box) {
  runCommand({"xdotool", "mousemove", "--window", std::to_string(box.id), std::to_string(box.width / 2),
              std::to_string(box.height - 35), "click", "1"});
}

// A capture once the window has stopped changing (a box draws after it maps).
Shot stableCapture(unsigned long id) {
  Shot shot = captureWindow(id);
  for (int i = 0; i < 20; ++i) {
    sleepFor(0.1);
    Shot again = captureWindow(id);
    if (again.valid() && again.pixels == shot.pixels) break;
    shot = again;
  }
  return shot;
}

// The same kind of box shown by the test itself with `text`: a screenshot
// of it, identical to the game's box exactly when the texts are the same.
Shot referenceMessageBox(const std::string& text, unsigned long gameWindow, unsigned long gameBox) {
  std::thread shower(
      [text] { SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Reference", text.c_str(), nullptr); });
  const WindowInfo box = waitForMessageBox(gameWindow, "Reference", gameBox, 10.0);
  const Shot shot = box.id != 0 ? stableCapture(box.id) : Shot{};
  if (box.id != 0) dismissMessageBox(box);
  shower.join();
  return shot;
}

class E2e : public ::testing::Test {
 protected:
  void SetUp() override {
    display = std::make_unique<Display>();
    ASSERT_TRUE(display->ok()) << "could not start Xvfb";
    workDir = makeTempDir("velsora-e2e");
    runtimeDir = makeTempDir("velsora-rt");
    homeDir = makeTempDir("velsora-home");
    ASSERT_FALSE(workDir.empty());
    ASSERT_FALSE(runtimeDir.empty());
    ASSERT_FALSE(homeDir.empty());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    artefactDir = std::string(E2E_ARTIFACT_DIR) + "/" + name;
    std::error_code ec;
    std::filesystem::remove_all(artefactDir, ec);
    std::filesystem::create_directories(artefactDir, ec);
  }

  void TearDown() override {
    games.clear();
    removeTree(workDir);
    removeTree(runtimeDir);
    removeTree(homeDir);
    removeTree(shareDir);
    display.reset();
  }

  Launch launch(const std::string& program = ZENVALO_BIN) const {
    Launch l;
    l.program = program;
    l.workDir = workDir;
    l.runtimeDir = runtimeDir;
    // A private home: whatever the game keeps there (settings; the scores
    // when it plays installed) never reaches the tester's own.
    l.home = homeDir;
    return l;
  }

  // Starts a copy and waits for its window. The waits here and below are
  // generous because a sanitizer build decodes the sounds slowly; they end
  // as soon as the page is up.
  Game& start(const Launch& l) {
    games.push_back(std::make_unique<Game>(l));
    Game& game = *games.back();
    if (!game.waitForWindow(30.0)) {
      std::string state;
      readFile("/proc/" + std::to_string(game.pid()) + "/status", state);
      ADD_FAILURE() << "no Velsora window appeared; the process:\n" << state.substr(0, 400);
    }
    return game;
  }

  // Keeps a capture as a numbered artefact of this test.
  Shot keep(const Shot& shot, const std::string& name) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++shots);
    const std::string path = artefactDir + "/" + prefix + name + ".png";
    EXPECT_TRUE(shot.savePng(path)) << path;
    return shot;
  }

  // The main run's pages for the README, under fixed names.
  void keepPage(const Shot& shot, const std::string& page) {
    EXPECT_TRUE(shot.savePng(artefactDir + "/page-" + page + ".png"));
  }

  // Captures until the page is up, keeps the capture and fails the test if
  // the page never came.
  template <class Predicate>
  Shot waitAndKeep(const Game& game, Predicate page, const std::string& name, double seconds = 20.0) {
    Shot shot = game.waitForShot(page, seconds);
    keep(shot, name);
    EXPECT_TRUE(shot.valid() && page(shot)) << "page '" << name << "' did not appear; see " << artefactDir;
    return shot;
  }

  // Runs the player into the first enemy at the top-left corner (fast, so
  // that it gets there before much is fired) and waits for the game-over page.
  Shot runIntoEnemy(const Game& game, const std::string& name, bool (*page)(const Shot&) = isGameOver) {
    game.keyDown({"z", "Left", "Up"});
    Shot shot = game.waitForShot(page, 15.0);
    game.keyUp({"z", "Left", "Up"});
    keep(shot, name);
    EXPECT_TRUE(page(shot)) << "no game-over page after running into the enemy";
    return shot;
  }

  void quitWithEscape(Game& game) { EXPECT_EQ(game.quitWithEscape(), 0) << game.description; }

  std::unique_ptr<Display> display;
  std::string workDir;
  std::string runtimeDir;
  std::string homeDir;
  std::string shareDir;  // world-readable copies for a run as another user
  std::string artefactDir;
  std::vector<std::unique_ptr<Game>> games;
  int shots = 0;
};

// All entries negative, so any score of the game goes in at the top; the
// last line shows a minus sign and every digit, and teaches the reader.
const std::vector<int> NegativeTable = {-1,      -22,      -333,      -4444,      -55555,
                                        -666666, -7777777, -88888888, -987654321, -1234567890};

TEST_F(E2e, TitleDifficultyGameOverSaveRankingAndQuit) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  ASSERT_TRUE(writeFile(workDir + "/data.dat", encodeRanking(NegativeTable)));
  Game& game = start(launch());
  ASSERT_NE(game.window(), 0u);

  Shot title = waitAndKeep(game, isTitle, "title");
  keepPage(title, "title");
  EXPECT_GE(title.countExact(EasyName, White), 20) << "EASY is the first difficulty";
  EXPECT_EQ(title.countShade(NameRow, Green), 0);
  EXPECT_GE(title.countExact(TitleStart, Violet), 20);
  EXPECT_GE(title.countExact(TitleRanking, White), 20);

  // The ranking page shows the save file as it is.
  game.press("space");
  Shot seeded = waitAndKeep(game, isRanking, "ranking-from-file");
  EXPECT_GE(seeded.countExact(RankingBack, White), 20);
  EXPECT_GE(seeded.countExact(RankingHeader, White), 20);
  EXPECT_GE(seeded.countExact(RankingTitle, White), 20);
  for (int i = 0; i < 10; ++i) EXPECT_GE(seeded.countExact(rankingLine(i), RankingCyan), 5) << "line " << i;
  GlyphReader reader;
  reader.learn(seeded, RankingX, RankingTop + RankingStep * 9, "-1234567890");
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(reader.read(seeded, RankingX, RankingTop + RankingStep * i),
              std::to_string(NegativeTable[std::size_t(i)]))
        << "ranking line " << i;
  }

  game.press("space");
  waitAndKeep(game, isTitle, "title-again");
  game.press("Right");
  Shot normal = waitAndKeep(
      game, [](const Shot& s) { return isTitle(s) && showsNormal(s); }, "title-normal");
  EXPECT_GE(normal.countExact(NormalName, Green), 20);

  // The game reads the file again at game over: what another program wrote
  // meanwhile (here a fresh, all-zero table) is what the score goes into.
  std::vector<int> expected(10, 0);
  ASSERT_TRUE(writeFile(workDir + "/data.dat", encodeRanking(expected)));

  // Games until one scores (grazing is up to the random aim): hover and
  // weave up and down across the enemy's line of fire, then run into it.
  int score = -1;
  for (int attempt = 0; attempt < 3 && score <= 0; ++attempt) {
    if (attempt > 0) {
      game.press("Return");
      waitAndKeep(game, isTitle, "title-retry");
    }
    game.press("Return");
    Shot play = waitAndKeep(game, isPlay, "play-start");
    EXPECT_EQ(markerPixels(play, 320, 240), 9) << "red marker over the player's centre at the start";
    for (int i = 0; i < 20; ++i) {
      game.hold({"Up"}, 0.12);
      game.hold({"Down"}, 0.12);
      if (i == 10) keepPage(keep(game.capture(), "play"), "play");
    }
    game.keyDown({"Left", "Up"});
    Shot over = game.waitForShot(isGameOver, 15.0);
    game.keyUp({"Left", "Up"});
    keepPage(keep(over, "game-over"), "game-over");
    ASSERT_TRUE(isGameOver(over)) << "no game-over page; see " << artefactDir;
    EXPECT_GE(over.countShade(OverHeader, White), 20);
    EXPECT_TRUE(showsNormal(over)) << "the game-over page names the difficulty played";
    EXPECT_GE(over.countShade(OverTitle, White), 20);

    const std::string shown = reader.read(over, OverScoreDigitsX, OverScoreY);
    ASSERT_FALSE(shown.empty());
    ASSERT_EQ(shown.find_first_not_of("0123456789"), std::string::npos) << "score read as '" << shown << "'";
    score = std::stoi(shown);
    RecordProperty("score", score);
    std::printf("game %d scored %d\n", attempt + 1, score);
    insertDescending(expected, score);

    std::string bytes;
    ASSERT_TRUE(readFile(workDir + "/data.dat", bytes));
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(decodeRanking(bytes), expected) << "after a game scoring " << score;
  }
  // Whether the weave grazes is up to the random aim; a score of 0 still
  // checks the file against the page, so three misses only leave a note.
  if (score <= 0) std::printf("note: three games without a graze; the save was checked with score 0\n");

  // Back to the title with the last difficulty; the ranking now starts with
  // the new score.
  game.press("Return");
  Shot back = waitAndKeep(game, isTitle, "title-after-game");
  EXPECT_TRUE(showsNormal(back));
  game.press("space");
  Shot ranking = waitAndKeep(game, isRanking, "ranking");
  keepPage(ranking, "ranking");
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(reader.read(ranking, RankingX, RankingTop + RankingStep * i),
              std::to_string(expected[std::size_t(i)]))
        << "ranking line " << i;
  }
  game.press("space");
  waitAndKeep(game, isTitle, "title-end");
  quitWithEscape(game);
}

TEST_F(E2e, MissingAssetsRunWithTextsOnly) {
  Game& game = start(launch());  // an empty folder: no resource/, BGM/ or data.dat
  ASSERT_NE(game.window(), 0u);
  Shot title = waitAndKeep(game, isTitle, "title-without-pictures");
  EXPECT_GE(title.countExact(EasyName, White), 20);
  EXPECT_GE(title.countExact(TitleStart, Violet), 20);
  EXPECT_GE(title.countExact(TitleRanking, White), 20);
  // The kit names what is missing across the top for the first seconds.
  EXPECT_TRUE(showsNotice(title)) << "a notice must name the missing files";
  EXPECT_EQ(title.countNonBlack(Box{0, 60, 640, 95}), 0) << "no title picture behind the texts";
  EXPECT_EQ(title.countNonBlack(Box{0, 380, 640, 480}), 0);

  // Without sounds the cursor moves at once.
  game.press("Right");
  waitAndKeep(game, showsNormal, "title-normal-without-sound", 2.0);
  // The notice goes after five seconds, before the game starts.
  waitAndKeep(
      game, [](const Shot& s) { return showsNormal(s) && !showsNotice(s); }, "title-notice-gone", 10.0);

  game.press("Return");
  Shot play = waitAndKeep(game, isPlay, "play-without-pictures");
  sleepFor(0.5);
  play = keep(game.capture(), "play-without-pictures-later");
  // Only the score and the marker: the player, enemy and bullets are invisible.
  EXPECT_EQ(markerPixels(play, 320, 240), 9);
  EXPECT_EQ(play.countNonBlack(Box{0, 0, 640, 480}), play.countNonBlack(ScoreHud) + 9);

  runIntoEnemy(game, "game-over-without-pictures");
  quitWithEscape(game);
}

// Folders and FIFOs named like the assets (a folder reports a huge size on
// some file systems; a FIFO would wait for a writer): the game starts as it
// does without them, a picture-less title with its texts.
TEST_F(E2e, AssetNamesThatAreNoFilesStillStart) {
  ASSERT_EQ(mkdir((workDir + "/resource").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((workDir + "/BGM").c_str(), 0755), 0);
  for (const char* name : {"resource/effects.png", "resource/se_sorunami_system44.mp3",
                           "resource/se_sorunami_system47.mp3", "BGM/main.mp3"}) {
    ASSERT_EQ(mkdir((workDir + "/" + name).c_str(), 0755), 0) << name;
  }
  // A FIFO at the character sheet, which the window's icon is cut from too:
  // neither reader may wait on it (the window would never answer Escape).
  for (const char* name :
       {"resource/chara.png", "resource/tama.png", "resource/title.png", "resource/se_sorunami_system46.mp3"}) {
    ASSERT_EQ(mkfifo((workDir + "/" + name).c_str(), 0644), 0) << name;
  }
  Game& game = start(launch());
  ASSERT_NE(game.window(), 0u);
  Shot title = waitAndKeep(game, isTitle, "title-without-pictures");
  EXPECT_GE(title.countExact(TitleStart, Violet), 20);
  // The kit names the files it could not load across the top.
  EXPECT_TRUE(showsNotice(title)) << "a notice must name the files";
  EXPECT_EQ(title.countNonBlack(Box{0, 60, 640, 95}), 0) << "no title picture behind the texts";
  game.press("Return");
  // The notice may still cover the score at the top, and standing still
  // the game may end before it goes: the title gone is the game started.
  waitAndKeep(
      game, [](const Shot& s) { return isPlay(s) || isGameOver(s) || (showsNotice(s) && !isTitle(s)); },
      "play-without-pictures");
  quitWithEscape(game);
}

TEST_F(E2e, NoAudioDeviceRunsSilently) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Launch l = launch();
  l.audioDriver = "nonexistent";
  Game& game = start(l);
  ASSERT_NE(game.window(), 0u);
  // Said in the window, not only on stderr.
  waitAndKeep(
      game, [](const Shot& s) { return isTitle(s) && showsNotice(s); }, "title-no-sound-notice");
  game.press("Right");
  waitAndKeep(game, showsNormal, "title-normal", 3.0);
  // Once, for its five seconds (it would hide the score of a game started now).
  waitAndKeep(
      game, [](const Shot& s) { return showsNormal(s) && !showsNotice(s); }, "notice-gone", 10.0);
  game.press("Return");
  waitAndKeep(game, isPlay, "play");
  runIntoEnemy(game, "game-over");
  quitWithEscape(game);
}

// M says what it did, and a start with the remembered mute says so too: a
// muted game never looks exactly like one with sound.
TEST_F(E2e, MuteIsShownInANoticeAndAtAStartWhenRemembered) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Game& game = start(launch());
  ASSERT_NE(game.window(), 0u);
  waitAndKeep(
      game, [](const Shot& s) { return isTitle(s) && !showsNotice(s); }, "title-with-sound");
  game.press("m");
  waitAndKeep(
      game, [](const Shot& s) { return isTitle(s) && showsNotice(s); }, "muted-notice", 5.0);
  game.press("m");
  const Shot on = waitAndKeep(game, showsNotice, "sound-on-notice", 5.0);
  game.press("m");
  const Shot off = waitAndKeep(
      game, [&on](const Shot& s) { return showsNotice(s) && !sameBox(s, on, NoticeBand); }, "muted-again", 5.0);
  quitWithEscape(game);

  Game& again = start(launch());
  ASSERT_NE(again.window(), 0u);
  const Shot start = waitAndKeep(
      again, [](const Shot& s) { return isTitle(s) && showsNotice(s); }, "start-muted-notice", 10.0);
  EXPECT_TRUE(sameBox(start, off, NoticeBand)) << "the same words as the mute notice";
  quitWithEscape(again);
}

// A link planted at the lock's name is never followed (it would make a file
// of the planter's choosing): the game starts without the lock and says so.
TEST_F(E2e, PlantedLockLinkIsNeverFollowed) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Launch l = launch();
  l.stderrFile = workDir + "/stderr.txt";
  const std::string lockPath = l.runtimeDir + "/kit-lock-" + std::to_string(getuid()) + "-Velsora.lock";
  ASSERT_EQ(symlink((workDir + "/planted").c_str(), lockPath.c_str()), 0);
  Game& game = start(l);
  ASSERT_NE(game.window(), 0u);
  waitAndKeep(game, isTitle, "title-with-planted-lock");
  quitWithEscape(game);
  struct stat st;
  EXPECT_NE(lstat((workDir + "/planted").c_str(), &st), 0) << "the link's target must not be made";
  std::string err;
  ASSERT_TRUE(readFile(l.stderrFile, err));
  EXPECT_NE(
      err.find("kit: cannot open the lock file " + lockPath + " (it is a symbolic link); starting without it"),
      std::string::npos)
      << err;
}

TEST_F(E2e, SecondCopyRefusedWhileFirstRunsNotAfter) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Game& first = start(launch());
  ASSERT_NE(first.window(), 0u);
  waitAndKeep(first, isTitle, "first-title");

  // The second copy says why in a message box in plain words, the details
  // (the lock's path) on stderr; the test reads the box back and dismisses it.
  Launch secondLaunch = launch();
  secondLaunch.stderrFile = workDir + "/second-stderr.txt";
  Game second(secondLaunch);
  const WindowInfo box = waitForMessageBox(first.window());
  ASSERT_NE(box.id, 0u) << "no message box appeared";
  const Shot boxShot = keep(stableCapture(box.id), "second-copy-box");
  std::string err;
  ASSERT_TRUE(readFile(secondLaunch.stderrFile, err));
  ASSERT_FALSE(err.empty());
  const std::string line = err.substr(0, err.find('\n'));
  EXPECT_NE(line.find("already running (lock "), std::string::npos) << line;
  const std::string plain = "Velsora is already running.\n\nSwitch to its window, or close it first.";
  const Shot reference = keep(referenceMessageBox(plain, first.window(), box.id), "reference-box");
  ASSERT_TRUE(reference.valid());
  EXPECT_TRUE(reference.width == boxShot.width && reference.height == boxShot.height &&
              sameBox(reference, boxShot, Box{0, 0, boxShot.width, boxShot.height}))
      << "the box must say: " << plain;
  dismissMessageBox(box);
  EXPECT_EQ(second.waitForExit(30.0), 255) << "a second copy must refuse to start; " << second.description;
  EXPECT_TRUE(first.running()) << "the first copy must go on";

  ASSERT_TRUE(first.waitForWindow(30.0));  // the keyboard back to the first
  waitAndKeep(first, isTitle, "first-title-still");
  quitWithEscape(first);

  // The lock went with the first copy: a new one starts.
  Game& third = start(launch());
  ASSERT_NE(third.window(), 0u);
  waitAndKeep(third, isTitle, "third-title");
  quitWithEscape(third);
}

TEST_F(E2e, DebugBuildReturnsToTitleWithEasy) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  Game& game = start(launch(ZENVALO_DEBUG_BIN));
  ASSERT_NE(game.window(), 0u);
  Shot easy = waitAndKeep(game, isTitle, "title-easy");
  game.press("Right");
  waitAndKeep(
      game, [](const Shot& s) { return isTitle(s) && showsNormal(s); }, "title-normal");
  game.press("Return");
  waitAndKeep(game, isPlay, "play");
  Shot over = runIntoEnemy(game, "game-over");
  EXPECT_TRUE(showsNormal(over));
  game.press("Return");
  Shot back = waitAndKeep(game, isTitle, "title-after-game");
  EXPECT_EQ(back.countShade(NameRow, Green), 0) << "the debug build resets the menu to EASY";
  EXPECT_TRUE(sameBox(back, easy, NameRow)) << "the name row must look as it did at start (EASY)";
  quitWithEscape(game);
}

// The game as a desktop menu starts it once installed: from an empty working
// folder (the home folder in real life), with no XDG_DATA_HOME. It must find
// its pictures in the installed data folder and keep the scores in
// ~/.local/share/velsora, leaving the working folder as it was.
TEST_F(E2e, InstalledGameFindsItsDataAndKeepsScoresInTheHomeFolder) {
  const std::string dest = makeTempDir("velsora-destdir");
  ASSERT_FALSE(dest.empty());
  std::string log;
  const int installed =
      runCommand({"/bin/sh", "-c",
                  "DESTDIR='" + dest + "' '" CMAKE_COMMAND_PATH "' --install '" BUILD_DIR "' --prefix /usr 2>&1"},
                 &log);
  ASSERT_EQ(installed, 0) << log;
  Launch l = launch(dest + "/usr/games/zenvalo");
  Game& game = start(l);
  ASSERT_NE(game.window(), 0u);

  Shot title = waitAndKeep(game, isTitle, "installed-title");
  EXPECT_GT(title.countNonBlack(Box{0, 0, 640, 95}), 1000) << "the title picture is drawn";
  game.press("Return");
  waitAndKeep(game, isPlay, "installed-play");
  sleepFor(0.3);
  Shot play = keep(game.capture(), "installed-play-later");
  EXPECT_GT(play.countNonBlack(Box{0, 0, 640, 480}), play.countNonBlack(ScoreHud) + 9 + 100)
      << "the craft and the turret are drawn";
  runIntoEnemy(game, "installed-game-over");
  quitWithEscape(game);

  const std::string folder = homeDir + "/.local/share/velsora";
  std::string bytes;
  ASSERT_TRUE(readFile(folder + "/data.dat", bytes)) << "no scores in " << folder;
  EXPECT_EQ(bytes.size(), 40u);
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u) << "the save folder is private";
  EXPECT_EQ(directoryEntries(workDir), std::vector<std::string>{}) << "the working folder stays empty";
  removeTree(dest);
}

// Save files the game cannot replace. The game must go on, and the old file
// must stay as it was, with nothing left beside it. A FIFO must not block the
// game over or the ranking page, and a link to a device (a usual way to
// switch saving off) must never turn the device into a file.
enum class SaveBlock { ReadOnlyFolder, SaveFileIsFolder, SaveFileIsFifo, SaveFileLinksToDevice };

class E2eSaveBlocked : public E2e, public ::testing::WithParamInterface<SaveBlock> {};

TEST_P(E2eSaveBlocked, GameGoesOnAndOldFileStays) {
  Launch l = launch();
  const std::string save = workDir + "/data.dat";
  // Negative entries: a successful save of any score would change the file.
  const std::string old = encodeRanking(NegativeTable);
  const bool asNobody = GetParam() == SaveBlock::ReadOnlyFolder && geteuid() == 0;
  if (asNobody) {
    // Permissions do not bind root: play as "nobody" instead, from copies.
    ASSERT_TRUE(copyAssets(workDir, VELSORA_SOURCE_DIR));
    std::string why;
    const bool ready = runAsNobody(l, why);
    shareDir = l.sharedCopies;
    if (!ready) {
      GTEST_SKIP() << why << "; the read-only save folder cannot be tried as root";
    }
  } else {
    ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  }
  if (GetParam() == SaveBlock::ReadOnlyFolder) {
    ASSERT_TRUE(writeFile(save, old));
    ASSERT_EQ(chmod(save.c_str(), 0444), 0);
    ASSERT_EQ(chmod(workDir.c_str(), 0555), 0);
  } else if (GetParam() == SaveBlock::SaveFileIsFolder) {
    ASSERT_EQ(mkdir(save.c_str(), 0755), 0);
    ASSERT_TRUE(writeFile(save + "/keep", "x"));
  } else {
    const std::string skip = file_kinds::make(
        GetParam() == SaveBlock::SaveFileIsFifo ? file_kinds::FileKindFifo : file_kinds::FileKindDeviceLink, save);
    if (!skip.empty()) GTEST_SKIP() << skip;
  }
  const std::vector<std::string> before = directoryEntries(workDir);

  Game& game = start(l);
  ASSERT_NE(game.window(), 0u);
  waitAndKeep(game, isTitle, "title");
  game.press("Return");
  waitAndKeep(game, isPlay, "play");
  // The score that could not be saved is told in the window, not on stderr
  // only: a notice across the top of the game-over page (it hides the place
  // where the play page's score stood).
  runIntoEnemy(game, "game-over-score-not-saved", [](const Shot& shot) {
    return shot.countShade(OverScore, White) >= 20 && shot.countShade(OverHeader, White) >= 20 &&
           showsNotice(shot);
  });
  game.press("Return");
  waitAndKeep(game, isTitle, "title-after-game");
  game.press("space");
  waitAndKeep(game, isRanking, "ranking");
  game.press("space");
  waitAndKeep(game, isTitle, "title-end");
  quitWithEscape(game);

  std::vector<std::string> expected = before;
  if (GetParam() != SaveBlock::ReadOnlyFolder) {
    // The folder takes new files: the last game's replay is kept all the same.
    expected.push_back("last-game.replay");
    std::sort(expected.begin(), expected.end());
  }
  EXPECT_EQ(directoryEntries(workDir), expected) << "no temporary file may be left behind";
  if (GetParam() == SaveBlock::ReadOnlyFolder) {
    std::string bytes;
    ASSERT_TRUE(readFile(save, bytes));
    EXPECT_EQ(bytes, old);
  } else if (GetParam() == SaveBlock::SaveFileIsFolder) {
    struct stat st {};
    ASSERT_EQ(stat(save.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(directoryEntries(save), std::vector<std::string>{"keep"});
  } else if (GetParam() == SaveBlock::SaveFileIsFifo) {
    struct stat st {};
    ASSERT_EQ(lstat(save.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  } else {
    EXPECT_TRUE(file_kinds::deviceUntouched(save));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, E2eSaveBlocked,
                         ::testing::Values(SaveBlock::ReadOnlyFolder, SaveBlock::SaveFileIsFolder,
                                           SaveBlock::SaveFileIsFifo, SaveBlock::SaveFileLinksToDevice),
                         [](const ::testing::TestParamInfo<SaveBlock>& info) -> std::string {
                           switch (info.param) {
                             case SaveBlock::ReadOnlyFolder:
                               return "ReadOnlyFolder";
                             case SaveBlock::SaveFileIsFolder:
                               return "SaveFileIsFolder";
                             case SaveBlock::SaveFileIsFifo:
                               return "SaveFileIsFifo";
                             case SaveBlock::SaveFileLinksToDevice:
                               return "SaveFileLinksToDevice";
                           }
                           return "?";
                         });

// The assets with some pictures left out: resource/ a folder of links.
bool linkAssetsExcept(const std::string& workDir, const std::vector<std::string>& missing) {
  const std::string source = std::string(VELSORA_SOURCE_DIR) + "/resource";
  if (mkdir((workDir + "/resource").c_str(), 0755) != 0) return false;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(source, ec)) {
    const std::string name = entry.path().filename().string();
    if (std::find(missing.begin(), missing.end(), name) != missing.end()) continue;
    if (symlink(entry.path().c_str(), (workDir + "/resource/" + name).c_str()) != 0) return false;
  }
  return symlink((std::string(VELSORA_SOURCE_DIR) + "/BGM").c_str(), (workDir + "/BGM").c_str()) == 0;
}

// The halts (pause, lost focus): a game brought to its play page, the
// marker over a play page that stands still, and the game running again.
class E2eHalt : public E2e {
 protected:
  Game& startPlaying() {
    EXPECT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
    Game& game = start(launch());
    waitAndKeep(game, isTitle, "title");
    game.press("Return");
    waitAndKeep(game, isPlay, "play");
    return game;
  }

  void expectHalted(const Game& game, const std::string& name, double seconds) {
    const Shot halted = waitAndKeep(game, showsPause, name, seconds);
    sleepFor(1.0);
    const Shot later = keep(game.capture(), name + "-later");
    EXPECT_TRUE(sameBox(halted, later, Box{0, 0, 640, 480})) << "the game must stand still in '" << name << "'";
    EXPECT_TRUE(isPlay(later)) << "the play page stays under the marker in '" << name << "'";
  }

  void expectRunning(const Game& game, const std::string& name, double seconds) {
    const Shot running = waitAndKeep(
        game, [](const Shot& s) { return isPlay(s) && !showsPause(s); }, name, seconds);
    const Shot moving = game.waitForShot(
        [&](const Shot& s) {
          return !sameBox(s, running, Box{0, 0, 640, 480});
        },
        3.0);
    EXPECT_FALSE(sameBox(moving, running, Box{0, 0, 640, 480})) << "the game must run again in '" << name << "'";
  }
};

// P halts the game with the marker shown and the picture standing still;
// P again resumes it; Escape quits from the pause.
TEST_F(E2eHalt, PauseShowsTheMarkerStandsStillAndEscapeQuits) {
  Game& game = startPlaying();
  ASSERT_NE(game.window(), 0u);
  game.press("p");
  expectHalted(game, "paused", 5.0);
  game.press("p");
  expectRunning(game, "resumed", 5.0);
  game.press("Pause");
  waitAndKeep(game, showsPause, "paused-again", 5.0);
  quitWithEscape(game);
}

// Under a window manager, another program's window taking the focus halts
// the game with the same marker; the game goes on once its window has the
// focus again.
TEST_F(E2eHalt, ALostFocusShowsTheMarkerUntilTheWindowIsBack) {
  display.reset();
  display = std::make_unique<Display>("1024x768x24", true);
  ASSERT_TRUE(display->ok()) << "could not start Xvfb";
  Game& game = startPlaying();
  ASSERT_NE(game.window(), 0u);

  const pid_t other = fork();
  if (other == 0) {
    execlp("xlogo", "xlogo", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(other, 0);
  std::string id;
  for (int tries = 0; tries < 200 && id.empty(); ++tries) {
    runCommand({"xdotool", "search", "--onlyvisible", "--class", "xlogo"}, &id);
    if (id.empty()) sleepFor(0.05);
  }
  if (!id.empty()) {
    id = id.substr(0, id.find('\n'));
    runCommand({"xdotool", "windowactivate", id});
    runCommand({"xdotool", "windowfocus", id});
  }
  EXPECT_FALSE(id.empty()) << "xlogo showed no window";
  expectHalted(game, "focus-lost", 10.0);
  kill(other, SIGTERM);
  int status = 0;
  waitpid(other, &status, 0);

  EXPECT_TRUE(game.focus(10.0)) << "the game's window did not take the focus back";
  expectRunning(game, "focus-back", 10.0);
  quitWithEscape(game);
}

TEST_F(E2e, MissingPicturesAreNamedInANoticeForFiveSeconds) {
  ASSERT_TRUE(linkAssetsExcept(workDir, {"chara.png", "tama.png"}));
  Launch l = launch();
  l.stderrFile = workDir + "/stderr.txt";
  Game& game = start(l);
  ASSERT_NE(game.window(), 0u);
  const Shot shot = waitAndKeep(
      game, [](const Shot& s) { return isTitle(s) && showsNotice(s); }, "title-notice", 10.0);
  // White letters on the band: the notice says something (in the thin
  // Japanese face the overlay draws in, fewer pixels are pure white).
  EXPECT_GE(shot.countExact(NoticeBand, White), 40);
  waitAndKeep(
      game, [](const Shot& s) { return isTitle(s) && !showsNotice(s); }, "title-notice-gone", 10.0);
  quitWithEscape(game);
  std::string err;
  ASSERT_TRUE(readFile(l.stderrFile, err));
  EXPECT_NE(err.find("resource/chara.png"), std::string::npos) << err;
  EXPECT_NE(err.find("resource/tama.png"), std::string::npos) << err;
}

// With fontconfig seeing no Japanese face the texts fall back to the best
// face there is: EASY still shows, and a notice names the missing package.
TEST_F(E2e, WithoutAJapaneseFontLatinTextStillShowsAndANoticeSaysSo) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  const std::string config = workDir + "/fonts.conf";
  ASSERT_TRUE(writeFile(config,
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                        "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                        "  <cachedir>" +
                            workDir + "/fontcache</cachedir>\n</fontconfig>\n"));
  Launch l = launch();
  l.env = {"FONTCONFIG_FILE=" + config};
  l.stderrFile = workDir + "/stderr.txt";
  Game& game = start(l);
  ASSERT_NE(game.window(), 0u);
  const Shot shot = waitAndKeep(
      game, [](const Shot& s) { return showsNotice(s) && s.countShade(EasyName, White) >= 20; },
      "title-fallback-font", 10.0);
  EXPECT_GE(shot.countShade(EasyName, White), 20) << "EASY must show in the fallback face";
  quitWithEscape(game);
  std::string err;
  ASSERT_TRUE(readFile(l.stderrFile, err));
  EXPECT_NE(err.find("fonts-ipafont-gothic"), std::string::npos) << err;
}

// Runs the simulator in a folder; its exit status and standard output.
int runSimulator(const std::string& folder, const std::vector<std::string>& args, std::string& out) {
  std::string command = "cd '" + folder + "' && exec '" ZENVALO_SIM_BIN "'";
  for (const std::string& a : args) command += " '" + a + "'";
  return runCommand({"sh", "-c", command}, &out);
}

// The line of `--verify` output that names a game, without its pass.
std::string gameLine(int game, int score) {
  return "game " + std::to_string(game) + ": NORMAL, score " + std::to_string(score) + ", ended in pass ";
}

// A session played by hand is recorded with --record; the simulator replays
// it to the same scores and the same data.dat; the last game's replay holds
// that game alone, and watching it in the window shows the same game over
// without touching data.dat.
TEST_F(E2e, RecordedSessionReplaysWatchesAndVerifies) {
  ASSERT_TRUE(linkAssets(workDir, VELSORA_SOURCE_DIR));
  const std::string startFile = encodeRanking(NegativeTable);
  ASSERT_TRUE(writeFile(workDir + "/data.dat", startFile));
  Launch recording = launch();
  recording.arguments = {"--record", "session.replay"};
  Game& game = start(recording);
  ASSERT_NE(game.window(), 0u);

  waitAndKeep(game, isTitle, "title");
  game.press("space");
  Shot seeded = waitAndKeep(game, isRanking, "ranking-from-file");
  GlyphReader reader;
  reader.learn(seeded, RankingX, RankingTop + RankingStep * 9, "-1234567890");
  game.press("space");
  waitAndKeep(game, isTitle, "title-again");
  game.press("Right");
  waitAndKeep(
      game, [](const Shot& s) { return isTitle(s) && showsNormal(s); }, "title-normal");

  std::vector<int> scores;
  for (int round = 0; round < 2; ++round) {
    if (round > 0) {
      game.press("Return");
      waitAndKeep(game, isTitle, "title-between");
    }
    game.press("Return");
    waitAndKeep(game, isPlay, "play");
    for (int i = 0; i < 8; ++i) {
      game.hold({"Up"}, 0.12);
      game.hold({"Down"}, 0.12);
    }
    game.keyDown({"Left", "Up"});
    Shot over = game.waitForShot(isGameOver, 15.0);
    game.keyUp({"Left", "Up"});
    keep(over, "game-over");
    ASSERT_TRUE(isGameOver(over)) << "no game-over page; see " << artefactDir;
    const std::string shown = reader.read(over, OverScoreDigitsX, OverScoreY);
    ASSERT_FALSE(shown.empty());
    ASSERT_EQ(shown.find_first_not_of("0123456789"), std::string::npos) << "score read as '" << shown << "'";
    scores.push_back(std::stoi(shown));
  }
  game.press("Return");
  waitAndKeep(game, isTitle, "title-end");
  quitWithEscape(game);
  std::printf("recorded games scored %d and %d\n", scores[0], scores[1]);

  std::string realSave;
  ASSERT_TRUE(readFile(workDir + "/data.dat", realSave));
  std::vector<int> expected = NegativeTable;
  insertDescending(expected, scores[0]);
  insertDescending(expected, scores[1]);
  ASSERT_EQ(decodeRanking(realSave), expected);

  // Verified headless: the same scores, and the folder's data.dat untouched.
  std::string out;
  EXPECT_EQ(runSimulator(workDir, {"--verify", "session.replay"}, out), 0) << out;
  EXPECT_NE(out.find(gameLine(1, scores[0])), std::string::npos) << out;
  EXPECT_NE(out.find(gameLine(2, scores[1])), std::string::npos) << out;
  // The ranking line alone: the checkpoint count that follows differs between
  // the whole session and its last game.
  const std::size_t rankingAt = out.find("ranking: ");
  ASSERT_NE(rankingAt, std::string::npos) << out;
  const std::string sessionRanking = out.substr(rankingAt, out.find('\n', rankingAt) - rankingAt);

  // Replayed from the same starting file, the simulator writes the same data.dat.
  const std::string simDir = makeTempDir("velsora-e2e-sim");
  ASSERT_FALSE(simDir.empty());
  ASSERT_TRUE(linkAssets(simDir, VELSORA_SOURCE_DIR));
  ASSERT_TRUE(writeFile(simDir + "/data.dat", startFile));
  std::string replayText;
  ASSERT_TRUE(readFile(workDir + "/session.replay", replayText));
  ASSERT_TRUE(writeFile(simDir + "/session.replay", replayText));
  EXPECT_EQ(runSimulator(simDir, {"--input", "session.replay"}, out), 0) << out;
  std::string simSave;
  EXPECT_TRUE(readFile(simDir + "/data.dat", simSave));
  EXPECT_EQ(simSave, realSave);
  removeTree(simDir);

  // The last game alone: one game, the second one, ending in the same table.
  EXPECT_EQ(runSimulator(workDir, {"--verify", "last-game.replay"}, out), 0) << out;
  EXPECT_EQ(out.rfind(gameLine(1, scores[1]), 0), 0u) << out;
  EXPECT_EQ(out.find("game 2:"), std::string::npos) << out;
  EXPECT_NE(out.find(sessionRanking), std::string::npos) << out << " vs " << sessionRanking;

  // Watched in the window: the same game over, and nothing written here;
  // the sound level given for the replay leaves the player's settings alone.
  const std::vector<std::string> before = directoryEntries(workDir);
  Launch watching = launch();
  watching.arguments = {"--replay", "last-game.replay", "--volume", "30"};
  const std::string settingsFile = watching.runtimeDir + "/config/velsora/settings";
  const std::string settings = "# the player's own note\nvolume=80\n";
  std::error_code madeError;
  std::filesystem::create_directories(watching.runtimeDir + "/config/velsora", madeError);
  ASSERT_TRUE(writeFile(settingsFile, settings));
  Game& watch = start(watching);
  ASSERT_NE(watch.window(), 0u);
  // Its keys run out as its game ends: the window says so, not only the
  // terminal; the game-over page shows once the notice has gone (its band
  // covers where that page is told from play).
  waitAndKeep(watch, showsNotice, "watched-replay-ended", 60.0);
  Shot watchedOver = waitAndKeep(watch, isGameOver, "watched-game-over", 60.0);
  EXPECT_EQ(reader.read(watchedOver, OverScoreDigitsX, OverScoreY), std::to_string(scores[1]));
  quitWithEscape(watch);
  std::string afterWatch;
  ASSERT_TRUE(readFile(workDir + "/data.dat", afterWatch));
  EXPECT_EQ(afterWatch, realSave) << "watching must not change data.dat";
  EXPECT_EQ(directoryEntries(workDir), before);
  std::string settingsAfter;
  EXPECT_TRUE(readFile(settingsFile, settingsAfter));
  EXPECT_EQ(settingsAfter, settings) << "--volume is for the replay's run only";
}

}  // namespace
