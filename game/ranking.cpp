// The top-ten table and its save file "data.dat": ten signed 32-bit
// little-endian integers, highest first, 40 bytes, no header.
//
// The save never writes into the only copy: it writes a temporary file beside
// the real one, flushes it to disk and renames it over, so a crash, a full
// disk or a power cut leaves either the old table or the new one, whole. The
// temporary has no name while it is written and is named ".data.dat.XXXXXX"
// only just before the rename, so a kill almost never leaves it behind (where
// the file system has no nameless files it is named from the start); each
// save removes such files that a killed save left.
// Only where the folder itself refuses new files, or the disk is full, is the
// existing file overwritten in place, so that the score is not lost.
//
// Only a regular file is read or replaced: a FIFO would block the game, and a
// link to a device (a usual way to switch saving off) must never be turned
// into a file. A save that fails says so on stderr; the table stays in memory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/ranking.h"
#include "game/save_failure.h"
#include "game/save_folder.h"
#include "kit/kit_file.h"

namespace {

const char* const SaveFileName = "data.dat";
constexpr std::size_t SaveFileSize = RankingFileSize;
constexpr int MaxLinkHops = 40;
// Temporaries are named like mkstemp's: the prefix and six letters or digits.
const char* const TemporaryPrefix = ".data.dat.";
constexpr std::size_t TemporarySuffixLength = 6;

SaveFailureHandler saveFailureHandler = nullptr;

void reportLoadFailure(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "zenvalo: cannot read the ranking from %s: %s\n", path.c_str(), reason.c_str());
}

void reportSaveFailure(const std::string& shownPath, const std::string& reason) {
  const std::string what = shownPath + ": " + reason;
  std::fprintf(stderr, "zenvalo: cannot save the ranking to %s; the scores stay in memory only\n", what.c_str());
  if (saveFailureHandler != nullptr) saveFailureHandler(what.c_str());
}

// The file the save must replace: the save file itself, or, where it is a
// symbolic link, the file the link leads to, so that the link stays.
// Returns 0 or the errno value.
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
    if (link[0] != '/') {
      std::string::size_type slash = target.rfind('/');
      if (slash != std::string::npos) link = target.substr(0, slash + 1) + link;
    }
    target = link;
  }
  return ELOOP;
}

// Overwrites the existing file, never emptying it first, so an interrupted
// write still leaves 40 bytes behind. Returns 0 or the errno value.
int saveInPlace(const std::string& target, const unsigned char* bytes) {
  int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  } else if (errno = 0, !kitWriteAll(fd, bytes, SaveFileSize) ||
                            ftruncate(fd, static_cast<off_t>(SaveFileSize)) != 0 || fsync(fd) != 0) {
    error = errno != 0 ? errno : EIO;
  }
  close(fd);
  return error;
}

// Six letters or digits for a temporary's name, different at every call.
std::string temporarySuffix() {
  static std::uint64_t counter = 0;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                    (static_cast<std::uint64_t>(getpid()) << 20) ^ (++counter * 0x9E3779B97F4A7C15ull);
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (std::size_t i = 0; i < TemporarySuffixLength; ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    suffix += letters[x % 62];
  }
  return suffix;
}

bool isTemporaryName(const char* name) {
  const std::size_t prefix = std::strlen(TemporaryPrefix);
  if (std::strncmp(name, TemporaryPrefix, prefix) != 0 || std::strlen(name) != prefix + TemporarySuffixLength) {
    return false;
  }
  for (const char* p = name + prefix; *p; ++p) {
    const char c = *p;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes what killed saves left in the folder: files of the temporaries'
// exact pattern, regular, the player's own and no larger than a table.
void removeLeftTemporaries(const std::string& dirPrefix) {
  DIR* dir = opendir(dirPrefix.empty() ? "." : dirPrefix.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    const std::string path = dirPrefix + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        st.st_size <= static_cast<off_t>(SaveFileSize)) {
      unlink(path.c_str());
    }
  }
  closedir(dir);
}

// A new file in the folder, open for writing. Preferably one without a name
// (given one only once it is complete); else a named temporary. Returns the
// descriptor, or -1 with errno set; `name` is the temporary's path when it
// has one, else empty.
int createTemporary(const std::string& dir, const std::string& dirPrefix, mode_t mode, std::string& name) {
  name.clear();
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) return fd;
  // Kernels and file systems without nameless files say so in these ways;
  // any other error is the folder's answer and a named file fares no better.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  name = dirPrefix + TemporaryPrefix + "XXXXXX";
  fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd < 0) name.clear();
  return fd;
}

// Gives the nameless file a temporary's name, so that it can be renamed
// over the target. Returns 0 or the errno value.
int nameTemporary(int fd, const std::string& dirPrefix, std::string& name) {
  const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    name = dirPrefix + TemporaryPrefix + temporarySuffix();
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

}  // namespace

void encodeRankingFile(const int* table, unsigned char* bytes) {
  for (int i = 0; i < RankingSize; ++i) {
    std::uint32_t v = static_cast<std::uint32_t>(table[i]);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
  }
}

void decodeRankingFile(const unsigned char* bytes, int* table) {
  for (int i = 0; i < RankingSize; ++i) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(bytes[i * 4 + b]) << (8 * b);
    table[i] = static_cast<int>(v);
  }
}

std::string rankingFileBytes(const RankingTable& table) {
  unsigned char bytes[RankingFileSize];
  encodeRankingFile(table.data(), bytes);
  return std::string(reinterpret_cast<const char*>(bytes), RankingFileSize);
}

