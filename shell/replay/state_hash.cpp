// The checkpoint hash (see the header for the byte layout).
#include "shell/replay/state_hash.h"

#include <cstring>

#include "game/ranking.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

// The 64-bit FNV offset basis and prime; changing either changes every checkpoint hash.
constexpr std::uint64_t FnvOffset = 14695981039346656037ull;
constexpr std::uint64_t FnvPrime = 1099511628211ull;

struct Fnv {
  std::uint64_t h = FnvOffset;

  // FNV-1a order: xor the byte in first, then multiply.
  void byte(unsigned char b) {
    h ^= b;
    h *= FnvPrime;
  }
  // Lowest byte first, so the bytes are little-endian whatever the host's byte order.
  void u32(std::uint32_t v) {
    for (int b = 0; b < 4; ++b) byte(static_cast<unsigned char>(v >> (8 * b)));
  }
  // Keeps only the low 32 bits: -1 becomes 0xFFFFFFFF and is fed as FF FF FF FF.
  void i32(std::int64_t v) { u32(static_cast<std::uint32_t>(v)); }
  // Hashes the float's bit pattern, so 0.0f and -0.0f give different hashes.
  void f32(float f) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof f, "floats are 32 bits");
    std::memcpy(&bits, &f, sizeof bits);
    u32(bits);
  }
};

// A sprite's role is its index here plus one, so reordering this list changes every hash, while
// appending keeps the earlier numbers.
SpriteImage* const Game::*const spriteRoles[] = {
    &Game::playerSprite,       &Game::enemySprite,     &Game::bulletSprite,   &Game::bounceBulletSprite,
    &Game::homingBulletSprite, &Game::popup100Sprite,  &Game::popup200Sprite, &Game::popup300Sprite,
    &Game::popup500Sprite,     &Game::popup1000Sprite, &Game::titleSprite,
};

// Example: enemySprite gives 2; an image no listed field holds gives -1.
int spriteRole(const Game& g, const SpriteImage* s) {
  if (s == nullptr) return 0;
  int role = 1;
  for (SpriteImage* const Game::*field : spriteRoles) {
    if (g.*field == s) return role;
    ++role;
  }
  return -1;
}

}  // namespace

std::uint64_t gameStateHash(const Game& g, std::int64_t pass, const int (&ranking)[RankingSize]) {
  Fnv f;
  f.i32(pass);
  f.i32(g.scene);
  f.i32(g.difficulty);
  f.i32(g.menuCursor);
  f.i32(g.score);
  f.i32(g.spawnCount);
  f.i32(g.showPopups ? 1 : 0);
  for (int v : ranking) f.i32(v);
  // -1 stands where the object count would be, so a game without a list hashes unlike one with an
  // empty list (count 0).
  if (g.sprites == nullptr) {
    f.i32(-1);
    return f.h;
  }
  f.i32(static_cast<std::int64_t>(g.sprites->objects.size()));
  for (const SpriteObject* o : g.sprites->objects) {
    f.i32(o->kind);
    f.i32(spriteRole(g, o->sprite));
    for (float v : {o->x, o->y, o->vx, o->vy, o->speed, o->grazeX, o->grazeY}) f.f32(v);
    for (int v : {o->life, o->dead ? 1 : 0, o->collides ? 1 : 0, o->grazable ? 1 : 0, o->grazed ? 1 : 0,
                  o->clampToScreen ? 1 : 0, o->fireTimer, o->fireInterval}) {
      f.i32(v);
    }
    f.f32(o->closestDistance);
    for (int v : {o->fading, o->alpha, o->moveMode, o->homingTicks}) f.i32(v);
    f.i32(spriteRole(g, o->shotSprite));
  }
  return f.h;
}

// Hashes the encoded file bytes rather than the in-memory ints, so the hash follows the file's
// layout.
std::uint64_t tableHash(const RankingTable& table) {
  unsigned char bytes[RankingFileSize];
  encodeRankingFile(table.data(), bytes);
  Fnv f;
  for (unsigned char b : bytes) f.byte(b);
  return f.h;
}
