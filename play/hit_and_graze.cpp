// The hit test and graze scoring (see the header).
#include "play/hit_and_graze.h"

#include <climits>
#include <cmath>

#include "sprites/numbers.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

constexpr float GrazeReach = 19.0f;
constexpr float GrazeFloor = 3.0f;
constexpr float HitBoxCentre = 16.0f;  // a constant, not the player's sprite
constexpr float HitBoxHalf = 2.0f;

struct GrazeTier {
  float below;  // closest approach under this bound (the last is closed at 19)
  int points;
  int popup;  // index into the popup images, 100 first
};

const GrazeTier grazeTiers[5] = {
    {5.0f, 1000, 4}, {7.5f, 500, 3}, {10.5f, 300, 2}, {14.0f, 200, 1}, {GrazeReach, 100, 0},
};

const GrazeTier& tierFor(float closest) {
  for (int i = 0; i < 4; ++i) {
    if (closest < grazeTiers[i].below) return grazeTiers[i];
  }
  return grazeTiers[4];
}

// Points saturate at the largest int instead of overflowing.
int addPoints(int score, int points) { return score > INT_MAX - points ? INT_MAX : score + points; }

}  // namespace

void hitAndGraze(SpriteList* list, SpriteImage* popup100, SpriteImage* popup200, SpriteImage* popup300,
                 SpriteImage* popup500, SpriteImage* popup1000, bool showPopups, int& score) {
  SpriteImage* const popups[5] = {popup100, popup200, popup300, popup500, popup1000};
  SpriteObject* player = list->at(0);

  const float cx = player->x + HitBoxCentre;
  const float cy = player->y + HitBoxCentre;
  const int left = truncToInt(cx - HitBoxHalf);
  const int right = truncToInt(cx + HitBoxHalf);
  const int top = truncToInt(cy - HitBoxHalf);
  const int bottom = truncToInt(cy + HitBoxHalf);

  auto it = list->objects.begin();
  if (it == list->objects.end()) return;
  // A popup appended below is reached later in this same walk.
  for (++it; it != list->objects.end(); ++it) {
    SpriteObject* o = *it;

    if (player->collides && o->collides) {
      if (static_cast<float>(right) > o->x &&
          o->x + static_cast<float>(o->sprite->cellWidth) > static_cast<float>(left) &&
          static_cast<float>(bottom) > o->y &&
          o->y + static_cast<float>(o->sprite->cellHeight) > static_cast<float>(top)) {
        player->life = 0;
      }
    }

    const float playerX = player->centreX();
    const float playerY = player->centreY();
    float dx = playerX - o->centreX();
    float dy = playerY - o->centreY();
    if (dx < 0.0f) dx = -dx;
    if (dy < 0.0f) dy = -dy;
    // Twice dx, not dx squared: the graze zone is wide and flat on purpose.
    const float sum = dx + dx + dy * dy;
    const float d = static_cast<float>(std::sqrt(static_cast<double>(sum)));

    if (d == 0.0f) return;  // a dead centre ends this frame's walk

    if (d <= GrazeReach && d > GrazeFloor && d < o->closestDistance) {
      o->closestDistance = d;
      player->grazeX = playerX;
      player->grazeY = playerY;
    }

    const float c = o->closestDistance;
    if (o->grazable && list->at(0)->life > 0 && !o->grazed && c >= GrazeFloor && c <= GrazeReach &&
        d > GrazeReach) {
      const GrazeTier& tier = tierFor(c);
      if (showPopups) {
        list->add(new SpriteObject(o->tick, popups[tier.popup], player->grazeX,
                                   player->grazeY - static_cast<float>(15 * o->sprite->cellHeight), 0.0f, 0.0f, 1,
                                   false, 1, ObjectKindPopup, MoveModeNone, false, false, 0, 0));
      }
      o->grazed = true;
      score = addPoints(score, tier.points);
    }
  }
}
