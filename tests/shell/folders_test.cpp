// The choice of data and save folders on real folders: portable copies,
// installs found beside the program or at the install path, the options that
// override both, and the player's data folder from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/folders.h"
#include "shell/options.h"
#include "tests/game/game_test_support.h"

namespace {

using testing_support::WorkDir;
using Strings = std::vector<std::string>;

class FoldersTest : public ::testing::Test {
 protected:
  // Makes folders (and their parents) below the test's folder.
  std::string make(const std::string& relative) {
    const std::string path = root.path() + "/" + relative;
    std::filesystem::create_directories(path);
    return path;
  }

  // An empty working folder, a program in <root>/prefix/games and nothing
  // installed yet.
  FolderSources sources() {
    FolderSources s;
    s.workingFolder = make("work");
    s.executable = root.path() + "/prefix/games/zenvalo";
    s.dataBesideProgram = "../share/games/velsora";
    s.installedDataDir = root.path() + "/usr/share/games/velsora";
    s.userDataFolder = root.path() + "/home/.local/share";
    return s;
  }

  // The game's real files copied below `relative`, as an unpacked copy holds them.
  void copyGameFiles(const std::string& relative) {
    for (const char* sub : {"resource", "BGM"}) {
      std::filesystem::copy(std::string(VELSORA_SOURCE_DIR) + "/" + sub, make(relative + "/" + sub),
                            std::filesystem::copy_options::recursive);
    }
  }

