// The top-ten table and its save file: insertion on ordered and unordered
// tables, reading files of any length, and a save that never leaves a
// half-written "data.dat" behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "game/game.h"
#include "game_test_support.h"
#include "kit/kit_headless.h"

using namespace testing_support;

namespace {

using Table = std::vector<int>;

Table toVector(const int (&t)[RankingSize]) { return Table(t, t + RankingSize); }

void fill(int (&t)[RankingSize], const Table& v) {
  for (int i = 0; i < RankingSize; ++i) t[i] = v[static_cast<std::size_t>(i)];
}

RankingTable toArray(const Table& v) {
  RankingTable a{};
  for (int i = 0; i < RankingSize; ++i) a[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
  return a;
}

// Names in the working directory other than "." and "..".
std::vector<std::string> listing(const std::string& path = ".") {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

class RankingTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::reset(); }
  WorkDir dir;
  Game game;
};

// ---- insertScore ---------------------------------------------------------

struct InsertCase {
  const char* name;
  Table before;
  int score;
  Table after;
};
void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class InsertScoreTest : public RankingTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertScoreTest, Walk) {
  const InsertCase& c = GetParam();
  fill(game.ranking, c.before);
  game.insertScore(game.ranking, c.score);
  EXPECT_EQ(toVector(game.ranking), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsertScoreTest,
    ::testing::Values(
        InsertCase{"EqualScoresGoBelow", {500, 300, 300, 100, 0, 0, 0, 0, 0, 0}, 300,
                   {500, 300, 300, 300, 100, 0, 0, 0, 0, 0}},
        InsertCase{"FreshTableScoreZeroChangesNothing", Table(10, 0), 0, Table(10, 0)},
        InsertCase{"FreshTableFirstScore", Table(10, 0), 250, {250, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        InsertCase{"NewTopPushesAllDown", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 11, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
        InsertCase{"EqualToTenthUnchanged", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 1, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        InsertCase{"BelowTenthUnchanged", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 0, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        InsertCase{"JustAboveTenthReplacesIt", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 2, {10, 9, 8, 7, 6, 5, 4, 3, 2, 2}},
        InsertCase{"ZeroAboveNegativeEntries", {100, 50, -3, -7, -7, -9, -20, -20, -30, -40}, 0,
                   {100, 50, 0, -3, -7, -7, -9, -20, -20, -30}},
        InsertCase{"AllSmallestInt", Table(10, INT_MIN), INT_MIN, Table(10, INT_MIN)},
        InsertCase{"AboveSmallestInt", Table(10, INT_MIN), INT_MIN + 1,
                   {INT_MIN + 1, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
        InsertCase{"LargestIntOnTop", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, INT_MAX, {INT_MAX, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Unordered tables: the carried value only moves down past a smaller
        // entry, swapping with it, and skips larger ones.
        InsertCase{"UnorderedCarrySkipsLargerEntries", {5, 1, 9, 3, 7, 0, 0, 0, 0, 0}, 4,
                   {5, 4, 9, 3, 7, 1, 0, 0, 0, 0}},
        InsertCase{"UnorderedCarrySwapsTwice", {10, 2, 8, 1, 6, 0, 0, 0, 0, 0}, 5, {10, 5, 8, 2, 6, 1, 0, 0, 0, 0}},
        InsertCase{"UnorderedFirstEntrySmall", {1, 9, 5, 7, 2, 8, 0, 3, 6, 4}, 3, {3, 9, 5, 7, 2, 8, 1, 3, 6, 4}},
        InsertCase{"AscendingTable", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        InsertCase{"AscendingTableNewTop", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4, {4, 2, 3, 4, 5, 6, 7, 8, 9, 10}}),
    [](const ::testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

// ---- loadRanking ---------------------------------------------------------

const Table startTable = {0x11223344, 0x55667788, 7, 6, 5, 4, 3, 2, 1, 0};

TEST_F(RankingTest, LoadWithoutFileLeavesTableUnchanged) {
  fill(game.ranking, startTable);
  EXPECT_EQ(game.loadRanking(game.ranking), 0);
  EXPECT_EQ(toVector(game.ranking), startTable);
}

struct LoadCase {
  const char* name;
  std::vector<unsigned char> file;
  Table after;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadRankingTest : public RankingTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadRankingTest, BytesReplaceTheTableFromItsStart) {
  const LoadCase& c = GetParam();
  writeBytes("data.dat", c.file);
  fill(game.ranking, startTable);
  EXPECT_EQ(game.loadRanking(game.ranking), 0);
  EXPECT_EQ(toVector(game.ranking), c.after);
}

std::vector<unsigned char> withTail(std::vector<unsigned char> b, std::size_t extra) {
  for (std::size_t i = 0; i < extra; ++i) b.push_back(0xEE);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRankingTest,
    ::testing::Values(
        LoadCase{"Empty", {}, startTable},
        LoadCase{"FullLittleEndianWithNegatives",
                 rankingBytes({0x01020304, -1, INT_MIN, INT_MAX, 300, -300, 0, 1, 2, 3}),
                 {0x01020304, -1, INT_MIN, INT_MAX, 300, -300, 0, 1, 2, 3}},
        // Six bytes: entry 0 whole, entry 1 only its two low-order bytes.
        LoadCase{"SixBytesCutsEntryOne",
                 {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
                 {static_cast<int>(0xDDCCBBAAu), 0x5566FFEE, 7, 6, 5, 4, 3, 2, 1, 0}},
        LoadCase{"OneByte", {0x00}, {0x11223300, 0x55667788, 7, 6, 5, 4, 3, 2, 1, 0}},
        LoadCase{"ThirtyNineBytes", withTail({}, 39),
                 {-286331154, -286331154, -286331154, -286331154, -286331154, -286331154, -286331154,
                  -286331154, -286331154, 0x00EEEEEE}},
        LoadCase{"LongFileFirstFortyBytes", withTail(rankingBytes({9, 8, 7, 6, 5, 4, 3, 2, 1, -1}), 13),
                 {9, 8, 7, 6, 5, 4, 3, 2, 1, -1}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(RankingTest, LoadFromADirectoryNamedDataDatReadsNothing) {
  ASSERT_EQ(mkdir("data.dat", 0755), 0);
  fill(game.ranking, startTable);
  game.loadRanking(game.ranking);
  EXPECT_EQ(toVector(game.ranking), startTable);
}

// ---- saveRanking ---------------------------------------------------------

TEST_F(RankingTest, SaveWritesExactlyFortyLittleEndianBytes) {
  const Table t = {0x7FFFFFFF, 0x01020304, 1000, 255, 256, 0, -1, -256, INT_MIN + 1, INT_MIN};
  EXPECT_EQ(game.saveRanking(toArray(t)), 0);
  const std::vector<unsigned char> expected = {
      0xFF, 0xFF, 0xFF, 0x7F, 0x04, 0x03, 0x02, 0x01, 0xE8, 0x03, 0x00, 0x00, 0xFF, 0x00,
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(readBytes("data.dat"), expected);
  EXPECT_EQ(listing(), std::vector<std::string>{"data.dat"});  // no temporary left
}

TEST_F(RankingTest, SaveOfFreshTableWritesFortyZeroBytes) {
  game.saveRanking(toArray(toVector(game.ranking)));
  EXPECT_EQ(readBytes("data.dat"), std::vector<unsigned char>(40, 0));
}

TEST_F(RankingTest, SaveShortensALongerFileAndRoundTrips) {
  writeBytes("data.dat", std::vector<unsigned char>(100, 0x5A));
  const Table t = {40, 30, 20, 10, 0, -10, -20, -30, -40, -50};
  game.saveRanking(toArray(t));
  EXPECT_EQ(readBytes("data.dat").size(), 40u);
  Game other;
  other.loadRanking(other.ranking);
  EXPECT_EQ(toVector(other.ranking), t);
}

TEST_F(RankingTest, SaveKeepsTheOldPermissionBits) {
  writeBytes("data.dat", rankingBytes(Table(10, 1)));
  ASSERT_EQ(chmod("data.dat", 0640), 0);
  game.saveRanking(toArray(Table(10, 2)));
  EXPECT_EQ(modeOf("data.dat"), 0640u);
  EXPECT_EQ(readBytes("data.dat"), rankingBytes(Table(10, 2)));
}

TEST_F(RankingTest, NewFileFollowsTheUmaskWhichStaysAsItWas) {
  const mode_t old = umask(027);
  game.saveRanking(toArray(Table(10, 3)));
  const mode_t after = umask(old);
  EXPECT_EQ(after, 027u);
  EXPECT_EQ(modeOf("data.dat"), 0640u);
}

TEST_F(RankingTest, SaveThroughASymbolicLinkReplacesTheTargetAndKeepsTheLink) {
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  writeBytes("elsewhere/real.dat", rankingBytes(Table(10, 1)));
  ASSERT_EQ(chmod("elsewhere/real.dat", 0604), 0);
  ASSERT_EQ(symlink("elsewhere/real.dat", "data.dat"), 0);
  game.saveRanking(toArray(Table(10, 9)));
  struct stat st;
  ASSERT_EQ(lstat("data.dat", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readBytes("elsewhere/real.dat"), rankingBytes(Table(10, 9)));
  EXPECT_EQ(modeOf("elsewhere/real.dat"), 0604u);
  EXPECT_EQ(listing("elsewhere"), std::vector<std::string>{"real.dat"});
  EXPECT_EQ(listing(), (std::vector<std::string>{"data.dat", "elsewhere"}));
}

TEST_F(RankingTest, SaveThroughAChainOfLinksAndADanglingOne) {
  ASSERT_EQ(mkdir("a", 0755), 0);
  ASSERT_EQ(mkdir("b", 0755), 0);
  // data.dat -> a/link -> (relative to a/) ../b/real.dat, not there yet.
  ASSERT_EQ(symlink("../b/real.dat", "a/link"), 0);
  ASSERT_EQ(symlink("a/link", "data.dat"), 0);
  game.saveRanking(toArray(Table(10, 4)));
  EXPECT_EQ(readBytes("b/real.dat"), rankingBytes(Table(10, 4)));
  struct stat st;
  ASSERT_EQ(lstat("a/link", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  Game other;
  other.loadRanking(other.ranking);
  EXPECT_EQ(toVector(other.ranking), Table(10, 4));
}

// A real failure in the middle of the save, one that binds root too: the
// file size limit makes the temporary's write fail. The old file must stay
// byte for byte and the temporary must be gone.
TEST_F(RankingTest, SaveWhoseWriteFailsLeavesTheOldFileAndNoTemporary) {
  const std::vector<unsigned char> old = rankingBytes({5, 4, 3, 2, 1, 0, 0, 0, 0, 0});
  writeBytes("data.dat", old);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  game.saveRanking(toArray(Table(10, 7)));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(readBytes("data.dat"), old);
  EXPECT_EQ(listing(), std::vector<std::string>{"data.dat"});
}

// The rename is refused: "data.dat" is a folder with something in it.
TEST_F(RankingTest, SaveWhoseRenameFailsLeavesNoTemporary) {
  ASSERT_EQ(mkdir("data.dat", 0755), 0);
  writeBytes("data.dat/keep", {1, 2, 3});
  game.saveRanking(toArray(Table(10, 7)));
  struct stat st;
  ASSERT_EQ(stat("data.dat", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(readBytes("data.dat/keep"), (std::vector<unsigned char>{1, 2, 3}));
  EXPECT_EQ(listing(), std::vector<std::string>{"data.dat"});
  EXPECT_EQ(listing("data.dat"), std::vector<std::string>{"keep"});
}

// Permissions do not bind root, so the two cases below only mean something
// for an ordinary user.
TEST_F(RankingTest, ReadOnlySaveFileIsNotWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: a 0444 file is writable for root";
  const std::vector<unsigned char> old = rankingBytes(Table(10, 1));
  writeBytes("data.dat", old);
  ASSERT_EQ(chmod("data.dat", 0444), 0);
  game.saveRanking(toArray(Table(10, 2)));
  EXPECT_EQ(readBytes("data.dat"), old);
  EXPECT_EQ(modeOf("data.dat"), 0444u);
  EXPECT_EQ(listing(), std::vector<std::string>{"data.dat"});
}

// A folder that refuses new files: a missing save file cannot be created,
// and a writable existing one is written in place, as writing it directly
// always did.
TEST_F(RankingTest, ReadOnlyFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder still takes new files from root";
  ASSERT_EQ(mkdir("ro", 0755), 0);
  ASSERT_EQ(mkdir("ro-with-file", 0755), 0);
  writeBytes("ro-with-file/data.dat", rankingBytes(Table(10, 1)));
  ASSERT_EQ(chmod("ro", 0555), 0);
  ASSERT_EQ(chmod("ro-with-file", 0555), 0);

  ASSERT_EQ(chdir("ro"), 0);
  game.saveRanking(toArray(Table(10, 2)));
  EXPECT_TRUE(listing().empty());

  ASSERT_EQ(chdir("../ro-with-file"), 0);
  game.saveRanking(toArray(Table(10, 3)));
  EXPECT_EQ(readBytes("data.dat"), rankingBytes(Table(10, 3)));
  EXPECT_EQ(listing(), std::vector<std::string>{"data.dat"});
  ASSERT_EQ(chdir(".."), 0);
}

}  // namespace
