// The frame loop end to end on the headless kit: the start-up order, when the
// loop ends, the frame numbers the Game sees, and the keyboard hold counters.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/keys.h"
#include "game_test_support.h"
#include "kit/headless/kit_headless.h"
#include "play/wall_clock.h"
#include "shell/frame_loop.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

using namespace testing_support;

namespace {

struct Seen {
  int frameNumber;
  int scene;
  int menuCursor;
  int playerTick;
  int enemyTick;
  float playerX;
  float playerY;
};

std::vector<Seen> seen;

void observe(const Game& game, int frameNumber, void*) {
  const SpriteObject* player = game.sprites->at(0);
  const SpriteObject* enemy = game.sprites->at(1);
  seen.push_back({frameNumber, game.scene, game.menuCursor, player->tick, enemy->tick, player->x, player->y});
}

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    resetKeys();
    seen.clear();
    setPassObserver(observe, nullptr);
    setWallClockSource(fixedClock);
  }
  void TearDown() override {
    setPassObserver(nullptr, nullptr);
    setWallClockSource(nullptr);
    headless::reset();
  }
  // Keys held in each pass, from a function of the pass number.
  static void script(std::function<std::vector<int>(int)> keysForPass) {
    headless::setPassHook([keysForPass](int pass) {
      headless::releaseAllKeys();
      for (int code : keysForPass(pass)) headless::setKey(code, true);
    });
  }
  WorkDir dir;
};

const std::vector<std::string> startUp = {
    R"("ChangeWindowMode",1,0)",  R"("KitSetWindowTitle","Velsora",0)", R"("KitSetLogDraw",1,0)", R"("KitInit",0)",
    R"("KitSetDrawTarget",-2,0)",
};
const std::vector<std::string> loopTest = {R"("KitFlip",0)", R"("KitPumpMessages",0)", R"("KitClearScreen",0)"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(FrameLoopTest, EscapeHeldAtStartEndsInFirstPassBeforeAnyAssetIsLoaded) {
  headless::setKey(KeyEscape, true);
  EXPECT_EQ(runGame(), 0);
  const std::vector<std::string> expected = concat({
      startUp,
      loopTest,
      {R"("KitGetKeyStates",[1],0)", R"("KitPumpMessages",0)", R"("KitPumpMessages",0)", R"("KitCheckKey",1,1)",
       R"("KitEnd",0)"},
  });
  EXPECT_EQ(callsFrom(0), expected);
  EXPECT_TRUE(seen.empty());
}

TEST_F(FrameLoopTest, KitInitFailingEndsWithMinusOneAndNoShutdown) {
  headless::failInit(true);
  EXPECT_EQ(runGame(), -1);
  const std::vector<std::string> expected = {R"("ChangeWindowMode",1,0)", R"("KitSetWindowTitle","Velsora",0)",
                                             R"("KitSetLogDraw",1,0)", R"("KitInit",-1)"};
  EXPECT_EQ(callsFrom(0), expected);
}

// The whole start: set-up, pass 1 loads every asset, pass 2 prepares the game
// (no kit call), and the flip after pass 2 reports the window closed.
TEST_F(FrameLoopTest, StartUpCallSequence) {
  headless::closeAfterPasses(2);
  EXPECT_EQ(runGame(), 0);
  const std::vector<std::string> passHead = {R"("KitGetKeyStates",[],0)", R"("KitPumpMessages",0)",
                                             R"("KitPumpMessages",0)", R"("KitCheckKey",1,0)"};
  const std::vector<std::string> expected = concat({
      startUp,
      loopTest,
      passHead,
      {R"("KitLoadImage","resource/chara.png",0,-1)", R"("KitLoadImage","resource/chara.png",0,-1)",
       R"("KitLoadImage","resource/tama.png",0,-1)", R"("KitLoadImage","resource/effects.png",0,-1)",
       R"("KitLoadImage","resource/title.png",0,-1)",
       R"("KitLoadSound","resource/se_sorunami_system44.mp3",3,-1,-1)",
       R"("KitLoadSound","resource/se_sorunami_system46.mp3",3,-1,-1)",
       R"("KitLoadSound","resource/se_sorunami_system47.mp3",3,-1,-1)", R"("KitSetSoundLoadMode",2,0)",
       R"("KitLoadSound","BGM/main.mp3",3,-1,-1)"},
      loopTest,
      passHead,
      {R"("KitFlip",-1)", R"("KitEnd",0)"},
  });
  EXPECT_EQ(callsFrom(0), expected);
  EXPECT_TRUE(seen.empty());
}

TEST_F(FrameLoopTest, StartUpLoadsBothCharaHandlesFromRealFiles) {
  writeStandInAssets();
  headless::closeAfterPasses(1);
  EXPECT_EQ(runGame(), 0);
  const std::vector<std::string> expected = {
      R"("KitLoadImage","resource/chara.png",0,0)", R"("KitLoadImage","resource/chara.png",0,1)",
      R"("KitLoadImage","resource/tama.png",0,2)", R"("KitLoadImage","resource/effects.png",0,3)",
      R"("KitLoadImage","resource/title.png",0,4)"};
  EXPECT_EQ(callsNamed("KitLoadImage"), expected);
}

// newGame in pass 2 stamps the objects with 2; update runs from pass 3 on,
// one frame number per pass, and the title leaves the objects untouched.
TEST_F(FrameLoopTest, FrameNumbersSeenByNewGameAndUpdate) {
  headless::closeAfterPasses(6);
  EXPECT_EQ(runGame(), 0);
  ASSERT_EQ(seen.size(), 4u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].frameNumber, static_cast<int>(i) + 3);
    EXPECT_EQ(seen[i].scene, SceneTitle);
    EXPECT_EQ(seen[i].playerTick, 2);
    EXPECT_EQ(seen[i].enemyTick, 2);
  }
}

