// The hit test and graze scoring: the player's 4-pixel hit box, the flat
// graze distance (twice dx, dy squared), closest approaches, tiers, popups and
// the walk that a dead centre cuts short.
#include <climits>
#include <cmath>

#include "play_fixture.h"
#include "sprites/sprite_image.h"

namespace {

// The player stands at (100, 100), so its centre is (116, 116) and its hit box
// runs from 114 to 118 on both axes. Bullets are 8x8, centre at +4.
constexpr float PlayerAt = 100.0f;
constexpr float Centre = 116.0f;

class HitAndGraze : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    player = addPlayer(PlayerAt, PlayerAt);
    game.showPopups = true;
  }

  // A bullet whose centre lies (dx, dy) from the player's centre.
  SpriteObject* bulletAt(float dx, float dy) { return addBullet(Centre + dx - 4.0f, Centre + dy - 4.0f); }
  static void placeAt(SpriteObject* o, float dx, float dy, float centreX = Centre, float centreY = Centre) {
    o->x = centreX + dx - 4.0f;
    o->y = centreY + dy - 4.0f;
  }
  // A bullet that came within reach earlier and is now out of it.
  SpriteObject* readyToScore(float closest) {
    SpriteObject* b = bulletAt(200.0f, 0.0f);
    b->closestDistance = closest;
    return b;
  }

  SpriteObject* player = nullptr;
};

struct HitCase {
  float x, y;
  bool hit;
};

TEST_F(HitAndGraze, HitBoxIsFourPixelsAroundThePlayerCentre) {
  const HitCase cases[] = {
      {118.0f, 110.0f, false}, {117.5f, 110.0f, true}, {106.0f, 110.0f, false}, {106.5f, 110.0f, true},
      {110.0f, 118.0f, false}, {110.0f, 117.5f, true}, {110.0f, 106.0f, false}, {110.0f, 106.5f, true},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bullet at " << c.x << "," << c.y);
    list().clear();
    player = addPlayer(PlayerAt, PlayerAt);
    addBullet(c.x, c.y);
    hitAndGraze();
    EXPECT_EQ(player->life, c.hit ? 0 : 1);
  }
}

TEST_F(HitAndGraze, DeadCentreEndsTheWalk) {
  for (bool deadCentre : {false, true}) {
    SCOPED_TRACE(deadCentre ? "with an object on the player's centre" : "without");
    list().clear();
    player = addPlayer(PlayerAt, PlayerAt);
    game.score = 0;
    readyToScore(15.0f);  // before it: still scores 100
    if (deadCentre) {
      SpriteObject* onCentre = bulletAt(0.0f, 0.0f);
      onCentre->collides = false;
    }
    SpriteObject* after = readyToScore(10.0f);  // 300
    addBullet(117.5f, 110.0f);                  // overlaps the hit box
    hitAndGraze();
    EXPECT_EQ(game.score, deadCentre ? 100 : 400);
    EXPECT_EQ(after->grazed, !deadCentre);
    EXPECT_EQ(player->life, deadCentre ? 1 : 0);
  }
}

struct ApproachCase {
  float dx, dy;
  float closest;  // 100000 when not recorded
  int points;
  SpriteImage* Game::*popup;
};

