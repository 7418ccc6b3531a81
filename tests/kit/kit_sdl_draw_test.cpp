// Drawing with the SDL kit, read back from the back screen: boxes with their
// exclusive edges, colours, the blend setting, pictures (transparency by
// alpha or by black, mirroring, clipping) and text (face, placement, colour,
// formatting, and the cache that spares a steady frame any rasterising or
// allocating).
#include "tests/kit/kit_sdl_fixture.h"

#include <SDL_image.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

// Counts the program's allocations while a test asks for it.
namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (countingAllocations.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (countingAllocations.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
  }
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
// Every plain form of delete is replaced too, so that whatever this file's
// new handed out goes back the same way (AddressSanitizer checks the pairs).
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

const Rgb black{0, 0, 0};
const Rgb white{255, 255, 255};
const Rgb grey{50, 50, 50};
const Rgb red{255, 0, 0};
const Rgb green{0, 255, 0};
const Rgb blue{0, 0, 255};

int channelNear(int value, int expected) { return std::abs(value - expected) <= 2; }

TEST(KitColor, KeepsTheLowEightBitsOfEachComponent) {
  struct Case {
    int red, green, blue;
    KitColour colour;
  };
  const Case cases[] = {
      {285, 255, 255, 0x1DFFFFu}, {1, 2, 3, 0x010203u}, {-1, 0, 256, 0xFF0000u}, {255, 511, 0, 0xFFFF00u}};
  for (const Case& c : cases) {
    EXPECT_EQ(KitColor(c.red, c.green, c.blue), c.colour) << c.red << " " << c.green;
  }
}

TEST_F(KitSdlTest, BoxLeavesOutItsRightAndBottomEdges) {
  ASSERT_EQ(KitDrawBox(15, 15, 18, 18, KitColor(255, 255, 255)), 0);
  for (int i = 13; i <= 19; ++i) {
    const Rgb expected = i >= 15 && i <= 17 ? white : black;
    EXPECT_EQ(pixelAt(i, 16), expected) << "x " << i;
    EXPECT_EQ(pixelAt(16, i), expected) << "y " << i;
  }
  // Empty boxes draw nothing; boxes across the screen edge are clipped.
  EXPECT_EQ(KitDrawBox(30, 30, 30, 40, KitColor(255, 255, 255)), 0);
  EXPECT_EQ(KitDrawBox(40, 40, 35, 45, KitColor(255, 255, 255)), 0);
  EXPECT_EQ(pixelAt(30, 35), black);
  EXPECT_EQ(pixelAt(37, 42), black);
  EXPECT_EQ(KitDrawBox(630, 470, 700, 500, KitColor(0, 0, 255)), 0);
  EXPECT_EQ(pixelAt(639, 479), blue);
}

TEST_F(KitSdlTest, BoxColourKeepsTheLowEightBits) {
  ASSERT_EQ(KitDrawBox(0, 0, 4, 4, KitColor(285, 255, 255)), 0);
  EXPECT_EQ(pixelAt(2, 2), (Rgb{29, 255, 255}));
}

TEST_F(KitSdlTest, BlendSettingWeighsBoxesAndLastsAcrossFrames) {
  struct Case {
    int mode;
    int value;
    int expected;  // white over black
  };
  const Case cases[] = {{1, 128, 128}, {1, 256, 255}, {1, 255, 255}, {1, 0, 0},
                        {1, -5, 0},    {0, 77, 255},  {1, 64, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.value));
    ASSERT_EQ(KitSetBlendMode(c.mode, c.value), 0);
    // The setting outlives the flip and the clear.
    ASSERT_EQ(KitFlip(), 0);
    ASSERT_EQ(KitClearScreen(), 0);
    ASSERT_EQ(KitDrawBox(100, 100, 110, 110, KitColor(255, 255, 255)), 0);
    const Rgb drawn = pixelAt(105, 105);
    EXPECT_TRUE(channelNear(drawn.red, c.expected) && drawn.red == drawn.green && drawn.green == drawn.blue)
        << drawn;
  }
  EXPECT_EQ(KitSetBlendMode(2, 0), -1);
}

TEST_F(KitSdlTest, BlendHalvesAColourOverAnother) {
  ASSERT_EQ(KitDrawBox(0, 0, 10, 10, KitColor(0, 0, 200)), 0);
  ASSERT_EQ(KitSetBlendMode(1, 128), 0);
  ASSERT_EQ(KitDrawBox(0, 0, 10, 10, KitColor(200, 0, 0)), 0);
  const Rgb mixed = pixelAt(5, 5);
  EXPECT_TRUE(channelNear(mixed.red, 100) && channelNear(mixed.blue, 100)) << mixed;
}