struct CloseCase {
  const char* name;
  int closeAfterPasses;           // flip reports closed once this many passes ran; -1 never
  int closePumpAtPass;            // pump reports closed from this pass on; 0 never
  int passesRun;                  // keyboard reads made
  int updates;                    // passes that reached update and draw
  std::vector<std::string> tail;  // last calls
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class FrameLoopCloseTest : public FrameLoopTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(FrameLoopCloseTest, ClosedWindowEndsTheLoopAtTheRightCall) {
  const CloseCase& c = GetParam();
  headless::closeAfterPasses(c.closeAfterPasses);
  headless::closePumpAtPass(c.closePumpAtPass);
  EXPECT_EQ(runGame(), 0);
  EXPECT_EQ(headless::pass(), c.passesRun);
  EXPECT_EQ(static_cast<int>(seen.size()), c.updates);
  std::vector<std::string> all = callsFrom(0);
  ASSERT_GE(all.size(), c.tail.size());
  std::vector<std::string> tail(all.end() - static_cast<long>(c.tail.size()), all.end());
  EXPECT_EQ(tail, c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameLoopCloseTest,
    ::testing::Values(
        // Closed before the first pass: the very first flip ends it.
        CloseCase{
            "FlipBeforeFirstPass", 0, 0, 0, 0, {R"("KitSetDrawTarget",-2,0)", R"("KitFlip",-1)", R"("KitEnd",0)"}},
        CloseCase{"FlipAfterPassFive", 5, 0, 5, 3, {R"("KitFlip",-1)", R"("KitEnd",0)"}},
        // The pump in the pass sees it first: no Escape check, no load.
        CloseCase{"PumpInFirstPass",
                  -1,
                  1,
                  1,
                  0,
                  {R"("KitGetKeyStates",[],0)", R"("KitPumpMessages",-1)", R"("KitEnd",0)"}},
        CloseCase{"PumpInPassFour",
                  -1,
                  4,
                  4,
                  1,
                  {R"("KitGetKeyStates",[],0)", R"("KitPumpMessages",-1)", R"("KitEnd",0)"}}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(FrameLoopTest, PumpClosedInFirstPassLoadsNothing) {
  headless::closePumpAtPass(1);
  EXPECT_EQ(runGame(), 0);
  EXPECT_TRUE(callsNamed("KitLoadImage").empty());
  EXPECT_TRUE(callsNamed("KitCheckKey").empty());
  EXPECT_EQ(callsNamed("KitEnd").size(), 1u);
}

TEST_F(FrameLoopTest, SecondPumpOfAPassIsIgnored) {
  // In pass 1 the loop pumps twice after its keyboard read; the second is
  // the one whose result it must not look at.
  headless::failCall("KitPumpMessages", 1, 2);
  headless::closeAfterPasses(3);
  EXPECT_EQ(runGame(), 0);
  EXPECT_EQ(headless::pass(), 3);
  EXPECT_EQ(callsNamed("KitLoadImage").size(), 5u);  // pass 1 went on to load
  EXPECT_EQ(seen.size(), 1u);                        // and pass 3 updated
  int failedPumps = 0;
  for (const std::string& c : callsNamed("KitPumpMessages")) failedPumps += c == R"("KitPumpMessages",-1)";
  EXPECT_EQ(failedPumps, 1);  // the planned fault is in the call log
}

TEST_F(FrameLoopTest, FailingClearEndsTheLoopLikeAQuit) {
  headless::failCall("KitClearScreen", 2);
  EXPECT_EQ(runGame(), 0);
  EXPECT_EQ(headless::pass(), 2);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(callsFrom(0).back(), R"("KitEnd",0)");
}

// Escape in the middle of a game ends the program at once; nothing is saved.
TEST_F(FrameLoopTest, EscapeDuringPlayEndsWithoutSaving) {
  script([](int pass) -> std::vector<int> {
    if (pass == 3) return {KeyEnter};
    if (pass == 8) return {KeyEscape};
    return {};
  });
  headless::closeAfterPasses(50);
  EXPECT_EQ(runGame(), 0);
  EXPECT_EQ(headless::pass(), 8);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.back().scene, ScenePlay);
  EXPECT_FALSE(exists("data.dat"));
  EXPECT_EQ(callsFrom(0).back(), R"("KitEnd",0)");
}

// Space opens the ranking page; still held, it is not a new press there, so
// the page stays until Space is released and pressed again.
TEST_F(FrameLoopTest, KeyHeldAcrossASceneChangeIsNoNewPress) {
  script([](int pass) -> std::vector<int> {
    if (pass >= 3 && pass <= 6) return {KeySpace};
    if (pass == 8) return {KeySpace};
    return {};
  });
  headless::closeAfterPasses(9);
  EXPECT_EQ(runGame(), 0);
  std::vector<int> scenes;
  for (const Seen& s : seen) scenes.push_back(s.scene);
  // frames 3..9
  EXPECT_EQ(scenes, (std::vector<int>{SceneRanking, SceneRanking, SceneRanking, SceneRanking, SceneRanking,
                                      SceneTitle, SceneTitle}));
}

// Right held while Enter starts the game: the first play frame moves the
// player already, and the objects still carry the tick of their preparation.
TEST_F(FrameLoopTest, ArrowHeldWhileStartingMovesInFirstPlayFrame) {
  script([](int pass) -> std::vector<int> {
    if (pass == 3) return {KeyEnter, KeyRight};
    if (pass > 3) return {KeyRight};
    return {};
  });
  headless::closeAfterPasses(5);
  EXPECT_EQ(runGame(), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].scene, ScenePlay);
  EXPECT_EQ(seen[0].menuCursor, 0);  // Enter won over Right on the title
  EXPECT_EQ(seen[0].playerX, 320.0f);
  EXPECT_EQ(seen[1].playerX, 324.0f);
  EXPECT_EQ(seen[1].playerTick, 3);
  EXPECT_EQ(seen[1].enemyTick, 3);
  EXPECT_EQ(seen[2].playerX, 328.0f);
}

// ---- hold counters -------------------------------------------------------

class KeyHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    resetKeys();
  }
  void TearDown() override { headless::reset(); }
};

