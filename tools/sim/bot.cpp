// Autoplay: menus by presses, play by a short look-ahead. The look-ahead
// assumes every bullet keeps its velocity; homing bullets are slow enough
// that re-deciding every frame makes up for it.
#include "tools/sim/bot.h"

#include <cmath>
#include <limits>

#include "game/game.h"
#include "game/keys.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

constexpr int Horizon = 14;
constexpr float Reach = 120.0f;  // bullets farther than this are ignored

struct Move {
  int dx, dy;    // -1, 0, 1
  int speedKey;  // 0 none, KeyZ, KeyC
  float speed;
};

float speedOf(int key) { return key == KeyZ ? 1.5f : key == KeyC ? 0.7f : 1.0f; }

// Danger and reward of holding one move for the horizon.
double rate(const SpriteList& list, const SpriteObject& player, const Move& m) {
  const float step = 4.0f * m.speed;
  float px = player.x, py = player.y;
  double value = 0.0;
  for (int t = 1; t <= Horizon; ++t) {
    px += static_cast<float>(m.dx) * step;
    py += static_cast<float>(m.dy) * step;
    if (px < 0) px = 0;
    if (px > 608) px = 608;
    if (py < 0) py = 0;
    if (py > 448) py = 448;
    const float pcx = px + 16.0f, pcy = py + 16.0f;
    const double weight = 1.0 + (Horizon - t) * 0.5;
    bool first = true;
    for (const SpriteObject* o : list.objects) {
      if (first) {  // the player itself
        first = false;
        continue;
      }
      if (!o->collides) continue;
      const float hw = static_cast<float>(o->sprite->cellWidth) / 2.0f;
      const float hh = static_cast<float>(o->sprite->cellHeight) / 2.0f;
      const float ocx = o->x + hw + o->vx * static_cast<float>(t);
      const float ocy = o->y + hh + o->vy * static_cast<float>(t);
      const float ax = std::fabs(ocx - pcx), ay = std::fabs(ocy - pcy);
      if (ax > Reach || ay > Reach) continue;
      // Hit box is 4x4 around the centre: contact below hw + 2; keep a margin.
      const float gapX = ax - (hw + 2.0f), gapY = ay - (hh + 2.0f);
      const float gap = gapX > gapY ? gapX : gapY;
      if (gap < 3.0f)
        value -= 1000.0 * weight * (4.0 - gap);
      else if (o->kind == ObjectKindBullet && !o->grazed) {
        const double d = std::sqrt(ax + ax + ay * ay);
        if (d > 4.0 && d <= 19.0) value += 2.0 / t;
      }
    }
  }
  // Stay away from the walls and corners, where bullets pin the player.
  const float cx = px + 16.0f - 320.0f, cy = py + 16.0f - 240.0f;
  value -= 0.002 * (cx * cx + cy * cy);
  return value;
}

}  // namespace

void Bot::choose(const Game* game) {
  keys.clear();
  if (game == nullptr) return;
  if (game->scene != ScenePlay) {
    if (releaseNext) {
      releaseNext = false;
      return;
    }
    releaseNext = true;
    if (game->scene == SceneTitle && game->menuCursor != difficulty) {
      keys.push_back(KeyRight);
    } else if (game->scene == SceneRanking) {
      keys.push_back(KeySpace);
    } else {
      keys.push_back(KeyEnter);
    }
    return;
  }

  const SpriteObject* player = game->sprites->at(0);
  static const int speedKeys[3] = {0, KeyZ, KeyC};
  Move best{0, 0, 0, 1.0f};
  double bestValue = -std::numeric_limits<double>::infinity();
  for (int sk : speedKeys) {
    // Standing still is tried first, so it wins a tie.
    for (int dy : {0, -1, 1}) {
      for (int dx : {0, -1, 1}) {
        Move m{dx, dy, sk, speedOf(sk)};
        double v = rate(*game->sprites, *player, m);
        if (v > bestValue) {
          bestValue = v;
          best = m;
        }
      }
    }
  }
  if (best.dx < 0) keys.push_back(KeyLeft);
  if (best.dx > 0) keys.push_back(KeyRight);
  if (best.dy < 0) keys.push_back(KeyUp);
  if (best.dy > 0) keys.push_back(KeyDown);
  if (best.speedKey) keys.push_back(best.speedKey);
}