// Pictures are written with SDL_image at test time, in the formats the kit
// meets: with an alpha channel, and plain RGB without one.
class KitSdlImageTest : public KitSdlTest {
 protected:
  std::string savePicture(const char* name, Uint32 format, const std::vector<Uint32>& pixels, int width) {
    const int height = static_cast<int>(pixels.size()) / width;
    SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        static_cast<Uint32*>(argb->pixels)[y * argb->pitch / 4 + x] =
            pixels[static_cast<std::size_t>(y * width + x)];
      }
    }
    SDL_Surface* saved = SDL_ConvertSurfaceFormat(argb, format, 0);
    const std::string path = dir.file(name);
    EXPECT_EQ(IMG_SavePNG(saved, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(saved);
    SDL_FreeSurface(argb);
    return path;
  }

  // Red, transparent (green underneath), blue: with an alpha channel.
  int alphaPicture() {
    return KitLoadImage(
        savePicture("alpha.png", SDL_PIXELFORMAT_ARGB8888, {0xFFFF0000, 0x0000FF00, 0xFF0000FF}, 3).c_str(), 0);
  }
  // Black, white, red without an alpha channel.
  int plainPicture() {
    return KitLoadImage(
        savePicture("plain.png", SDL_PIXELFORMAT_RGB24, {0xFF000000, 0xFFFFFFFF, 0xFFFF0000}, 3).c_str(), 0);
  }
  void greyBackground() { ASSERT_EQ(KitDrawBox(0, 0, 640, 480, KitColor(50, 50, 50)), 0); }
};

TEST_F(KitSdlImageTest, TransparentPixelsAreLeftOutOnlyWhenAskedTo) {
  const int alpha = alphaPicture();
  const int plain = plainPicture();
  ASSERT_GE(alpha, 0);
  ASSERT_GE(plain, 0);
  greyBackground();
  ASSERT_EQ(KitDrawImageRect(10, 10, 0, 0, 3, 1, alpha, 1, 0), 0);
  ASSERT_EQ(KitDrawImageRect(10, 20, 0, 0, 3, 1, alpha, 0, 0), 0);
  ASSERT_EQ(KitDrawImageRect(10, 30, 0, 0, 3, 1, plain, 1, 0), 0);
  ASSERT_EQ(KitDrawImageRect(10, 40, 0, 0, 3, 1, plain, 0, 0), 0);
  EXPECT_EQ(pixelAt(10, 10), red);
  EXPECT_EQ(pixelAt(11, 10), grey);  // alpha 0: left out
  EXPECT_EQ(pixelAt(12, 10), blue);
  EXPECT_EQ(pixelAt(11, 20), green);  // drawn opaque with its own colour
  EXPECT_EQ(pixelAt(10, 30), grey);   // black of a picture without alpha
  EXPECT_EQ(pixelAt(11, 30), white);
  EXPECT_EQ(pixelAt(12, 30), red);
  EXPECT_EQ(pixelAt(10, 40), black);
  EXPECT_EQ(pixelAt(13, 10), grey);  // nothing beyond the rectangle
}

TEST_F(KitSdlImageTest, MirrorClipAndSourceRectangleStayOneToOne) {
  const int image = KitLoadImage(
      savePicture("rgb.png", SDL_PIXELFORMAT_ARGB8888, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, 3).c_str(), 0);
  ASSERT_GE(image, 0);
  greyBackground();
  struct Case {
    int x, srcX, width, mirror;
    Rgb expected[6];  // pixels x .. x+5 of the row
  };
  const Case cases[] = {
      {100, 0, 3, 0, {red, green, blue, grey, grey, grey}},
      {100, 0, 3, 1, {blue, green, red, grey, grey, grey}},
      {100, 1, 1, 0, {green, grey, grey, grey, grey, grey}},
      // A source rectangle running past the picture is not stretched.
      {100, 1, 5, 0, {green, blue, grey, grey, grey, grey}},
      {100, 1, 5, 1, {grey, grey, grey, blue, green, grey}},
      {100, -2, 4, 0, {grey, grey, red, green, grey, grey}},
  };
  int row = 0;
  for (const Case& c : cases) {
    const int y = 50 + 2 * row++;
    ASSERT_EQ(KitDrawImageRect(c.x, y, c.srcX, 0, c.width, 1, image, 1, c.mirror), 0);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(pixelAt(c.x + i, y), c.expected[i]) << "row " << row << " pixel " << i;
    }
  }
  // Clipped at the screen's edges.
  ASSERT_EQ(KitDrawImageRect(-1, 200, 0, 0, 3, 1, image, 1, 0), 0);
  EXPECT_EQ(pixelAt(0, 200), green);
  EXPECT_EQ(pixelAt(1, 200), blue);
  ASSERT_EQ(KitDrawImageRect(638, 201, 0, 0, 3, 1, image, 1, 0), 0);
  EXPECT_EQ(pixelAt(638, 201), red);
  EXPECT_EQ(pixelAt(639, 201), green);
}

