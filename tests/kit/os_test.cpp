// The OS seam's POSIX implementation on real files and folders: the atomic
// save against every kind of thing a name can stand for and under each of
// its rules, the folders it makes and finds, the player's folders from the
// environment, removing a file, private temporary folders and the instance
// lock.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kit/kit_number.h"
#include "kit/os/os.h"
#include "tests/file_kinds.h"

namespace {

namespace fs = std::filesystem;
// A fresh folder of the test's own, removed afterwards (opened up first, as
// tests leave read-only folders).
class WorkDir {
 public:
  // mkdtemp fills in the pattern in place. A failure aborts the whole test program, since there is
  // no folder to work in.
  WorkDir() {
    char pattern[] = "/tmp/velsora-os-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
  }
  // The error_code overloads keep the destructor from throwing. Every real folder below gets 0700
  // again so remove_all can list and delete inside folders a test made 0500 or 0755. Links are
  // skipped, so a link's target outside the work folder keeps its mode.
  ~WorkDir() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
    }
    chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ec);
  }
  // Copying is refused, so each folder is removed by exactly one owner.
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Reads the whole file as bytes; a missing or unreadable file gives an empty string.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Keeps the permission and special bits (07777) as stat reports them after following links. A
// failed stat gives 0, so a missing path never matches an expected mode such as 0644.
unsigned modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// Sorted, so comparing two listings does not depend on the order the folder returns its entries
// in.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets or clears environment variables for one test and puts them back.
class Environment {
 public:
  // Only the first set of a name records its old value. Setting TMPDIR twice in one test, for
  // example, still restores the value from before the test. A null value unsets the variable.
  void set(const char* name, const char* value) {
    if (saved_.count(name) == 0) {
      const char* old = std::getenv(name);
      saved_[name] =
          old != nullptr ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
    }
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  }
  // Names that existed before get their old value back; names that did not are unset again.
  ~Environment() {
    for (const auto& s : saved_)
      s.second.first ? setenv(s.first.c_str(), s.second.second.c_str(), 1) : unsetenv(s.first.c_str());
  }

