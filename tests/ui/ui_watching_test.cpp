// The kit's screenshot names and folders, and how a watched replay is shown
// at each speed: SDL-free logic checked on its own, on real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "ui/ui_replay_view.h"
#include "ui/ui_screenshot.h"

namespace {

// A fresh folder for one test, removed with everything in it.
class TempFolder {
 public:
  // mkdtemp replaces the XXXXXX in place. When it fails, the folder stays empty, and each test
  // stops on that before using it.
  TempFolder() {
    char name[] = "/tmp/velsora-kit-XXXXXX";
    if (mkdtemp(name) != nullptr) folder = name;
  }
  // The error_code overload of remove_all keeps a failed removal from throwing out of the
  // destructor.
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  const std::string& path() const { return folder; }

 private:
  std::string folder;
};

// tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 11 shows as month 12 in the file
// name.
std::tm moment() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 6;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  return t;
}

// The first shot in a second has no count in its name; the second adds "-2" just before ".png".
TEST(KitScreenshot, NamedByDateAndTimeWithACountWithinASecond) {
  EXPECT_EQ(uiScreenshotName(moment(), 1), "Velsora-2026-12-06_09-05-07.png");
  EXPECT_EQ(uiScreenshotName(moment(), 2), "Velsora-2026-12-06_09-05-07-2.png");
}

// The folder is two levels below a fresh one, so both levels must be made, with the last one open
// only to its owner (0700). Once the first name exists as a file, the next call moves on to the
// "-2" name.
TEST(KitScreenshot, PathMakesTheFolderAndSkipsTakenNames) {
  TempFolder root;
  ASSERT_FALSE(root.path().empty());
  const std::string folder = root.path() + "/Pictures/Velsora";
  std::string error;
  const std::string first = uiScreenshotPath(folder, moment(), error);
  EXPECT_EQ(first, folder + "/Velsora-2026-12-06_09-05-07.png") << error;
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::FILE* f = std::fopen(first.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(uiScreenshotPath(folder, moment(), error), folder + "/Velsora-2026-12-06_09-05-07-2.png");
}

// An empty path, an existing plain file, and a path below that file can none of them be made into
// a folder, so each gives an empty path and a reason.
TEST(KitScreenshot, NoFolderGivesAReason) {
  TempFolder root;
  ASSERT_FALSE(root.path().empty());
  const std::string file = root.path() + "/file";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  for (const std::string& folder : {std::string(), file, file + "/below"}) {
    std::string error;
    EXPECT_EQ(uiScreenshotPath(folder, moment(), error), "") << folder;
    EXPECT_FALSE(error.empty()) << folder;
  }
}

// A view with no total shows no label. Seconds are cut, not rounded, so 42*60+59 still shows 0:42.
// The speed suffix is 2 to the power of speed, so 2 gives x4 and -2 gives x1/4, while speed 0
// shows none. A pass beyond the total shows as the total.
TEST(UiReplayView, LabelShowsProgressAndSpeed) {
  UiReplayView view;
  EXPECT_EQ(view.label(), "");
  view.total = 60 * 185;
  view.pass = 60 * 42 + 59;
  EXPECT_EQ(view.label(), "REPLAY 0:42 / 3:05");
  const struct {
    int speed;
    const char* suffix;
  } speeds[] = {{2, " x4"}, {1, " x2"}, {-1, " x1/2"}, {-2, " x1/4"}};
  for (const auto& s : speeds) {
    view.speed = s.speed;
    EXPECT_EQ(view.label(), std::string("REPLAY 0:42 / 3:05") + s.suffix);
  }
  view.speed = 0;
  view.pass = view.total + 100;  // standing still after the last pass
  EXPECT_EQ(view.label(), "REPLAY 3:05 / 3:05");
}

// Five steps either way stop at each end. At the fastest speed, one flip in four is shown with one
// slot per frame. At the slowest, every flip is shown with four slots per frame, and one step
// faster halves that to two.
TEST(UiReplayView, SpeedStopsAtItsEndsAndSetsTheFramesShown) {
  UiReplayView view;
  for (int i = 0; i < 5; ++i) view.faster();
  EXPECT_EQ(view.speed, UiReplayView::fastest);
  int shown = 0;
  for (int i = 0; i < 16; ++i) shown += view.showThisFlip() ? 1 : 0;
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(view.slotsPerFrame(), 1);
  for (int i = 0; i < 5; ++i) view.slower();
  EXPECT_EQ(view.speed, UiReplayView::slowest);
  EXPECT_EQ(view.slotsPerFrame(), 4);
  EXPECT_TRUE(view.showThisFlip());
  view.faster();
  EXPECT_EQ(view.slotsPerFrame(), 2);
}

}  // namespace
