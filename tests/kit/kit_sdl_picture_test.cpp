// The picture the player takes (KitTakePicture): the frame shown, saved at
// the next present as a whole PNG, or not at all with the reason told to the
// host; a full disk leaves no empty or cut file behind.
#include "kit/kit.h"
#include "kit/kit_host.h"
#include "tests/kit/kit_sdl_fixture.h"

#include <SDL_image.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Told {
  int calls = 0;
  std::string path;
  std::string error;
};
Told told;
std::string nextPath;

bool pathForPicture(std::string& path, std::string&) {
  path = nextPath;
  return true;
}

void pictureTaken(const std::string& path, const std::string& error) {
  ++told.calls;
  told.path = path;
  told.error = error;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class KitSdlPictureTest : public KitSdlTest {
 protected:
  void SetUp() override {
    KitSdlTest::SetUp();
    told = Told();
    KitHost host;
    host.picturePath = pathForPicture;
    host.pictureTaken = pictureTaken;
    KitSetHost(host);
  }

  // A red box on black, then the picture asked for and the frame shown.
  void drawAndTake() {
    ASSERT_EQ(KitClearScreen(), 0);
    ASSERT_EQ(KitDrawBox(10, 20, 110, 70, KitColor(255, 0, 0)), 0);
    KitTakePicture();
    ASSERT_EQ(KitFlip(), 0);
  }
};

TEST_F(KitSdlPictureTest, TheFrameShownIsSavedWholeAsAPng) {
  nextPath = dir.file("shot.png");
  drawAndTake();
  ASSERT_EQ(told.calls, 1);
  EXPECT_EQ(told.path, nextPath);
  EXPECT_EQ(told.error, "");
  SDL_Surface* loaded = IMG_Load(nextPath.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->w, 640);
  EXPECT_EQ(picture->h, 480);
  const auto at = [picture](int x, int y) {
    return toRgb(static_cast<const std::uint32_t*>(picture->pixels)[y * (picture->pitch / 4) + x]);
  };
  EXPECT_EQ(at(50, 40), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(5, 5), (Rgb{0, 0, 0}));
  SDL_FreeSurface(picture);
  for (const std::string& name : namesIn(dir.path)) {
    EXPECT_NE(name.rfind(".shot.png", 0), 0u) << "a temporary left behind: " << name;
  }
}

// Made for real: a tiny memory file system, filled up, in a mount namespace
// of this test's own process (root only; ctest runs each test alone).
TEST_F(KitSdlPictureTest, AFullDiskLeavesNoFileAndSaysWhy) {
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "a private mount needs root: " << std::strerror(errno);
  }
  const std::string full = dir.file("full");
  ASSERT_TRUE(std::filesystem::create_directory(full));
  ASSERT_EQ(mount("velsora-test", full.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  {
    std::ofstream filler(full + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
    }
  }
  {
    std::FILE* rest = std::fopen((full + "/filler").c_str(), "ab");
    ASSERT_NE(rest, nullptr);
    std::setvbuf(rest, nullptr, _IONBF, 0);
    while (std::fputc('x', rest) != EOF) {
    }
    std::fclose(rest);
  }
  nextPath = full + "/shot.png";
  drawAndTake();
  ASSERT_EQ(told.calls, 1);
  EXPECT_NE(told.error.find("No space left on device"), std::string::npos) << told.error;
  EXPECT_NE(told.error.find(nextPath), std::string::npos) << told.error;
  EXPECT_EQ(namesIn(full), std::vector<std::string>{"filler"}) << "nothing but the filler is left";
  umount2(full.c_str(), MNT_DETACH);
}

}  // namespace
