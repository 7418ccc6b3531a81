// The scene machine: every transition with the sounds it plays, the death
// check, and the player's speed and velocity in a play frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "game/keys.h"
#include "game_test_support.h"
#include "kit/headless/kit_headless.h"
#include "play/wall_clock.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

using namespace testing_support;

namespace {

// Fixture that drives game.update one frame at a time. The cases below treat a hold count of 1 as
// a fresh press, and larger counts as a key still held from earlier frames.
class SceneTest : public StartedGameTest {
 protected:
  // Sets the hold counters for this frame: each listed key with its count.
  static void hold(std::initializer_list<std::pair<int, int>> keys) {
    // Clears every counter first, so a key set in an earlier frame does not stay held into this
    // one.
    resetKeys();
    for (const auto& k : keys) keyHoldFrames[k.first] = k.second;
  }
  // The tests treat index 0 of the sprite list as the player, which newGame puts first.
  SpriteObject* player() { return game.sprites->at(0); }
};

// Builds the call string the headless kit records, e.g. playSound(5, 0) gives
// "KitPlaySound",5,0,1,0 in quotes and commas.
std::string playSound(int handle, int mode) {
  return "\"KitPlaySound\"," + std::to_string(handle) + "," + std::to_string(mode) + ",1,0";
}

// Ten descending scores written to data.dat before each transition. Only cases that open the
// ranking page should find them in game.ranking; the others keep the all-zero table.
const std::vector<int> fileRanking = {900, 800, 700, 600, 500, 400, 300, 200, 100, 50};

struct TransitionCase {
  const char* name;
  int scene;
  int cursor;
  std::vector<std::pair<int, int>> keys;  // scan code, hold count
  int nextScene;
  int nextCursor;
  int difficulty;  // after the frame (starts at 0)
  bool rankingRead;
  std::vector<std::string> calls;
};
// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

class TransitionTest : public SceneTest, public ::testing::WithParamInterface<TransitionCase> {};

// Each case sets the scene, the cursor and the hold counts, runs one update, and then compares the
// scene, cursor, difficulty, recorded calls and ranking afterwards.
TEST_P(TransitionTest, SceneCursorAndSounds) {
  const TransitionCase& c = GetParam();
  writeBytes("data.dat", rankingBytes(fileRanking));
  game.scene = c.scene;
  game.menuCursor = c.cursor;
  resetKeys();
  for (const auto& k : c.keys) keyHoldFrames[k.first] = k.second;
  game.update(3);
  EXPECT_EQ(game.scene, c.nextScene);
  EXPECT_EQ(game.menuCursor, c.nextCursor);
  EXPECT_EQ(game.difficulty, c.difficulty);
  EXPECT_EQ(callsFrom(0), c.calls);
  const std::vector<int> table(game.ranking, game.ranking + RankingSize);
  // The ranking changes only when the page opens, so leaving a scene or starting a game does not
  // read the file.
  EXPECT_EQ(table, c.rankingRead ? fileRanking : std::vector<int>(10, 0));
}

// A start plays two calls: the start sound with mode 0, then the music with mode 3. A cursor move
// and the ranking page each play one sound with mode 0.
const std::vector<std::string> startCalls = {playSound(StartSoundHandle, 0), playSound(MusicHandle, 3)};
const std::vector<std::string> cursorCall = {playSound(CursorSoundHandle, 0)};
const std::vector<std::string> rankingCall = {playSound(RankingSoundHandle, 0)};

// On the title the cases fix this order: Enter beats Space, Space beats the arrows, and Right
// beats Left, so cursor 1 with both arrows ends at 2. The cursor wraps over four entries (3 Right
// gives 0, 0 Left gives 3). Starting copies the cursor into difficulty, so cursor 2 gives
// difficulty 2. Leaving the ranking page plays no sound, and game over ignores Space.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransitionTest,
    ::testing::Values(
        TransitionCase{"TitleEnterStarts", SceneTitle, 2, {{KeyEnter, 1}}, ScenePlay, 2, 2, false, startCalls},
        TransitionCase{"TitleEnterHeldDoesNothing", SceneTitle, 2, {{KeyEnter, 2}}, SceneTitle, 2, 0, false, {}},
        TransitionCase{
            "TitleSpaceOpensRanking", SceneTitle, 1, {{KeySpace, 1}}, SceneRanking, 1, 0, true, rankingCall},
        TransitionCase{"TitleRight", SceneTitle, 0, {{KeyRight, 1}}, SceneTitle, 1, 0, false, cursorCall},
        TransitionCase{
            "TitleRightWrapsToEasy", SceneTitle, 3, {{KeyRight, 1}}, SceneTitle, 0, 0, false, cursorCall},
        TransitionCase{"TitleLeft", SceneTitle, 2, {{KeyLeft, 1}}, SceneTitle, 1, 0, false, cursorCall},
        TransitionCase{
            "TitleLeftWrapsToExtreme", SceneTitle, 0, {{KeyLeft, 1}}, SceneTitle, 3, 0, false, cursorCall},
        TransitionCase{"TitleRightHeldDoesNothing", SceneTitle, 0, {{KeyRight, 7}}, SceneTitle, 0, 0, false, {}},
        TransitionCase{"TitleEnterAndSpaceStartsOnly",
                       SceneTitle,
                       1,
                       {{KeyEnter, 1}, {KeySpace, 1}},
                       ScenePlay,
                       1,
                       1,
                       false,
                       startCalls},
        TransitionCase{"TitleEnterAndRightStartsOnly",
                       SceneTitle,
                       1,
                       {{KeyEnter, 1}, {KeyRight, 1}},
                       ScenePlay,
                       1,
                       1,
                       false,
                       startCalls},
        TransitionCase{"TitleSpaceAndRightOpensRankingOnly",
                       SceneTitle,
                       1,
                       {{KeySpace, 1}, {KeyRight, 1}},
                       SceneRanking,
                       1,
                       0,
                       true,
                       rankingCall},
        TransitionCase{"TitleLeftAndRightMovesRightOnce",
                       SceneTitle,
                       1,
                       {{KeyLeft, 1}, {KeyRight, 1}},
                       SceneTitle,
                       2,
                       0,
                       false,
                       cursorCall},
        TransitionCase{"RankingSpaceBack", SceneRanking, 1, {{KeySpace, 1}}, SceneTitle, 1, 0, false, {}},
        TransitionCase{
            "RankingEnterNothing", SceneRanking, 1, {{KeyEnter, 1}, {KeySpace, 2}}, SceneRanking, 1, 0, false, {}},
        TransitionCase{"GameOverSpaceNothing", SceneGameOver, 3, {{KeySpace, 1}}, SceneGameOver, 3, 0, false, {}},
        TransitionCase{
            "GameOverEnterHeldNothing", SceneGameOver, 3, {{KeyEnter, 2}}, SceneGameOver, 3, 0, false, {}}),
    [](const ::testing::TestParamInfo<TransitionCase>& info) { return std::string(info.param.name); });

