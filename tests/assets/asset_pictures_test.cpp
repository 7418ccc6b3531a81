// The committed pictures: sizes, every cell inked and its surroundings fully
// transparent (the game draws them with transparency on), plus the few
// properties the play depends on: the craft centred on its hit point,
// visible animation loops, bullets told apart by colour, score popups that
// grow with the score, and a title whose menu zones stay dark.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Rect {
  int x, y, w, h;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct Pixel {
  uint8_t r, g, b, a;
};

// A picture loaded through SDL2_image as RGBA bytes.
struct Picture {
  int w = 0;
  int h = 0;
  std::vector<Pixel> px;
  const Pixel& at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

Picture load(const std::string& relative) {
  Picture p;
  std::string path = std::string(VELSORA_SOURCE_DIR) + "/" + relative;
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    ADD_FAILURE() << "cannot load " << path << ": " << IMG_GetError();
    return p;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) {
    ADD_FAILURE() << "cannot convert " << path;
    return p;
  }
  p.w = s->w;
  p.h = s->h;
  p.px.resize(static_cast<size_t>(p.w * p.h));
  for (int y = 0; y < p.h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < p.w; ++x) {
      p.px[static_cast<size_t>(y * p.w + x)] = Pixel{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
  }
  SDL_FreeSurface(s);
  return p;
}

int opaqueCount(const Picture& p, const Rect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) n += p.at(x, y).a == 255 ? 1 : 0;
  }
  return n;
}

int inkCount(const Picture& p, const Rect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) n += p.at(x, y).a > 0 ? 1 : 0;
  }
  return n;
}

struct SheetCase {
  const char* name;
  const char* path;
  int width;
  int height;
  int minOpaque;  // solidly opaque pixels each cell needs to read as a sprite
  std::vector<Rect> cells;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.path; }

const SheetCase kSheets[] = {
    // Craft and turret fill a good part of their 32x32 cells.
    {"chara",
     "resource/chara.png",
     96,
     160,
     200,
     {{0, 0, 32, 32}, {32, 0, 32, 32}, {64, 0, 32, 32}, {0, 128, 32, 32}, {32, 128, 32, 32}, {64, 128, 32, 32}}},
    // A bullet is a solid core of at least a 3x3 block.
    {"tama", "resource/tama.png", 24, 8, 9, {{0, 0, 8, 8}, {8, 0, 8, 8}, {16, 0, 8, 8}}},
    // The smallest score, "100", still has strokes of a few hundred pixels.
    {"effects",
     "resource/effects.png",
     128,
     384,
     300,
     {{0, 64, 128, 64}, {0, 128, 128, 64}, {0, 192, 128, 64}, {0, 256, 128, 64}, {0, 320, 128, 64}}},
};

class SheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetTest, SizeCellsInkedAndSurroundingsTransparent) {
  const SheetCase& c = GetParam();
  Picture p = load(c.path);
  ASSERT_EQ(p.w, c.width) << c.path;
  ASSERT_EQ(p.h, c.height) << c.path;
  for (const Rect& cell : c.cells) {
    EXPECT_GE(opaqueCount(p, cell), c.minOpaque) << c.path << " cell at " << cell.x << "," << cell.y;
  }
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      bool inCell = false;
      for (const Rect& cell : c.cells) inCell = inCell || cell.contains(x, y);
      if (!inCell) {
        ASSERT_EQ(p.at(x, y).a, 0) << c.path << " pixel " << x << "," << y << " outside every cell";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SheetTest, ::testing::ValuesIn(kSheets),
                         [](const ::testing::TestParamInfo<SheetCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(CharaSheet, CraftIsCentredOnItsHitPoint) {
  // The hit test uses pixel (16,16) of the cell; the craft must be built
  // around it, or the player dodges by a picture that lies about its centre.
  Picture p = load("resource/chara.png");
  ASSERT_EQ(p.w, 96);
  for (int f = 0; f < 3; ++f) {
    int minX = 32, maxX = -1;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (p.at(32 * f + x, y).a > 0) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        }
      }
    }
    EXPECT_NEAR(0.5 * (minX + maxX + 1), 16.5, 1.0) << "player cell " << f;
    for (int y = 15; y <= 17; ++y) {
      for (int x = 15; x <= 17; ++x) EXPECT_EQ(p.at(32 * f + x, y).a, 255) << "centre hole in cell " << f;
    }
  }
}

