// The steady 300-object play field of the SDL frame benchmarks (see the header).
#include "bench/play_field.h"

#include <random>

#include "game/game.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

constexpr int Enemies = 9;
constexpr int Popups = 4;
constexpr int Bullets = PlayFieldObjects - 1 - Enemies - Popups;
constexpr int SwingFrames = 60;

}  // namespace

void buildPlayField(Game& game) {
  SpriteList& list = *game.sprites;
  list.clear();
  list.add(new SpriteObject(0, game.playerSprite, 320.0f, 240.0f, 0.0f, 0.0f, 1, true, 0, ObjectKindPlayer,
                            MoveModeNone, true, true, 0, 0));
  const float spots[Enemies][2] = {{0, 0},     {608, 0}, {0, 448},   {608, 448}, {288, 0},
                                   {288, 448}, {0, 208}, {608, 208}, {150, 0}};
  for (int k = 0; k < Enemies; ++k) {
    list.add(new SpriteObject(0, game.enemySprite, spots[k][0], spots[k][1], 0.0f, 0.0f, 1, true, 0, k + 1,
                              MoveModeStraight, false, false, 0, 0));
  }
  // Bullet centres stay at least 20 rows from the player's centre row (256),
  // outside the graze band.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> xs(130.0f, 500.0f);
  std::uniform_real_distribution<float> ys(30.0f, 200.0f);
  std::uniform_real_distribution<float> speeds(0.5f, 2.0f);
  for (int i = 0; i < Bullets; ++i) {
    const float y = (i % 2 == 0) ? ys(rng) : 250.0f + ys(rng);
    const float vx = (i % 3 == 0) ? -speeds(rng) : speeds(rng);
    SpriteImage* picture = (i % 4 == 0)   ? game.bounceBulletSprite
                           : (i % 4 == 1) ? game.homingBulletSprite
                                          : game.bulletSprite;
    list.add(new SpriteObject(0, picture, xs(rng), y, vx, 0.0f, 1, true, 0, ObjectKindBullet, MoveModeStraight,
                              true, false, 0, 0));
  }
  SpriteImage* popups[Popups] = {game.popup100Sprite, game.popup300Sprite, game.popup500Sprite,
                                 game.popup1000Sprite};
  for (int i = 0; i < Popups; ++i) {
    list.add(new SpriteObject(0, popups[i], 60.0f + 130.0f * static_cast<float>(i), 380.0f, 0.0f, -0.5f, 1, false,
                              1, ObjectKindPopup, MoveModeStraight, false, false, 0, 0));
  }
  game.scene = ScenePlay;
  game.difficulty = DifficultyExtreme;
  game.score = 0;
  game.spawnCount = 8;  // no scheduled turret comes on top of these
  game.showPopups = true;
}

void keepPlayFieldSteady(Game& game, int frame) {
  const bool reverse = (frame + 1) % SwingFrames == 0;
  for (SpriteObject* o : game.sprites->objects) {
    if (o->kind == ObjectKindBullet && reverse) o->vx = -o->vx;
    if (o->kind == ObjectKindPopup && (o->alpha < 40 || reverse)) {
      o->alpha = 256;
      o->vy = -o->vy;
    }
  }
}

bool playFieldIntact(const Game& game) {
  return game.scene == ScenePlay && game.score == 0 &&
         game.sprites->count() == static_cast<std::size_t>(PlayFieldObjects) && game.sprites->at(0)->life == 1;
}
