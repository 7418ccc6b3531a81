// Helpers shared by the game tests: a private working directory per test (the
// save file and the asset paths are relative to it), stand-in asset files the
// headless kit accepts, the recorded kit calls without their frame stamp, and
// the fixture of a started game.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/keys.h"
#include "game/ranking.h"
#include "kit/headless/kit_headless.h"
#include "kit/os/os.h"
#include "play/wall_clock.h"

namespace testing_support {

// Creates a fresh directory under /tmp, makes it the working directory and
// removes it again afterwards, so tests running in parallel never share a
// "data.dat".
class WorkDir {
 public:
  WorkDir() {
    std::error_code ec;
    old_ = std::filesystem::current_path(ec).string();
    std::string reason;
    if (!osMakePrivateTempFolder("velsora-test", path_, reason)) std::abort();
    std::filesystem::current_path(path_, ec);
    if (ec) std::abort();
  }
  ~WorkDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    if (ec) return;
    // Tests may leave read-only folders behind; open them up before removal.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().string().c_str(), 0700);
    }
    ::chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string old_;
  std::string path_;
};

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Ten entries as the save file holds them, by the ranking's own encoder
// (ranking_test.cpp holds that encoder to literal bytes).
// Any number of entries: each ten are one table's bytes.
inline std::vector<unsigned char> rankingBytes(const std::vector<std::int32_t>& entries) {
  std::vector<unsigned char> out;
  for (std::size_t first = 0; first < entries.size(); first += RankingSize) {
    RankingTable table{};
    const std::size_t n = std::min(entries.size() - first, table.size());
    for (std::size_t i = 0; i < n; ++i) table[i] = entries[first + i];
    const std::string bytes = rankingFileBytes(table);
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(4 * n));
  }
  return out;
}

// A PNG signature and header chunk: all the headless kit reads of a picture.
inline void writePngHeader(const std::string& path, std::uint32_t w, std::uint32_t h) {
  std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {w, h}) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
  }
  for (int i = 0; i < 9; ++i) b.push_back(0);
  writeBytes(path, b);
}

// Stand-ins for the shipped pictures and sounds in the working directory.
// Loaded in the game's order they get the handles: images chara 0, chara 1,
// tama 2, effects 3, title 4; sounds cursor 0, start 1, ranking 2, music 3.
inline void writeStandInAssets() {
  std::filesystem::create_directories("resource");
  std::filesystem::create_directories("BGM");
  writePngHeader("resource/chara.png", 96, 160);
  writePngHeader("resource/tama.png", 24, 8);
  writePngHeader("resource/effects.png", 128, 384);
  writePngHeader("resource/title.png", 640, 480);
  for (const char* p : {"resource/se_sorunami_system44.mp3", "resource/se_sorunami_system46.mp3",
                        "resource/se_sorunami_system47.mp3", "BGM/main.mp3"}) {
    writeBytes(p, {0xFF, 0xFB, 0x90, 0x00});
  }
}
constexpr int CursorSoundHandle = 0;
constexpr int StartSoundHandle = 1;
constexpr int RankingSoundHandle = 2;
constexpr int MusicHandle = 3;
constexpr int PlayerSheetHandle = 0;
constexpr int EnemySheetHandle = 1;
constexpr int TitleImageHandle = 4;

// A recorded call without its leading frame stamp and the closing bracket:
// [3,"KitColor",1,2,3,"#010203"] becomes "KitColor",1,2,3,"#010203".
inline std::string unstamped(const std::string& line) {
  std::string::size_type comma = line.find(',');
  if (comma == std::string::npos || line.size() < 2) return line;
  return line.substr(comma + 1, line.size() - comma - 2);
}

// Every call recorded from index `from` on, unstamped.
inline std::vector<std::string> callsFrom(std::size_t from) {
  std::vector<std::string> out;
  const auto& all = headless::calls();
  for (std::size_t i = from; i < all.size(); ++i) out.push_back(unstamped(all[i]));
  return out;
}

// The calls whose name is `name`, unstamped.
inline std::vector<std::string> callsNamed(const std::string& name) {
  std::vector<std::string> out;
  const std::string quoted = "\"" + name + "\"";
  for (const std::string& line : headless::calls()) {
    std::string u = unstamped(line);
    if (u.compare(0, quoted.size(), quoted) == 0 && (u.size() == quoted.size() || u[quoted.size()] == ','))
      out.push_back(u);
  }
  return out;
}

// The wall clock of the tests: a fixed second, so the enemies' draws repeat.
inline std::int64_t fixedClock() { return 1700000000; }

// A Game as the frame loop leaves it after its second pass, in a private
// working directory: stand-in assets loaded (so every handle is valid), a game
// prepared with frame 2, no key held, the wall clock fixed, and the calls of
// the set-up cleared so a test sees only its own.
class StartedGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    resetKeys();
    setWallClockSource(fixedClock);
    writeStandInAssets();
    game.loadAssets();
    game.newGame(2);
    headless::clearCalls();
  }
  void TearDown() override {
    setWallClockSource(nullptr);
    headless::reset();
  }
  WorkDir dir;
  Game game;
};

}  // namespace testing_support