TEST_F(KitSdlImageTest, BlendWeighsPicturesDrawnEitherWay) {
  const int alpha = alphaPicture();
  ASSERT_GE(alpha, 0);
  ASSERT_EQ(KitSetBlendMode(1, 128), 0);
  ASSERT_EQ(KitDrawImageRect(0, 0, 0, 0, 3, 1, alpha, 1, 0), 0);
  ASSERT_EQ(KitDrawImageRect(0, 1, 0, 0, 3, 1, alpha, 0, 0), 0);
  EXPECT_TRUE(channelNear(pixelAt(0, 0).red, 128)) << pixelAt(0, 0);
  EXPECT_EQ(pixelAt(1, 0), black);
  EXPECT_TRUE(channelNear(pixelAt(0, 1).red, 128)) << pixelAt(0, 1);
  EXPECT_TRUE(channelNear(pixelAt(1, 1).green, 128)) << pixelAt(1, 1);
}

TEST_F(KitSdlImageTest, BadPicturesAndHandlesFailWithoutHarm) {
  const std::string notPng = dir.file("text.png");
  std::ofstream(notPng) << "not a picture";
  EXPECT_EQ(KitLoadImage(dir.file("missing.png").c_str(), 0), -1);
  EXPECT_EQ(KitLoadImage(notPng.c_str(), 0), -1);
  EXPECT_EQ(KitLoadImage(nullptr, 0), -1);
  const int image = alphaPicture();
  EXPECT_EQ(image, 0);  // failures took no handle
  for (int bad : {-1, 1, 1000}) {
    EXPECT_EQ(KitDrawImageRect(0, 0, 0, 0, 1, 1, bad, 1, 0), -1) << bad;
  }
}

// The lit pixels' bounding box of a region, and whether every lit pixel is
// exactly `colour` (text drawn without anti-aliasing).
struct Ink {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  long count = 0;
  bool allExact = true;
};
Ink inkOf(const std::vector<std::uint32_t>& pixels, Rgb colour) {
  Ink ink;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Rgb pixel = toRgb(pixels[static_cast<std::size_t>(y * 640 + x)]);
      if (pixel == black) {
        continue;
      }
      ink.allExact = ink.allExact && pixel == colour;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ++ink.count;
    }
  }
  return ink;
}

TEST_F(KitSdlTest, TitleLinesFitWhereTheyAreDrawn) {
  struct Case {
    int x, y;
    const char* text;
    int rightmost;
  };
  const Case cases[] = {{240, 100, "←　難易度変更　→", 400},
                        {250, 360, "ランキング SPACEキー", 420},
                        {250, 170, "GAME ENTERキー", 400},
                        {400, 330, "タイトル Enterキー", 580}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(KitClearScreen(), 0);
    ASSERT_EQ(KitDrawText(c.x, c.y, KitColor(285, 255, 255), "%s", c.text), 0);
    const Ink ink = inkOf(readBackScreen(), Rgb{29, 255, 255});
    EXPECT_GT(ink.count, 100);
    EXPECT_TRUE(ink.allExact);
    EXPECT_GE(ink.left, c.x);
    EXPECT_LE(ink.right, c.rightmost);
    EXPECT_GE(ink.top, c.y);
    EXPECT_LT(ink.bottom, c.y + 18);  // a 16-pixel face
  }
}

