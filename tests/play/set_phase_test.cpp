// The phase choice at each shot: which bullet picture and move mode an enemy
// takes from the score, its kind and the difficulty.
#include "play_fixture.h"

namespace {

struct PhaseCase {
  int difficulty;
  int kind;
  int score;
  int startMode;  // the shooter's move mode before the call
  int mode;       // expected after
  int shot;       // 0 plain, 1 bounce, 2 homing
};

constexpr int Plain = 0, Bounce = 1, Homing = 2;

class SetPhase : public playtest::PlayFixture {};

TEST_F(SetPhase, ScoreThresholdsByDifficultyAndKind) {
  const PhaseCase cases[] = {
      // EXTREME: no base. Enemy 1 bounces from 41000, homes from 109000.
      {DifficultyExtreme, 1, 40999, 1, 1, Plain},
      {DifficultyExtreme, 1, 41000, 1, 2, Bounce},
      {DifficultyExtreme, 1, 108999, 1, 2, Bounce},
      {DifficultyExtreme, 1, 109000, 1, 3, Homing},
      // Enemy 5 homes first, at 99000, while enemies 1 to 4 still bounce.
      {DifficultyExtreme, 5, 64999, 1, 1, Plain},
      {DifficultyExtreme, 5, 65000, 1, 2, Bounce},
      {DifficultyExtreme, 5, 98999, 1, 2, Bounce},
      {DifficultyExtreme, 5, 99000, 1, 3, Homing},
      {DifficultyExtreme, 4, 99000, 1, 2, Bounce},
      {DifficultyExtreme, 6, 148999, 1, 2, Bounce},
      {DifficultyExtreme, 6, 149000, 1, 3, Homing},
      // EASY: everything 8000 later.
      {DifficultyEasy, 1, 48999, 1, 1, Plain},
      {DifficultyEasy, 1, 49000, 1, 2, Bounce},
      {DifficultyEasy, 5, 106999, 1, 2, Bounce},
      {DifficultyEasy, 5, 107000, 1, 3, Homing},
      {DifficultyEasy, 1, 41000, 1, 1, Plain},
      // NORMAL 4000, HARD 2000.
      {DifficultyNormal, 2, 50999, 1, 1, Plain},
      {DifficultyNormal, 2, 51000, 1, 2, Bounce},
      {DifficultyNormal, 3, 133000, 1, 3, Homing},
      {DifficultyNormal, 3, 132999, 1, 2, Bounce},
      {DifficultyHard, 9, 90999, 1, 1, Plain},
      {DifficultyHard, 9, 91000, 1, 2, Bounce},
      {DifficultyHard, 9, 180999, 1, 2, Bounce},
      {DifficultyHard, 9, 181000, 1, 3, Homing},
      {DifficultyHard, 7, 79000, 1, 2, Bounce},
      {DifficultyHard, 8, 171000, 1, 3, Homing},
      // Outside 0..3 counts as EXTREME.
      {4, 1, 41000, 1, 2, Bounce},
      {-1, 5, 99000, 1, 3, Homing},
      // Kinds that are not enemies only get the plain picture; the mode is
      // never reset, also for an enemy below every threshold.
      {DifficultyExtreme, 0, 2000000000, 0, 0, Plain},
      {DifficultyExtreme, 10, 2000000000, 1, 1, Plain},
      {DifficultyExtreme, 11, 2000000000, 3, 3, Plain},
      {DifficultyExtreme, 1, 0, 3, 3, Plain},
      {DifficultyExtreme, 2, 0, 2, 2, Plain},
  };
  SpriteImage* const shots[] = {game.bulletSprite, game.bounceBulletSprite, game.homingBulletSprite};
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " kind " << c.kind << " score "
                                    << c.score);
    SpriteObject shooter(0, game.enemySprite, 0.0f, 0.0f, 0.0f, 0.0f, 1, true, 0, c.kind, c.startMode, false,
                         false, 60, 0);
    list().setPhase(c.score, &shooter, game.bulletSprite, game.bounceBulletSprite, game.homingBulletSprite,
                    c.difficulty);
    EXPECT_EQ(shooter.moveMode, c.mode);
    EXPECT_EQ(shooter.shotSprite, shots[c.shot]);
  }
}

TEST_F(SetPhase, ThresholdPassedBetweenShotsActsAtTheNextShot) {
  game.difficulty = DifficultyExtreme;
  addPlayer(320.0f, 240.0f);
  SpriteObject* enemy = addEnemy(1, 0.0f, 0.0f);
  game.score = 40999;
  enemy->fireTimer = 1;
  updatePass();
  ASSERT_EQ(list().count(), 3u);
  EXPECT_EQ(list().at(2)->moveMode, MoveModeStraight);
  EXPECT_EQ(list().at(2)->sprite, game.bulletSprite);

  game.score = 41000;
  updatePass();  // no shot: nothing changes on the enemy
  EXPECT_EQ(enemy->moveMode, MoveModeStraight);
  enemy->fireTimer = 1;
  updatePass();
  ASSERT_EQ(list().count(), 4u);
  EXPECT_EQ(list().at(3)->moveMode, MoveModeBounce);
  EXPECT_EQ(list().at(3)->sprite, game.bounceBulletSprite);
  EXPECT_EQ(list().at(3)->homingTicks, 0);
}

}  // namespace
