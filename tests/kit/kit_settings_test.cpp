// The settings file on real files: what a damaged, misplaced or unwritable
// file does (one warning, the defaults, the game goes on) and that a save is
// whole, private and read back.
#include "kit/kit_settings.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder from mkdtemp under /tmp. TearDown gives the owner full rights on
// that folder again before remove_all deletes it, since some tests take rights away from folders
// below it.
class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so name holds the made folder's path afterwards; a
    // failed ASSERT here stops the test before it uses root.
    char name[] = "/tmp/velsora-settings-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
  }
  void TearDown() override {
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
  }
  // Makes any missing parent folders first, so a test can place the file deep, as
  // root/velsora/settings. Writing in binary keeps bytes such as \xff and NUL exactly as given.
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path root;
};

struct DamagedCase {
  const char* name;
  std::string text;
};

// gtest picks up this PrintTo, so a failing case is shown by its name rather than by the raw bytes
// of its text.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class SettingsDamagedTest : public SettingsFolder, public ::testing::WithParamInterface<DamagedCase> {};

// The capture covers both load and intValue. A second warning from either would show as a second
// line, and the file's path must appear in the one line there is.
TEST_P(SettingsDamagedTest, WarnsOnceAndKeepsTheDefaults) {
  fs::path file = root / "velsora" / "settings";
  write(file, GetParam().text);
  KitSettings settings;
  settings.path = file.string();
  testing::internal::CaptureStderr();
  settings.load();
  EXPECT_EQ(settings.intValue("scale", 1, 16, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(settings.values.empty());
  EXPECT_TRUE(settings.warned);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(file.string()), std::string::npos) << err;
}

// The NulByte text uses the length-taking string constructor (10 bytes). A plain literal would end
// at the \0 and lose the x and newline after it.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsDamagedTest,
                         ::testing::Values(DamagedCase{"Garbage", "\x01\x02garbage\xff\n"},
                                           DamagedCase{"NoEquals", "scale 2\n"}, DamagedCase{"EmptyKey", "=2\n"},
                                           DamagedCase{"NulByte", std::string("scale=2\0x\n", 10)}),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                           // The case name becomes the suffix of each generated test's name.
                           return std::string(info.param.name);
                         });

// scale=40 is above 1..16 and fullscreen=yes is no number, so both give their defaults. Those two
// bad values still make only one stderr line, and smooth=1 is read as 1.
TEST_F(SettingsFolder, UnknownValueFallsBackWithOneWarning) {
  fs::path file = root / "settings";
  write(file, "scale=40\nfullscreen=yes\nsmooth=1\n");
  KitSettings settings;
  settings.path = file.string();
  testing::internal::CaptureStderr();
  settings.load();
  EXPECT_EQ(settings.intValue("scale", 1, 16, 3), 3);
  EXPECT_EQ(settings.intValue("fullscreen", 0, 1, 0), 0);
  EXPECT_EQ(settings.intValue("smooth", 0, 1, 0), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A file that is not there, as on a first run, is silent: nothing on stderr and warned stays
// false.
TEST_F(SettingsFolder, MissingFileIsNoWarning) {
  KitSettings settings;
  settings.path = (root / "velsora" / "settings").string();
  testing::internal::CaptureStderr();
  settings.load();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(settings.warned);
}

// With a folder at the file's name, load warns and setInt returns false without touching the
// folder. Load and the failed save together still make one line, and the value set is kept in
// memory.
TEST_F(SettingsFolder, DirectoryInItsPlaceWarnsAndCannotBeSaved) {
  fs::create_directories(root / "settings");
  KitSettings settings;
  settings.path = (root / "settings").string();
  testing::internal::CaptureStderr();
  settings.load();
  EXPECT_FALSE(settings.setInt("scale", 2));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(fs::is_directory(root / "settings"));
  EXPECT_EQ(settings.intValue("scale", 1, 16, 0), 2) << "the value still holds for this run";
}

// The save makes the missing config/velsora folders. A second KitSettings then reads both values
// back without a warning.
TEST_F(SettingsFolder, SaveMakesAPrivateFolderAndReadsBack) {
  fs::path file = root / "config" / "velsora" / "settings";
  KitSettings settings;
  settings.path = file.string();
  settings.load();
  ASSERT_TRUE(settings.setInt("scale", 2));
  ASSERT_TRUE(settings.set("fullscreen", "1"));
  // Masking with 0777 compares only the permission bits of the made folder.
  struct stat st;
  ASSERT_EQ(stat((root / "config" / "velsora").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  KitSettings again;
  again.path = file.string();
  again.load();
  EXPECT_FALSE(again.warned);
  EXPECT_EQ(again.intValue("scale", 1, 16, 0), 2);
  EXPECT_EQ(again.intValue("fullscreen", 0, 1, 0), 1);
  // A temporary left by the save would raise this count above 1.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(root / "config" / "velsora")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file is left beside the settings";
}

// Permission bits do not stop root, so the test cannot work there. The ro folder is r-x, so the
// file cannot be made. Two failed saves give one line, and intValue returns the last value set,
// 50, not the default 100.
TEST_F(SettingsFolder, UnwritableFolderKeepsTheRunGoing) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  fs::create_directories(root / "ro");
  fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  KitSettings settings;
  settings.path = (root / "ro" / "settings").string();
  settings.load();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(settings.setInt("volume", 40));
  EXPECT_FALSE(settings.setInt("volume", 50));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(settings.intValue("volume", 0, 100, 100), 50);
}

// An absolute XDG_CONFIG_HOME is used as it is. An unset or relative one falls back to
// $HOME/.config, and with neither set the user's passwd record names the home folder.
TEST(SettingsPath, FollowsTheXdgVariables) {
  struct Row {
    const char* config;
    const char* home;
    std::string expected;
  };
  // Without $HOME the system's record of the user names the home folder.
  const passwd* user = getpwuid(getuid());
  // When the passwd record has no absolute home, the last row expects an empty path.
  const std::string recorded = user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/'
                                   ? std::string(user->pw_dir) + "/.config/velsora/settings"
                                   : std::string();
  const Row rows[] = {{"/c", "/h", "/c/velsora/settings"},
                      {nullptr, "/h", "/h/.config/velsora/settings"},
                      {"relative", "/h", "/h/.config/velsora/settings"},
                      {nullptr, nullptr, recorded}};
  for (const Row& row : rows) {
    // Each row sets or clears both variables before asking, so no row depends on what the one
    // before it left.
    row.config ? setenv("XDG_CONFIG_HOME", row.config, 1) : unsetenv("XDG_CONFIG_HOME");
    row.home ? setenv("HOME", row.home, 1) : unsetenv("HOME");
    EXPECT_EQ(KitSettings::defaultPath(), row.expected);
  }
}

}  // namespace
