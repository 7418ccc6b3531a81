// The table of what a player presses (tests/player-keys.txt) played on a
// native build's window: the Linux program under Xvfb and the Windows one
// under Wine read the same rows as the web page's test.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/e2e_pages.h"

namespace e2e {

struct PlayerKeyRow {
  std::string press;
  std::string shows;
  std::string then;
  std::string thenShows;
};

// The table's rows; empty when the file cannot be read or a row has not
// its four words.
inline std::vector<PlayerKeyRow> readPlayerKeys(const std::string& path) {
  std::string text;
  if (!readFile(path, text)) return {};
  std::vector<PlayerKeyRow> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    PlayerKeyRow row;
    std::string extra;
    if (!(words >> row.press >> row.shows >> row.then >> row.thenShows) || (words >> extra)) return {};
    rows.push_back(row);
  }
  return rows;
}

// The options page: a box edged in light blue in the middle of the picture.
inline bool showsOptionsPage(const Shot& s) {
  return s.countExact(Box{0, 0, 640, 480}, Rgb{120, 140, 220}) >= 1000;
}

// Whether `shot` shows what a row names; false for a name this table does
// not know.
inline bool showsWhat(const std::string& what, const Shot& s) {
  if (what == "options-page") return showsOptionsPage(s);
  if (what == "pause-marker") return showsPause(s);
  if (what == "notice") return showsNotice(s);
  // The options page and the pause marker both cover the title's hint.
  if (what == "title") return isTitle(s);
  return false;
}

// The bytes of the pictures F12 saved in `folder` ("Velsora-*.png"), in the
// order of their names.
inline std::vector<std::string> picturesSavedIn(const std::string& folder) {
  std::vector<std::string> names, saved;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Velsora-", 0) == 0 && entry.path().extension() == ".png") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string bytes;
    readFile(folder + "/" + name, bytes);
    saved.push_back(bytes);
  }
  return saved;
}

// What one build gives the table's check: the pictures saved so far (their
// bytes, by name) and where the captures are kept.
struct PlayerKeysBuild {
  std::function<std::vector<std::string>()> savedPictures;
  std::function<void(const Shot&, const std::string&)> keep;
  double seconds = 20.0;
};

// Presses each row's keys on `game`, standing on the title page, and checks
// what the window shows; each failure names the row.
inline void playPlayerKeys(Game& game, const std::vector<PlayerKeyRow>& rows, const PlayerKeysBuild& build) {
  ASSERT_FALSE(rows.empty()) << "the table of what a player presses could not be read";
  for (const PlayerKeyRow& row : rows) {
    SCOPED_TRACE("pressing " + row.press);
    if (row.shows == "picture") {
      const std::size_t before = build.savedPictures().size();
      game.press(row.press);
      std::vector<std::string> after;
      Shot shot;
      for (double end = now() + build.seconds; now() < end;) {
        after = build.savedPictures();
        if (after.size() > before && !after.back().empty()) break;
        sleepFor(0.1);
      }
      if (after.size() > before) {
        const std::string& png = after.back();
        EXPECT_GT(png.size(), 8u) << "the picture saved is empty";
        EXPECT_EQ(png.substr(1, 3), "PNG");
      } else {
        // No picture: a refusal the player can see.
        shot = game.waitForShot(showsNotice, build.seconds);
        build.keep(shot, row.press + "-refused");
        EXPECT_TRUE(showsNotice(shot)) << "no picture saved and no notice saying why";
      }
    } else {
      game.press(row.press);
      const Shot shot = game.waitForShot([&](const Shot& s) { return showsWhat(row.shows, s); }, build.seconds);
      build.keep(shot, row.press + "-" + row.shows);
      EXPECT_TRUE(showsWhat(row.shows, shot)) << row.shows << " did not show";
    }
    if (row.then == "-") continue;
    game.press(row.then);
    if (row.thenShows == "-") continue;
    const Shot shot = game.waitForShot([&](const Shot& s) { return showsWhat(row.thenShows, s); }, build.seconds);
    build.keep(shot, row.press + "-" + row.then + "-" + row.thenShows);
    EXPECT_TRUE(showsWhat(row.thenShows, shot)) << row.thenShows << " did not show after " << row.then;
  }
}

}  // namespace e2e
