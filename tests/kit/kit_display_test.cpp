// The display arithmetic without a display: the factor a window opens at,
// where the picture goes in a drawable of any size, the display choices from
// the command line and the settings, and the cursor's hiding time.
#include "kit/kit_display.h"

#include <gtest/gtest.h>

#include <ostream>

std::ostream& operator<<(std::ostream& out, const KitPictureRect& r) {
  return out << "{" << r.x << "," << r.y << " " << r.w << "x" << r.h << "}";
}

namespace {

TEST(KitDisplay, WindowFactorIsTheLargestThatFitsWithItsDecorations) {
  struct Case {
    int width;
    int height;
    int factor;
  };
  const Case cases[] = {
      {1024, 768, 1},                    // the test display: every screenshot stays 640x480
      {1920, 1080, 2},                   // 960 + 64 fits 1080
      {1920, 1040, 2},                   // a panel of 40 pixels
      {1920, 1020, 1},                   // too little room for 960 and a title bar
      {1296, 1024, 2},                   // exactly 1280 + 16 by 960 + 64
      {1295, 1024, 1},                   // a pixel short in width
      {2560, 1600, 3}, {3840, 2160, 4},  // 4K: 1920 x 2104 with decorations
      {800, 600, 1},                     // smaller than a factor 2 window
      {100, 100, 1},                     // smaller than the picture: still 1
      {0, 0, 1},       {100000, 100000, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kitDisplayFitFactor(c.width, c.height), c.factor) << c.width << "x" << c.height;
  }
}

TEST(KitDisplay, PictureIsCentredAtTheLargestFactorOrTheLargest43Area) {
  struct Case {
    int width;
    int height;
    bool smooth;
    KitPictureRect rect;
  };
  const Case cases[] = {
      {640, 480, false, {0, 0, 640, 480}},
      {1280, 960, false, {0, 0, 1280, 960}},
      {1920, 1080, false, {320, 60, 1280, 960}},  // fullscreen 1080p: factor 2, bars all round
      {1300, 1001, false, {10, 20, 1280, 960}},   // odd leftovers round down
      {2560, 1600, false, {320, 80, 1920, 1440}},
      {1279, 2000, false, {319, 760, 640, 480}},  // a factor only where both fit
      {600, 400, false, {33, 0, 533, 400}},       // smaller than the picture: 4:3 area
      {1920, 1080, true, {240, 0, 1440, 1080}},
      {1000, 1000, true, {0, 125, 1000, 750}},
      {640, 480, true, {0, 0, 640, 480}},
      {1, 1, true, {0, 0, 1, 1}},  // never empty for a drawable that is not
      {0, 480, false, {0, 0, 0, 0}},
      {640, -1, true, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kitDisplayPictureRect(c.width, c.height, c.smooth), c.rect)
        << c.width << "x" << c.height << (c.smooth ? " smooth" : " sharp");
  }
}

TEST(KitDisplay, CursorHidesInFullscreenAndAfterTwoSecondsStill) {
  constexpr std::int64_t second = 1000000000;
  KitCursorTimer cursor;
  cursor.moved(10 * second);
  EXPECT_TRUE(cursor.visible(10 * second));
  EXPECT_TRUE(cursor.visible(12 * second - 1));
  EXPECT_FALSE(cursor.visible(12 * second));
  cursor.moved(13 * second);
  EXPECT_TRUE(cursor.visible(13 * second)) << "a move shows it again";
  cursor.fullscreen = true;
  EXPECT_FALSE(cursor.visible(13 * second)) << "never shown in fullscreen";
  cursor.fullscreen = false;
  EXPECT_TRUE(cursor.visible(14 * second));
}

}  // namespace
