// The OS seam's files and folders on POSIX systems and the web (see
// kit/os/os.h): reading a regular file, the atomic save (which tells the
// system's storage of each finished one, kit/os/os_storage.h), making
// folders and the private temporary folders of replays and checks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "kit/os/os.h"
#include "kit/os/os_storage.h"
#include "kit/os/os_temporary_names.h"

namespace {

constexpr int MaxLinkHops = 40;

// Six letters or digits for a temporary's name, different at every call.
std::string temporarySuffix() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return osTemporarySuffix(static_cast<std::uint64_t>(now.tv_nsec) ^
                           (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                           (static_cast<std::uint64_t>(getpid()) << 20));
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode)) return "is a character device";
  if (S_ISBLK(mode)) return "is a block device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

// Why a file of this mode is not read or replaced.
std::string notRegularReason(mode_t mode) {
  std::string r = kindOf(mode);
  if (r != "is not a regular file") r += ", not a regular file";
  return r;
}

std::string tooLarge(std::size_t limit) {
  if (limit % (1024u * 1024u) == 0) return "is larger than " + std::to_string(limit / (1024u * 1024u)) + " MiB";
  return "is larger than " + std::to_string(limit) + " bytes";
}

// Writes all `size` bytes, going on after interruptions; false at the first
// failed or empty write (errno says why when the write failed).
bool writeAll(int fd, const void* data, std::size_t size) {
  const unsigned char* at = static_cast<const unsigned char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string folderPrefixOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a save must replace: the path itself, or, where it is a symbolic
// link, the file the link leads to, so that the link stays. Returns 0 or the
// errno value.
int resolveSaveTarget(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    ssize_t n = readlink(target.c_str(), &link[0], link.size());
    if (n < 0) return errno;
    if (n == 0 || static_cast<std::size_t>(n) > link.size()) return EINVAL;
    link.resize(static_cast<std::size_t>(n));
    if (link[0] != '/') link = folderPrefixOf(target) + link;
    target = link;
  }
  return ELOOP;
}

// Overwrites the existing file, never emptying it first, so an interrupted
// write still leaves the old length behind. Returns 0 or the errno value.
int saveInPlace(const std::string& target, const std::string& bytes) {
  int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  } else if (errno = 0, !writeAll(fd, bytes.data(), bytes.size()) ||
                            ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || fsync(fd) != 0) {
    error = errno != 0 ? errno : EIO;
  }
  close(fd);
  return error;
}

// Removes what killed saves left in the folder: files of the temporaries'
// exact pattern, regular, the player's own and no larger than `upTo`.
void removeLeftTemporaries(const std::string& dirPrefix, const std::string& prefix, std::size_t upTo) {
  DIR* dir = opendir(dirPrefix.empty() ? "." : dirPrefix.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (!osIsTemporaryName(entry->d_name, prefix)) continue;
    const std::string path = dirPrefix + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_size >= 0 &&
        static_cast<std::uint64_t>(st.st_size) <= upTo) {
      unlink(path.c_str());
    }
  }
  closedir(dir);
}

// A new file in the folder, open for writing. Preferably one without a name
// (given one only once it is complete); else a named temporary. Returns the
// descriptor, or -1 with errno set; `name` is the temporary's path when it
// has one, else empty.
int createTemporary(const std::string& dir, const std::string& namePattern, mode_t mode, std::string& name) {
  name.clear();
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) return fd;
  // Kernels and file systems without nameless files say so in these ways;
  // any other error is the folder's answer and a named file fares no better.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  name = namePattern + "XXXXXX";
  fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd < 0) name.clear();
  return fd;
}

// Gives the nameless file a temporary's name, so that it can be renamed
// over the target. Returns 0 or the errno value.
int nameTemporary(int fd, const std::string& namePattern, std::string& name) {
  const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    name = namePattern + temporarySuffix();
    // The direct way needs a privilege; the way through /proc needs /proc.
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
        linkat(AT_FDCWD, viaProc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    error = errno;
  }
  name.clear();
  return error;
}

