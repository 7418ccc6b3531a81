// SpriteObject: every object on the play field (player, enemy, bullet, score
// popup) is this one record; values fixed at creation decide how it moves,
// collides, scores and fades.
#pragma once

class SpriteImage;

enum ObjectKind {
  ObjectKindPlayer = 0,
  ObjectKindFirstEnemy = 1,
  ObjectKindLastEnemy = 9,
  ObjectKindBullet = 10,
  ObjectKindPopup = 11,
};

enum MoveMode {
  MoveModeNone = 0,
  MoveModeStraight = 1,
  MoveModeBounce = 2,  // turns once at the first screen edge it touches
  MoveModeHoming = 3,
};

class SpriteObject {
 public:
  SpriteObject(int tick, SpriteImage* sprite, float x, float y, float vx, float vy, int life, bool collides,
               int fading, int kind, int moveMode, bool grazable, bool clampToScreen, int fireInterval,
               int homingTicks);

  // One frame of motion: count, move, clamp or bounce and die off screen,
  // fire-timer count-down, fading.
  void move();
  // Draws the current cell with the object's blend setting.
  void drawObject() const;

  // Cell centre; each half is an integer division turned into a float.
  float centreX() const;
  float centreY() const;

  int tick;
  int animTick;
  SpriteImage* sprite;  // not owned
  bool collides;
  bool grazable;
  bool grazed;
  float x;
  float y;
  float grazeX;  // player only
  float grazeY;  // player only
  float vx;
  float vy;
  float speed;  // player only
  bool dead;
  int life;
  bool clampToScreen;
  int fireTimer;
  int fireInterval;  // 0: never fires
  float closestDistance;
  int fading;
  int alpha;
  int moveMode;
  SpriteImage* shotSprite;  // enemy only; not owned
  int kind;
  int homingTicks;  // bullet only
};
