// The update pass: homing steer, motion and enemy fire in one walk over the
// sprite list, and the choice of each shot's bullet kind from the score.
#include <cmath>

#include "play/aim.h"
#include "play/random.h"
#include "play/wall_clock.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

constexpr int HomingFrames = 120;

struct FireRow {
  int drawRange;  // new timer = fireInterval + (draw mod drawRange) - shift
  int shift;
  int phaseBase;
};

// By difficulty; anything past EXTREME is treated as EXTREME.
const FireRow fireTable[4] = {
    {401, 5, 8000},
    {301, 10, 4000},
    {151, 15, 2000},
    {86, 30, 0},
};

const FireRow& fireRow(int difficulty) {
  return (difficulty >= 0 && difficulty <= 3) ? fireTable[difficulty] : fireTable[3];
}

struct PhaseRow {
  int kind;
  int bounceFrom;
  int homingFrom;
};

// Thresholds above the phase base. Enemy 5 homes first, below enemies 1 to 4.
const PhaseRow phaseTable[9] = {
    {1, 41000, 109000}, {2, 47000, 119000}, {3, 53000, 129000}, {4, 59000, 139000}, {5, 65000, 99000},
    {6, 71000, 149000}, {7, 77000, 159000}, {8, 83000, 169000}, {9, 89000, 179000},
};

}  // namespace

Direction aimDirection(float dx, float dy) {
  // A detour through degrees; every step is rounded to single precision.
  float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  float deg = a / AimPi;
  deg = deg * 180.0f;
  deg = deg + 360.0f;
  float rad = deg * AimPi;
  rad = rad / 180.0f;
  Direction d;
  d.cx = static_cast<float>(std::cos(static_cast<double>(rad)));
  d.cy = static_cast<float>(std::sin(static_cast<double>(rad)));
  return d;
}

void SpriteList::updateAll(int frameNumber, SpriteImage* bulletSprite, SpriteImage* bounceBulletSprite,
                           SpriteImage* homingBulletSprite, int score, int difficulty) {
  // The generator is seeded from the wall-clock second before the pass and
  // again after every shot, so all draws within one second repeat the same
  // short sequence: enemies firing in the same second get the same bullet
  // speed and the same next delay. That is how the game picks them, not a
  // weak source of randomness to improve; the clock goes through a seam
  // (play/wall_clock.h) so the simulator can decide it.
  seedFromWallClock();
  // The end is looked up after each object, so bullets fired in this pass are
  // moved in it too.
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    SpriteObject* o = *it;

    if (o->homingTicks > 0 && o->moveMode == MoveModeHoming && o->kind == ObjectKindBullet) {
      o->homingTicks -= 1;
      if (o->homingTicks == 1) o->moveMode = MoveModeBounce;
      const SpriteObject* target = findKind(ObjectKindPlayer);
      Direction d = aimDirection(target->centreX() - o->centreX(), target->centreY() - o->centreY());
      const int s = gameRandom() % 2 + 1;
      o->vx = d.cx * static_cast<float>(s);
      o->vy = d.cy * static_cast<float>(s);
    }

    o->move();

    if (o->fireTimer == 0 && o->fireInterval > 0) {
      const SpriteObject* target = findKind(ObjectKindPlayer);
      const float dx = target->centreX() - o->centreX();
      const float dy = target->centreY() - o->centreY();
      const int s = gameRandom() % 4 + 2;  // drawn before the aim
      Direction d = aimDirection(dx, dy);
      const float bulletVx = d.cx * static_cast<float>(s);
      const float bulletVy = d.cy * static_cast<float>(s);
      setPhase(score, o, bulletSprite, bounceBulletSprite, homingBulletSprite, difficulty);
      add(new SpriteObject(frameNumber, o->shotSprite, o->centreX(), o->centreY(), bulletVx, bulletVy, 1, true, 0,
                           ObjectKindBullet, o->moveMode, true, false, 0,
                           o->moveMode == MoveModeHoming ? HomingFrames : 0));
      seedFromWallClock();
      const FireRow& row = fireRow(difficulty);
      o->fireTimer = o->fireInterval + gameRandom() % row.drawRange - row.shift;
    }
  }
}

void SpriteList::setPhase(int score, SpriteObject* shooter, SpriteImage* bulletSprite,
                          SpriteImage* bounceBulletSprite, SpriteImage* homingBulletSprite, int difficulty) {
  const int base = fireRow(difficulty).phaseBase;
  // The move mode is not reset: below every threshold the shooter keeps its own.
  shooter->shotSprite = bulletSprite;
  for (const PhaseRow& row : phaseTable) {
    if (shooter->kind == row.kind && score >= base + row.bounceFrom) {
      shooter->moveMode = MoveModeBounce;
      shooter->shotSprite = bounceBulletSprite;
    }
  }
  for (const PhaseRow& row : phaseTable) {
    if (shooter->kind == row.kind && score >= base + row.homingFrom) {
      shooter->moveMode = MoveModeHoming;
      shooter->shotSprite = homingBulletSprite;
    }
  }
}