 private:
  // Maps each name to whether it was set and, if so, its old value.
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

// What an atomic save does to each kind of thing at the name: a regular file
// (or the file a dangling link names) is written, everything else refused
// with its reason and left as it was, and no temporary stays behind.
struct KindCase {
  file_kinds::FileKind kind;
  bool saved;
  // Compared word for word with the reason the save reports, which is the system's error text for
  // the refused kind.
  const char* reason;  // when refused
};
const KindCase kindCases[] = {
    {file_kinds::FileKindRegular, true, ""},
    {file_kinds::FileKindMissing, true, ""},
    {file_kinds::FileKindDirectory, false, "is a directory, not a regular file"},
    {file_kinds::FileKindFifo, false, "is a FIFO, not a regular file"},
    {file_kinds::FileKindDeviceLink, false, "is a character device, not a regular file"},
    {file_kinds::FileKindDanglingLink, true, ""},
    {file_kinds::FileKindLinkLoop, false, "Too many levels of symbolic links"},
};

// Each kind gets a fresh folder. When file_kinds::make returns a reason, that kind cannot be made
// on this machine and is printed and skipped, not failed. With inPlaceFallback on, a saved case
// must read back the new bytes, and a refused one must give its listed reason.
TEST(OsSaveFileAtomically, EachKindOfFileAtTheName) {
  for (const KindCase& c : kindCases) {
    SCOPED_TRACE(file_kinds::nameOf(c.kind));
    WorkDir work;
    const std::string path = work.path() + "/file";
    // Each kind starts with the contents old where it holds a file, so a refused save can be told
    // from a written one.
    const std::string why = file_kinds::make(c.kind, path, {'o', 'l', 'd'});
    if (!why.empty()) {
      std::printf("skipped %s: %s\n", file_kinds::nameOf(c.kind), why.c_str());
      continue;
    }
    const std::vector<std::string> before = namesIn(work.path());
    std::string target, reason;
    OsSaveRules rules;
    rules.inPlaceFallback = true;
    const bool saved = osSaveFileAtomically(path, "new bytes", rules, target, reason);
    EXPECT_EQ(saved, c.saved) << reason;
    if (c.saved) {
      EXPECT_EQ(readText(path), "new bytes");
    } else {
      EXPECT_EQ(reason, c.reason);
    }
    // For a dangling link the save writes the file the link names: target reports file.nowhere,
    // and the link itself stays a link.
    if (c.kind == file_kinds::FileKindDanglingLink) {
      EXPECT_EQ(target, work.path() + "/file.nowhere");
      EXPECT_TRUE(fs::is_symlink(path)) << "the link stays";
    }
    if (c.kind == file_kinds::FileKindDeviceLink) {
      EXPECT_TRUE(file_kinds::deviceUntouched(path));
    }
    std::vector<std::string> after = namesIn(work.path());
    // A missing file and a dangling link's target are expected new names. They are removed before
    // comparing, so any temporary left in the folder still fails the test.
    if (c.kind == file_kinds::FileKindMissing) after.erase(std::find(after.begin(), after.end(), "file"));
    if (c.kind == file_kinds::FileKindDanglingLink)
      after.erase(std::find(after.begin(), after.end(), "file.nowhere"));
    EXPECT_EQ(after, before) << "nothing but the file itself changes in the folder";
  }
}

// With umask 022, a new file is made 0666 & ~022 = 0644. A file being replaced keeps its own 0640.
// privateFile forces 0600 even on a file that already exists. The old umask is put back at the
// end.
TEST(OsSaveFileAtomically, PermissionsOfNewReplacedAndPrivateFiles) {
  WorkDir work;
  const mode_t mask = umask(022);
  std::string target, reason;
  const std::string fresh = work.path() + "/fresh";
  ASSERT_TRUE(osSaveFileAtomically(fresh, "x", OsSaveRules(), target, reason)) << reason;
  EXPECT_EQ(modeOf(fresh), 0644u) << "a new file as the umask leaves it";

  const std::string kept = work.path() + "/kept";
  writeText(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  ASSERT_TRUE(osSaveFileAtomically(kept, "new", OsSaveRules(), target, reason)) << reason;
  EXPECT_EQ(modeOf(kept), 0640u) << "a replaced file keeps its permissions";

  OsSaveRules privateRules;
  privateRules.privateFile = true;
  ASSERT_TRUE(osSaveFileAtomically(kept, "mine", privateRules, target, reason)) << reason;
  EXPECT_EQ(modeOf(kept), 0600u);
  EXPECT_EQ(readText(kept), "mine");
  umask(mask);
}

// Temporaries have the form .data.dat. plus six characters. With sweepTemporariesUpTo at 40, only
// the 10-byte one goes. The 41-byte one, the four-character suffix, the other file's temporary and
// the folder all stay.
TEST(OsSaveFileAtomically, SweepsOnlyWhatKilledSavesOfThisFileLeft) {
  WorkDir work;
  const std::string dir = work.path() + "/";
  writeText(dir + ".data.dat.Ab12Zz", "0123456789");          // left by a killed save
  writeText(dir + ".data.dat.Big123", std::string(41, 'x'));  // larger than a save
  writeText(dir + ".data.dat.ab12", "x");                     // not six letters
  writeText(dir + ".other.dat.Ab12Zz", "x");                  // another file's
  fs::create_directory(dir + ".data.dat.Fold3r");
  OsSaveRules rules;
  rules.sweepTemporariesUpTo = 40;
  std::string target, reason;
  ASSERT_TRUE(osSaveFileAtomically(dir + "data.dat", "table", rules, target, reason)) << reason;
  EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{".data.dat.Big123", ".data.dat.Fold3r",
                                                            ".data.dat.ab12", ".other.dat.Ab12Zz", "data.dat"}));

  // A planted temporary survives a save whose rules leave sweepTemporariesUpTo unset.
  writeText(dir + ".data.dat.Ab12Zz", "x");
  ASSERT_TRUE(osSaveFileAtomically(dir + "data.dat", "table", OsSaveRules(), target, reason)) << reason;
  EXPECT_TRUE(fs::exists(dir + ".data.dat.Ab12Zz")) << "no sweep unless asked";
}

