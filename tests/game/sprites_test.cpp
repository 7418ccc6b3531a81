// Sprite images, sprite objects and the sprite list: motion at the screen
// edges, fading, removal one dead object per frame, and the cell and blend
// each object is drawn with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/game.h"
#include "game_test_support.h"
#include "kit/headless/kit_headless.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

using namespace testing_support;

namespace {

// The game's own strips: player 3 cells of 15 frames, enemy 3 of 10 at y 128,
// an 8x8 single-cell bullet at x 8, a 128x64 popup.
class SpriteTest : public ::testing::Test {
 protected:
  // Resetting the headless kit on both sides keeps one test's call log and blend state out of the
  // next.
  void SetUp() override { headless::reset(); }
  void TearDown() override { headless::reset(); }

  // Every helper starts the object at tick 2, so after one move tick and animTick read 3; the
  // first argument seeds both counters.
  SpriteObject makePlayer(float x, float y, float vx, float vy) {
    return SpriteObject(2, &player, x, y, vx, vy, 1, true, 0, ObjectKindPlayer, MoveModeNone, true, true, 0, 0);
  }
  // Bullets take the move mode under test; unlike the player they are never clamped, so they can
  // leave the screen and die past its limits.
  SpriteObject makeBullet(float x, float y, float vx, float vy, int moveMode) {
    return SpriteObject(2, &bullet, x, y, vx, vy, 1, true, 0, ObjectKindBullet, moveMode, true, false, 0, 0);
  }
  // The popup is built not opaque with the fading flag set: it starts at alpha 256, loses 10 per
  // move and draws with blend mode 1.
  SpriteObject makePopup(float x, float y) {
    return SpriteObject(2, &popup, x, y, 0, 0, 1, false, 1, ObjectKindPopup, MoveModeNone, false, false, 0, 0);
  }

  // The first argument is the image handle each KitDrawImageRect line ends with; sizes here are
  // positive, so each equals its cell size.
  SpriteImage player{7, 0, 0, 32, 32, 3, 15, true};
  SpriteImage enemy{8, 0, 128, 32, 32, 3, 10, true};
  SpriteImage bullet{9, 8, 0, 8, 8, 1, 1, true};
  SpriteImage popup{10, 0, 64, 128, 64, 1, 1, true};
};

// ---- SpriteImage ---------------------------------------------------------

TEST(SpriteImageTest, CreationRules) {
  struct Case {
    int srcX, srcY, width, height, frameCount, frameTicks;
    int storedTicks, cellWidth, cellHeight;
  };
  // A frameTicks of 0 is stored as 1 while -3 is kept; the cell is the absolute size, so -32x-16
  // gives a 32x16 cell while width and height keep their signs.
  const Case cases[] = {
      {0, 0, 32, 32, 3, 15, 15, 32, 32},
      {16, 0, 8, 8, 1, 0, 1, 8, 8},          // no cell shown for zero frames
      {100, 50, -32, -16, 2, 4, 4, 32, 16},  // negative size, positive cell
      {0, 0, 0, 0, 1, -3, -3, 0, 0},
  };
  for (const Case& c : cases) {
    SpriteImage s(42, c.srcX, c.srcY, c.width, c.height, c.frameCount, c.frameTicks, true);
    EXPECT_EQ(s.image, 42);
    EXPECT_EQ(s.srcX, c.srcX);
    EXPECT_EQ(s.srcY, c.srcY);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.frameCount, c.frameCount);
    EXPECT_EQ(s.frameTicks, c.storedTicks);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.cellWidth, c.cellWidth);
    EXPECT_EQ(s.cellHeight, c.cellHeight);
  }
}

