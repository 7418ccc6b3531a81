// The save folder below the game: data.dat read and written there, the
// folder and any missing folder above it made private (0700) on the first
// save only, and the working folder left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/game.h"
#include "game/save_folder.h"
#include "kit/headless/kit_headless.h"
#include "tests/game/game_test_support.h"

namespace {

using testing_support::WorkDir;

// Keeps the setuid, setgid and sticky bits as well as the permission bits, and gives 0 when stat
// fails, so a folder that was never made never matches 0700.
mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isEmptyFolder(const std::string& path) { return std::filesystem::is_empty(path); }

class SaveFolderTest : public ::testing::Test {
 protected:
  // The empty cwd folder is made before the chdir into it, so each test can check that nothing was
  // written to the working folder.
  void SetUp() override {
    headless::reset();
    std::filesystem::create_directory(work.path() + "/cwd");
    ASSERT_EQ(chdir((work.path() + "/cwd").c_str()), 0);
  }
  // Clears the save folder so that the next test starts from the working folder again.
  void TearDown() override { setSaveFolder(nullptr); }

  WorkDir work;
  Game game;
};

TEST_F(SaveFolderTest, FirstSaveMakesPrivateFoldersAndLeavesTheWorkingFolderEmpty) {
  const std::string home = work.path() + "/home";
  const std::string folder = home + "/.local/share/velsora";
  setSaveFolder(folder.c_str());
  int table[RankingSize] = {};
  EXPECT_EQ(game.loadRanking(table), 0) << "no folder yet: a fresh table";
  EXPECT_FALSE(std::filesystem::exists(home)) << "reading makes nothing";

  RankingTable scores{};
  scores[0] = 1234;
  scores[1] = -5;
  game.saveRanking(scores);
  for (const std::string& f : {home, home + "/.local", home + "/.local/share", folder}) {
    EXPECT_EQ(modeOf(f), 0700u) << f;
  }
  const std::string bytes = readBytes(folder + "/data.dat");
  ASSERT_EQ(bytes.size(), 40u);
  // The first eight bytes are scores[0] and scores[1] as four-byte little-endian ints, so 1234
  // (0x04D2) becomes d2 04 00 00.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xd2\x04\x00\x00\xfb\xff\xff\xff", 8));
  EXPECT_TRUE(isEmptyFolder(work.path() + "/cwd"));

  int back[RankingSize] = {};
  game.loadRanking(back);
  EXPECT_EQ(back[0], 1234);
  EXPECT_EQ(back[1], -5);
}

TEST_F(SaveFolderTest, ExistingFolderKeepsItsMode) {
  const std::string folder = work.path() + "/shared";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // chmod follows mkdir because the umask may clear bits from mkdir's mode, and the test needs
  // exactly 0755 to show that saving leaves it alone.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  // The trailing slash checks that the join does not double it.
  setSaveFolder((folder + "/").c_str());
  game.saveRanking(RankingTable{});
  EXPECT_EQ(modeOf(folder), 0755u);
  EXPECT_EQ(readBytes(folder + "/data.dat").size(), 40u);
}

TEST_F(SaveFolderTest, AFileInTheWayLosesNothingAndWritesNothingElsewhere) {
  const std::string blocker = work.path() + "/blocker";
  // A plain file stands where the folder above velsora would go, so that folder cannot be made.
  std::ofstream(blocker) << "keep";
  setSaveFolder((blocker + "/velsora").c_str());
  game.saveRanking(RankingTable{});
  EXPECT_EQ(readBytes(blocker), "keep");
  EXPECT_TRUE(isEmptyFolder(work.path() + "/cwd"));
}

TEST_F(SaveFolderTest, NoFolderMeansTheWorkingFolderAsBefore) {
  setSaveFolder("");
  EXPECT_EQ(savePath("data.dat"), "data.dat");
  game.saveRanking(RankingTable{});
  EXPECT_EQ(readBytes("data.dat").size(), 40u);
}

TEST(SavePath, JoinsWithOneSlash) {
  // Any run of trailing slashes folds into one before the name, and the root folder "/" stays a
  // single slash.
  setSaveFolder("/a/b//");
  EXPECT_EQ(savePath("data.dat"), "/a/b/data.dat");
  setSaveFolder("/");
  EXPECT_EQ(savePath("data.dat"), "/data.dat");
  setSaveFolder(nullptr);
  EXPECT_EQ(saveFolder(), "");
}

}  // namespace