TEST_F(KeyHoldTest, CountersFollowTheRefreshes) {
  struct Step {
    bool down;
    int count;
    bool pressed;
    bool held;
  };
  const Step steps[] = {
      {false, 0, false, false}, {true, 1, true, true}, {true, 2, false, true},   {true, 3, false, true},
      {false, 0, false, false}, {true, 1, true, true}, {false, 0, false, false},
  };
  int refresh = 0;
  for (const Step& s : steps) {
    ++refresh;
    headless::setKey(KeyZ, s.down);
    EXPECT_EQ(updateKeys(), 0);
    EXPECT_EQ(keyHoldFrames[KeyZ], s.count) << "refresh " << refresh;
    EXPECT_EQ(keyPressed(KeyZ), s.pressed) << "refresh " << refresh;
    EXPECT_EQ(keyHeld(KeyZ), s.held) << "refresh " << refresh;
    EXPECT_EQ(keyHoldFrames[KeyC], 0);
  }
}

TEST_F(KeyHoldTest, EveryScanCodeIsCounted) {
  for (int code = 0; code < 256; ++code) headless::setKey(code, code % 3 == 0);
  updateKeys();
  updateKeys();
  for (int code = 0; code < 256; ++code) EXPECT_EQ(keyHoldFrames[code], code % 3 == 0 ? 2 : 0) << code;
}

TEST_F(KeyHoldTest, CounterStopsAtLargestIntAndStaysHeldNotPressed) {
  for (int start : {INT_MAX - 1, INT_MAX}) {
    keyHoldFrames[KeyDown] = start;
    headless::setKey(KeyDown, true);
    updateKeys();
    EXPECT_EQ(keyHoldFrames[KeyDown], INT_MAX) << start;
    updateKeys();
    EXPECT_EQ(keyHoldFrames[KeyDown], INT_MAX) << start;
    EXPECT_TRUE(keyHeld(KeyDown));
    EXPECT_FALSE(keyPressed(KeyDown));
  }
  headless::setKey(KeyDown, false);
  updateKeys();
  EXPECT_EQ(keyHoldFrames[KeyDown], 0);
}

}  // namespace