// buildSprites fills only empty fields: a second call creates nothing.
TEST(BuildSpritesTest, ElevenImagesOnceWithTheirRows) {
  headless::reset();
  Game g;
  g.playerSheet = 10;
  g.enemySheet = 11;
  g.bulletSheet = 12;
  g.effectSheet = 13;
  g.titleImage = 14;
  g.buildSprites();
  struct Row {
    SpriteImage* Game::*field;
    int image, srcX, srcY, width, height, frameCount, frameTicks;
  };
  // The three bullets share sheet 12 at srcX 0, 8 and 16; the five popups share sheet 13, srcY
  // stepping by 64 from 64 to 320; the title is one 640x480 cell.
  const Row rows[] = {
      {&Game::playerSprite, 10, 0, 0, 32, 32, 3, 15},     {&Game::enemySprite, 11, 0, 128, 32, 32, 3, 10},
      {&Game::bulletSprite, 12, 0, 0, 8, 8, 1, 1},        {&Game::bounceBulletSprite, 12, 8, 0, 8, 8, 1, 1},
      {&Game::homingBulletSprite, 12, 16, 0, 8, 8, 1, 1}, {&Game::popup100Sprite, 13, 0, 64, 128, 64, 1, 1},
      {&Game::popup200Sprite, 13, 0, 128, 128, 64, 1, 1}, {&Game::popup300Sprite, 13, 0, 192, 128, 64, 1, 1},
      {&Game::popup500Sprite, 13, 0, 256, 128, 64, 1, 1}, {&Game::popup1000Sprite, 13, 0, 320, 128, 64, 1, 1},
      {&Game::titleSprite, 14, 0, 0, 640, 480, 1, 1},
  };
  std::vector<SpriteImage*> first;
  for (const Row& r : rows) {
    const SpriteImage* s = g.*r.field;
    ASSERT_NE(s, nullptr);
    // Pointers are kept to prove the second build reuses the same objects rather than making new
    // ones.
    first.push_back(g.*r.field);
    EXPECT_EQ(s->image, r.image);
    EXPECT_EQ(s->srcX, r.srcX);
    EXPECT_EQ(s->srcY, r.srcY);
    EXPECT_EQ(s->cellWidth, r.width);
    EXPECT_EQ(s->cellHeight, r.height);
    EXPECT_EQ(s->frameCount, r.frameCount);
    EXPECT_EQ(s->frameTicks, r.frameTicks);
    EXPECT_TRUE(s->loop);
  }
  // If the second build rebuilt anything, the player sprite would now carry image 99.
  g.playerSheet = 99;
  g.buildSprites();
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(g.*rows[i].field, first[i]);
  EXPECT_EQ(g.playerSprite->image, 10);
  EXPECT_TRUE(headless::calls().empty());
}

// ---- move ----------------------------------------------------------------

TEST_F(SpriteTest, ClampedPlayerStaysOnScreen) {
  struct Case {
    float x, y, vx, vy, endX, endY;
  };
  // On a 640x480 screen a 32x32 player is held to x 0..608 and y 0..448 after the velocity is
  // added: 606 + 6 = 612 clamps to 608, while 607.75 + 32 = 639.75 is left alone.
  const Case cases[] = {
      {606, 100, 6, 0, 608, 100},                           // 612 + 32 >= 640
      {4, 100, -6, 0, 0, 100},     {0, 100, 0, 0, 0, 100},  // exactly on the edges: stays
      {608, 100, 0, 0, 608, 100},  {100, 0, 0, 0, 100, 0},
      {100, 448, 0, 0, 100, 448},  {100, 446, 0, 6, 100, 448},
      {100, 2, 0, -6, 100, 0},     {607.5f, 1, 0.25f, -0.5f, 607.75f, 0.5f},  // just inside: no clamp
      {-1000, 9000, 0, 0, 0, 448}, {0.5f, 447.5f, -1.5f, 1.5f, 0, 448},
  };
  for (const Case& c : cases) {
    SpriteObject p = makePlayer(c.x, c.y, c.vx, c.vy);
    p.move();
    EXPECT_EQ(p.x, c.endX) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.endY) << c.x << "," << c.y;
    // Clamping never kills the player, even from -1000,9000, far past the death limits other
    // objects have.
    EXPECT_FALSE(p.dead);
  }
}