RankingTable loadedRankingFile(const RankingTable& start) {
  int table[RankingSize];
  for (int i = 0; i < RankingSize; ++i) table[i] = start[static_cast<std::size_t>(i)];
  loadRankingFile(table);
  RankingTable out;
  for (int i = 0; i < RankingSize; ++i) out[static_cast<std::size_t>(i)] = table[i];
  return out;
}

void setSaveFailureHandler(SaveFailureHandler handler) { saveFailureHandler = handler; }

int Game::loadRanking(int (&table)[RankingSize]) { return loadRankingFile(table); }

int Game::saveRanking(RankingTable table) { return saveRankingFile(table); }

int loadRankingFile(int (&table)[RankingSize]) {
  const std::string path = savePath(SaveFileName);
  // Look before opening: only a regular file is read, and the open never
  // waits (a FIFO would wait for a writer for ever).
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // No file yet is the usual start, not a fault.
    if (errno != ENOENT) reportLoadFailure(path, std::strerror(errno));
    return 0;
  }
  if (!S_ISREG(st.st_mode)) {
    reportLoadFailure(path, kitNotRegularReason(st.st_mode));
    return 0;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT) reportLoadFailure(path, std::strerror(errno));
    return 0;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reportLoadFailure(path, "changed while it was opened");
    close(fd);
    return 0;
  }
  // As many bytes as the file holds, up to 40, replace the table's bytes
  // from its start; the rest of the table keeps its values.
  unsigned char bytes[SaveFileSize];
  encodeRankingFile(table, bytes);
  unsigned char read[SaveFileSize];
  std::size_t n = 0;
  while (n < SaveFileSize) {
    ssize_t got = ::read(fd, read + n, SaveFileSize - n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    n += static_cast<std::size_t>(got);
  }
  close(fd);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = read[i];
  decodeRankingFile(bytes, table);
  return 0;
}

int saveRankingFile(RankingTable table) {
  unsigned char bytes[SaveFileSize];
  encodeRankingFile(table.data(), bytes);

  const std::string path = savePath(SaveFileName);
  if (!makeSaveFolder()) {
    reportSaveFailure(path, "cannot make its folder: " + std::string(std::strerror(errno)));
    return 0;
  }
  std::string target;
  if (const int error = resolveSaveTarget(path, target)) {
    reportSaveFailure(path, std::strerror(error));
    return 0;
  }
  const std::string shown = target == path ? path : path + " (a link to " + target + ")";

  // Keep what writing in place kept: a file the player may not write is left
  // alone, and the new file takes the old one's permission bits. Anything
  // but a regular file is never replaced nor opened for writing.
  mode_t mode = 0666;
  bool exists = false;
  off_t oldSize = 0;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      reportSaveFailure(shown, kitNotRegularReason(st.st_mode));
      return 0;
    }
    if (access(target.c_str(), W_OK) != 0) {
      reportSaveFailure(shown, std::strerror(errno));
      return 0;
    }
    exists = true;
    oldSize = st.st_size;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    reportSaveFailure(shown, std::strerror(errno));
    return 0;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }

  std::string::size_type slash = target.rfind('/');
  const std::string dirPrefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string dir = dirPrefix.empty() ? std::string(".") : dirPrefix;
  removeLeftTemporaries(dirPrefix);

  std::string temp;
  int fd = createTemporary(dir, dirPrefix, mode, temp);
  if (fd < 0) {
    // A folder that refuses new files may still hold a writable save file:
    // rather than lose the score, overwrite it in place.
    const int error = errno;
    if (exists && saveInPlace(target, bytes) == 0) return 0;
    reportSaveFailure(shown, std::strerror(error));
    return 0;
  }

  int error = 0;
  errno = 0;
  if (fchmod(fd, mode) != 0 || !kitWriteAll(fd, bytes, SaveFileSize) || fsync(fd) != 0)
    error = errno != 0 ? errno : EIO;
  // The target may have been swapped for something else meanwhile.
  if (error == 0 && lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    if (!temp.empty()) unlink(temp.c_str());
    reportSaveFailure(shown, kitNotRegularReason(st.st_mode));
    return 0;
  }
  // A nameless file gets its name only now, and loses it again at once in
  // the rename: a kill leaves a named temporary only in that instant.
  if (error == 0 && temp.empty()) error = nameTemporary(fd, dirPrefix, temp);
  if (error == 0) {
    if (rename(temp.c_str(), target.c_str()) == 0) {
      close(fd);
      // Make the rename itself durable.
      int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
      }
      return 0;
    }
    error = errno;
  }
  close(fd);
  if (!temp.empty()) unlink(temp.c_str());
  // A full disk cannot take a new file, but a whole table written over the
  // old one needs no new blocks.
  if ((error == ENOSPC || error == EDQUOT) && exists && oldSize >= static_cast<off_t>(SaveFileSize) &&
      saveInPlace(target, bytes) == 0) {
    return 0;
  }
  reportSaveFailure(shown, std::strerror(error));
  return 0;
}

void Game::insertScore(int (&table)[RankingSize], int score) {
  int k = 0;
  while (k < RankingSize && !(table[k] < score)) ++k;
  if (k == RankingSize) return;
  int carried = table[k];
  table[k] = score;
  // On an ordered table this shifts the rest down one place; on any other
  // table this exact walk decides the result.
  for (int i = k + 1; i < RankingSize; ++i) {
    if (carried > table[i]) {
      int old = table[i];
      table[i] = carried;
      carried = old;
    }
  }
}
