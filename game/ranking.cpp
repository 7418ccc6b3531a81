// The top-ten table and its save file "data.dat": ten signed 32-bit
// little-endian integers, highest first, 40 bytes, no header.
//
// The save never writes into the only copy: it writes a temporary file beside
// the real one, flushes it to disk and renames it over, so a crash, a full
// disk or a power cut leaves either the old table or the new one, whole.
// Only where the folder itself refuses new files is the existing file
// overwritten in place, so that the score is not lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/game.h"
#include "game/save_folder.h"

namespace {

const char* const SaveFileName = "data.dat";
constexpr std::size_t SaveFileSize = RankingSize * 4;
constexpr int MaxLinkHops = 40;

void encode(const int* table, unsigned char* bytes) {
  for (int i = 0; i < RankingSize; ++i) {
    std::uint32_t v = static_cast<std::uint32_t>(table[i]);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
  }
}

void decode(const unsigned char* bytes, int* table) {
  for (int i = 0; i < RankingSize; ++i) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(bytes[i * 4 + b]) << (8 * b);
    table[i] = static_cast<int>(v);
  }
}

// The file the save must replace: "data.dat" itself, or, where it is a
// symbolic link, the file the link leads to, so that the link stays.
bool resolveSaveTarget(std::string& target) {
  target = savePath(SaveFileName);
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    ssize_t n = readlink(target.c_str(), &link[0], link.size());
    if (n <= 0 || static_cast<std::size_t>(n) > link.size()) return false;
    link.resize(static_cast<std::size_t>(n));
    if (link[0] != '/') {
      std::string::size_type slash = target.rfind('/');
      if (slash != std::string::npos) link = target.substr(0, slash + 1) + link;
    }
    target = link;
  }
  return false;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void saveInPlace(const std::string& target, const unsigned char* bytes) {
  int fd = open(target.c_str(), O_WRONLY);
  if (fd < 0) return;
  if (writeAll(fd, bytes, SaveFileSize) && ftruncate(fd, static_cast<off_t>(SaveFileSize)) == 0) fsync(fd);
  close(fd);
}

}  // namespace

int Game::loadRanking(int (&table)[RankingSize]) {
  std::FILE* file = std::fopen(savePath(SaveFileName).c_str(), "rb");
  if (file == nullptr) return 0;
  // As many bytes as the file holds, up to 40, replace the table's bytes
  // from its start; the rest of the table keeps its values.
  unsigned char bytes[SaveFileSize];
  encode(table, bytes);
  unsigned char read[SaveFileSize];
  std::size_t n = std::fread(read, 1, SaveFileSize, file);
  std::fclose(file);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = read[i];
  decode(bytes, table);
  return 0;
}

int Game::saveRanking(RankingTable table) {
  unsigned char bytes[SaveFileSize];
  encode(table.data(), bytes);

  std::string target;
  if (!makeSaveFolder() || !resolveSaveTarget(target)) return 0;

  // Keep what writing in place kept: a file the player may not write is left
  // alone, and the new file takes the old one's permission bits.
  mode_t mode = 0666;
  bool applyUmask = true;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (access(target.c_str(), W_OK) != 0) return 0;
    mode = st.st_mode & 07777;
    applyUmask = false;
  }
  if (applyUmask) {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }

  std::string::size_type slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  std::string temp = (slash == std::string::npos ? std::string() : dir) + ".data.dat.XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    // A folder that refuses new files may still hold a writable save file:
    // rather than lose the score, overwrite it in place, never emptying it
    // first, so an interrupted write still leaves 40 bytes behind.
    if (!applyUmask) saveInPlace(target, bytes);
    return 0;
  }

  bool ok = fchmod(fd, mode) == 0 && writeAll(fd, bytes, SaveFileSize) && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), target.c_str()) == 0) {
    // Make the rename itself durable.
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
      fsync(dirFd);
      close(dirFd);
    }
    return 0;
  }
  unlink(temp.c_str());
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