// Enter on the game-over page rebuilds the play state and goes back to the title without touching
// the cursor or the ranking, and without playing any sound.
TEST_F(SceneTest, GameOverEnterPreparesANewGameAndReturnsToTitle) {
  game.scene = SceneGameOver;
  game.menuCursor = 2;
  game.difficulty = 2;
  game.score = 1234;
  game.spawnCount = 3;
  game.showPopups = false;
  game.ranking[0] = 77;
  // Four extra bullets, so the reset has to drop leftover objects and leave exactly the player and
  // one enemy.
  for (int i = 0; i < 4; ++i) {
    game.sprites->add(new SpriteObject(5, game.bulletSprite, 10, 10, 1, 1, 1, true, 0, ObjectKindBullet,
                                       MoveModeStraight, true, false, 0, 0));
  }
  // Moves the player off the centre, so the check below proves it is rebuilt at 320,240 and not
  // kept.
  player()->x = 17.0f;
  hold({{KeyEnter, 1}});
  game.update(40);
  EXPECT_EQ(game.scene, SceneTitle);
  EXPECT_EQ(game.menuCursor, 2);  // the title shows the difficulty last chosen
  EXPECT_EQ(game.ranking[0], 77);
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(game.spawnCount, 0);
  EXPECT_TRUE(game.showPopups);
  ASSERT_EQ(game.sprites->count(), 2u);
  const SpriteObject* p = game.sprites->at(0);
  const SpriteObject* e = game.sprites->at(1);
  EXPECT_EQ(p->kind, ObjectKindPlayer);
  EXPECT_EQ(p->x, 320.0f);
  EXPECT_EQ(p->y, 240.0f);
  // The tick equals the frame passed to update (40), so new objects are stamped with the current
  // frame.
  EXPECT_EQ(p->tick, 40);
  EXPECT_EQ(p->sprite, game.playerSprite);
  EXPECT_TRUE(p->clampToScreen);
  EXPECT_EQ(e->kind, ObjectKindFirstEnemy);
  EXPECT_EQ(e->x, 0.0f);
  EXPECT_EQ(e->y, 0.0f);
  EXPECT_EQ(e->tick, 40);
  EXPECT_EQ(e->fireTimer, 60);
  EXPECT_EQ(e->moveMode, MoveModeStraight);
  EXPECT_TRUE(callsFrom(0).empty());
}

