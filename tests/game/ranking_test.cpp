// The top-ten table and its save file: insertion on ordered and unordered
// tables, reading files of any length, and a save that never leaves a
// half-written "data.dat" behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/save_failure.h"
#include "game_test_support.h"
#include "kit/headless/kit_headless.h"
#include "tests/file_kinds.h"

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
        InsertCase{"EqualScoresGoBelow",
                   {500, 300, 300, 100, 0, 0, 0, 0, 0, 0},
                   300,
                   {500, 300, 300, 300, 100, 0, 0, 0, 0, 0}},
        InsertCase{"FreshTableScoreZeroChangesNothing", Table(10, 0), 0, Table(10, 0)},
        InsertCase{"FreshTableFirstScore", Table(10, 0), 250, {250, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        InsertCase{"NewTopPushesAllDown", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 11, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
        InsertCase{"EqualToTenthUnchanged", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 1, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        InsertCase{"BelowTenthUnchanged", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 0, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        InsertCase{
            "JustAboveTenthReplacesIt", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 2, {10, 9, 8, 7, 6, 5, 4, 3, 2, 2}},
        InsertCase{"ZeroAboveNegativeEntries",
                   {100, 50, -3, -7, -7, -9, -20, -20, -30, -40},
                   0,
                   {100, 50, 0, -3, -7, -7, -9, -20, -20, -30}},
        InsertCase{"AllSmallestInt", Table(10, INT_MIN), INT_MIN, Table(10, INT_MIN)},
        InsertCase{"AboveSmallestInt",
                   Table(10, INT_MIN),
                   INT_MIN + 1,
                   {INT_MIN + 1, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
        InsertCase{
            "LargestIntOnTop", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, INT_MAX, {INT_MAX, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Unordered tables: the carried value only moves down past a smaller
        // entry, swapping with it, and skips larger ones.
        InsertCase{
            "UnorderedCarrySkipsLargerEntries", {5, 1, 9, 3, 7, 0, 0, 0, 0, 0}, 4, {5, 4, 9, 3, 7, 1, 0, 0, 0, 0}},
        InsertCase{
            "UnorderedCarrySwapsTwice", {10, 2, 8, 1, 6, 0, 0, 0, 0, 0}, 5, {10, 5, 8, 2, 6, 1, 0, 0, 0, 0}},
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
    ::testing::Values(LoadCase{"Empty", {}, startTable},
                      LoadCase{"FullLittleEndianWithNegatives",
                               rankingBytes({0x01020304, -1, INT_MIN, INT_MAX, 300, -300, 0, 1, 2, 3}),
                               {0x01020304, -1, INT_MIN, INT_MAX, 300, -300, 0, 1, 2, 3}},
                      // Six bytes: entry 0 whole, entry 1 only its two low-order bytes.
                      LoadCase{"SixBytesCutsEntryOne",
                               {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
                               {static_cast<int>(0xDDCCBBAAu), 0x5566FFEE, 7, 6, 5, 4, 3, 2, 1, 0}},
                      LoadCase{"OneByte", {0x00}, {0x11223300, 0x55667788, 7, 6, 5, 4, 3, 2, 1, 0}},
                      LoadCase{"ThirtyNineBytes",
                               withTail({}, 39),
                               {-286331154, -286331154, -286331154, -286331154, -286331154, -286331154, -286331154,
                                -286331154, -286331154, 0x00EEEEEE}},
                      LoadCase{"LongFileFirstFortyBytes",
                               withTail(rankingBytes({9, 8, 7, 6, 5, 4, 3, 2, 1, -1}), 13),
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
  const std::vector<unsigned char> expected = {0xFF, 0xFF, 0xFF, 0x7F, 0x04, 0x03, 0x02, 0x01, 0xE8, 0x03,
                                               0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF,
                                               0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80};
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

// ---- what "data.dat" stands for -----------------------------------------
//
// Only a regular file is read or replaced. Every other kind reads as no file
// and is never written; a missing file (or a link to a missing one) is the
// usual fresh start, quietly; everything else is said on stderr in one line
// naming the file and the reason, and a failed save also reaches the
// save-failure handler. None may block: a FIFO waiting for a writer would
// freeze the game, so a watchdog ends the test program instead of hanging.

using file_kinds::FileKind;

struct KindCase {
  FileKind kind;
  const char* loadMessage;  // null: quiet
  bool saved;               // the new table reaches the file (or the link's target)
  const char* saveMessage;  // null: quiet
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << file_kinds::nameOf(c.kind); }

std::vector<std::string> handlerMessages;
void collectMessage(const char* message) { handlerMessages.push_back(message); }

class RankingFileKindTest : public RankingTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    const std::string skip = file_kinds::make(GetParam().kind, "data.dat", rankingBytes(Table(10, 5)));
    if (!skip.empty()) GTEST_SKIP() << skip;
    handlerMessages.clear();
    setSaveFailureHandler(collectMessage);
    alarm(20);
  }
  void TearDown() override {
    alarm(0);
    setSaveFailureHandler(nullptr);
  }
  // Names left in the folder that look like a save's temporary.
  static std::vector<std::string> temporaries() {
    std::vector<std::string> found;
    for (const std::string& n : listing()) {
      if (n.rfind(".data.dat.", 0) == 0) found.push_back(n);
    }
    return found;
  }
};

void expectOneLine(const std::string& err, const char* expected) {
  if (expected == nullptr) {
    EXPECT_EQ(err, "");
    return;
  }
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("data.dat"), std::string::npos) << err;
  EXPECT_NE(err.find(expected), std::string::npos) << err;
}

TEST_P(RankingFileKindTest, Load) {
  const KindCase& c = GetParam();
  fill(game.ranking, startTable);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(game.loadRanking(game.ranking), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(toVector(game.ranking), c.kind == file_kinds::FileKindRegular ? Table(10, 5) : startTable);
  expectOneLine(err, c.loadMessage);
  EXPECT_TRUE(handlerMessages.empty());
}

TEST_P(RankingFileKindTest, Save) {
  const KindCase& c = GetParam();
  const Table t = {90, 80, 70, 60, 50, 40, 30, 20, 10, 0};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(game.saveRanking(toArray(t)), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  expectOneLine(err, c.saveMessage);
  if (c.saveMessage == nullptr) {
    EXPECT_TRUE(handlerMessages.empty());
  } else {
    ASSERT_EQ(handlerMessages.size(), 1u);
    EXPECT_NE(err.find(handlerMessages[0]), std::string::npos) << err;
  }
  struct stat st;
  switch (c.kind) {
    case file_kinds::FileKindDirectory:
      EXPECT_TRUE(stat("data.dat", &st) == 0 && S_ISDIR(st.st_mode));
      break;
    case file_kinds::FileKindFifo:
      EXPECT_TRUE(lstat("data.dat", &st) == 0 && S_ISFIFO(st.st_mode));
      break;
    case file_kinds::FileKindDeviceLink:
      EXPECT_TRUE(file_kinds::deviceUntouched("data.dat"));
      break;
    case file_kinds::FileKindLinkLoop:
      EXPECT_TRUE(lstat("data.dat", &st) == 0 && S_ISLNK(st.st_mode));
      break;
    case file_kinds::FileKindDanglingLink:
      EXPECT_EQ(readBytes("data.dat.nowhere"), rankingBytes(t));
      EXPECT_TRUE(lstat("data.dat", &st) == 0 && S_ISLNK(st.st_mode));
      break;
    default:
      break;
  }
  if (c.saved) {
    Game other;
    other.loadRanking(other.ranking);
    EXPECT_EQ(toVector(other.ranking), t);
  }
  EXPECT_TRUE(temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RankingFileKindTest,
    ::testing::Values(KindCase{file_kinds::FileKindRegular, nullptr, true, nullptr},
                      KindCase{file_kinds::FileKindMissing, nullptr, true, nullptr},
                      KindCase{file_kinds::FileKindDirectory, "is a directory", false, "is a directory"},
                      KindCase{file_kinds::FileKindFifo, "is a FIFO", false, "is a FIFO"},
                      KindCase{file_kinds::FileKindDeviceLink, "is a character device", false,
                               "is a character device"},
                      KindCase{file_kinds::FileKindDanglingLink, nullptr, true, nullptr},
                      KindCase{file_kinds::FileKindLinkLoop, "Too many levels of symbolic links", false,
                               "Too many levels of symbolic links"}),
    [](const ::testing::TestParamInfo<KindCase>& info) {
      return std::string(file_kinds::nameOf(info.param.kind));
    });

// A save that cannot write (a read-only folder and no save file yet) reports
// the reason; the table stays in memory for the rest of the run.
TEST_F(RankingTest, FailedSaveNamesTheFileAndTheReason) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder still takes new files from root";
  ASSERT_EQ(mkdir("ro", 0555), 0);
  ASSERT_EQ(chdir("ro"), 0);
  ::testing::internal::CaptureStderr();
  game.saveRanking(toArray(Table(10, 2)));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_NE(err.find("data.dat: Permission denied"), std::string::npos) << err;
}

// Temporaries a killed save left behind go at the next save: only files of
// the exact pattern, regular, the player's own and no larger than a table.
TEST_F(RankingTest, SaveRemovesTemporariesAKilledSaveLeft) {
  writeBytes(".data.dat.Ab3xY9", rankingBytes(Table(10, 1)));
  writeBytes(".data.dat.short", {1, 2});                           // not six characters
  writeBytes(".data.dat.Zz9Zz9", std::vector<unsigned char>(41));  // larger than a table
  ASSERT_EQ(mkdir(".data.dat.Qq1Qq1", 0755), 0);                   // not a regular file
  ASSERT_EQ(symlink("data.dat", ".data.dat.Ll2Ll2"), 0);           // a link
  game.saveRanking(toArray(Table(10, 6)));
  EXPECT_EQ(listing(), (std::vector<std::string>{".data.dat.Ll2Ll2", ".data.dat.Qq1Qq1", ".data.dat.Zz9Zz9",
                                                 ".data.dat.short", "data.dat"}));
  EXPECT_EQ(readBytes("data.dat"), rankingBytes(Table(10, 6)));
}

// A full disk, made for real: a tiny memory file system mounted in a private
// mount namespace of a child process (root only), then filled up. The new
// file cannot get a block, but a whole table written over an existing one
// needs none; without an old file the save fails and says why.
int saveOnAFullDisk(bool withOldFile, std::string& why) {
  if (unshare(CLONE_NEWNS) != 0) return why = "unshare: " + std::string(std::strerror(errno)), 77;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return why = "private mounts", 77;
  const char* folder = withOldFile ? "full-with-file" : "full-without-file";
  if (mkdir(folder, 0755) != 0 || mount("velsora-test", folder, "tmpfs", 0, "size=64k") != 0) {
    return why = "mount tmpfs: " + std::string(std::strerror(errno)), 77;
  }
  if (chdir(folder) != 0) return why = "chdir", 1;
  if (withOldFile) writeBytes("data.dat", rankingBytes(Table(10, 1)));
  {
    std::FILE* filler = std::fopen("filler", "wb");
    if (filler == nullptr) return why = "filler", 1;
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::vector<unsigned char> block(4096, 0xAB);
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    while (std::fwrite(block.data(), 1, 1, filler) == 1) {
    }
    std::fclose(filler);
  }
  Game game;
  ::testing::internal::CaptureStderr();
  game.saveRanking(toArray(Table(10, 8)));
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::vector<std::string> names = listing();
  const bool onlyExpected = withOldFile ? names == std::vector<std::string>{"data.dat", "filler"}
                                        : names == std::vector<std::string>{"filler"};
  if (!onlyExpected) return why = "unexpected files left", 2;
  if (withOldFile) {
    if (readBytes("data.dat") != rankingBytes(Table(10, 8))) return why = "the table was not written in place", 3;
    if (!err.empty()) return why = "a message for a save that worked: " + err, 4;
  } else if (err.find("data.dat: No space left on device") == std::string::npos) {
    return why = "no message naming the full disk: " + err, 5;
  }
  return 0;
}

TEST_F(RankingTest, FullDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  for (bool withOldFile : {true, false}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      std::string why;
      const int code = saveOnAFullDisk(withOldFile, why);
      if (write(fds[1], why.data(), why.size()) < 0) _exit(9);
      _exit(code);
    }
    close(fds[1]);
    std::string why;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) why.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << why;
    EXPECT_EQ(WEXITSTATUS(status), 0) << (withOldFile ? "with an old file: " : "without one: ") << why;
  }
}

// Kills at random moments of a program that does nothing but save: the file
// is always a whole table one of the saves wrote. A kill leaves a temporary
// only in the instant between the complete file getting its name and its
// rename (before, a third of all kills left one); the next save removes it.
void runSaveLoopUntilItSaves(pid_t& pid) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl(RANKING_SAVE_LOOP, RANKING_SAVE_LOOP, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char started[8];
  const ssize_t got = read(fds[0], started, sizeof started);
  close(fds[0]);
  ASSERT_GT(got, 0) << "the save loop did not start";
}

void killAndWait(pid_t pid) {
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself, status " << status;
}

TEST_F(RankingTest, KillsDuringSavesLeaveAWholeTableAndNoTemporary) {
  unsigned seed = 20261216;
  int leftBehind = 0;
  std::vector<std::string> previous;
  for (int round = 0; round < 40; ++round) {
    pid_t pid = 0;
    runSaveLoopUntilItSaves(pid);
    // What the last kill left is gone once the next program has saved.
    for (const std::string& name : previous) EXPECT_FALSE(exists(name)) << name << " outlived the next save";
    // A save takes a few hundred microseconds, most of it in fsync.
    seed = seed * 1103515245u + 12345u;
    usleep((seed >> 8) % 5000);
    killAndWait(pid);

    ASSERT_EQ(readBytes("data.dat").size(), 40u) << "round " << round;
    Game other;
    other.loadRanking(other.ranking);
    const Table t = toVector(other.ranking);
    EXPECT_GT(t[0], 0);
    EXPECT_EQ(t, Table(10, t[0])) << "round " << round;
    previous.clear();
    for (const std::string& name : listing()) {
      if (name == "data.dat") continue;
      previous.push_back(name);
      ++leftBehind;
      // Only a complete table can have a name before the rename.
      EXPECT_EQ(readBytes(name).size(), 40u) << name;
    }
  }
  pid_t pid = 0;
  runSaveLoopUntilItSaves(pid);
  killAndWait(pid);
  for (const std::string& name : previous) EXPECT_FALSE(exists(name)) << name << " outlived the next save";
  EXPECT_LE(leftBehind, 3) << "of 40 kills";
}

}  // namespace
