// The regular-file reader both kits load their assets through.
#include "kit/kit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

#ifdef __EMSCRIPTEN__
// Emscripten's C library starts a program with a umask of 0777, so every
// file it made would have no permission at all (a save made under Node.js
// could not be read back); a POSIX program starts with 022.
const mode_t startUmask = umask(022);
#endif

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode)) return "is a character device";
  if (S_ISBLK(mode)) return "is a block device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

std::string tooLarge(std::size_t limit) {
  if (limit % (1024u * 1024u) == 0) return "is larger than " + std::to_string(limit / (1024u * 1024u)) + " MiB";
  return "is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

std::string kitNotRegularReason(unsigned mode) {
  std::string r = kindOf(static_cast<mode_t>(mode));
  if (r != "is not a regular file") r += ", not a regular file";
  return r;
}

bool kitWriteAll(int fd, const void* data, std::size_t size) {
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

bool kitReadRegularFile(const char* path, std::size_t sizeLimit, std::size_t readLimit,
                        std::vector<unsigned char>& bytes, std::string& reason) {
  bytes.clear();
  if (path == nullptr) {
    reason = "no file name";
    return false;
  }
  // Look before opening: opening a device can have effects of its own.
  struct stat st;
  if (stat(path, &st) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = kitNotRegularReason(st.st_mode);
    return false;
  }
  // The name may have been swapped since; what counts is what was opened,
  // and the open itself never waits for a FIFO's writer.
  int fd;
  do {
    fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    reason = kitNotRegularReason(st.st_mode);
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

bool kitFileMissing(const std::string& reason) { return reason == std::strerror(ENOENT); }

bool kitPngSize(const std::vector<unsigned char>& bytes, int& width, int& height, std::string& reason) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < KitPngHeaderSize || std::memcmp(bytes.data(), signature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    reason = "not a PNG picture";
    return false;
  }
  auto be32 = [&bytes](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
  };
  const std::uint32_t w = be32(16);
  const std::uint32_t h = be32(20);
  if (w == 0 || h == 0) {
    reason = "the PNG header gives an empty picture";
    return false;
  }
  if (w > KitPictureSideLimit || h > KitPictureSideLimit) {
    reason = "the picture is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
             std::to_string(KitPictureSideLimit) + " a side";
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}