TEST_F(HitAndGraze, ClosestApproachPicksTheTier) {
  // d = sqrt(dx + dx + dy * dy), so with dy = 0 a distance d needs dx = d * d / 2.
  const ApproachCase cases[] = {
      {4.5f, 0.0f, 100000.0f, 0, nullptr},  // exactly 3: not recorded
      {0.0f, 3.0f, 100000.0f, 0, nullptr},
      {8.0f, 0.0f, 4.0f, 1000, &Game::popup1000Sprite},
      {12.5f, 0.0f, 5.0f, 500, &Game::popup500Sprite},
      {28.0f, 0.0f, std::sqrt(56.0f), 500, &Game::popup500Sprite},
      {28.125f, 0.0f, 7.5f, 300, &Game::popup300Sprite},
      {55.0f, 0.0f, std::sqrt(110.0f), 300, &Game::popup300Sprite},
      {55.125f, 0.0f, 10.5f, 200, &Game::popup200Sprite},
      {97.5f, 0.0f, std::sqrt(195.0f), 200, &Game::popup200Sprite},
      {98.0f, 0.0f, 14.0f, 100, &Game::popup100Sprite},
      {100.0f, 0.0f, std::sqrt(200.0f), 100, &Game::popup100Sprite},  // level, 100 pixels aside
      {180.5f, 0.0f, 19.0f, 100, &Game::popup100Sprite},              // exactly 19: recorded
      {0.0f, 19.0f, 19.0f, 100, &Game::popup100Sprite},
      {0.0f, 12.0f, 12.0f, 200, &Game::popup200Sprite},
      {-55.125f, 0.0f, 10.5f, 200, &Game::popup200Sprite},
      {181.0f, 0.0f, 100000.0f, 0, nullptr},
  };
  for (const ApproachCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
    list().clear();
    player = addPlayer(PlayerAt, PlayerAt);
    game.score = 0;
    SpriteObject* b = bulletAt(c.dx, c.dy);
    b->collides = false;  // only the graze is looked at here
    hitAndGraze();
    EXPECT_EQ(b->closestDistance, c.closest);
    EXPECT_EQ(player->grazeX, c.points ? Centre : 0.0f);
    EXPECT_EQ(game.score, 0);

    placeAt(b, 200.0f, 0.0f);  // d = 20: away again
    hitAndGraze();
    EXPECT_EQ(game.score, c.points);
    EXPECT_EQ(b->grazed, c.points != 0);
    ASSERT_EQ(list().count(), c.points ? 3u : 2u);
    if (c.points) {
      EXPECT_EQ(list().at(2)->sprite, game.*c.popup);
    }
  }
}

TEST_F(HitAndGraze, ScoresInTheFrameTheDistanceFirstExceeds19) {
  SpriteObject* b = bulletAt(50.0f, 0.0f);  // d = 10
  const float steps[] = {180.5f, 180.5f, 180.0f, 181.0f, 300.0f, 50.0f, 300.0f};
  const int scoreAfter[] = {0, 0, 0, 300, 300, 300, 300};
  hitAndGraze();
  for (int i = 0; i < 7; ++i) {
    placeAt(b, steps[i], 0.0f);
    hitAndGraze();
    EXPECT_EQ(game.score, scoreAfter[i]) << "step " << i;
  }
  EXPECT_EQ(b->closestDistance, 10.0f);
}

TEST_F(HitAndGraze, PopupsOffStillScoreAndMarkGrazed) {
  game.showPopups = false;
  SpriteObject* b = readyToScore(4.0f);
  hitAndGraze();
  EXPECT_EQ(game.score, 1000);
  EXPECT_TRUE(b->grazed);
  EXPECT_EQ(list().count(), 2u);
}

TEST_F(HitAndGraze, PopupStandsAboveTheLastApproachAndIsReachedInTheSameWalk) {
  SpriteObject* b = bulletAt(50.0f, 0.0f);
  b->tick = 777;
  hitAndGraze();  // approach with the player's centre at (116, 116)
  EXPECT_EQ(player->grazeX, 116.0f);
  EXPECT_EQ(player->grazeY, 116.0f);

  // The popup goes to (116, 116 - 15 * 8) = (116, -4); its 128x64 centre is
  // (180, 28). The player now stands with its centre 20 to the right of that.
  player->x = 184.0f;
  player->y = 12.0f;
  hitAndGraze();
  EXPECT_EQ(game.score, 300);
  ASSERT_EQ(list().count(), 3u);
  const SpriteObject* popup = list().at(2);
  EXPECT_EQ(popup->kind, ObjectKindPopup);
  EXPECT_EQ(popup->sprite, game.popup300Sprite);
  EXPECT_EQ(popup->x, 116.0f);
  EXPECT_EQ(popup->y, -4.0f);
  EXPECT_EQ(popup->tick, 777);
  EXPECT_EQ(popup->animTick, 777);
  EXPECT_EQ(popup->fading, 1);
  EXPECT_EQ(popup->alpha, 256);
  EXPECT_FALSE(popup->collides);
  EXPECT_FALSE(popup->grazable);
  EXPECT_EQ(popup->vx, 0.0f);
  EXPECT_EQ(popup->vy, 0.0f);
  EXPECT_EQ(popup->moveMode, MoveModeNone);
  EXPECT_EQ(popup->fireInterval, 0);
  // Reached later in the same walk: d = sqrt(20 + 20) makes a new approach.
  EXPECT_EQ(popup->closestDistance, static_cast<float>(std::sqrt(40.0)));
  EXPECT_EQ(player->grazeX, 200.0f);
  EXPECT_EQ(player->grazeY, 28.0f);
}

