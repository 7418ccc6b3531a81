// The clock, the instance lock and the process's surroundings (a graphics
// device, the error stream) on POSIX systems and the web (see kit/os/os.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/os/os.h"

namespace {

// Keeps a long name's lock file within the usual 255-byte limit.
constexpr std::size_t LongestEscapedLockName = 160;

}  // namespace

std::int64_t osWallClockSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

namespace {

// A folder (links followed) only this user can enter and write in: the
// lock's file there cannot be held, planted or linked by anyone else.
// `reason` says why not.
bool privateFolder(const std::string& folder, std::string& reason) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    reason = folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    reason = folder + " is not a folder";
    return false;
  }
  if (st.st_uid != getuid()) {
    reason = folder + " belongs to another user";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    reason = folder + " is open to other users";
    return false;
  }
  return true;
}

// The runtime folder when it is the player's private one (as the base
// directory rules require it to be); else a folder of the player's own
// below the data folder. Empty when neither is known.
std::string lockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string unused;
  if (runtime != nullptr && runtime[0] == '/' && privateFolder(runtime, unused)) return runtime;
  const std::string data = osUserFolder(OsUserFolderData);
  return data.empty() ? std::string() : data + "/kit-locks";
}

}  // namespace

std::string osInstanceLockPath(const std::string& name) {
  std::string result = lockFolder();
  if (result.empty()) return result;
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "/kit-lock-%lu-", static_cast<unsigned long>(getuid()));
  result += prefix;
  std::string escaped;
  std::uint32_t hash = 2166136261u;  // FNV-1a over the whole name
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    hash = (hash ^ byte) * 16777619u;
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        byte == '.' || byte == '_' || byte == '-') {
      escaped.push_back(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      escaped += hex;
    }
  }
  if (escaped.size() > LongestEscapedLockName) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "~%08x", static_cast<unsigned>(hash));
    escaped.resize(LongestEscapedLockName);
    escaped += tail;
  }
  result += escaped;
  result += ".lock";
  return result;
}

int osAcquireInstanceLock(const std::string& name, OsInstanceLock& lock, std::string& reason) {
  osReleaseInstanceLock(lock);
  lock.path = osInstanceLockPath(name);
  if (lock.path.empty()) {
    reason = "no private folder for the lock (neither XDG_RUNTIME_DIR nor a home folder)";
    return -1;
  }
  // The lock's folder: the private runtime folder, or one the player owns
  // (made 0700, or made private again when it is the player's).
  const std::string folder = lock.path.substr(0, lock.path.rfind('/'));
  std::string why;
  if (!osMakeFolders(folder, why)) {
    reason = "cannot make the lock's folder: " + why;
    return -1;
  }
  struct stat st;
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) != 0) {
    chmod(folder.c_str(), 0700);
  }
  if (!privateFolder(folder, why)) {
    reason = "the lock's folder is not private: " + why;
    return -1;
  }
  // Never through a link, never waiting on a FIFO, and only a regular file
  // of the player's own counts.
  int fd;
  do {
    fd = open(lock.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    reason = "cannot open the lock file " + lock.path + " (" +
             (error == ELOOP ? std::string("it is a symbolic link") : std::string(std::strerror(error))) + ")";
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    const bool regular = S_ISREG(st.st_mode);
    close(fd);
    reason = "the lock file " + lock.path + (regular ? " belongs to another user" : " is not a regular file");
    return -1;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return 0;
    reason = "cannot lock " + lock.path + " (" + std::strerror(error) + ")";
    return -1;
  }
  lock.handle = fd;
  return 1;
}

void osReleaseInstanceLock(OsInstanceLock& lock) {
  if (lock.handle >= 0) {
    // Closing drops the lock. The file stays: removing it would let a copy
    // that opened the old file and one that creates a new one both "win".
    close(static_cast<int>(lock.handle));
    lock.handle = -1;
  }
}

bool osGraphicsDevicePresent() {
  // A DRM node (any Mesa hardware driver, the open and the Nouveau drivers)
  // or NVIDIA's own control device.
  if (access("/dev/nvidiactl", F_OK) == 0) return true;
  DIR* dri = opendir("/dev/dri");
  if (dri == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dri)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0 || std::strncmp(entry->d_name, "card", 4) == 0) {
      found = true;
      break;
    }
  }
  closedir(dri);
  return found;
}

// A POSIX program's error stream is always the one its starter gave it.
std::string osSendUnseenErrorsToLog(const std::string&, const std::string&) { return std::string(); }

std::tm osLocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}
