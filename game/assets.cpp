// Loading the pictures and sounds, and cutting the eleven sprite images from
// the pictures. Both run once in the program's life (the debug build rebuilds
// the images at every new game).
#include "game/game.h"
#include "game/game_files.h"
#include "kit/kit.h"
#include "sprites/sprite_image.h"

namespace {

constexpr int SoundBuffers = 3;
constexpr int NoSharedSound = -1;
// Music stays compressed in memory and is decoded while it plays.
constexpr int SoundModeStreamed = 2;

struct SpriteRow {
  SpriteImage* Game::*field;
  int Game::*picture;
  int srcX, srcY, width, height, frameCount, frameTicks;
};

// The eleven sprite images, in the order they are built.
const SpriteRow spriteTable[] = {
    {&Game::playerSprite, &Game::playerSheet, 0, 0, 32, 32, 3, 15},
    {&Game::enemySprite, &Game::enemySheet, 0, 128, 32, 32, 3, 10},
    {&Game::bulletSprite, &Game::bulletSheet, 0, 0, 8, 8, 1, 1},
    {&Game::bounceBulletSprite, &Game::bulletSheet, 8, 0, 8, 8, 1, 1},
    {&Game::homingBulletSprite, &Game::bulletSheet, 16, 0, 8, 8, 1, 1},
    {&Game::popup100Sprite, &Game::effectSheet, 0, 64, 128, 64, 1, 1},
    {&Game::popup200Sprite, &Game::effectSheet, 0, 128, 128, 64, 1, 1},
    {&Game::popup300Sprite, &Game::effectSheet, 0, 192, 128, 64, 1, 1},
    {&Game::popup500Sprite, &Game::effectSheet, 0, 256, 128, 64, 1, 1},
    {&Game::popup1000Sprite, &Game::effectSheet, 0, 320, 128, 64, 1, 1},
    {&Game::titleSprite, &Game::titleImage, 0, 0, 640, 480, 1, 1},
};

}  // namespace

void Game::loadAssets() {
  playerSheet = KitLoadImage(gameFile::chara, 0);
  enemySheet = KitLoadImage(gameFile::chara, 0);
  bulletSheet = KitLoadImage(gameFile::bullets, 0);
  effectSheet = KitLoadImage(gameFile::effects, 0);
  titleImage = KitLoadImage(gameFile::title, 0);
  cursorSound = KitLoadSound(gameFile::cursorSound, SoundBuffers, NoSharedSound);
  startSound = KitLoadSound(gameFile::startSound, SoundBuffers, NoSharedSound);
  rankingSound = KitLoadSound(gameFile::rankingSound, SoundBuffers, NoSharedSound);
  KitSetSoundLoadMode(SoundModeStreamed);
  bgm = KitLoadSound(gameFile::music, SoundBuffers, NoSharedSound);
}

void Game::buildSprites() {
  for (const SpriteRow& row : spriteTable) {
    SpriteImage*& slot = this->*row.field;
    if (slot != nullptr) continue;
    slot = new SpriteImage(this->*row.picture, row.srcX, row.srcY, row.width, row.height, row.frameCount,
                           row.frameTicks, true);
  }
}

void Game::freeSprites() {
  for (const SpriteRow& row : spriteTable) {
    SpriteImage*& slot = this->*row.field;
    delete slot;
    slot = nullptr;
  }
}
