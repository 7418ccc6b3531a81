// The enemy spawn schedule (see the header).
#include "play/spawn.h"

#include "play/difficulty.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

// One arrival: the enemy that comes once requiredCount enemies have spawned, while the score
// stands in [low, high) above the difficulty's base. kind is the new object's kind, and x and y
// are where it appears.
struct SpawnRow {
  int requiredCount;
  int low;   // included
  int high;  // excluded
  int kind;
  float x;
  float y;
};

const SpawnRow spawnTable[] = {
    {0, 1000, 3000, 2, 608.0f, 0.0f},    {1, 3000, 6000, 3, 0.0f, 448.0f},
    {2, 6000, 10000, 4, 608.0f, 448.0f}, {3, 10000, 15000, 5, 288.0f, 208.0f},
    {4, 15000, 20000, 6, 288.0f, 0.0f},  {5, 20000, 25000, 7, 288.0f, 448.0f},
    {6, 25000, 30000, 8, 0.0f, 208.0f},  {7, 30000, 35000, 9, 608.0f, 208.0f},
};

// Windows start later on easier difficulties. Easy adds 4000, so enemy two comes between 5000 and
// 6999 points instead of 1000 and 2999; Extreme and any unknown value add nothing.
int spawnBase(int difficulty) {
  switch (difficulty) {
    case DifficultyEasy:
      return 4000;
    case DifficultyNormal:
      return 2000;
    case DifficultyHard:
      return 1000;
    default:
      return 0;
  }
}

}  // namespace

void spawnEnemies(SpriteList* sprites, SpriteImage* enemySprite, int frameNumber, int difficulty, int score,
                  int& spawnCount) {
  const int base = spawnBase(difficulty);
  for (const SpawnRow& row : spawnTable) {
    // Rows are matched on the count first, so only the next enemy's row can fire. While the score
    // stands outside its window, no later enemy comes either, and the return after the append
    // allows one enemy per call.
    if (spawnCount != row.requiredCount) continue;
    if (score < base + row.low || score >= base + row.high) continue;
    sprites->add(new SpriteObject(frameNumber, enemySprite, row.x, row.y, 0.0f, 0.0f, 1, true, 0, row.kind,
                                  MoveModeStraight, false, false, 60, 0));
    spawnCount += 1;
    return;
  }
}
