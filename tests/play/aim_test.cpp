// Aiming: the direction the game derives from (dx, dy) through degrees with
// its own angle constant, one single-precision rounding per step. Expected
// values are fixed bit patterns and a step-by-step recomputation here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "play/aim.h"

namespace {

std::uint32_t bitsOf(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The aim worked out again, one rounding per statement.
Direction referenceAim(float dx, float dy) {
  const float p = 3.1415925f;
  const float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  float deg = a / p;
  deg *= 180.0f;
  deg += 360.0f;
  float rad = deg * p;
  rad /= 180.0f;
  return Direction{static_cast<float>(std::cos(static_cast<double>(rad))),
                   static_cast<float>(std::sin(static_cast<double>(rad)))};
}

TEST(AimConstant, IsOneStepBelowTheFloatNearestPi) {
  EXPECT_EQ(bitsOf(AimPi), 0x40490FDAu);
  EXPECT_EQ(bitsOf(3.1415925f), 0x40490FDAu);
  EXPECT_EQ(AimPi, std::nextafter(static_cast<float>(3.14159265358979323846), 0.0f));
}

struct AimCase {
  float dx, dy;
  float cx, cy;  // bit patterns worked out by hand from the rounding steps
};

TEST(AimDirection, MatchesTheRoundingStepsBitForBit) {
  const AimCase cases[] = {
      {320.0f, 240.0f, 0x1.9999a6p-1f, 0x1.333322p-1f},  // enemy at (0,0), player at the centre
      {3.0f, 4.0f, 0x1.333348p-1f, 0x1.99998ap-1f},
      {1.0f, 1.0f, 0x1.6a09f2p-1f, 0x1.6a09dcp-1f},
      {-1.0f, 0.0f, -1.0f, -0x1.99bc5cp-26f},  // straight left: cy is not quite 0
      {0.0f, -1.0f, 0x1.99bc5cp-27f, -1.0f},
      {0.0f, 1.0f, 0x1.2aa70cp-23f, 1.0f},
      {0.0f, 0.0f, 1.0f, -0x1.4442d2p-22f},  // coinciding centres: +x
  };
  for (const AimCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
    const Direction got = aimDirection(c.dx, c.dy);
    const Direction ref = referenceAim(c.dx, c.dy);
    EXPECT_EQ(bitsOf(got.cx), bitsOf(c.cx));
    EXPECT_EQ(bitsOf(got.cy), bitsOf(c.cy));
    EXPECT_EQ(bitsOf(got.cx), bitsOf(ref.cx));
    EXPECT_EQ(bitsOf(got.cy), bitsOf(ref.cy));
  }
}

TEST(AimDirection, CoincidingCentresAimAlongPlusX) {
  const Direction d = aimDirection(0.0f, 0.0f);
  EXPECT_EQ(d.cx, 1.0f);
  // The detour through 360 degrees leaves a rounding remainder, far below
  // anything a position would show.
  EXPECT_LT(std::fabs(d.cy), 1e-6f);
}

TEST(AimDirection, DiffersFromAPlainFloatCosineOfTheAngle) {
  // The plain computation gives exactly 0.6 and 0.8 for a 3-4-5 triangle;
  // the game's detour through degrees does not.
  const double a = std::atan2(4.0, 3.0);
  const float naiveCx = static_cast<float>(std::cos(a));
  const float naiveCy = static_cast<float>(std::sin(a));
  const Direction d = aimDirection(3.0f, 4.0f);
  EXPECT_EQ(naiveCx, 0.6f);
  EXPECT_NE(bitsOf(d.cx), bitsOf(naiveCx));
  EXPECT_NE(bitsOf(d.cy), bitsOf(naiveCy));
}

TEST(AimDirection, EveryDirectionIsAUnitVectorTowardTheTarget) {
  for (int dx = -40; dx <= 40; dx += 7) {
    for (int dy = -40; dy <= 40; dy += 5) {
      if (dx == 0 && dy == 0) continue;
      const Direction d = aimDirection(static_cast<float>(dx), static_cast<float>(dy));
      const double len = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
      EXPECT_NEAR(d.cx, dx / len, 2e-6) << dx << "," << dy;
      EXPECT_NEAR(d.cy, dy / len, 2e-6) << dx << "," << dy;
    }
  }
}

}  // namespace
