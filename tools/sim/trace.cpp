// Trace lines: every field a test or a replay check may compare, with floats
// printed so that they read back as the same single-precision value.
//
// Written by hand rather than with a JSON library: building the same
// 300-object line with nlohmann::json and dumping it was measured no faster
// (about 1 ms a line either way), and a library prints floats in its own
// shortest form, which would change every trace and golden hash there is.
#include "tools/sim/trace.h"

#include <cstdio>

#include "game/game.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

void appendInt(std::string& out, long long v) { out += std::to_string(v); }

void appendFloat(std::string& out, float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  out += buf;
}

// The Game field an image came from, without the word Sprite.
const char* spriteName(const Game& g, const SpriteImage* s) {
  if (s == nullptr) return nullptr;
  struct Named {
    SpriteImage* const Game::*field;
    const char* name;
  };
  static const Named names[] = {
      {&Game::playerSprite, "player"},
      {&Game::enemySprite, "enemy"},
      {&Game::bulletSprite, "bullet"},
      {&Game::bounceBulletSprite, "bounceBullet"},
      {&Game::homingBulletSprite, "homingBullet"},
      {&Game::popup100Sprite, "popup100"},
      {&Game::popup200Sprite, "popup200"},
      {&Game::popup300Sprite, "popup300"},
      {&Game::popup500Sprite, "popup500"},
      {&Game::popup1000Sprite, "popup1000"},
      {&Game::titleSprite, "title"},
  };
  for (const Named& n : names) {
    if (g.*n.field == s) return n.name;
  }
  return nullptr;
}

void appendSprite(std::string& out, const Game& g, const SpriteImage* s) {
  const char* name = spriteName(g, s);
  if (name == nullptr) {
    out += "null";
  } else {
    out += '"';
    out += name;
    out += '"';
  }
}

}  // namespace

void appendTraceLine(const Game& g, int frameNumber, std::string& out) {
  out += "{\"frame\":";
  appendInt(out, frameNumber);
  out += ",\"scene\":";
  appendInt(out, g.scene);
  out += ",\"difficulty\":";
  appendInt(out, g.difficulty);
  out += ",\"menuCursor\":";
  appendInt(out, g.menuCursor);
  out += ",\"score\":";
  appendInt(out, g.score);
  out += ",\"spawnCount\":";
  appendInt(out, g.spawnCount);
  out += ",\"showPopups\":";
  appendInt(out, g.showPopups ? 1 : 0);
  out += ",\"ranking\":[";
  for (int i = 0; i < RankingSize; ++i) {
    if (i) out += ',';
    appendInt(out, g.ranking[i]);
  }
  out += "],\"objects\":[";
  bool first = true;
  for (const SpriteObject* o : g.sprites->objects) {
    if (!first) out += ',';
    first = false;
    out += '[';
    appendInt(out, o->kind);
    out += ',';
    appendInt(out, o->tick);
    out += ',';
    appendInt(out, o->animTick);
    out += ',';
    appendSprite(out, g, o->sprite);
    const float floats1[] = {o->x, o->y, o->vx, o->vy, o->speed, o->grazeX, o->grazeY};
    for (float f : floats1) {
      out += ',';
      appendFloat(out, f);
    }
    const long long ints1[] = {o->life,   o->dead,          o->collides,  o->grazable,
                               o->grazed, o->clampToScreen, o->fireTimer, o->fireInterval};
    for (long long v : ints1) {
      out += ',';
      appendInt(out, v);
    }
    out += ',';
    appendFloat(out, o->closestDistance);
    const long long ints2[] = {o->fading, o->alpha, o->moveMode, o->homingTicks};
    for (long long v : ints2) {
      out += ',';
      appendInt(out, v);
    }
    out += ',';
    appendSprite(out, g, o->shotSprite);
    out += ']';
  }
  out += "]}\n";
}