// A 0500 folder refuses the temporary, so a plain save fails with the system's permission text and
// the old contents stay. With inPlaceFallback, the existing file is written over and cut from 12
// bytes to 3.
TEST(OsSaveFileAtomically, AFolderThatRefusesNewFilesGetsTheFileInPlaceOnlyWhenAllowed) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  WorkDir work;
  const std::string folder = work.path() + "/ro";
  fs::create_directory(folder);
  writeText(folder + "/file", "old contents");
  ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
  std::string target, reason;
  EXPECT_FALSE(osSaveFileAtomically(folder + "/file", "new", OsSaveRules(), target, reason));
  EXPECT_EQ(reason, "Permission denied");
  EXPECT_EQ(readText(folder + "/file"), "old contents");
  OsSaveRules rules;
  rules.inPlaceFallback = true;
  EXPECT_TRUE(osSaveFileAtomically(folder + "/file", "new", rules, target, reason)) << reason;
  EXPECT_EQ(readText(folder + "/file"), "new") << "written over and cut to the new length";
  // A name with no file behind it gives the fallback nothing to write over, so the save fails.
  EXPECT_FALSE(osSaveFileAtomically(folder + "/other", "new", rules, target, reason)) << "nothing to write over";
}

// Every level that is made gets 0700, and a trailing slash is accepted. An existing folder's mode
// is left alone. A file at the name gives the kit's own message; a path below a file gives the
// system's error text.
TEST(OsFolders, MakesPrivateFoldersFromTheTopAndSaysWhereItStopped) {
  WorkDir work;
  std::string error;
  const std::string deep = work.path() + "/a/b/c";
  ASSERT_TRUE(osMakeFolders(deep, error)) << error;
  for (const std::string& f : {work.path() + "/a", work.path() + "/a/b", deep}) EXPECT_EQ(modeOf(f), 0700u) << f;
  EXPECT_TRUE(osIsFolder(deep));
  ASSERT_EQ(chmod(deep.c_str(), 0755), 0);
  EXPECT_TRUE(osMakeFolders(deep + "/", error));
  EXPECT_EQ(modeOf(deep), 0755u) << "an existing folder keeps its mode";

  writeText(work.path() + "/file", "x");
  EXPECT_FALSE(osMakeFolders(work.path() + "/file", error));
  EXPECT_EQ(error, work.path() + "/file: not a folder");
  EXPECT_FALSE(osMakeFolders(work.path() + "/file/below", error));
  EXPECT_EQ(error, work.path() + "/file/below: Not a directory");
  EXPECT_FALSE(osIsFolder(work.path() + "/file"));
  EXPECT_FALSE(osIsFolder(work.path() + "/missing"));
  // A link to a folder counts as a folder, because osIsFolder follows links.
  ASSERT_EQ(symlink("a", (work.path() + "/link").c_str()), 0);
  EXPECT_TRUE(osIsFolder(work.path() + "/link")) << "links are followed";
}

