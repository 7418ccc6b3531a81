// Fuzz entry point for reading the save file: whatever "data.dat" holds and
// however long it is, loading replaces exactly the table bytes the file has
// (up to 40, little-endian), keeps the rest, and writes nothing.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

// The byte length of the whole table, four bytes per entry.
constexpr std::size_t TableBytes = RankingSize * 4;

// Sets the message and returns false, so a check can fail in a single return statement.
bool fail(std::string& failure, const std::string& why) {
  failure = why;
  return false;
}

// An empty input makes an empty file without calling fwrite. A write error that only shows when
// fclose flushes still gives false.
bool writeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Reads in 4096-byte chunks until fread gives 0. It returns false only when the file cannot be
// opened.
bool readFile(const char* name, std::vector<std::uint8_t>& out) {
  out.clear();
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return false;
  std::uint8_t buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return true;
}

// Counts every entry but "." and "..". It gives -1 if the directory cannot be opened, which never
// passes the check for exactly one entry.
int entriesInCurrentDirectory() {
  DIR* dir = opendir(".");
  if (dir == nullptr) return -1;
  int n = 0;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") ++n;
  }
  closedir(dir);
  return n;
}

// Goes one level deep: it removes each entry directly inside path, then the directory itself.
void removeTree(const std::string& path) {
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") std::remove((path + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

}  // namespace

// Remembers the old working directory to return to later. path stays empty, so ok() is false, when
// either mkdtemp or chdir fails.
PrivateDirectory::PrivateDirectory() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) != nullptr) previous = cwd;
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X characters in place, inside
  // pattern.
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velsora-fuzz.XXXXXX";
  if (mkdtemp(&pattern[0]) != nullptr && chdir(pattern.c_str()) == 0) path = pattern;
}

// Changes back first, so the directory being removed is no longer the working one. A failed chdir
// is only reported, and removal still goes ahead.
PrivateDirectory::~PrivateDirectory() {
  if (path.empty()) return;
  if (!previous.empty() && chdir(previous.c_str()) != 0) std::perror("chdir back");
  removeTree(path);
}

bool fuzzRankingFile(const std::uint8_t* data, std::size_t size, std::string& failure) {
  if (!writeFile("data.dat", data, size)) return fail(failure, "cannot write data.dat in the private directory");

  // A table whose bytes differ from every neighbour's, varied per input.
  int table[RankingSize];
  // The start value mixes in the size and the first 64 input bytes. A linear step per entry then
  // gives each entry its own value, so each file meets a different table.
  std::uint32_t fill = 0x9E3779B9u ^ static_cast<std::uint32_t>(size);
  for (std::size_t i = 0; i < size && i < 64; ++i) fill = fill * 16777619u ^ data[i];
  for (int i = 0; i < RankingSize; ++i) {
    fill = fill * 1664525u + 1013904223u;
    table[i] = static_cast<int>(fill);
  }
  // The table's own bytes, low byte first, with the file's first min(size, TableBytes) bytes
  // written over them. At size 6, entry 0 comes wholly from the file, and entry 1 takes only its
  // two low bytes from it.
  std::uint8_t expected[TableBytes];
  for (int i = 0; i < RankingSize; ++i) {
    const std::uint32_t v = static_cast<std::uint32_t>(table[i]);
    for (int b = 0; b < 4; ++b) expected[i * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  for (std::size_t i = 0; i < size && i < TableBytes; ++i) expected[i] = data[i];

  Game game;
  // Any content of any length must load with result 0.
  const int result = game.loadRanking(table);
  if (result != 0) return fail(failure, "loadRanking returned " + std::to_string(result));

  for (int i = 0; i < RankingSize; ++i) {
    std::uint32_t want = 0;
    for (int b = 0; b < 4; ++b) want |= static_cast<std::uint32_t>(expected[i * 4 + b]) << (8 * b);
    if (static_cast<std::uint32_t>(table[i]) != want) {
      return fail(failure, "entry " + std::to_string(i) + " after loading a " + std::to_string(size) +
                               "-byte file is " + std::to_string(table[i]) + ", expected " +
                               std::to_string(static_cast<int>(want)));
    }
  }
  // A fresh Game must keep its first ranking entry, its scene and its score at their start values.
  // This shows that loading wrote only into the table it was given.
  if (game.ranking[0] != 0 || game.scene != SceneTitle || game.score != 0) {
    return fail(failure, "loading into a given table touched the Game's own fields");
  }

  // Reading writes nothing: the file is as it was and nothing else appeared.
  std::vector<std::uint8_t> after;
  // The bytes are compared only when there are some, because an empty input may have no data
  // pointer.
  if (!readFile("data.dat", after) || after.size() != size ||
      (size > 0 && !std::equal(after.begin(), after.end(), data))) {
    return fail(failure, "loading changed data.dat");
  }
  // Exactly one entry, data.dat itself, must remain.
  if (entriesInCurrentDirectory() != 1) return fail(failure, "loading left another file in the directory");

  // Inserting a score into whatever was loaded keeps every entry but one
  // (the one pushed off the end) and adds the score, or changes nothing.
  int before[RankingSize];
  for (int i = 0; i < RankingSize; ++i) before[i] = table[i];
  // The last four bytes read low byte first when there are at least four. Shorter files give 0,
  // 1000, 2000 or 3000.
  const int score = size >= 4 ? static_cast<int>(static_cast<std::uint32_t>(data[size - 1]) << 24 |
                                                 static_cast<std::uint32_t>(data[size - 2]) << 16 |
                                                 static_cast<std::uint32_t>(data[size - 3]) << 8 | data[size - 4])
                              : static_cast<int>(size) * 1000;
  game.insertScore(table, score);
  std::vector<long long> counts;
  std::vector<int> values;
  // A multiset difference by linear search: each entry after insertion counts +1, and each entry
  // before, plus the score, counts -1.
  auto tally = [&](int v, long long d) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] == v) {
        counts[i] += d;
        return;
      }
    }
    values.push_back(v);
    counts.push_back(d);
  };
  for (int v : table) tally(v, 1);
  for (int v : before) tally(v, -1);
  tally(score, -1);
  long long missing = 0;
  // No count may be positive. The negative counts must add up to exactly one: either the score was
  // not taken, or one old entry fell off the end. For example, with all zeros before and a score
  // of 5, zero ends at -1 and 5 ends at 0.
  for (long long c : counts) {
    if (c > 0) return fail(failure, "insertScore made up a value");
    missing -= c;
  }
  if (missing != 1) return fail(failure, "insertScore lost more than one entry");

  // Removed, so the next input starts in an empty directory again.
  std::remove("data.dat");
  return true;
}