bool fail(std::string& reason, int error) {
  reason = std::strerror(error);
  return false;
}

}  // namespace

bool osReadRegularFile(const std::string& path, std::size_t sizeLimit, std::size_t readLimit,
                       std::vector<unsigned char>& bytes, std::string& reason) {
  bytes.clear();
  // Look before opening: opening a device can have effects of its own.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail(reason, errno);
  if (!S_ISREG(st.st_mode)) {
    reason = notRegularReason(st.st_mode);
    return false;
  }
  // The name may have been swapped since; what counts is what was opened,
  // and the open itself never waits for a FIFO's writer.
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(reason, errno);
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    reason = notRegularReason(st.st_mode);
    ok = false;
  } else if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > sizeLimit) {
    reason = tooLarge(sizeLimit);
    ok = false;
  }
  if (ok) {
    // The size is a hint only: the file may change while it is read, so the
    // limit is checked on what actually arrives.
    const bool whole = readLimit > sizeLimit;
    const std::size_t cap = whole ? sizeLimit : readLimit;
    const std::size_t hint = static_cast<std::size_t>(st.st_size);
    bytes.reserve(hint < cap ? hint : cap);
    unsigned char buffer[65536];
    while (bytes.size() < cap) {
      const std::size_t room = cap - bytes.size();
      const ssize_t n = read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (ok && whole && bytes.size() == cap) {
      ssize_t more;
      do {
        more = read(fd, buffer, 1);
      } while (more < 0 && errno == EINTR);
      if (more > 0) {
        reason = tooLarge(sizeLimit);
        ok = false;
      }
    }
  }
  close(fd);
  if (!ok) std::vector<unsigned char>().swap(bytes);
  return ok;
}

bool osReasonIsMissingFile(const std::string& reason) { return reason == std::strerror(ENOENT); }

namespace {

bool saveAtomically(const std::string& path, const std::string& bytes, const OsSaveRules& rules,
                    std::string& target, std::string& reason) {
  if (const int error = resolveSaveTarget(path, target)) {
    target = path;
    return fail(reason, error);
  }

  // A file the player may not write is left alone, and the new file takes
  // the old one's permission bits. Anything but a regular file is never
  // replaced nor opened for writing.
  mode_t mode = 0666;
  bool exists = false;
  off_t oldSize = 0;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      reason = notRegularReason(st.st_mode);
      return false;
    }
    if (access(target.c_str(), W_OK) != 0) return fail(reason, errno);
    exists = true;
    oldSize = st.st_size;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return fail(reason, errno);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  if (rules.privateFile) mode = 0600;

  const std::string dirPrefix = folderPrefixOf(target);
  const std::string dir = dirPrefix.empty() ? std::string(".") : dirPrefix;
  const std::string prefix = "." + target.substr(dirPrefix.size()) + ".";
  const std::string namePattern = dirPrefix + prefix;
  if (rules.sweepTemporariesUpTo > 0) removeLeftTemporaries(dirPrefix, prefix, rules.sweepTemporariesUpTo);

  std::string temp;
  int fd = createTemporary(dir, namePattern, mode, temp);
  if (fd < 0) {
    // A folder that refuses new files may still hold a writable file:
    // rather than lose what is saved, overwrite it in place.
    const int error = errno;
    if (rules.inPlaceFallback && exists && saveInPlace(target, bytes) == 0) return true;
    return fail(reason, error);
  }