TEST_F(SpriteTest, MoveCountsTicksAndAddsVelocityInSinglePrecision) {
  SpriteObject b = makeBullet(100.1f, 200.2f, 0.1f, -0.3f, MoveModeStraight);
  b.move();
  EXPECT_EQ(b.tick, 3);
  EXPECT_EQ(b.animTick, 3);
  // The expected sums are float additions, matching move's single-precision add; a double sum
  // rounded afterwards could differ in the last bit.
  EXPECT_EQ(b.x, 100.1f + 0.1f);
  EXPECT_EQ(b.y, 200.2f + -0.3f);
}

TEST_F(SpriteTest, BouncingBulletTurnsOnceAndIsNotMovedBack) {
  SpriteObject b = makeBullet(1, 100, -4, 2, MoveModeBounce);
  // From x 1 with vx -4 the bullet lands at -3: vx flips to 4 but x stays at -3, and the mode
  // drops to straight so it turns only once.
  b.move();
  EXPECT_EQ(b.x, -3.0f);
  EXPECT_EQ(b.vx, 4.0f);
  EXPECT_EQ(b.vy, 2.0f);
  EXPECT_EQ(b.moveMode, MoveModeStraight);
  EXPECT_FALSE(b.dead);
  // Straight on now: at the right edge it no longer turns and leaves.
  b.x = 629;
  // 629 + 4 = 633 puts its right side past 640, but a straight bullet keeps its velocity.
  b.move();
  EXPECT_EQ(b.x, 633.0f);
  EXPECT_EQ(b.vx, 4.0f);
  for (int i = 0; i < 7; ++i) b.move();  // 661
  EXPECT_FALSE(b.dead);
  b.move();  // 665
  EXPECT_TRUE(b.dead);
}

TEST_F(SpriteTest, BounceTable) {
  struct Case {
    const char* name;
    float x, y, vx, vy;
    float endVx, endVy;
    int endMode;
  };
  // The turn is decided on the position after the move: 628 + 4 = 632, and 632 + 8 reaches 640 so
  // it turns, while 627 + 4 = 631 ends at 639 and does not; a corner flips both.
  const Case cases[] = {
      {"left", 1, 100, -4, 1, 4, 1, MoveModeStraight},
      {"rightByFarSide", 628, 100, 4, 1, -4, 1, MoveModeStraight},  // 8 + 632 >= 640
      {"rightNotYet", 627, 100, 4, 1, 4, 1, MoveModeBounce},        // 8 + 631
      {"top", 100, 1, 1, -2, 1, 2, MoveModeStraight},
      {"bottom", 100, 470, 1, 2, 1, -2, MoveModeStraight},  // 8 + 472 >= 480
      {"topLeftCorner", 1, 1, -4, -4, 4, 4, MoveModeStraight},
      {"bottomRightCorner", 630, 470, 3, 3, -3, -3, MoveModeStraight},
      {"inside", 300, 200, 5, 5, 5, 5, MoveModeBounce},
  };
  for (const Case& c : cases) {
    SpriteObject b = makeBullet(c.x, c.y, c.vx, c.vy, MoveModeBounce);
    b.move();
    EXPECT_EQ(b.vx, c.endVx) << c.name;
    EXPECT_EQ(b.vy, c.endVy) << c.name;
    EXPECT_EQ(b.moveMode, c.endMode) << c.name;
    // x always equals the old x plus the old vx: position is updated before the turn and never
    // pulled back inside.
    EXPECT_EQ(b.x, c.x + c.vx) << c.name;
  }
  // Straight and homing bullets are not turned.
  for (int mode : {MoveModeStraight, MoveModeHoming, MoveModeNone}) {
    SpriteObject b = makeBullet(1, 1, -4, -4, mode);
    b.move();
    EXPECT_EQ(b.vx, -4.0f);
    EXPECT_EQ(b.moveMode, mode);
  }
}