TEST_F(HitAndGraze, PopupHeightFollowsTheGrazedObjectsCell) {
  // Fifteen cells of the grazed object above the approach: 120 pixels for an
  // 8x8 bullet, 480 for a 32x32 one.
  SpriteObject* big = add(new SpriteObject(5, game.enemySprite, 0.0f, 0.0f, 0.0f, 0.0f, 1, false, 0,
                                           ObjectKindBullet, MoveModeStraight, true, false, 0, 0));
  big->x = Centre + 50.0f - 16.0f;
  big->y = Centre - 16.0f;
  hitAndGraze();
  big->x += 200.0f;
  hitAndGraze();
  EXPECT_EQ(game.score, 300);
  ASSERT_EQ(list().count(), 3u);
  EXPECT_EQ(list().at(2)->x, Centre);
  EXPECT_EQ(list().at(2)->y, Centre - 480.0f);
}

TEST_F(HitAndGraze, EnemyApproachMovesThePopupPlaceButNeverScores) {
  SpriteObject* b = bulletAt(50.0f, 0.0f);  // d = 10
  SpriteObject* enemy = addEnemy(3, 600.0f, 400.0f);
  hitAndGraze();
  ASSERT_EQ(player->grazeX, 116.0f);

  // The player moves; the bullet keeps its distance of exactly 10: an equal
  // approach writes nothing.
  player->x = 200.0f;
  placeAt(b, 50.0f, 0.0f, 216.0f, 116.0f);
  hitAndGraze();
  EXPECT_EQ(player->grazeX, 116.0f);

  // The enemy's centre comes 40 to the right of the player's: d = sqrt(80).
  enemy->x = 240.0f;
  enemy->y = 100.0f;
  hitAndGraze();
  EXPECT_EQ(enemy->closestDistance, std::sqrt(80.0f));
  EXPECT_EQ(player->grazeX, 216.0f);
  EXPECT_EQ(player->grazeY, 116.0f);
  EXPECT_EQ(player->life, 1);

  placeAt(b, 300.0f, 0.0f, 216.0f, 116.0f);
  hitAndGraze();
  EXPECT_EQ(game.score, 300);  // the bullet's, nothing for the enemy
  EXPECT_FALSE(enemy->grazed);
  ASSERT_EQ(list().count(), 4u);
  EXPECT_EQ(list().at(3)->x, 216.0f);
  EXPECT_EQ(list().at(3)->y, -4.0f);
}

TEST_F(HitAndGraze, NoGrazeScoresAfterTheHitInTheWalkOrLater) {
  SpriteObject* before = readyToScore(10.0f);
  addBullet(117.5f, 110.0f);
  SpriteObject* after = readyToScore(15.0f);
  hitAndGraze();
  EXPECT_EQ(player->life, 0);
  EXPECT_TRUE(before->grazed);
  EXPECT_FALSE(after->grazed);
  EXPECT_EQ(game.score, 300);

  SpriteObject* later = readyToScore(4.0f);
  hitAndGraze();
  EXPECT_FALSE(later->grazed);
  EXPECT_FALSE(after->grazed);
  EXPECT_EQ(game.score, 300);
}

TEST_F(HitAndGraze, DeadButNotRemovedObjectsStillCount) {
  SpriteObject* scorer = readyToScore(4.0f);
  scorer->dead = true;
  hitAndGraze();
  EXPECT_EQ(game.score, 1000);
  SpriteObject* hitter = addBullet(117.5f, 110.0f);
  hitter->dead = true;
  hitAndGraze();
  EXPECT_EQ(player->life, 0);
}

TEST_F(HitAndGraze, ScoreStopsAtTheLargestInt) {
  struct Case {
    int start;
    float closest;
    int expected;
  };
  const Case cases[] = {
      {INT_MAX - 50, 15.0f, INT_MAX},
      {INT_MAX - 100, 15.0f, INT_MAX},
      {INT_MAX, 4.0f, INT_MAX},
      {INT_MAX - 1001, 4.0f, INT_MAX - 1},
  };
  for (const Case& c : cases) {
    list().clear();
    player = addPlayer(PlayerAt, PlayerAt);
    game.score = c.start;
    SpriteObject* b = readyToScore(c.closest);
    hitAndGraze();
    EXPECT_EQ(game.score, c.expected) << "from " << c.start;
    EXPECT_TRUE(b->grazed);
  }
}

}  // namespace
