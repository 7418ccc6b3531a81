// The settings file on real files: what a damaged, misplaced or unwritable
// file does (one warning, the defaults, the game goes on) and that a save is
// whole, private and read back; the run's choices from the command line and
// the file, what the player's changes write, and the command line's
// refusals. Every row of the table alike: setting_table_test.cpp.
#include "shell/settings.h"

#include "parse_command_line.h"
#include "shell/options.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/velsora-settings-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
  }
  void TearDown() override {
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
  }
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path root;
};

// The command line's choices of the first rows, in SettingId order (the
// rest not given).
SettingChoices chosen(std::initializer_list<int> first) {
  SettingChoices choices;
  int id = 0;
  for (int value : first) choices.value[static_cast<std::size_t>(id++)] = value;
  return choices;
}

struct DamagedCase {
  const char* name;
  std::string text;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class SettingsDamagedTest : public SettingsFolder, public ::testing::WithParamInterface<DamagedCase> {};

// A line the game cannot read is skipped: the lines around it are used,
// nothing is said while reading, and the run's notice names the line once.
TEST_P(SettingsDamagedTest, SkipsTheLineAndUsesTheOthers) {
  fs::path file = root / "velsora" / "settings";
  write(file, "mute=1\n" + GetParam().text + "scale=3\n");
  Settings settings;
  settings.path = file.string();
  testing::internal::CaptureStderr();
  settings.load();
  EXPECT_EQ(settings.intValue("scale", 1, 16, 0), 3);
  EXPECT_EQ(settings.intValue("mute", 0, 1, 0), 1);
  std::string notice;
  settings.choose(SettingChoices{}, notice);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(settings.warned);
  EXPECT_EQ(settings.skippedLines, std::vector<int>{2});
  EXPECT_EQ(notice, "settings: line 2 not key=value, skipped");
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsDamagedTest,
                         ::testing::Values(DamagedCase{"Garbage", "\x01\x02garbage\xff\n"},
                                           DamagedCase{"NoEquals", "scale 2\n"}, DamagedCase{"EmptyKey", "=2\n"},
                                           DamagedCase{"NulByte", std::string("scale=2\0x\n", 10)}),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SettingsFolder, UnknownValueFallsBackWithOneWarning) {
  fs::path file = root / "settings";
  write(file, "scale=40\nfullscreen=yes\nsmooth=1\n");
  Settings settings;
  settings.path = file.string();
  testing::internal::CaptureStderr();
  settings.load();
  EXPECT_EQ(settings.intValue("scale", 1, 16, 3), 3);
  EXPECT_EQ(settings.intValue("fullscreen", 0, 1, 0), 0);
  EXPECT_EQ(settings.intValue("smooth", 0, 1, 0), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(SettingsFolder, MissingFileIsNoWarning) {
  Settings settings;
  settings.path = (root / "velsora" / "settings").string();
  testing::internal::CaptureStderr();
  settings.load();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(settings.warned);
}

TEST_F(SettingsFolder, DirectoryInItsPlaceWarnsAndCannotBeSaved) {
  fs::create_directories(root / "settings");
  Settings settings;
  settings.path = (root / "settings").string();
  testing::internal::CaptureStderr();
  settings.load();
  EXPECT_FALSE(settings.setInt("scale", 2));
  EXPECT_FALSE(settings.setInt("scale", 3));
  std::string err = testing::internal::GetCapturedStderr();
  // The warning about reading does not hide the failed save; the same
  // failure again is not told twice.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("cannot save the settings: "), std::string::npos) << err;
  EXPECT_TRUE(fs::is_directory(root / "settings"));
  EXPECT_EQ(settings.intValue("scale", 1, 16, 0), 3) << "the value still holds for this run";
}

// A rewrite changes only the lines of what changed: the player's comments,
// the other settings, lines the game cannot read and keys it does not know
// stay as they are, each with its own line end.
TEST_F(SettingsFolder, RewriteKeepsEveryOtherLineAsItIs) {
  struct Case {
    const char* name;
    const char* file;
    const char* written;  // after fullscreen=1 and volume=40
  };
  const Case cases[] = {
      {"readable", "# my scale\nscale=3\nvolume=80\n\nfuture-key=x\n",
       "# my scale\nscale=3\nvolume=40\n\nfuture-key=x\nfullscreen=1\n"},
      {"a bad line", "# my scale\nscale=3\n\x01 not a setting\nvolume=80\nmute=1",
       "# my scale\nscale=3\n\x01 not a setting\nvolume=40\nmute=1\nfullscreen=1\n"},
      {"no equals", "scale 2\r\nsmooth=1\r\n", "scale 2\r\nsmooth=1\r\nfullscreen=1\nvolume=40\n"},
      {"line ends kept", "volume=80\r\nscale=2\r\n", "volume=40\r\nscale=2\r\nfullscreen=1\n"},
  };
  for (const Case& c : cases) {
    const fs::path file = root / c.name / "settings";
    write(file, c.file);
    Settings settings;
    settings.path = file.string();
    testing::internal::CaptureStderr();
    settings.load();
    EXPECT_TRUE(settings.setInt("fullscreen", 1)) << c.name;
    EXPECT_TRUE(settings.setInt("volume", 40)) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "") << c.name;
    const std::string text = read(file);
    EXPECT_EQ(text, c.written) << c.name;
  }
}

// An editor may save the file with a UTF-8 byte-order mark before its first
// line: the line is read as it stands after the mark, and the rewrite puts
// the change in its place.
TEST_F(SettingsFolder, ByteOrderMarkKeepsTheFirstLine) {
  struct Case {
    const char* name;
    const char* file;
    int scale;            // as read
    const char* written;  // after mute=1
  };
  const Case cases[] = {
      {"a setting first", "\xEF\xBB\xBFscale=3\nvolume=80\n", 3, "scale=3\nvolume=80\nmute=1\n"},
      {"a comment first", "\xEF\xBB\xBF# mine\r\nscale=4\r\nmute=0\r\n", 4, "# mine\r\nscale=4\r\nmute=1\r\n"},
  };
  for (const Case& c : cases) {
    const fs::path file = root / c.name / "settings";
    write(file, c.file);
    Settings settings;
    settings.path = file.string();
    testing::internal::CaptureStderr();
    settings.load();
    EXPECT_EQ(settings.intValue("scale", 1, 16, 0), c.scale) << c.name;
    EXPECT_TRUE(settings.setInt("mute", 1)) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    const std::string text = read(file);
    EXPECT_EQ(text, c.written) << c.name;
  }
}

// Two copies of the game running at once share one settings file: each
// change lands on the file as the other left it, so neither undoes the
// other's, and the notice of a run names every skipped line with the
// values it could not use.
TEST_F(SettingsFolder, TwoRunningCopiesKeepEachOthersChanges) {
  const fs::path file = root / "velsora" / "settings";
  write(file, "# mine\nscale=2\nmute=0\n");
  Settings first, second;
  first.path = second.path = file.string();
  first.load();
  second.load();
  ASSERT_TRUE(first.setInt("mute", 1));
  ASSERT_TRUE(second.setInt("volume", 40));
  ASSERT_TRUE(first.setInt("scale", 3));
  const std::string text = read(file);
  EXPECT_EQ(text, "# mine\nscale=3\nmute=1\nvolume=40\n");
}

TEST_F(SettingsFolder, NoticeNamesSkippedLinesAndUnusableValues) {
  const fs::path file = root / "settings";
  write(file, "scale 2\nlanguage=fr\n=3\nkey-up=Up\n");
  Settings settings;
  settings.path = file.string();
  settings.load();
  std::string notice;
  settings.choose(SettingChoices{}, notice);
  EXPECT_EQ(
      notice,
      "settings: lines 1, 3 not key=value, skipped; language=fr not understood; using the defaults for them");
}

// What a save killed between naming its temporary and renaming it left is
// removed by the next save, as for data.dat; other names stay.
TEST_F(SettingsFolder, TemporariesOfKilledSavesAreSwept) {
  const fs::path folder = root / "velsora";
  write(folder / ".settings.Ab12Zz", "volume=30\n");
  write(folder / ".settings.notmine", "x");
  Settings settings;
  settings.path = (folder / "settings").string();
  settings.load();
  ASSERT_TRUE(settings.setInt("volume", 40));
  EXPECT_FALSE(fs::exists(folder / ".settings.Ab12Zz"));
  EXPECT_TRUE(fs::exists(folder / ".settings.notmine"));
}

TEST_F(SettingsFolder, SaveMakesAPrivateFolderAndReadsBack) {
  fs::path file = root / "config" / "velsora" / "settings";
  Settings settings;
  settings.path = file.string();
  settings.load();
  ASSERT_TRUE(settings.setInt("scale", 2));
  ASSERT_TRUE(settings.set("fullscreen", "1"));
  struct stat st;
  ASSERT_EQ(stat((root / "config" / "velsora").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  Settings again;
  again.path = file.string();
  again.load();
  EXPECT_FALSE(again.warned);
  EXPECT_EQ(again.intValue("scale", 1, 16, 0), 2);
  EXPECT_EQ(again.intValue("fullscreen", 0, 1, 0), 1);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(root / "config" / "velsora")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file is left beside the settings";
}

TEST_F(SettingsFolder, UnwritableFolderKeepsTheRunGoing) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  fs::create_directories(root / "ro");
  fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  Settings settings;
  settings.path = (root / "ro" / "settings").string();
  settings.load();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(settings.setInt("volume", 40));
  EXPECT_FALSE(settings.setInt("volume", 50));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(settings.intValue("volume", 0, 100, 100), 50);
}

TEST(SettingsPath, FollowsTheXdgVariables) {
  struct Row {
    const char* config;
    const char* home;
    std::string expected;
  };
  // Without $HOME the system's record of the user names the home folder.
  const passwd* user = getpwuid(getuid());
  const std::string recorded = user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/'
                                   ? std::string(user->pw_dir) + "/.config/velsora/settings"
                                   : std::string();
  const Row rows[] = {{"/c", "/h", "/c/velsora/settings"},
                      {nullptr, "/h", "/h/.config/velsora/settings"},
                      {"relative", "/h", "/h/.config/velsora/settings"},
                      {nullptr, nullptr, recorded}};
  for (const Row& row : rows) {
    row.config ? setenv("XDG_CONFIG_HOME", row.config, 1) : unsetenv("XDG_CONFIG_HOME");
    row.home ? setenv("HOME", row.home, 1) : unsetenv("HOME");
    EXPECT_EQ(Settings::defaultPath(), row.expected);
  }
}

// The run's choices: the command line wins over the file, values the file
// cannot use fall back to the defaults with one warning, and a volume given
// on the command line is kept for the next runs (nothing else is).
TEST_F(SettingsFolder, CommandLineWinsOverTheFileAndBadValuesFallBack) {
  struct Case {
    const char* name;
    SettingChoices options;
    const char* file;  // the settings file's text
    KitPresentation expected;
    bool warns;
    const char* written;  // the file's text after the choice; null: unchanged
  };
  // Expected: scale, smooth, fullscreen, music level, effects level, mute.
  const Case cases[] = {
      {"defaults", {}, "", {0, false, false, 100, 100, false}, false, nullptr},
      {"remembered",
       {},
       "scale=3\nsmooth=1\nfullscreen=1\nmute=1\nvolume=30\n",
       {3, true, true, 30, 30, true},
       false,
       nullptr},
      {"two levels remembered",
       {},
       "music-volume=20\neffects-volume=90\nvolume=50\n",
       {0, false, false, 20, 90, false},
       false,
       nullptr},
      {"command line wins",
       chosen({2, 0, 0, -1, 0, -1}),
       "scale=3\nsmooth=1\nfullscreen=1\nmute=1\n",
       {2, false, false, 100, 100, false},
       false,
       nullptr},
      {"command line on", chosen({5, 1, 1, -1, 1, -1}), "", {5, true, true, 100, 100, true}, false, nullptr},
      {"scale 0 is automatic",
       {},
       "scale=0\nsmooth=0\nfullscreen=0\n",
       {0, false, false, 100, 100, false},
       false,
       nullptr},
      {"scale too large", {}, "scale=17\n", {0, false, false, 100, 100, false}, true, nullptr},
      {"garbage",
       {},
       "scale=x\nsmooth=yes\nfullscreen=2\nvolume=101\nmusic-volume=-1\n",
       {0, false, false, 100, 100, false},
       true,
       nullptr},
      {"a volume given is for this run only",
       chosen({-1, -1, -1, 70, 1, 70}),
       "mute=0\nvolume=30\n",
       {0, false, false, 70, 70, true},
       false,
       nullptr},
      {"volume 0 is a volume", chosen({-1, -1, -1, 0, -1, 0}), "", {0, false, false, 0, 0, false}, false, nullptr},
      {"one level given", chosen({-1, -1, -1, -1, -1, 40}), "", {0, false, false, 100, 40, false}, false, nullptr},
  };
  for (const Case& c : cases) {
    const fs::path file = root / c.name / "settings";
    write(file, c.file);
    Settings settings;
    settings.path = file.string();
    settings.load();
    ::testing::internal::CaptureStderr();
    std::string notice;
    const KitPresentation chosen = settings.choose(c.options, notice).presentation;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(notice, "") << c.name;
    EXPECT_EQ(chosen.scale, c.expected.scale) << c.name;
    EXPECT_EQ(chosen.smooth, c.expected.smooth) << c.name;
    EXPECT_EQ(chosen.fullscreen, c.expected.fullscreen) << c.name;
    EXPECT_EQ(chosen.musicVolume, c.expected.musicVolume) << c.name;
    EXPECT_EQ(chosen.effectsVolume, c.expected.effectsVolume) << c.name;
    EXPECT_EQ(chosen.muted, c.expected.muted) << c.name;
    EXPECT_EQ(settings.warned, c.warns) << c.name << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.warns ? 1 : 0) << c.name << ": " << err;
    const std::string text = read(file);
    EXPECT_EQ(text, c.written != nullptr ? std::string(c.written) : std::string(c.file)) << c.name;
  }
}

// What the player changes in the window (the kit's hook) is written, each
// change under its own key, and read back by the next run.
TEST_F(SettingsFolder, ThePlayersChangesAreKeptForTheNextRun) {
  Settings settings;
  settings.path = (root / "velsora" / "settings").string();
  settings.load();
  std::string notice;
  UiChoices now = settings.choose(SettingChoices{}, notice);
  now.presentation.fullscreen = true;
  settings.remember(UiChangeFullscreen, now);
  now.presentation.muted = true;
  settings.remember(UiChangeMuted, now);
  now.presentation.scale = 3;
  settings.remember(UiChangeScale, now);
  now.presentation.musicVolume = 30;
  now.presentation.effectsVolume = 80;
  settings.remember(UiChangeVolume, now);
  EXPECT_FALSE(settings.warned);

  Settings next;
  next.path = settings.path;
  next.load();
  const KitPresentation kept = next.choose(SettingChoices{}, notice).presentation;
  EXPECT_EQ(kept.scale, 3);
  EXPECT_TRUE(kept.fullscreen);
  EXPECT_TRUE(kept.muted);
  EXPECT_FALSE(kept.smooth);
  EXPECT_EQ(kept.musicVolume, 30);
  EXPECT_EQ(kept.effectsVolume, 80);
  // An option given for the run wins over what the player changed before.
  SettingChoices window;
  window.value[SettingIdFullscreen] = 0;
  EXPECT_FALSE(next.choose(window, notice).presentation.fullscreen);
}

// Command lines the parser refuses: one line saying what is wrong, with the
// player's words quoted so that no control byte reaches the terminal.
TEST(CommandLine, RefusedWithTheReasonAndQuotedWords) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--mute=1"}, "zenvalo: --mute takes no value\n"},
      {{"--help=x"}, "zenvalo: --help takes no value\n"},
      {{"--v"}, "zenvalo: --v is ambiguous: --version, --volume\n"},
      {{"--re", "x"}, "zenvalo: --re is ambiguous: --record, --replay\n"},
      {{"--bogus=1"}, "zenvalo: unknown option '--bogus=1'\n"},
      {{"-x"}, "zenvalo: unknown option '-x'\n"},
      {{"--scale", " 5"}, "zenvalo: --scale needs a whole number from 1 to 16, got ' 5'\n"},
      {{"--scale", "+3"}, "zenvalo: --scale needs a whole number from 1 to 16, got '+3'\n"},
      {{"--volume", "-0"}, "zenvalo: --volume needs a whole number from 0 to 100, got '-0'\n"},
      {{"--data-dir", "/no\x1b[31mred"}, "zenvalo: --data-dir: no such folder: '/no\\x1B[31mred'\n"},
      {{"--lang", "\x07"}, "zenvalo: --lang needs en or ja, got '\\x07'\n"},
      {{"--", "a\nb"}, "zenvalo: unexpected argument 'a\\x0Ab'\n"},
      {{"--record", ""}, "zenvalo: --record needs a file name, got ''\n"},
  };
  for (const auto& [words, expected] : cases) {
    ProgramOptions options;
    std::string err;
    EXPECT_EQ(parse(words, options, err), OptionsResultInvalid) << expected;
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), expected);
  }
  // A unique prefix is still the option it begins.
  ProgramOptions options;
  std::string err;
  ASSERT_EQ(parse({"--vol", "30"}, options, err), OptionsResultRun) << err;
  EXPECT_EQ(options.settings.value[SettingIdMusicVolume], 30);
  EXPECT_EQ(options.settings.value[SettingIdEffectsVolume], 30);
}

// --volume is both levels at once; each level has its own option too, and
// the last one given wins.
TEST_F(SettingsFolder, VolumeOptionSetsBothLevels) {
  const struct {
    std::vector<std::string> words;
    int music;
    int effects;
  } cases[] = {
      {{"--volume", "40"}, 40, 40},
      {{"--music-volume", "10", "--effects-volume", "20"}, 10, 20},
      {{"--volume", "40", "--effects-volume", "0"}, 40, 0},
      {{"--effects-volume", "0", "--volume", "40"}, 40, 40},
  };
  for (const auto& c : cases) {
    ProgramOptions options;
    std::string err;
    ASSERT_EQ(parse(c.words, options, err), OptionsResultRun) << err;
    EXPECT_EQ(options.settings.value[SettingIdMusicVolume], c.music) << c.words[0];
    EXPECT_EQ(options.settings.value[SettingIdEffectsVolume], c.effects) << c.words[0];
  }
}

}  // namespace