TEST_F(SpriteTest, OffScreenDeathLimitsAreInclusive) {
  struct Case {
    float x, y;
    bool dead;
  };
  // With zero velocity these are the limits themselves: dead at x <= -25 or x >= 665 and y <= -25
  // or y >= 505, alive between, the corner 640,480 included.
  const Case cases[] = {
      {-25, 100, true},     {-24.99f, 100, false}, {665, 100, true},  {664.99f, 100, false},
      {100, -25, true},     {100, -24.99f, false}, {100, 505, true},  {100, 504.99f, false},
      {-1000, -1000, true}, {0, 0, false},         {640, 480, false},
  };
  for (const Case& c : cases) {
    SpriteObject b = makeBullet(c.x, c.y, 0, 0, MoveModeStraight);
    b.move();
    EXPECT_EQ(b.dead, c.dead) << c.x << "," << c.y;
    // A 128-wide popup dies at the same corner limits.
    SpriteObject p = makePopup(c.x, c.y);
    // One move only fades a popup to 246, so any death here comes from position, and the limits do
    // not depend on the 128x64 image size.
    p.move();
    EXPECT_EQ(p.dead, c.dead) << "popup " << c.x << "," << c.y;
  }
}

TEST_F(SpriteTest, PopupFadesAndDiesOnItsTwentySixthMove) {
  SpriteObject p = makePopup(100, 100);
  EXPECT_EQ(p.alpha, 256);
  for (int i = 1; i <= 25; ++i) {
    p.move();
    // Alpha falls by exactly 10 per move and the popup stays alive down to 6 after the 25th move.
    EXPECT_EQ(p.alpha, 256 - 10 * i);
    EXPECT_FALSE(p.dead) << "move " << i;
  }
  // The 26th move takes alpha from 6 to -4, and the popup dies on that move.
  p.move();
  EXPECT_EQ(p.alpha, -4);
  EXPECT_TRUE(p.dead);
  p.move();  // dead stays dead and it keeps fading
  EXPECT_EQ(p.alpha, -14);
  EXPECT_TRUE(p.dead);
}

TEST_F(SpriteTest, PopupCreatedHighAboveDiesOnItsFirstMove) {
  // y -25 is already on the inclusive top limit, so position alone kills it while alpha is still
  // 246.
  SpriteObject p = makePopup(100, -25);
  p.move();
  EXPECT_TRUE(p.dead);
}

TEST_F(SpriteTest, OpaqueObjectKeepsFullAlpha) {
  SpriteObject b = makeBullet(300, 200, 0, 0, MoveModeStraight);
  for (int i = 0; i < 1000; ++i) b.move();
  EXPECT_EQ(b.alpha, 256);
  EXPECT_FALSE(b.dead);
}

TEST_F(SpriteTest, FireTimerCountsDownToZeroAndStays) {
  // The second-to-last argument 3 is the fire interval; the timer drops by one per move and stops
  // at 0 instead of going negative or reloading, and the interval never changes.
  SpriteObject e(2, &enemy, 0, 0, 0, 0, 1, true, 0, 1, MoveModeStraight, false, false, 3, 0);
  std::vector<int> timers;
  for (int i = 0; i < 5; ++i) {
    e.move();
    timers.push_back(e.fireTimer);
  }
  EXPECT_EQ(timers, (std::vector<int>{2, 1, 0, 0, 0}));
  EXPECT_EQ(e.fireInterval, 3);
  EXPECT_FALSE(e.dead);  // enemies at rest never leave
}

// ---- SpriteList ----------------------------------------------------------

TEST_F(SpriteTest, RemoveFirstDeadFreesOnePerCallFrontFirst) {
  SpriteList list;
  std::vector<SpriteObject*> objs;
  // The first argument doubles as a label: each object's tick is its index.
  for (int i = 0; i < 6; ++i) {
    objs.push_back(new SpriteObject(i, &bullet, 0, 0, 0, 0, 1, true, 0, ObjectKindBullet, 1, true, false, 0, 0));
    list.add(objs.back());
  }
  // Dead flags are set out of order; removal follows list order, not the order of marking.
  objs[4]->dead = true;
  objs[1]->dead = true;
  objs[2]->dead = true;
  auto ticks = [&list] {
    std::vector<int> t;
    for (const SpriteObject* o : list.objects) t.push_back(o->tick);
    return t;
  };
  // Each call frees only the first dead object from the front: index 1, then 2, then 4, the rest
  // shifting down in order.
  list.removeFirstDead();
  EXPECT_EQ(ticks(), (std::vector<int>{0, 2, 3, 4, 5}));
  list.removeFirstDead();
  EXPECT_EQ(ticks(), (std::vector<int>{0, 3, 4, 5}));
  list.removeFirstDead();
  EXPECT_EQ(ticks(), (std::vector<int>{0, 3, 5}));
  list.removeFirstDead();  // none dead: nothing happens
  EXPECT_EQ(ticks(), (std::vector<int>{0, 3, 5}));
  EXPECT_EQ(list.count(), 3u);
}

