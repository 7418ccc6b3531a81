// One running copy per caption (see the header).
#include "kit/sdl/kit_sdl_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool usableDirectory(const char* dir) {
  struct stat info {};
  return dir != nullptr && dir[0] != '\0' && stat(dir, &info) == 0 && S_ISDIR(info.st_mode) &&
         access(dir, W_OK | X_OK) == 0;
}

// Keeps a long caption's file name within the usual 255-byte limit.
constexpr std::size_t longestEscapedCaption = 160;

}  // namespace

std::string KitSdlInstanceLock::pathFor(const std::string& caption) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string result = usableDirectory(runtime) ? runtime : "/tmp";
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "/kit-lock-%lu-", static_cast<unsigned long>(getuid()));
  result += prefix;
  std::string escaped;
  std::uint32_t hash = 2166136261u;  // FNV-1a over the whole caption
  for (char c : caption) {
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
  if (escaped.size() > longestEscapedCaption) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "~%08x", static_cast<unsigned>(hash));
    escaped.resize(longestEscapedCaption);
    escaped += tail;
  }
  result += escaped;
  result += ".lock";
  return result;
}

int KitSdlInstanceLock::acquire(const std::string& caption) {
  release();
  path = pathFor(caption);
  fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "kit: cannot open the lock file %s (%s); starting without it\n", path.c_str(),
                 std::strerror(errno));
    return -1;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) {
      continue;
    }
    const int error = errno;
    close(fd);
    fd = -1;
    if (error == EWOULDBLOCK) {
      return 0;
    }
    std::fprintf(stderr, "kit: cannot lock %s (%s); starting without it\n", path.c_str(), std::strerror(error));
    return -1;
  }
  return 1;
}

void KitSdlInstanceLock::release() {
  if (fd >= 0) {
    // Closing drops the lock. The file stays: removing it would let a copy
    // that opened the old file and one that creates a new one both "win".
    close(fd);
    fd = -1;
  }
}