// Removing a link leaves its target. Removing a name that is already gone succeeds, and a folder
// is refused with a reason. At the end only the folder is left.
TEST(OsRemoveFile, AFileOrALinkGoesAMissingNameIsNoFailureAFolderStays) {
  WorkDir work;
  const std::string file = work.path() + "/file", link = work.path() + "/link", folder = work.path() + "/folder";
  writeText(file, "x");
  ASSERT_EQ(symlink("file", link.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string reason;
  EXPECT_TRUE(osRemoveFile(link, reason)) << reason;
  EXPECT_EQ(readText(file), "x") << "the link goes, not the file it leads to";
  EXPECT_TRUE(osRemoveFile(file, reason)) << reason;
  EXPECT_FALSE(osPathExists(file));
  EXPECT_TRUE(osRemoveFile(file, reason)) << "already gone";
  EXPECT_FALSE(osRemoveFile(folder, reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(osIsFolder(folder));
  EXPECT_EQ(namesIn(work.path()), std::vector<std::string>{"folder"});
}

// Folders go under $TMPDIR with the given prefix plus a suffix that differs each time; each is
// 0700 and empty. When $TMPDIR names a missing folder, the call fails with the system's
// no-such-file text.
TEST(OsFolders, PrivateTemporaryFoldersUnderTmpdir) {
  WorkDir work;
  Environment env;
  env.set("TMPDIR", work.path().c_str());
  std::string one, two, reason;
  ASSERT_TRUE(osMakePrivateTempFolder("velsora-x", one, reason)) << reason;
  ASSERT_TRUE(osMakePrivateTempFolder("velsora-x", two, reason)) << reason;
  EXPECT_NE(one, two);
  EXPECT_EQ(one.rfind(work.path() + "/velsora-x-", 0), 0u) << one;
  EXPECT_EQ(modeOf(one), 0700u);
  EXPECT_TRUE(fs::is_empty(one));
  env.set("TMPDIR", (work.path() + "/missing").c_str());
  EXPECT_FALSE(osMakePrivateTempFolder("velsora-x", one, reason));
  EXPECT_EQ(reason, "No such file or directory");
}

// Private folders that killed runs left (a --replay or --verify killed by
// SIGKILL or SIGHUP) are removed when the next one is made; a folder still
// in use, a fresh one, another's, a link or one holding folders stays.
TEST(OsFolders, AbandonedPrivateFoldersAreSweptOnlyWhenNobodyHoldsThem) {
  // Environment is declared after WorkDir, so TMPDIR is restored before the work folder is
  // removed.
  WorkDir work;
  Environment env;
  env.set("TMPDIR", work.path().c_str());
  // Moves a folder's modification time an hour back so it counts as old. The fresh folder below is
  // never backdated.
  const auto backdate = [](const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  // Made by a process that is then killed, as a run killed mid-replay.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string folder, reason;
    if (!osMakePrivateTempFolder("velsora-x", folder, reason)) _exit(1);
    std::ofstream(folder + "/data.dat") << "table";
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Exactly one entry, the killed child's folder, must be left in the empty work folder.
  std::vector<std::string> left = namesIn(work.path());
  ASSERT_EQ(left.size(), 1u);
  const std::string killed = work.path() + "/" + left[0];
  backdate(killed);

  std::string held, reason;
  // Making the next folder removes the killed run's one. held is then backdated but is still this
  // running process's folder.
  ASSERT_TRUE(osMakePrivateTempFolder("velsora-x", held, reason)) << reason;
  EXPECT_FALSE(fs::exists(killed)) << "left by a killed run";
  backdate(held);  // old, but still in use by this process
  // Each of these is old and named like a private folder, except for one thing: fresh is new, open
  // is 0755, nested holds a folder, other has another prefix, and the link only points at a
  // folder.
  const std::string fresh = work.path() + "/velsora-x-Fresh1";
  const std::string open = work.path() + "/velsora-x-Open11";
  const std::string nested = work.path() + "/velsora-x-Nest11";
  const std::string other = work.path() + "/velsora-y-Abc123";
  for (const std::string& f : {fresh, open, nested, other}) ASSERT_EQ(mkdir(f.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((nested + "/sub").c_str(), 0700), 0);
  for (const std::string& f : {open, nested, other}) backdate(f);
  const std::string target = work.path() + "/target";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  backdate(target);
  ASSERT_EQ(symlink(target.c_str(), (work.path() + "/velsora-x-Link11").c_str()), 0);
  std::string third;
  // This third call must sweep none of them. symlink_status checks the link itself rather than
  // where it points.
  ASSERT_TRUE(osMakePrivateTempFolder("velsora-x", third, reason)) << reason;
  for (const std::string& f : {held, fresh, open, nested, other, target, work.path() + "/velsora-x-Link11"}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(f))) << f << " must stay";
  }
}

// The passwd record's home folder, or an empty string when there is no record or its home is not
// absolute.
std::string recordedHome() {
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/' ? user->pw_dir : "";
}

// An absolute value is used as given, trailing slash included. An unset, empty or relative one
// falls back to $HOME. A relative or unset $HOME falls back to the passwd record, and an empty
// record gives an empty result.
TEST(OsUserFolder, FromTheXdgVariablesOrTheHomeFolder) {
  const std::string recorded = recordedHome();
  struct Row {
    OsUserFolder which;
    const char* xdg;
    const char* home;
    std::string expected;
  } rows[] = {
      {OsUserFolderData, "/x", "/h", "/x"},
      {OsUserFolderData, "/x/", "/h", "/x/"},
      {OsUserFolderData, nullptr, "/h", "/h/.local/share"},
      {OsUserFolderData, "", "/h", "/h/.local/share"},
      // The base directory rules: a relative value is ignored.
      {OsUserFolderData, "relative", "/h", "/h/.local/share"},
      {OsUserFolderConfig, "/c", "/h", "/c"},
      {OsUserFolderConfig, nullptr, "/h", "/h/.config"},
      // No usable $HOME: the system's record of the user.
      {OsUserFolderConfig, nullptr, "relative", recorded.empty() ? "" : recorded + "/.config"},
      {OsUserFolderData, nullptr, nullptr, recorded.empty() ? "" : recorded + "/.local/share"},
  };
  for (const Row& row : rows) {
    // Declared inside the loop, so each row's variables are restored before the next row sets its
    // own.
    Environment env;
    env.set(row.which == OsUserFolderData ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME", row.xdg);
    env.set("HOME", row.home);
    EXPECT_EQ(osUserFolder(row.which), row.expected)
        << (row.xdg ? row.xdg : "(unset)") << " " << (row.home ? row.home : "(unset)");
  }
}

// The name carries the pid, so separate test runs do not share a lock. 1 means taken. A second
// lock object under the same name gets 0, even in the same process. Release lets the name be taken
// again but leaves the lock file in place.
TEST(OsInstanceLock, OneHolderAtATime) {
  WorkDir work;
  Environment env;
  env.set("XDG_RUNTIME_DIR", work.path().c_str());
  const std::string name = "os test " + std::to_string(getpid());
  OsInstanceLock first, second;
  std::string reason;
  ASSERT_EQ(osAcquireInstanceLock(name, first, reason), 1) << reason;
  EXPECT_EQ(first.path, osInstanceLockPath(name));
  EXPECT_EQ(first.path.rfind(work.path() + "/kit-lock-", 0), 0u) << first.path;
  EXPECT_EQ(osAcquireInstanceLock(name, second, reason), 0);
  EXPECT_EQ(osAcquireInstanceLock(name + " other", second, reason), 1) << "another name is another lock";
  osReleaseInstanceLock(second);
  osReleaseInstanceLock(first);
  EXPECT_EQ(osAcquireInstanceLock(name, second, reason), 1) << "released";
  osReleaseInstanceLock(second);
  EXPECT_TRUE(fs::exists(first.path)) << "the file stays";
}

// Where the lock may be: the runtime folder only when it is the player's
// private one, else a 0700 folder below the data folder; and what is found
// at the lock's name that another user could have put there (a link, a
// folder, a file of theirs) is refused, never followed or created through.
TEST(OsInstanceLock, OnlyInAPrivateFolderAndOnlyTheirOwnFile) {
  // The runtime folder is first opened to everyone (0777), so the lock moves to data/kit-locks,
  // made 0700. After the runtime folder is set back to 0700, the lock goes there.
  WorkDir work;
  Environment env;
  const std::string runtime = work.path() + "/runtime";
  const std::string data = work.path() + "/data";
  fs::create_directory(runtime);
  env.set("XDG_RUNTIME_DIR", runtime.c_str());
  env.set("XDG_DATA_HOME", data.c_str());
  const std::string name = "os lock " + std::to_string(getpid());
  OsInstanceLock lock;
  std::string reason;

  // A runtime folder open to others (as /tmp is) is not used.
  fs::permissions(runtime, fs::perms::all);
  const std::string fallback = osInstanceLockPath(name);
  EXPECT_EQ(fallback.rfind(data + "/kit-locks/kit-lock-", 0), 0u) << fallback;
  ASSERT_EQ(osAcquireInstanceLock(name, lock, reason), 1) << reason;
  struct stat st;
  ASSERT_EQ(stat((data + "/kit-locks").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  osReleaseInstanceLock(lock);

  fs::permissions(runtime, fs::perms::owner_all);
  const std::string path = osInstanceLockPath(name);
  ASSERT_EQ(path.rfind(runtime + "/kit-lock-", 0), 0u) << path;

  // A planted link: refused, and the file it names is not made.
  fs::create_symlink(work.path() + "/planted", path);
  EXPECT_EQ(osAcquireInstanceLock(name, lock, reason), -1);
  EXPECT_NE(reason.find("symbolic link"), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists(work.path() + "/planted"));
  fs::remove(path);

  // A folder at the name.
  fs::create_directory(path);
  EXPECT_EQ(osAcquireInstanceLock(name, lock, reason), -1);
  EXPECT_NE(reason.find(path), std::string::npos) << reason;
  fs::remove(path);

  // A file of another user's (only root can make one here).
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0 && nobody != nullptr) {
    std::ofstream(path).put('x');
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(osAcquireInstanceLock(name, lock, reason), -1);
    EXPECT_NE(reason.find("belongs to another user"), std::string::npos) << reason;
    fs::remove(path);
  }
  // With the planted things removed, the same name is acquired normally.
  ASSERT_EQ(osAcquireInstanceLock(name, lock, reason), 1) << reason;
  osReleaseInstanceLock(lock);
}

// osExecutablePath must name this test program. The wall-clock reading must fall between two
// time() readings taken around it.
TEST(OsProcess, ExecutableWorkingFolderAndClock) {
  EXPECT_EQ(fs::path(osExecutablePath()).filename(), "os_test");
  EXPECT_EQ(osWorkingFolder(), fs::current_path().string());
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  const std::int64_t now = osWallClockSeconds();
  EXPECT_GE(now, before);
  EXPECT_LE(now, static_cast<std::int64_t>(std::time(nullptr)));
}

// One reading of whole numbers for the command line, the settings file and
// replays: what a person did not write as a plain number is refused, and a
// number outside the range says so, down to the ends of the 64-bit range.
TEST(WholeNumbers, AreDigitsWithASignOnlyWhereTheRangeHoldsNegatives) {
  // Only ASCII digits are accepted, with a leading minus only when min is below zero. Leading
  // zeros are allowed at any length. A plus sign, spaces, hex, a lone or double minus, and -0 or
  // -3 against a zero minimum are NotANumber. Anything past either end of the range, including
  // past the 64-bit limits, is OutOfRange, and out is 0 after every refusal.
  constexpr std::int64_t Min = INT64_MIN;
  constexpr std::int64_t Max = INT64_MAX;
  struct Case {
    const char* text;
    std::int64_t min, max;
    KitNumber result;
    std::int64_t value;
  } cases[] = {
      {"0", 0, 100, KitNumber::Ok, 0},
      {"100", 0, 100, KitNumber::Ok, 100},
      {"007", 0, 100, KitNumber::Ok, 7},
      {"101", 0, 100, KitNumber::OutOfRange, 0},
      {"", 0, 100, KitNumber::NotANumber, 0},
      {" 5", 0, 100, KitNumber::NotANumber, 0},
      {"5 ", 0, 100, KitNumber::NotANumber, 0},
      {"+3", 0, 100, KitNumber::NotANumber, 0},
      {"-0", 0, 100, KitNumber::NotANumber, 0},
      {"-3", 0, 100, KitNumber::NotANumber, 0},
      {"0x10", 0, 100, KitNumber::NotANumber, 0},
      {"-", Min, Max, KitNumber::NotANumber, 0},
      {"--1", Min, Max, KitNumber::NotANumber, 0},
      {"-12", -100, 100, KitNumber::Ok, -12},
      {"-101", -100, 100, KitNumber::OutOfRange, 0},
      {"9223372036854775807", Min, Max, KitNumber::Ok, Max},
      {"9223372036854775808", Min, Max, KitNumber::OutOfRange, 0},
      {"-9223372036854775808", Min, Max, KitNumber::Ok, Min},
      {"-9223372036854775809", Min, Max, KitNumber::OutOfRange, 0},
      {"000000000000000000000000000042", Min, Max, KitNumber::Ok, 42},
      {"99999999999999999999999", 0, 1, KitNumber::OutOfRange, 0},
  };
  for (const Case& c : cases) {
    std::int64_t out = 0;
    EXPECT_EQ(kitParseWhole(c.text, c.min, c.max, out), c.result) << "'" << c.text << "'";
    EXPECT_EQ(out, c.value) << "'" << c.text << "'";
  }
}

}  // namespace
