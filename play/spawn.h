// The enemy spawn schedule: enemies two to nine arrive, one at a time, as the
// score passes the difficulty's windows.
#pragma once

class SpriteImage;
class SpriteList;

// Appends the next enemy to `sprites` when `score` stands in its window for
// `difficulty`, created in `frameNumber`; `spawnCount` counts the enemies
// appended so far and rises by one with each.
void spawnEnemies(SpriteList* sprites, SpriteImage* enemySprite, int frameNumber, int difficulty, int score,
                  int& spawnCount);