// The release build builds the sprite images once and keeps the scene, the
// cursor and the ranking through newGame.
TEST_F(SceneTest, NewGameKeepsImagesSceneCursorAndRanking) {
  // The pointers are compared by identity, which shows that newGame reuses the images instead of
  // building new ones.
  SpriteImage* before[] = {game.playerSprite, game.enemySprite, game.bulletSprite, game.titleSprite};
  // A bogus sheet value that newGame must ignore: the player image stays PlayerSheetHandle.
  game.playerSheet = 99;
  game.scene = SceneGameOver;
  game.menuCursor = 3;
  game.ranking[9] = 5;
  game.newGame(10);
  SpriteImage* after[] = {game.playerSprite, game.enemySprite, game.bulletSprite, game.titleSprite};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(before[i], after[i]);
  EXPECT_EQ(game.playerSprite->image, PlayerSheetHandle);
  EXPECT_EQ(game.scene, SceneGameOver);
  EXPECT_EQ(game.menuCursor, 3);
  EXPECT_EQ(game.ranking[9], 5);
}

// The file is read on each opening, not cached. The second opening must see the new values written
// while the title was shown.
TEST_F(SceneTest, RankingPageReadsTheFileAtEveryOpening) {
  writeBytes("data.dat", rankingBytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  hold({{KeySpace, 1}});
  game.update(3);
  EXPECT_EQ(game.ranking[0], 1);
  // The hold counts are not changed between these updates, so Space reads as a fresh press on
  // every frame.
  game.update(4);  // Space again: back to the title
  EXPECT_EQ(game.scene, SceneTitle);
  writeBytes("data.dat", rankingBytes({2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  game.update(5);
  EXPECT_EQ(game.scene, SceneRanking);
  EXPECT_EQ(game.ranking[0], 2);
  EXPECT_EQ(game.ranking[1], 1);
}

// ---- the play frame ------------------------------------------------------

struct SpeedCase {
  const char* name;
  std::vector<int> held;
  float speed;
  float vx;
  float vy;
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class PlaySpeedTest : public SceneTest, public ::testing::WithParamInterface<SpeedCase> {};

// Every listed key gets a count of 3, a held key rather than a fresh press, which is the state
// movement reads.
TEST_P(PlaySpeedTest, SpeedAndVelocityFromHeldKeys) {
  const SpeedCase& c = GetParam();
  game.scene = ScenePlay;
  resetKeys();
  for (int code : c.held) keyHoldFrames[code] = 3;
  game.update(3);
  EXPECT_EQ(game.scene, ScenePlay);
  EXPECT_EQ(player()->speed, c.speed);
  EXPECT_EQ(player()->vx, c.vx);
  EXPECT_EQ(player()->vy, c.vy);
  // updateAll has moved the player by the velocity just set.
  EXPECT_EQ(player()->x, 320.0f + c.vx);
  EXPECT_EQ(player()->y, 240.0f + c.vy);
}

// Base speed is 4 per axis, times 1.5 with Z or 0.7 with C; Z wins when both are held. Right beats
// Left and Down beats Up. A diagonal is not shortened, so C with Left and Down gives -2.8 and 2.8.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaySpeedTest,
    ::testing::Values(SpeedCase{"None", {}, 1.0f, 0.0f, 0.0f}, SpeedCase{"Right", {KeyRight}, 1.0f, 4.0f, 0.0f},
                      SpeedCase{"ZFast", {KeyZ, KeyLeft}, 1.5f, -6.0f, 0.0f},
                      SpeedCase{"CSlow", {KeyC, KeyUp}, 0.7f, 0.0f, -4.0f * 0.7f},
                      SpeedCase{"ZWinsOverC", {KeyZ, KeyC, KeyDown}, 1.5f, 0.0f, 6.0f},
                      SpeedCase{"RightWinsOverLeft", {KeyLeft, KeyRight}, 1.0f, 4.0f, 0.0f},
                      SpeedCase{"DownWinsOverUp", {KeyUp, KeyDown}, 1.0f, 0.0f, 4.0f},
                      SpeedCase{
                          "DiagonalFullOnEachAxis", {KeyC, KeyLeft, KeyDown}, 0.7f, -4.0f * 0.7f, 4.0f * 0.7f},
                      SpeedCase{"AllFourArrows", {KeyLeft, KeyRight, KeyUp, KeyDown}, 1.0f, 4.0f, 4.0f}),
    [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

// Popups start on. A count of 1 toggles them, while 2 (held) and 0 (released) leave them alone.
// Because each step sets a fresh count of 1, two presses in a row toggle twice: false, then true,
// then false.
TEST_F(SceneTest, SpaceTogglesPopupsOnlyWhenPressed) {
  game.scene = ScenePlay;
  const struct {
    int count;
    bool after;
  } steps[] = {{1, false}, {2, false}, {0, false}, {1, true}, {1, false}};
  int frame = 3;
  for (const auto& s : steps) {
    hold({{KeySpace, s.count}});
    game.update(frame++);
    EXPECT_EQ(game.showPopups, s.after) << "frame " << frame - 1;
  }
}

struct DeathCase {
  const char* name;
  bool fileExists;
  std::vector<unsigned char> fileBefore;
  int score;
  std::vector<int> rankingAfter;  // in memory and, as exactly forty bytes, in the file
};
void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

// Appends two stray bytes, so the file starts longer than forty bytes. The test then expects
// exactly forty, which proves the save replaces the whole file.
std::vector<unsigned char> withTrailingBytes(std::vector<unsigned char> bytes) {
  bytes.push_back(0xAB);
  bytes.push_back(0xCD);
  return bytes;
}

class DeathTest : public SceneTest, public ::testing::WithParamInterface<DeathCase> {};

// A hit seen in the last frame: this frame reads the file, enters the score,
// writes the file back (even when the score does not make the table), stops
// the music, shows the game-over page, and still runs the rest of the play
// frame.
TEST_P(DeathTest, SavesTheScoreStopsTheMusicAndFinishesTheFrame) {
  const DeathCase& c = GetParam();
  if (c.fileExists) writeBytes("data.dat", c.fileBefore);
  game.scene = ScenePlay;
  game.score = c.score;
  // A life of zero stands for the hit seen in the last frame, which this frame's death check acts
  // on.
  player()->life = 0;
  // Right held for 4 frames should move the player to 324 after the check. The fresh Space should
  // toggle popups off before it.
  hold({{KeyRight, 4}, {KeySpace, 1}});
  game.update(3);
  EXPECT_EQ(game.scene, SceneGameOver);
  EXPECT_EQ(std::vector<int>(game.ranking, game.ranking + RankingSize), c.rankingAfter);
  EXPECT_EQ(readBytes("data.dat"), rankingBytes(c.rankingAfter));
  // The only sound call is the stop. Game over plays nothing of its own.
  EXPECT_EQ(callsFrom(0), (std::vector<std::string>{R"("KitStopSound",3,0)"}));
  EXPECT_EQ(player()->x, 324.0f);  // steps after the check still ran
  EXPECT_FALSE(game.showPopups);   // and so did the toggle before it
  // The enemy's tick goes from the 2 it had at start to this frame's 3, so the object update also
  // ran after the death.
  EXPECT_EQ(game.sprites->at(1)->tick, 3);
}

// A score equal to existing entries goes after them: 300 into 500,300,300,100 lands at index 3. A
// score of 1 that only ties the last entry leaves the table unchanged, and the file is still
// rewritten. With no file, the table reads as zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeathTest,
    ::testing::Values(DeathCase{"ScoreEntersTheTable",
                                true,
                                rankingBytes({500, 300, 300, 100, 0, 0, 0, 0, 0, 0}),
                                300,
                                {500, 300, 300, 300, 100, 0, 0, 0, 0, 0}},
                      DeathCase{"LowScoreStillRewritesTheFile",
                                true,
                                withTrailingBytes(rankingBytes({9, 8, 7, 6, 5, 4, 3, 2, 1, 1})),
                                1,
                                {9, 8, 7, 6, 5, 4, 3, 2, 1, 1}},
                      DeathCase{
                          "ScoreZeroOnAFreshRunWritesFortyZeroBytes", false, {}, 0, std::vector<int>(10, 0)}),
    [](const ::testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

// Nearly two hundred title frames leave the prepared enemy untouched: its fire timer stays 60, its
// tick stays at the starting 2, and nothing spawns.
TEST_F(SceneTest, TitleRunsNoPlayStepsSoPreparedObjectsWait) {
  for (int frame = 3; frame < 200; ++frame) game.update(frame);
  EXPECT_EQ(game.sprites->count(), 2u);
  EXPECT_EQ(game.sprites->at(1)->fireTimer, 60);
  EXPECT_EQ(game.sprites->at(1)->tick, 2);
}

}  // namespace
