// The spawn schedule: score windows shifted by the difficulty base, one
// enemy per call at most, a skipped window lost for good.
#include <climits>

#include "play_fixture.h"

namespace {

// Maps a difficulty from 0 to 3 to its score offset (Easy 4000, Normal 2000, Hard 1000, Extreme
// 0); anything outside falls back to 0, so difficulty 9 spawns at 1000 as on EXTREME.
int baseOf(int difficulty) {
  const int bases[] = {4000, 2000, 1000, 0};
  return difficulty >= 0 && difficulty <= 3 ? bases[difficulty] : 0;
}

class Spawn : public playtest::PlayFixture {
 protected:
  // Leaves the player at index 0 and one enemy of kind 1 at index 1, so an untouched list holds
  // two objects.
  void SetUp() override {
    PlayFixture::SetUp();
    addPlayer(320.0f, 240.0f);
    addEnemy(1, 0.0f, 0.0f);
  }
  // Calls the schedule once with this score; the kind it created, or 0.
  int spawnAt(int score, int difficulty, int frame = 1) {
    game.score = score;
    const std::size_t before = list().count();
    game.spawnEnemies(frame, difficulty);
    // An unchanged count means no spawn, reported as kind 0.
    if (list().count() == before) return 0;
    EXPECT_EQ(list().count(), before + 1);
    // The new object is appended, so it sits at the old count's index.
    return list().at(static_cast<int>(before))->kind;
  }
};

struct WindowCase {
  int difficulty;
  int score;
  // The number already spawned, which picks the only window that can spawn next.
  int spawnCount;
  int kind;  // 0: nothing
};

TEST_F(Spawn, WindowBoundsAndRequiredCount) {
  const WindowCase cases[] = {
      {DifficultyExtreme, 999, 0, 0},
      {DifficultyExtreme, 1000, 0, 2},
      {DifficultyExtreme, 2999, 0, 2},
      {DifficultyExtreme, 3000, 0, 0},
      {DifficultyExtreme, 3000, 1, 3},
      {DifficultyExtreme, 2999, 1, 0},
      {DifficultyExtreme, 5999, 1, 3},
      {DifficultyExtreme, 6000, 1, 0},
      {DifficultyExtreme, 34999, 7, 9},
      {DifficultyExtreme, 35000, 7, 0},
      {DifficultyHard, 1999, 0, 0},
      {DifficultyHard, 2000, 0, 2},
      {DifficultyNormal, 2999, 0, 0},
      {DifficultyNormal, 3000, 0, 2},
      {DifficultyEasy, 4999, 0, 0},
      {DifficultyEasy, 5000, 0, 2},
      {DifficultyEasy, 7000, 0, 0},
      {DifficultyEasy, 7000, 1, 3},
      {9, 1000, 0, 2},
      {-3, 999, 0, 0},
      {DifficultyExtreme, INT_MAX, 8, 0},
      {DifficultyExtreme, 100000, 8, 0},
      {DifficultyEasy, 20000, 4, 6},
      {DifficultyEasy, 20000, 3, 0},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " score " << c.score << " count "
                                    << c.spawnCount);
    // Clearing drops the SetUp enemy, so each case starts from the player alone.
    list().clear();
    addPlayer(320.0f, 240.0f);
    game.spawnCount = c.spawnCount;
    EXPECT_EQ(spawnAt(c.score, c.difficulty), c.kind);
    // The count grows by exactly one when, and only when, an enemy came.
    EXPECT_EQ(game.spawnCount, c.spawnCount + (c.kind ? 1 : 0));
  }
}

struct PlaceRow {
  int kind;
  float x, y;
};

TEST_F(Spawn, EachDifficultyBringsTheEightInOrderAtTheirPlaces) {
  const PlaceRow places[] = {
      {2, 608.0f, 0.0f}, {3, 0.0f, 448.0f},   {4, 608.0f, 448.0f}, {5, 288.0f, 208.0f},
      {6, 288.0f, 0.0f}, {7, 288.0f, 448.0f}, {8, 0.0f, 208.0f},   {9, 608.0f, 208.0f},
  };
  // Each window ends where the next starts; the last one ends at 34999, all shifted by the
  // difficulty's base.
  const int lows[] = {1000, 3000, 6000, 10000, 15000, 20000, 25000, 30000};
  for (int difficulty = DifficultyEasy; difficulty <= DifficultyExtreme; ++difficulty) {
    SCOPED_TRACE(testing::Message() << "difficulty " << difficulty);
    list().clear();
    addPlayer(320.0f, 240.0f);
    game.spawnCount = 0;
    for (int row = 0; row < 8; ++row) {
      const int score = baseOf(difficulty) + lows[row];
      ASSERT_EQ(spawnAt(score, difficulty, 40 + row), places[row].kind);
      // The first call already raised the count, so the same score now lies below the next window.
      EXPECT_EQ(spawnAt(score, difficulty), 0) << "a second call in the same window";
      // Index 0 is the player, so the enemy from row r sits at r + 1.
      const SpriteObject* e = list().at(row + 1);
      EXPECT_EQ(e->x, places[row].x);
      EXPECT_EQ(e->y, places[row].y);
      EXPECT_EQ(e->tick, 40 + row);
      EXPECT_EQ(e->sprite, game.enemySprite);
      EXPECT_EQ(e->fireTimer, 60);
      EXPECT_EQ(e->fireInterval, 60);
      EXPECT_EQ(e->moveMode, MoveModeStraight);
      EXPECT_TRUE(e->collides);
      EXPECT_FALSE(e->grazable);
      EXPECT_FALSE(e->clampToScreen);
      EXPECT_EQ(e->vx, 0.0f);
      EXPECT_EQ(e->vy, 0.0f);
    }
    EXPECT_EQ(game.spawnCount, 8);
    for (int score : {baseOf(difficulty) + 35000, baseOf(difficulty) + 1000, 1000000, INT_MAX}) {
      EXPECT_EQ(spawnAt(score, difficulty), 0) << "after all eight, score " << score;
    }
  }
}

TEST_F(Spawn, SkippedWindowIsLostForGood) {
  EXPECT_EQ(spawnAt(999, DifficultyExtreme), 0);
  // 3000 belongs to count 1's window, but the count is still 0; since only a spawn raises it, no
  // later window can ever match.
  EXPECT_EQ(spawnAt(3000, DifficultyExtreme), 0);  // jumped over 1000..2999
  for (int score = 3000; score <= 40000; score += 250) {
    ASSERT_EQ(spawnAt(score, DifficultyExtreme), 0) << score;
  }
  EXPECT_EQ(game.spawnCount, 0);
  EXPECT_EQ(list().count(), 2u);
}

}  // namespace
