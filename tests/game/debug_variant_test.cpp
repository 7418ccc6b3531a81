// The debug build of the game, which starts over completely at every new
// game: fresh sprite images, the title, the cursor on EASY and an empty
// in-memory ranking. Linked against the debug libraries only.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game/keys.h"
#include "game_test_support.h"
#include "kit/headless/kit_headless.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

using namespace testing_support;

namespace {

static_assert(VELSORA_DEBUG_VARIANT == 1, "this test must be built against the debug variant");

using DebugVariantTest = StartedGameTest;

// The images are built anew: a changed picture handle shows in all of them,
// where the release build would keep the first ones. The old ones are freed
// (the sanitizer build reports a leak otherwise).
TEST_F(DebugVariantTest, NewGameRebuildsImagesAndResetsTitleCursorRanking) {
  EXPECT_EQ(game.playerSprite->image, PlayerSheetHandle);
  EXPECT_EQ(game.titleSprite->image, TitleImageHandle);
  game.playerSheet = 40;
  game.enemySheet = 41;
  game.bulletSheet = 42;
  game.effectSheet = 43;
  game.titleImage = 44;
  game.scene = SceneGameOver;
  game.menuCursor = 3;
  for (int i = 0; i < RankingSize; ++i) game.ranking[i] = 1000 - i;
  game.newGame(9);

  const struct {
    SpriteImage* Game::*field;
    int image;
  } rows[] = {
      {&Game::playerSprite, 40},       {&Game::enemySprite, 41},        {&Game::bulletSprite, 42},
      {&Game::bounceBulletSprite, 42}, {&Game::homingBulletSprite, 42}, {&Game::popup100Sprite, 43},
      {&Game::popup200Sprite, 43},     {&Game::popup300Sprite, 43},     {&Game::popup500Sprite, 43},
      {&Game::popup1000Sprite, 43},    {&Game::titleSprite, 44},
  };
  for (const auto& r : rows) {
    ASSERT_NE(game.*r.field, nullptr);
    EXPECT_EQ((game.*r.field)->image, r.image);
  }
  EXPECT_EQ(game.popup300Sprite->srcY, 192);
  EXPECT_EQ(game.scene, SceneTitle);
  EXPECT_EQ(game.menuCursor, DifficultyEasy);
  for (int i = 0; i < RankingSize; ++i) EXPECT_EQ(game.ranking[i], 0) << i;
  // The new objects point at the new images.
  EXPECT_EQ(game.sprites->at(0)->sprite, game.playerSprite);
  EXPECT_EQ(game.sprites->at(1)->sprite, game.enemySprite);
  EXPECT_EQ(game.sprites->at(0)->tick, 9);
}

// Through the scene machine: a game over with a saved score, then Enter.
// The file keeps the score; the title shows EASY; memory holds zeros until
// the ranking page reads the file again.
TEST_F(DebugVariantTest, GameOverThenEnterClearsRankingUntilReadAgain) {
  game.menuCursor = 2;
  keyHoldFrames[KeyEnter] = 1;
  game.update(3);
  ASSERT_EQ(game.scene, ScenePlay);
  game.score = 700;
  game.sprites->at(0)->life = 0;
  keyHoldFrames[KeyEnter] = 0;
  game.update(4);
  ASSERT_EQ(game.scene, SceneGameOver);
  EXPECT_EQ(game.ranking[0], 700);
  keyHoldFrames[KeyEnter] = 1;
  game.update(5);
  EXPECT_EQ(game.scene, SceneTitle);
  EXPECT_EQ(game.menuCursor, DifficultyEasy);
  EXPECT_EQ(game.ranking[0], 0);
  EXPECT_EQ(readBytes("data.dat"), rankingBytes({700, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  keyHoldFrames[KeyEnter] = 0;
  keyHoldFrames[KeySpace] = 1;
  game.update(6);
  EXPECT_EQ(game.scene, SceneRanking);
  EXPECT_EQ(game.ranking[0], 700);
}

}  // namespace