TEST_F(KitSdlTest, TextIsFormattedInFullLikePrintf) {
  // Each text drawn through a format, then its expected result drawn as
  // plain text: the two screens must be the same.
  static const std::string longText(3000, 'W');
  struct Case {
    int x, y;
    std::string expected;
    int (*draw)(int x, int y);
  };
  const Case cases[] = {
      {500, 0, "SCORE:-2147483648",
       [](int x, int y) { return KitDrawText(x, y, KitColor(255, 255, 255), "SCORE:%d", INT_MIN); }},
      {0, 40, "W" + longText + "7",
       [](int x, int y) { return KitDrawText(x, y, KitColor(255, 255, 255), "W%s%d", longText.c_str(), 7); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(KitClearScreen(), 0);
    ASSERT_EQ(c.draw(c.x, c.y), 0);
    const std::vector<std::uint32_t> formatted = readBackScreen();
    ASSERT_EQ(KitClearScreen(), 0);
    ASSERT_EQ(KitDrawText(c.x, c.y, KitColor(255, 255, 255), "%s", c.expected.c_str()), 0);
    EXPECT_TRUE(formatted == readBackScreen()) << c.expected.substr(0, 20);
    EXPECT_GT(inkOf(formatted, white).count, 50);
  }
  // Nothing to draw is no failure.
  EXPECT_EQ(KitDrawText(0, 0, 0, "%s", ""), 0);
}

TEST_F(KitSdlTest, TextFollowsTheBlendSetting) {
  ASSERT_EQ(KitSetBlendMode(1, 128), 0);
  ASSERT_EQ(KitDrawText(0, 0, KitColor(255, 255, 255), "■■■■"), 0);
  EXPECT_GT(inkOf(readBackScreen(), Rgb{128, 128, 128}).count, 50);
  const Rgb middle = pixelAt(8, 8);
  EXPECT_TRUE(channelNear(middle.red, 128)) << middle;
}

TEST_F(KitSdlTest, SteadyFramesNeitherRasteriseNorAllocate) {
  // The allocations counted are the program's own (operator new) while the
  // texts are drawn; the graphics driver's work at the flip is not counted.
  auto frame = [](int score) {
    EXPECT_EQ(KitClearScreen(), 0);
    countingAllocations = true;
    const int results = KitDrawText(500, 0, KitColor(255, 255, 255), "SCORE:%d", score) +
                        KitDrawText(240, 100, KitColor(255, 0, 255), "←　難易度変更　→") +
                        KitDrawText(300, 130, KitColor(255, 255, 255), "%s", "EASY");
    countingAllocations = false;
    EXPECT_EQ(results, 0);
    EXPECT_EQ(KitFlip(), 0);
  };
  frame(100);
  const long rendered = KitSdlTestTextRasterisations();
  EXPECT_EQ(rendered, 3);
  allocations = 0;
  for (int i = 0; i < 5; ++i) {
    frame(100);
  }
  EXPECT_EQ(KitSdlTestTextRasterisations(), rendered);
  EXPECT_EQ(allocations.load(), 0);
  // A changed text is rendered once, then comes from the cache too.
  frame(200);
  frame(200);
  EXPECT_EQ(KitSdlTestTextRasterisations(), rendered + 1);
}

TEST_F(KitSdlTest, TextCacheKeepsTheMostRecentTexts) {
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(KitDrawText(0, 0, KitColor(255, 255, 255), "%d", i), 0);
  }
  const long rendered = KitSdlTestTextRasterisations();
  EXPECT_EQ(rendered, 300);
  for (int i = 299; i >= 300 - 256; --i) {
    ASSERT_EQ(KitDrawText(0, 0, KitColor(255, 255, 255), "%d", i), 0);
  }
  EXPECT_EQ(KitSdlTestTextRasterisations(), rendered);
  // The first ones were evicted; a colour is part of the text's identity.
  ASSERT_EQ(KitDrawText(0, 0, KitColor(255, 255, 255), "%d", 0), 0);
  ASSERT_EQ(KitDrawText(0, 0, KitColor(255, 255, 254), "%d", 299), 0);
  EXPECT_EQ(KitSdlTestTextRasterisations(), rendered + 2);
}

TEST(KitSdlNoFont, TextsAreNotDrawnAndThatIsSaidOnce) {
  TempDir dir;
  const std::string config = dir.file("fonts.conf");
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  const ProbeResult result = runProbe({"text", "kit-test-no-font"},
                                      {"FONTCONFIG_FILE=" + config, "XDG_RUNTIME_DIR=" + dir.path,
                                       "XDG_CACHE_HOME=" + dir.path, "HOME=" + dir.path, "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "-1 -1\n");
  std::size_t mentions = 0;
  for (std::size_t at = result.err.find("not be drawn"); at != std::string::npos;
       at = result.err.find("not be drawn", at + 1)) {
    ++mentions;
  }
  EXPECT_EQ(mentions, 1u) << result.err;
}

}  // namespace