  int error = 0;
  errno = 0;
  if (fchmod(fd, mode) != 0 || !writeAll(fd, bytes.data(), bytes.size()) || fsync(fd) != 0)
    error = errno != 0 ? errno : EIO;
  // The target may have been swapped for something else meanwhile.
  if (error == 0 && lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    if (!temp.empty()) unlink(temp.c_str());
    reason = notRegularReason(st.st_mode);
    return false;
  }
  // A nameless file gets its name only now, and loses it again at once in
  // the rename: a kill leaves a named temporary only in that instant.
  if (error == 0 && temp.empty()) error = nameTemporary(fd, namePattern, temp);
  if (error == 0) {
    if (rename(temp.c_str(), target.c_str()) == 0) {
      close(fd);
      // Make the rename itself durable.
      int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
      }
      return true;
    }
    error = errno;
  }
  close(fd);
  if (!temp.empty()) unlink(temp.c_str());
  // A full disk cannot take a new file, but bytes written over an old file
  // at least as long need no new blocks.
  if (rules.inPlaceFallback && (error == ENOSPC || error == EDQUOT) && exists && oldSize >= 0 &&
      static_cast<std::uint64_t>(oldSize) >= bytes.size() && saveInPlace(target, bytes) == 0) {
    return true;
  }
  return fail(reason, error);
}

}  // namespace

bool osSaveFileAtomically(const std::string& path, const std::string& bytes, const OsSaveRules& rules,
                          std::string& target, std::string& reason) {
  if (!saveAtomically(path, bytes, rules, target, reason)) return false;
  osStorageFileSaved(target);
  return true;
}

bool osIsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool osPathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool osRemoveFile(const std::string& path, std::string& reason) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    reason = std::strerror(errno);
    return false;
  }
  osStorageFileRemoved(path);
  return true;
}

bool osMakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty() || osIsFolder(folder)) return true;
  // Each missing folder from the top down; one made meanwhile by another
  // program (EEXIST) is fine as long as it is a folder.
  for (std::string::size_type slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
    if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      std::string reason;
      fail(reason, errno);
      error = part + ": " + reason;
      return false;
    }
    if (slash == std::string::npos) break;
  }
  if (osIsFolder(folder)) return true;
  error = folder + ": not a folder";
  return false;
}

namespace {

// The private folders this process made, each held open and locked for the
// process's life: the system drops the lock however the process ends, so a
// folder nobody holds was left by a killed run.
std::vector<int> heldTempFolders;

// Removes a private folder a killed run left in `tmp`: the player's own,
// 0700, not a link, older than a minute, no longer held by its maker and
// holding only files (what a replay's or a check's save folder holds).
void removeAbandonedTempFolder(const std::string& tmp, const char* entry) {
  const std::string path = tmp + "/" + entry;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  const bool mine = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                    (st.st_mode & 07777) == 0700 && st.st_mtime + 60 < std::time(nullptr);
  if (!mine || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  DIR* dir = fdopendir(dup(fd));
  bool onlyFiles = dir != nullptr;
  std::vector<std::string> names;
  while (dir != nullptr) {
    const dirent* e = readdir(dir);
    if (e == nullptr) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat inside;
    if (fstatat(fd, e->d_name, &inside, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(inside.st_mode)) onlyFiles = false;
    names.push_back(e->d_name);
  }
  if (dir != nullptr) closedir(dir);
  if (onlyFiles) {
    for (const std::string& n : names) unlinkat(fd, n.c_str(), 0);
    rmdir(path.c_str());
  }
  close(fd);
}

}  // namespace

bool osMakePrivateTempFolder(const std::string& name, std::string& folder, std::string& reason) {
  const char* tmpVariable = std::getenv("TMPDIR");
  const std::string tmp = tmpVariable != nullptr && *tmpVariable != '\0' ? tmpVariable : "/tmp";
  if (DIR* dir = opendir(tmp.c_str())) {
    std::vector<std::string> left;
    while (const dirent* entry = readdir(dir)) {
      if (osIsTemporaryName(entry->d_name, name + "-")) left.push_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& entry : left) removeAbandonedTempFolder(tmp, entry.c_str());
  }
  folder = tmp + "/" + name + "-XXXXXX";
  if (mkdtemp(&folder[0]) == nullptr) {
    folder.clear();
    return fail(reason, errno);
  }
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    heldTempFolders.push_back(fd);
  } else if (fd >= 0) {
    close(fd);
  }
  return true;
}
