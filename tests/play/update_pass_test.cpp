// The update pass: enemy fire (draw order, seeding, timers), homing steer and
// what never fires or steers. Expected draws are reproduced here with the C
// library's generator seeded from the same fixed second the game reads.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "play/aim.h"
#include "play_fixture.h"
#include "sprites/sprite_image.h"

namespace {

using playtest::clockNow;
using playtest::drawAfterSeed;

// A second whose first two draws differ in the given remainders, so a test
// tells the first draw from the second.
std::int64_t secondWithDistinctDraws(int modA, int modB, int minShotSpeed = 2) {
  for (std::int64_t t = 1000000000;; ++t) {
    const int d1 = drawAfterSeed(t, 1);
    const int d2 = drawAfterSeed(t, 2);
    if (d1 % modA != d2 % modA && d1 % modB != d2 % modB && d1 % 4 + 2 >= minShotSpeed) return t;
  }
}

class UpdatePass : public playtest::PlayFixture {};

TEST_F(UpdatePass, ShotUsesTheFirstDrawAndTheTimerAFreshSeedAndTheBulletMovesOnce) {
  game.difficulty = DifficultyExtreme;
  clockNow() = secondWithDistinctDraws(4, 86);
  SpriteObject* player = addPlayer(320.0f, 240.0f);
  player->vx = 4.0f;  // moved first: the aim sees where the player ends up
  player->vy = -4.0f;
  SpriteObject* enemy = addEnemy(1, 0.0f, 0.0f);
  enemy->fireTimer = 1;

  updatePass(500);

  ASSERT_EQ(list().count(), 3u);
  const SpriteObject* bullet = list().at(2);
  const float s = static_cast<float>(drawAfterSeed(clockNow(), 1) % 4 + 2);
  const Direction d = aimDirection(340.0f - 16.0f, 252.0f - 16.0f);
  const float vx = d.cx * s;
  const float vy = d.cy * s;
  EXPECT_EQ(bullet->vx, vx);
  EXPECT_EQ(bullet->vy, vy);
  EXPECT_EQ(bullet->x, 16.0f + vx);  // top-left on the shooter's centre, then one step
  EXPECT_EQ(bullet->y, 16.0f + vy);
  EXPECT_EQ(bullet->kind, ObjectKindBullet);
  EXPECT_EQ(bullet->sprite, game.bulletSprite);
  EXPECT_EQ(bullet->moveMode, MoveModeStraight);
  EXPECT_EQ(bullet->homingTicks, 0);
  EXPECT_EQ(bullet->tick, 501);  // stamped 500, counted once by its move
  EXPECT_TRUE(bullet->collides);
  EXPECT_TRUE(bullet->grazable);
  EXPECT_EQ(bullet->fireInterval, 0);
  EXPECT_EQ(enemy->fireTimer, 60 + drawAfterSeed(clockNow(), 1) % 86 - 30);
}

TEST_F(UpdatePass, ShotsInTheSameSecondGetTheSameNewTimer) {
  game.difficulty = DifficultyNormal;
  clockNow() = secondWithDistinctDraws(4, 301);
  addPlayer(320.0f, 240.0f);
  SpriteObject* first = addEnemy(1, 0.0f, 0.0f);
  SpriteObject* second = addEnemy(2, 608.0f, 0.0f);
  SpriteObject* later = addEnemy(3, 0.0f, 448.0f);
  first->fireTimer = 1;
  second->fireTimer = 1;
  later->fireTimer = 2;

  updatePass();
  const int timer = 60 + drawAfterSeed(clockNow(), 1) % 301 - 10;
  EXPECT_EQ(first->fireTimer, timer);
  EXPECT_EQ(second->fireTimer, timer);
  ASSERT_EQ(list().count(), 6u);
  // The second shooter's speed is the draw after the first one's timer.
  const SpriteObject* secondBullet = list().at(5);
  const float s2 = static_cast<float>(drawAfterSeed(clockNow(), 2) % 4 + 2);
  const Direction d = aimDirection(336.0f - 624.0f, 256.0f - 16.0f);
  EXPECT_EQ(secondBullet->vx, d.cx * s2);
  EXPECT_EQ(secondBullet->vy, d.cy * s2);

  updatePass();  // a later pass in the same second
  EXPECT_EQ(later->fireTimer, timer);
}

struct TimerRow {
  int difficulty;
  int range;
  int shift;
  int lowest;
  int highest;
};

TEST_F(UpdatePass, NewTimerFollowsTheDifficultyRow) {
  const TimerRow rows[] = {
      {DifficultyEasy, 401, 5, 55, 455},
      {DifficultyNormal, 301, 10, 50, 350},
      {DifficultyHard, 151, 15, 45, 195},
      {DifficultyExtreme, 86, 30, 30, 115},
      {7, 86, 30, 30, 115},
      {-1, 86, 30, 30, 115},
  };
  for (const TimerRow& row : rows) {
    game.difficulty = row.difficulty;
    int seenLow = 1 << 30, seenHigh = -1;
    for (std::int64_t t = 1700000000; t < 1700000600; ++t) {
      list().clear();
      addPlayer(320.0f, 240.0f);
      SpriteObject* enemy = addEnemy(4, 608.0f, 448.0f);
      enemy->fireTimer = 1;
      clockNow() = t;
      updatePass();
      ASSERT_EQ(list().count(), 3u);
      const int expected = 60 + drawAfterSeed(t, 1) % row.range - row.shift;
      ASSERT_EQ(enemy->fireTimer, expected) << "difficulty " << row.difficulty << " second " << t;
      seenLow = std::min(seenLow, expected);
      seenHigh = std::max(seenHigh, expected);
    }
    EXPECT_GE(seenLow, row.lowest) << "difficulty " << row.difficulty;
    EXPECT_LE(seenHigh, row.highest) << "difficulty " << row.difficulty;
  }
}

TEST_F(UpdatePass, NewEnemyFiresFirstInItsSixtiethPass) {
  game.difficulty = DifficultyExtreme;
  game.score = 1000;
  addPlayer(320.0f, 240.0f);
  for (int pass = 1; pass <= 60; ++pass) {
    if (pass == 1) game.spawnEnemies(pass, game.difficulty);
    updatePass(pass);
    ASSERT_EQ(list().count(), pass < 60 ? 2u : 3u) << "pass " << pass;
  }
  const SpriteObject* bullet = list().at(2);
  const float s = static_cast<float>(drawAfterSeed(clockNow(), 1) % 4 + 2);
  const Direction d = aimDirection(336.0f - 624.0f, 256.0f - 16.0f);
  EXPECT_EQ(bullet->x, 624.0f + d.cx * s);
  EXPECT_EQ(bullet->y, 16.0f + d.cy * s);
}

TEST_F(UpdatePass, ObjectsWithoutAFireIntervalNeverFire) {
  SpriteObject* player = addPlayer(320.0f, 240.0f);
  SpriteObject* bullet = addBullet(100.0f, 100.0f);
  SpriteObject* stillEnemy = addEnemy(1, 0.0f, 0.0f, 0);
  stillEnemy->fireTimer = 3;  // counts down to 0 and stays there
  SpriteObject* negative = addEnemy(2, 608.0f, 0.0f, -5);
  negative->fireTimer = 0;
  player->fireTimer = 0;
  bullet->fireTimer = 0;
  for (int pass = 0; pass < 200; ++pass) updatePass(pass);
  EXPECT_EQ(list().count(), 4u);
  EXPECT_EQ(stillEnemy->fireTimer, 0);
  EXPECT_EQ(player->fireTimer, 0);
}

TEST_F(UpdatePass, HomingBulletIsSteeredAtOneOrTwo119TimesThenBouncesOnce) {
  game.difficulty = DifficultyExtreme;
  game.score = 99000;  // enemy 5 is the first to home
  // A first pass whose shot speed is 3 or more, so using it would show.
  const std::int64_t t0 = secondWithDistinctDraws(2, 4, 3);
  addPlayer(320.0f, 240.0f);
  SpriteObject* enemy = addEnemy(5, 0.0f, 0.0f);
  enemy->fireTimer = 1;

  SpriteObject* bullet = nullptr;
  float prevX = 16.0f, prevY = 16.0f;  // the bullet starts on the shooter's centre
  for (int pass = 1; pass <= 119; ++pass) {
    clockNow() = t0 + pass - 1;  // a new second every pass: the speed is drawn anew
    updatePass(pass);
    if (pass == 1) {
      ASSERT_EQ(list().count(), 3u);
      bullet = list().at(2);
      EXPECT_EQ(bullet->sprite, game.homingBulletSprite);
      EXPECT_EQ(enemy->moveMode, MoveModeHoming);
      enemy->fireTimer = 1 << 30;  // one bullet is enough here
    }
    // First pass: shot speed draw, then the timer after a fresh seed, then
    // this steer. Later passes: the steer is the only draw.
    const int draw = drawAfterSeed(clockNow(), pass == 1 ? 2 : 1);
    const float s = static_cast<float>(draw % 2 + 1);
    const Direction d = aimDirection(336.0f - (prevX + 4.0f), 256.0f - (prevY + 4.0f));
    ASSERT_EQ(bullet->vx, d.cx * s) << "pass " << pass;
    ASSERT_EQ(bullet->vy, d.cy * s) << "pass " << pass;
    ASSERT_EQ(bullet->x, prevX + d.cx * s) << "pass " << pass;
    ASSERT_EQ(bullet->y, prevY + d.cy * s) << "pass " << pass;
    ASSERT_EQ(bullet->homingTicks, 120 - pass);
    ASSERT_EQ(bullet->moveMode, pass < 119 ? MoveModeHoming : MoveModeBounce) << "pass " << pass;
    prevX = bullet->x;
    prevY = bullet->y;
  }
  const float vx = bullet->vx, vy = bullet->vy;
  int pass = 120;
  for (; pass < 2000 && bullet->moveMode == MoveModeBounce; ++pass) {
    clockNow() = t0 + pass;
    updatePass(pass);
    if (bullet->moveMode == MoveModeBounce) {
      ASSERT_EQ(bullet->vx, vx);
      ASSERT_EQ(bullet->vy, vy);
    }
  }
  ASSERT_EQ(bullet->moveMode, MoveModeStraight) << "never reached an edge";
  const bool atSide = bullet->x <= 0.0f || bullet->x + 8.0f >= 640.0f;
  const bool atTopOrBottom = bullet->y <= 0.0f || bullet->y + 8.0f >= 480.0f;
  EXPECT_TRUE(atSide || atTopOrBottom);
  EXPECT_EQ(bullet->vx, atSide ? -vx : vx);
  EXPECT_EQ(bullet->vy, atTopOrBottom ? -vy : vy);
  EXPECT_EQ(bullet->homingTicks, 1);
}

TEST_F(UpdatePass, OnlyBulletsAreSteered) {
  addPlayer(320.0f, 240.0f);
  for (int kind = 1; kind <= 10; ++kind) {
    SpriteObject* o = addEnemy(kind, 0.0f, 448.0f);
    o->fireTimer = 1 << 30;
    o->moveMode = MoveModeHoming;
    o->homingTicks = 50;
  }
  updatePass();
  for (int i = 1; i <= 9; ++i) {
    const SpriteObject* enemy = list().at(i);
    SCOPED_TRACE(testing::Message() << "kind " << enemy->kind);
    EXPECT_EQ(enemy->vx, 0.0f);
    EXPECT_EQ(enemy->vy, 0.0f);
    EXPECT_EQ(enemy->homingTicks, 50);
    EXPECT_EQ(enemy->x, 0.0f);
    EXPECT_EQ(enemy->y, 448.0f);
  }
  // The same values on a bullet are steered.
  const SpriteObject* bullet = list().at(10);
  EXPECT_EQ(bullet->homingTicks, 49);
  EXPECT_GT(bullet->vx, 0.0f);
  EXPECT_LT(bullet->vy, 0.0f);
}

}  // namespace
