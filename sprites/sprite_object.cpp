// SpriteObject creation, motion and drawing. Every position step is a single
// float operation so each is rounded to single precision in this order.
#include "sprites/sprite_object.h"

#include "kit/kit.h"
#include "sprites/numbers.h"
#include "sprites/sprite_image.h"

namespace {

constexpr float ScreenWidth = 640.0f;
constexpr float ScreenHeight = 480.0f;
// Off-screen death limits for an object's top-left corner, whatever its size.
constexpr float DeathLeft = -25.0f;
constexpr float DeathRight = 665.0f;
constexpr float DeathTop = -25.0f;
constexpr float DeathBottom = 505.0f;
constexpr int FadeStep = 10;

}  // namespace

SpriteObject::SpriteObject(int tick, SpriteImage* sprite, float x, float y, float vx, float vy, int life,
                           bool collides, int fading, int kind, int moveMode, bool grazable, bool clampToScreen,
                           int fireInterval, int homingTicks)
    : tick(tick),
      animTick(tick),
      sprite(sprite),
      collides(collides),
      grazable(grazable),
      grazed(false),
      x(x),
      y(y),
      grazeX(0.0f),
      grazeY(0.0f),
      vx(vx),
      vy(vy),
      speed(0.0f),
      dead(false),
      life(life),
      clampToScreen(clampToScreen),
      fireTimer(fireInterval),
      fireInterval(fireInterval),
      closestDistance(100000.0f),
      fading(fading),
      alpha(256),
      moveMode(moveMode),
      shotSprite(nullptr),
      kind(kind),
      homingTicks(homingTicks) {}

float SpriteObject::centreX() const { return static_cast<float>(sprite->cellWidth / 2) + x; }
float SpriteObject::centreY() const { return static_cast<float>(sprite->cellHeight / 2) + y; }

void SpriteObject::move() {
  tick = wrapAdd(tick, 1);
  animTick = wrapAdd(animTick, 1);

  x = x + vx;
  y = y + vy;

  const float cellW = static_cast<float>(sprite->cellWidth);
  const float cellH = static_cast<float>(sprite->cellHeight);
  if (clampToScreen) {
    // Each test sees the position as the tests before it left it.
    if (x <= 0.0f) x = 0.0f;
    if (cellW + x >= ScreenWidth) x = ScreenWidth - cellW;
    if (y <= 0.0f) y = 0.0f;
    if (cellH + y >= ScreenHeight) y = ScreenHeight - cellH;
  } else {
    if (moveMode == MoveModeBounce) {
      // The mode is read once: at a corner both components turn in this same
      // move. The position is not corrected; the new velocity brings it back.
      if (x <= 0.0f) {
        vx = vx * -1.0f;
        moveMode = MoveModeStraight;
      }
      if (cellW + x >= ScreenWidth) {
        vx = vx * -1.0f;
        moveMode = MoveModeStraight;
      }
      if (y <= 0.0f) {
        vy = vy * -1.0f;
        moveMode = MoveModeStraight;
      }
      if (cellH + y >= ScreenHeight) {
        vy = vy * -1.0f;
        moveMode = MoveModeStraight;
      }
    }
    if (x <= DeathLeft || x >= DeathRight || y <= DeathTop || y >= DeathBottom) dead = true;
  }

  if (fireTimer != 0) fireTimer -= 1;

  if (fading == 1) {
    alpha = wrapAdd(alpha, -FadeStep);
    if (alpha <= 1) dead = true;
  }
}

void SpriteObject::drawObject() const {
  const SpriteImage& img = *sprite;
  int sourceLeft = img.srcX;
  if (img.frameCount > 1) {
    // Multi-cell strips start at the picture's left edge; srcX is not added.
    // Evaluated wide: a wrapped animTick must not overflow the product.
    long long cell = (static_cast<long long>(animTick) / img.frameTicks) % img.frameCount;
    sourceLeft = static_cast<int>(cell * img.cellWidth);
  }
  if (fading == 1) {
    KitSetBlendMode(1, alpha);
  } else if (fading == 0) {
    KitSetBlendMode(0, 256);
  }
  KitDrawImageRect(truncToInt(x), truncToInt(y), sourceLeft, img.srcY, img.cellWidth, img.cellHeight, img.image, 1,
                   0);
}