TEST(CharaSheet, AnimationCellsDiffer) {
  Picture p = load("resource/chara.png");
  ASSERT_EQ(p.w, 96);
  for (int row : {0, 128}) {
    for (int a = 0; a < 3; ++a) {
      int b = (a + 1) % 3;
      int differing = 0;
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          const Pixel& pa = p.at(32 * a + x, row + y);
          const Pixel& pb = p.at(32 * b + x, row + y);
          differing += (pa.r != pb.r || pa.g != pb.g || pa.b != pb.b || pa.a != pb.a) ? 1 : 0;
        }
      }
      // Enough change between neighbouring cells to be seen as motion.
      EXPECT_GE(differing, 12) << "row " << row << " cells " << a << " and " << b;
    }
  }
}

TEST(BulletSheet, KindsDifferInColour) {
  Picture p = load("resource/tama.png");
  ASSERT_EQ(p.w, 24);
  double mean[3][3] = {};
  for (int k = 0; k < 3; ++k) {
    int n = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const Pixel& q = p.at(8 * k + x, y);
        if (q.a < 128) continue;
        mean[k][0] += q.r;
        mean[k][1] += q.g;
        mean[k][2] += q.b;
        ++n;
      }
    }
    ASSERT_GT(n, 0);
    for (double& v : mean[k]) v /= n;
  }
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      double d = std::sqrt(std::pow(mean[a][0] - mean[b][0], 2) + std::pow(mean[a][1] - mean[b][1], 2) +
                           std::pow(mean[a][2] - mean[b][2], 2));
      // Mean colours at least a third of the colour cube's edge apart.
      EXPECT_GT(d, 85.0) << "bullets " << a << " and " << b;
    }
  }
}

TEST(EffectSheet, BiggerScoresMakeBiggerPopups) {
  // 100, 200, 300, 500, 1000: each popup covers more of its cell than the last.
  Picture p = load("resource/effects.png");
  ASSERT_EQ(p.h, 384);
  int previous = 0;
  for (int i = 0; i < 5; ++i) {
    int ink = inkCount(p, Rect{0, 64 + 64 * i, 128, 64});
    EXPECT_GT(ink, previous) << "popup " << i;
    previous = ink;
  }
}

TEST(TitlePicture, OpaqueWithDarkTextZones) {
  Picture p = load("resource/title.png");
  ASSERT_EQ(p.w, 640);
  ASSERT_EQ(p.h, 480);
  for (const Pixel& q : p.px) ASSERT_EQ(q.a, 255);
  // Where the menu and the ranking hint are printed (16-pixel text in
  // magenta, green, blue, red, purple and white), the backdrop stays below
  // 40 of 255 in every channel so even pure blue text keeps its contrast.
  const Rect zones[] = {{236, 98, 170, 90}, {246, 358, 178, 20}};
  for (const Rect& z : zones) {
    for (int y = z.y; y < z.y + z.h; ++y) {
      for (int x = z.x; x < z.x + z.w; ++x) {
        const Pixel& q = p.at(x, y);
        ASSERT_LE(std::max({q.r, q.g, q.b}), 40) << "bright pixel at " << x << "," << y;
      }
    }
  }
  // The rest is a real picture, not a black page: the logo and stars light it.
  int bright = 0;
  for (const Pixel& q : p.px) bright += std::max({q.r, q.g, q.b}) > 200 ? 1 : 0;
  EXPECT_GT(bright, 2000);
}

// The desktop icons: every size a desktop asks for, square, with transparent
// corners around an opaque rounded square; the whole-number enlargements of
// the 32 px base keep its pixels sharp.
TEST(Icons, EverySizeSquareWithTransparentCornersAndSharpEnlargements) {
  const Picture base = load("dist/icons/velsora-32.png");
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const Picture icon = load("dist/icons/velsora-" + std::to_string(size) + ".png");
    ASSERT_EQ(icon.w, size);
    ASSERT_EQ(icon.h, size);
    // At 16 px a corner pixel averages in a little of the rounded rim.
    const int cornerMost = size == 16 ? 32 : 0;
    EXPECT_LE(icon.at(0, 0).a, cornerMost) << size;
    EXPECT_LE(icon.at(size - 1, size - 1).a, cornerMost) << size;
    EXPECT_EQ(icon.at(size / 2, size / 2).a, 255) << size;
    if (size % 32 == 0) {
      const int k = size / 32;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const Pixel& p = icon.at(x, y);
          const Pixel& q = base.at(x / k, y / k);
          ASSERT_TRUE(p.a == q.a && (p.a == 0 || (p.r == q.r && p.g == q.g && p.b == q.b)))
              << size << " px at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
