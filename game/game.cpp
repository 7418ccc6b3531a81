// The Game record's life and its scene machine: which keys move between the
// title, play, ranking and game-over scenes, and the steps of a play frame.
#include "game/game.h"

#include "game/keys.h"
#include "kit/kit.h"
#include "play/hit_and_graze.h"
#include "play/spawn.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

// KitPlaySound modes: 0 returns only when the sound has ended, 3 loops.
constexpr int PlayAndWait = 0;
constexpr int PlayLooping = 3;

constexpr float SpeedFast = 1.5f;
constexpr float SpeedSlow = 0.7f;
constexpr float SpeedNormal = 1.0f;
constexpr float StepPerSpeed = 4.0f;

}  // namespace

Game::Game() : sprites(new SpriteList()) {}

Game::~Game() {
  delete sprites;
  freeSprites();
}

void Game::newGame(int frameNumber) {
  sprites->clear();
#ifdef VELSORA_DEBUG_VARIANT
  // The debug build starts over completely: new sprite images (the list is
  // empty now, so no object refers to the old ones), the title, a cursor on
  // EASY and an empty table until the save file is next read.
  freeSprites();
#endif
  buildSprites();

  sprites->add(new SpriteObject(frameNumber, playerSprite, 320.0f, 240.0f, 0.0f, 0.0f, 1, true, 0,
                                ObjectKindPlayer, MoveModeNone, true, true, 0, 0));
  sprites->add(new SpriteObject(frameNumber, enemySprite, 0.0f, 0.0f, 0.0f, 0.0f, 1, true, 0, ObjectKindFirstEnemy,
                                MoveModeStraight, false, false, 60, 0));
  score = 0;
  spawnCount = 0;
  showPopups = true;

#ifdef VELSORA_DEBUG_VARIANT
  scene = SceneTitle;
  for (int& entry : ranking) entry = 0;
  menuCursor = TitleCursorStart;
#endif
}

void Game::update(int frameNumber) {
  switch (scene) {
    case SceneTitle:
      if (keyPressed(KeyEnter)) {
        difficulty = menuCursor;
        KitPlaySound(startSound, PlayAndWait, 1);
        KitPlaySound(bgm, PlayLooping, 1);
        scene = ScenePlay;
      } else if (keyPressed(KeySpace)) {
        loadRanking(ranking);
        KitPlaySound(rankingSound, PlayAndWait, 1);
        scene = SceneRanking;
      } else if (keyPressed(KeyRight)) {
        KitPlaySound(cursorSound, PlayAndWait, 1);
        menuCursor = (menuCursor + 1) % DifficultyCount;
      } else if (keyPressed(KeyLeft)) {
        KitPlaySound(cursorSound, PlayAndWait, 1);
        menuCursor = (menuCursor + DifficultyCount - 1) % DifficultyCount;
      }
      break;
    case ScenePlay:
      playFrame(frameNumber);
      break;
    case SceneRanking:
      if (keyPressed(KeySpace)) scene = SceneTitle;
      break;
    case SceneGameOver:
      if (keyPressed(KeyEnter)) {
        newGame(frameNumber);
        scene = SceneTitle;
      }
      break;
    default:
      break;
  }
}

void Game::playFrame(int frameNumber) {
  SpriteObject* player = sprites->at(0);

  if (keyHeld(KeyZ)) {
    player->speed = SpeedFast;
  } else if (keyHeld(KeyC)) {
    player->speed = SpeedSlow;
  } else {
    player->speed = SpeedNormal;
  }
  if (keyPressed(KeySpace)) showPopups = !showPopups;

  spawnEnemies(frameNumber, difficulty);

  // The hit was found by the last frame's test; this frame still runs on.
  if (player->life == 0) {
    loadRanking(ranking);
    insertScore(ranking, score);
    RankingTable copy;
    for (int i = 0; i < RankingSize; ++i) copy[static_cast<std::size_t>(i)] = ranking[i];
    saveRanking(copy);
    KitStopSound(bgm);
    scene = SceneGameOver;
  }

  // Each test on its own: Right wins over Left, Down over Up.
  player->vx = 0.0f;
  player->vy = 0.0f;
  if (keyHeld(KeyLeft)) player->vx = -StepPerSpeed * player->speed;
  if (keyHeld(KeyRight)) player->vx = StepPerSpeed * player->speed;
  if (keyHeld(KeyUp)) player->vy = -StepPerSpeed * player->speed;
  if (keyHeld(KeyDown)) player->vy = StepPerSpeed * player->speed;

  sprites->updateAll(frameNumber, bulletSprite, bounceBulletSprite, homingBulletSprite, score, difficulty);
  sprites->removeFirstDead();
  hitAndGraze(sprites, popup100Sprite, popup200Sprite, popup300Sprite, popup500Sprite, popup1000Sprite);
}

// The play rules are play/'s; the members hand them this game's state.
void Game::spawnEnemies(int frameNumber, int difficulty) {
  ::spawnEnemies(sprites, enemySprite, frameNumber, difficulty, score, spawnCount);
}

void Game::hitAndGraze(SpriteList* list, SpriteImage* popup100, SpriteImage* popup200, SpriteImage* popup300,
                       SpriteImage* popup500, SpriteImage* popup1000) {
  ::hitAndGraze(list, popup100, popup200, popup300, popup500, popup1000, showPopups, score);
}
