// The checkpoint hash of a replay: FNV-1a (64 bits) over a fixed byte layout
// of the state that decides what the game plays and shows, so that the same
// run gives the same hash with every compiler and on every platform. Each
// value is written as a little-endian 32-bit integer in a fixed order (floats
// by their bit patterns), never as struct memory with its padding:
//
//   pass, scene, difficulty, menuCursor, score, spawnCount, showPopups,
//   the ten ranking values, the number of objects, then per object in list
//   order: kind, sprite, x, y, vx, vy, speed, grazeX, grazeY, life, dead,
//   collides, grazable, grazed, clampToScreen, fireTimer, fireInterval,
//   closestDistance, fading, alpha, moveMode, homingTicks, shotSprite
//
// A sprite is named by the Game field holding its image (0 for none, 1 for
// playerSprite, ... in the order of spriteRoles in state_hash.cpp). The
// objects' tick and animTick are left out: they only set the animation phase,
// which follows the frame number, and the last game's replay runs at other
// frame numbers than the session it came from. `pass` is the pass number in
// the replay file (the frame number when a run starts with it).
#pragma once

#include <cstdint>

#include "game/game.h"

// The state after pass `pass`, with `ranking` for the Game's table (the
// recorder of the last game gives the table a fresh program holds).
std::uint64_t gameStateHash(const Game& game, std::int64_t pass, const int (&ranking)[RankingSize]);
inline std::uint64_t gameStateHash(const Game& game, std::int64_t pass) {
  return gameStateHash(game, pass, game.ranking);
}

// The hash of a ranking table's 40 bytes as "data.dat" holds them.
std::uint64_t tableHash(const RankingTable& table);