TEST_F(SpriteTest, AtFindKindAndClear) {
  SpriteList list;
  // The list takes ownership of these new objects; clear below must free them all.
  list.add(new SpriteObject(1, &player, 0, 0, 0, 0, 1, true, 0, ObjectKindPlayer, 0, true, true, 0, 0));
  list.add(new SpriteObject(2, &enemy, 0, 0, 0, 0, 1, true, 0, 3, 1, false, false, 60, 0));
  list.add(new SpriteObject(3, &bullet, 0, 0, 0, 0, 1, true, 0, ObjectKindBullet, 1, true, false, 0, 0));
  list.add(new SpriteObject(4, &popup, 0, 0, 0, 0, 1, false, 1, ObjectKindPopup, 0, false, false, 0, 0));
  list.add(new SpriteObject(5, &bullet, 0, 0, 0, 0, 1, true, 0, ObjectKindBullet, 1, true, false, 0, 0));
  EXPECT_EQ(list.at(0)->tick, 1);
  EXPECT_EQ(list.at(4)->tick, 5);
  EXPECT_EQ(list.findKind(ObjectKindPlayer)->tick, 1);
  // findKind returns the earliest object of the kind: 3 and 5 are both bullets, and 3 comes first.
  EXPECT_EQ(list.findKind(ObjectKindBullet)->tick, 3);
  list.clear();  // the sanitizer build reports any object not freed
  EXPECT_EQ(list.count(), 0u);
  list.add(new SpriteObject(6, &player, 0, 0, 0, 0, 1, true, 0, ObjectKindPlayer, 0, true, true, 0, 0));
  EXPECT_EQ(list.at(0)->tick, 6);
}

// ---- drawObject ----------------------------------------------------------

std::string imageRect(int x, int y, int srcX, int srcY, int w, int h, int image) {
  // The exact text the headless kit logs for one KitDrawImageRect call, with the same fixed tail
  // for every draw these tests make.
  return "\"KitDrawImageRect\"," + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(srcX) + "," +
         std::to_string(srcY) + "," + std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(image) +
         ",1,0,-1";
}

TEST_F(SpriteTest, CellSelection) {
  struct Case {
    const char* strip;
    int animTick;
    int srcX;
  };
  // The cell is animTick divided by frameTicks, wrapped by frameCount, srcX moving one cell width
  // per cell: player 45 / 15 = 3, 3 mod 3 = 0, srcX 0; enemy 29 / 10 = 2 gives 64; the one-cell
  // bullet stays at 8.
  const Case cases[] = {
      {"player", 0, 0},   {"player", 14, 0}, {"player", 15, 32}, {"player", 29, 32}, {"player", 30, 64},
      {"player", 44, 64}, {"player", 45, 0}, {"player", 2, 0},   {"enemy", 9, 0},    {"enemy", 10, 32},
      {"enemy", 29, 64},  {"enemy", 30, 0},  {"enemy", 31, 0},   {"bullet", 0, 8},   {"bullet", 12345, 8},
  };
  for (const Case& c : cases) {
    SpriteImage* img = std::string(c.strip) == "player"  ? &player
                       : std::string(c.strip) == "enemy" ? &enemy
                                                         : &bullet;
    // The opaque flag makes the object set blend mode 0 at 256 before its draw.
    SpriteObject o(c.animTick, img, 10, 20, 0, 0, 1, true, 0, 1, 1, false, false, 0, 0);
    headless::clearCalls();
    o.drawObject();
    const std::vector<std::string> expected = {
        R"("KitSetBlendMode",0,256,0)",
        imageRect(10, 20, c.srcX, img->srcY, img->cellWidth, img->cellHeight, img->image)};
    EXPECT_EQ(callsFrom(0), expected) << c.strip << " " << c.animTick;
  }
}