  WorkDir root;
};

TEST_F(FoldersTest, PortableCopyKeepsEverythingInTheWorkingFolder) {
  FolderSources s = sources();
  copyGameFiles("work");
  make("prefix/share/games/velsora/resource");  // an install beside it does not matter
  s.userDataFolder = root.path() + "/xdg";
  const Folders f = chooseFolders(s);
  EXPECT_TRUE(f.portable);
  EXPECT_TRUE(f.dataFound);
  EXPECT_EQ(f.dataDir, "");
  EXPECT_EQ(f.saveDir, "");
}

TEST_F(FoldersTest, InstalledDataFoundBesideTheProgramFirst) {
  FolderSources s = sources();
  const std::string beside = make("prefix/share/games/velsora/resource");
  make("usr/share/games/velsora/resource");
  const Folders f = chooseFolders(s);
  EXPECT_FALSE(f.portable);
  EXPECT_TRUE(f.dataFound);
  EXPECT_EQ(f.dataDir, root.path() + "/prefix/share/games/velsora");
  EXPECT_EQ(f.saveDir, root.path() + "/home/.local/share/velsora");
}

TEST_F(FoldersTest, InstalledDataFoundAtTheInstallPathWhenTheProgramWasCopiedAway) {
  FolderSources s = sources();
  make("usr/share/games/velsora/resource");
  const Folders f = chooseFolders(s);
  EXPECT_TRUE(f.dataFound);
  EXPECT_EQ(f.dataDir, root.path() + "/usr/share/games/velsora");
  EXPECT_EQ(f.tried, (Strings{s.workingFolder, root.path() + "/prefix/share/games/velsora", f.dataDir}));
}

TEST_F(FoldersTest, NoDataFolderListsEveryPlaceTriedAndStillStarts) {
  FolderSources s = sources();
  make("prefix/share/games/velsora");  // a data folder without resource/ is no data folder
  const Folders f = chooseFolders(s);
  EXPECT_FALSE(f.dataFound);
  EXPECT_EQ(f.dataDir, "") << "paths stay as the game names them";
  EXPECT_EQ(f.saveDir, root.path() + "/home/.local/share/velsora");
  const std::string message = missingDataMessage(f);
  EXPECT_EQ(message.rfind("zenvalo: no data folder found", 0), 0u) << message;
  for (const std::string& t : f.tried) EXPECT_NE(message.find(" " + t), std::string::npos) << t;
  EXPECT_EQ(message.back(), '\n');
}

TEST_F(FoldersTest, SamePlaceTwiceIsTriedOnce) {
  FolderSources s = sources();
  s.installedDataDir = root.path() + "/prefix/games/../share/games/velsora/";
  const Folders f = chooseFolders(s);
  EXPECT_EQ(f.tried, (Strings{s.workingFolder, root.path() + "/prefix/share/games/velsora"}));
}

TEST_F(FoldersTest, OptionsOverrideBothFolders) {
  FolderSources s = sources();
  make("work/resource");
  s.dataDirOption = make("elsewhere");
  s.saveDirOption = make("saves");
  Folders f = chooseFolders(s);
  EXPECT_EQ(f.dataDir, s.dataDirOption);
  EXPECT_EQ(f.saveDir, s.saveDirOption);
  EXPECT_FALSE(f.dataFound) << "the named folder holds no resource/";
  EXPECT_EQ(missingDataMessage(f).rfind("zenvalo: the data folder " + s.dataDirOption + " holds no resource/", 0),
            0u);

  make("elsewhere/resource");
  f = chooseFolders(s);
  EXPECT_TRUE(f.dataFound);
  EXPECT_EQ(f.tried, Strings{s.dataDirOption});
}

// What the working folder holds, with an install beside the program or none,
// and --data-dir: a stray resource/ (the desktop menu starts programs in the
// home folder) must not hide the installed game.
struct PortableCase {
  const char* name;
  const char* working;  // "": nothing; "empty": an empty resource/; "full": the game's files
  bool installed;       // data installed beside the program
  bool dataDirOption;   // --data-dir names a folder with the game's files
  bool portable;
  const char* dataDir;  // relative to the test's folder; "" for the working folder
  const char* saveDir;  // likewise
};
void PrintTo(const PortableCase& c, std::ostream* os) { *os << c.name; }

class PortableChoice : public FoldersTest, public ::testing::WithParamInterface<PortableCase> {};

TEST_P(PortableChoice, NeedsTheGamesOwnFiles) {
  const PortableCase& c = GetParam();
  FolderSources s = sources();
  if (std::string(c.working) == "empty") make("work/resource");
  if (std::string(c.working) == "full") copyGameFiles("work");
  if (c.installed) copyGameFiles("prefix/share/games/velsora");
  if (c.dataDirOption) {
    copyGameFiles("named");
    s.dataDirOption = root.path() + "/named";
  }
  const Folders f = chooseFolders(s);
  const auto below = [&](const char* relative) {
    return relative[0] == '\0' ? std::string() : root.path() + "/" + relative;
  };
  EXPECT_EQ(f.portable, c.portable);
  EXPECT_TRUE(f.dataFound);
  EXPECT_EQ(f.dataDir, below(c.dataDir));
  EXPECT_EQ(f.saveDir, below(c.saveDir));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortableChoice,
    ::testing::Values(
        PortableCase{"NothingUsesTheInstall", "", true, false, false, "prefix/share/games/velsora",
                     "home/.local/share/velsora"},
        PortableCase{"EmptyResourceUsesTheInstall", "empty", true, false, false, "prefix/share/games/velsora",
                     "home/.local/share/velsora"},
        PortableCase{"EmptyResourceWithoutInstallIsADamagedCopy", "empty", false, false, true, "", ""},
        PortableCase{"FullCopyIsPortable", "full", true, false, true, "", ""},
        PortableCase{"DataDirWithStrayResource", "empty", true, true, false, "named", "home/.local/share/velsora"},
        PortableCase{"DataDirInAFullCopy", "full", true, true, true, "named", ""}),
    [](const ::testing::TestParamInfo<PortableCase>& info) { return std::string(info.param.name); });

TEST_F(FoldersTest, CopyBesideTheProgramIsPortableFromAnyWorkingFolder) {
  FolderSources s = sources();
  make("work/resource");  // a stray one where the program was started
  copyGameFiles("unpacked");
  s.executable = root.path() + "/unpacked/zenvalo";
  const Folders f = chooseFolders(s);
  EXPECT_TRUE(f.portable);
  EXPECT_TRUE(f.dataFound);
  EXPECT_EQ(f.dataDir, root.path() + "/unpacked");
  EXPECT_EQ(f.saveDir, root.path() + "/unpacked");
}

// Where programs start from shortcuts (Windows) only the program's own
// folder makes a portable copy, and it too needs the game's files.
TEST_F(FoldersTest, WhereOnlyBesideTheProgramCountsItNeedsTheGamesFilesThere) {
  FolderSources s = sources();
  s.portableBesideProgram = true;
  copyGameFiles("work");  // the working folder means nothing there
  make("prefix/games/resource");
  copyGameFiles("usr/share/games/velsora");
  Folders f = chooseFolders(s);
  EXPECT_FALSE(f.portable);
  EXPECT_EQ(f.dataDir, root.path() + "/usr/share/games/velsora");

  copyGameFiles("prefix/games");
  f = chooseFolders(s);
  EXPECT_TRUE(f.portable);
  EXPECT_EQ(f.dataDir, root.path() + "/prefix/games");
  EXPECT_EQ(f.saveDir, root.path() + "/prefix/games");
}

// Where the player's data folder itself comes from ($XDG_DATA_HOME, the
// home folder) is the OS seam's part, tested in tests/kit/os_test.cpp.
struct SaveCase {
  const char* name;
  const char* userDataFolder;  // relative to the test's folder when it starts with '+'
  const char* expected;        // relative to the test's folder; "" for the working folder
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveFolderChoice : public FoldersTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveFolderChoice, BelowThePlayersDataFolder) {
  const SaveCase& c = GetParam();
  FolderSources s = sources();
  make("prefix/share/games/velsora/resource");
  s.userDataFolder = c.userDataFolder[0] == '+' ? root.path() + "/" + (c.userDataFolder + 1) : c.userDataFolder;
  const Folders f = chooseFolders(s);
  EXPECT_EQ(f.saveDir, c.expected[0] == '\0' ? std::string() : root.path() + "/" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFolderChoice,
    ::testing::Values(SaveCase{"XdgDataHome", "+xdg", "xdg/velsora"},
                      SaveCase{"XdgDataHomeWithSlash", "+xdg/", "xdg/velsora"},
                      SaveCase{"DefaultBelowHome", "+home/.local/share", "home/.local/share/velsora"},
                      SaveCase{"NoHomeAtAll", "", ""}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(LexicallyNormal, DotsTakenOutByName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/games/../share/games/velsora", "/usr/share/games/velsora"},
      {"/opt/x/./games/../share", "/opt/x/share"},
      {"/..", "/"},
      {"/a//b/", "/a/b"},
      {"a/../..", ".."},
      {"./a", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(lexicallyNormal(c.first), c.second) << c.first;
}

// The real process: the working folder is the absolute current folder, the
// program is this test executable, and the environment is read.
TEST_F(FoldersTest, CurrentSourcesReadTheProcess) {
  ProgramOptions options;
  options.saveDir = "/somewhere";
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string saved = before != nullptr ? before : "";
  ASSERT_EQ(setenv("XDG_DATA_HOME", "/xdg-data", 1), 0);
  const FolderSources s = currentFolderSources(options);
  if (before != nullptr) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  EXPECT_EQ(s.workingFolder, std::filesystem::current_path().string());
  EXPECT_EQ(s.saveDirOption, "/somewhere");
  EXPECT_EQ(s.userDataFolder, "/xdg-data");
  EXPECT_EQ(std::filesystem::path(s.executable).filename(), "folders_test");
  EXPECT_EQ(s.dataBesideProgram, "../share/games/velsora");
}

}  // namespace
