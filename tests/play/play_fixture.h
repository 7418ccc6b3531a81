// Shared set-up for the play-rule tests: a Game with its real sprite images
// (player and enemies 32x32, bullets 8x8, popups 128x64), a fixed wall clock,
// and short helpers that place the objects a case needs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "game/game.h"
#include "game/keys.h"
#include "kit/headless/kit_headless.h"
#include "play/random.h"
#include "play/wall_clock.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace playtest {

// The clock the game reads during a test; tests set it before each pass.
inline std::int64_t& clockNow() {
  static std::int64_t now = 1000000000;
  return now;
}
inline std::int64_t fixedClock() { return clockNow(); }

// Reproduces the game's generator state: seeded from the same second, the
// n-th draw (1 for the first) after the seeding.
inline int drawAfterSeed(std::int64_t second, int n) {
  seedGameRandom(static_cast<std::uint32_t>(second));
  int r = 0;
  for (int i = 0; i < n; ++i) r = gameRandom();
  return r;
}

class PlayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    resetKeys();
    clockNow() = 1000000000;
    setWallClockSource(fixedClock);
    game.buildSprites();
    game.sprites->clear();
  }
  void TearDown() override { setWallClockSource(nullptr); }

  SpriteList& list() { return *game.sprites; }

  SpriteObject* addPlayer(float x, float y) {
    return add(new SpriteObject(0, game.playerSprite, x, y, 0.0f, 0.0f, 1, true, 0, ObjectKindPlayer, MoveModeNone,
                                true, true, 0, 0));
  }
  SpriteObject* addEnemy(int kind, float x, float y, int fireInterval = 60) {
    return add(new SpriteObject(0, game.enemySprite, x, y, 0.0f, 0.0f, 1, true, 0, kind, MoveModeStraight, false,
                                false, fireInterval, 0));
  }
  SpriteObject* addBullet(float x, float y, float vx = 0.0f, float vy = 0.0f, int moveMode = MoveModeStraight,
                          int homingTicks = 0) {
    return add(new SpriteObject(0, game.bulletSprite, x, y, vx, vy, 1, true, 0, ObjectKindBullet, moveMode, true,
                                false, 0, homingTicks));
  }
  SpriteObject* add(SpriteObject* o) {
    list().add(o);
    return o;
  }

  void updatePass(int frameNumber = 100) {
    list().updateAll(frameNumber, game.bulletSprite, game.bounceBulletSprite, game.homingBulletSprite, game.score,
                     game.difficulty);
  }
  void hitAndGraze() {
    game.hitAndGraze(game.sprites, game.popup100Sprite, game.popup200Sprite, game.popup300Sprite,
                     game.popup500Sprite, game.popup1000Sprite);
  }

  Game game;
};

}  // namespace playtest