TEST_F(SpriteTest, DrawPositionTruncatesTowardZero) {
  struct Case {
    float x, y;
    int dx, dy;
  };
  // The cast truncates toward zero rather than flooring: -0.5 draws at 0, -1.9 at -1 and 479.99 at
  // 479.
  const Case cases[] = {
      {-0.5f, -0.5f, 0, 0}, {-1.5f, -1.9f, -1, -1}, {2.9f, 479.99f, 2, 479}, {-24.99f, 0.99f, -24, 0}};
  for (const Case& c : cases) {
    SpriteObject o = makeBullet(c.x, c.y, 0, 0, 1);
    headless::clearCalls();
    o.drawObject();
    ASSERT_EQ(callsFrom(0).size(), 2u);
    EXPECT_EQ(callsFrom(0)[1], imageRect(c.dx, c.dy, 8, 0, 8, 8, 9)) << c.x << "," << c.y;
  }
}

TEST_F(SpriteTest, FadingObjectSetsItsAlphaEvenWhenInvisible) {
  SpriteObject p = makePopup(5, 6);
  for (int moves : {0, 1, 25, 26}) {
    while (p.tick - 2 < moves) p.move();
    headless::clearCalls();
    p.drawObject();
    // Even at -4, once dead, the alpha goes to KitSetBlendMode unchanged and the image is still
    // drawn: drawObject does not skip dead or faded objects.
    const std::vector<std::string> expected = {"\"KitSetBlendMode\",1," + std::to_string(256 - 10 * moves) + ",0",
                                               imageRect(5, 6, 0, 64, 128, 64, 10)};
    EXPECT_EQ(callsFrom(0), expected) << moves;
  }
}

// drawAll draws in list order and leaves the last object's blend in force.
TEST_F(SpriteTest, DrawAllInListOrderLeavesLastBlend) {
  SpriteList list;
  list.add(new SpriteObject(0, &player, 1, 1, 0, 0, 1, true, 0, ObjectKindPlayer, 0, true, true, 0, 0));
  SpriteObject* pop = new SpriteObject(0, &popup, 3, 3, 0, 0, 1, false, 1, ObjectKindPopup, 0, false, false, 0, 0);
  pop->alpha = 96;
  list.add(pop);
  list.add(new SpriteObject(0, &bullet, 2, 2, 0, 0, 1, true, 0, ObjectKindBullet, 1, true, false, 0, 0));
  list.objects.back()->dead = true;  // dead but not removed: still drawn
  list.add(new SpriteObject(0, &popup, 4, 4, 0, 0, 1, false, 1, ObjectKindPopup, 0, false, false, 0, 0));
  list.objects.back()->alpha = 46;
  headless::clearCalls();
  // Each object sets its own blend before its draw, so the opaque player and bullet put mode 0 at
  // 256 back after a popup.
  list.drawAll();
  const std::vector<std::string> expected = {
      R"("KitSetBlendMode",0,256,0)",      imageRect(1, 1, 0, 0, 32, 32, 7),    R"("KitSetBlendMode",1,96,0)",
      imageRect(3, 3, 0, 64, 128, 64, 10), R"("KitSetBlendMode",0,256,0)",      imageRect(2, 2, 8, 0, 8, 8, 9),
      R"("KitSetBlendMode",1,46,0)",       imageRect(4, 4, 0, 64, 128, 64, 10),
  };
  EXPECT_EQ(callsFrom(0), expected);
  // drawAll restores nothing afterwards: the kit's blend state is the last popup's mode 1 at 46.
  EXPECT_EQ(headless::blendMode(), 1);
  EXPECT_EQ(headless::blendValue(), 46);
}

}  // namespace
