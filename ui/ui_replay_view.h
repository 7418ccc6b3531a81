// Watching a replay as the program shows it, apart from SDL so it can be tested
// alone: the "REPLAY" label with the replay's progress and speed, and what
// the speed means for the frames (x2 and x4 show every second or fourth
// pass, x1/2 and x1/4 show each pass two or four frames long). The game's
// passes are never changed, only how many of them a shown frame stands for.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ui_language.h"

class UiReplayView {
 public:
  static constexpr int slowest = -2;  // x1/4
  static constexpr int fastest = 2;   // x4

  // The pass being played and the replay's last one; total 0: no replay is
  // watched.
  std::int64_t pass = 0;
  std::int64_t total = 0;
  // 0: x1; n > 0: x2^n; n < 0: x1/2^-n.
  int speed = 0;
  // Counts flips to know which are shown when faster than x1.
  std::int64_t flips = 0;

  bool watching() const { return total > 0; }
  void faster() { speed = speed < fastest ? speed + 1 : speed; }
  void slower() { speed = speed > slowest ? speed - 1 : speed; }
  // "REPLAY 0:42 / 3:05" with " x2", " x1/2" ... when not at x1; the times
  // are minutes and seconds of play at 60 passes a second. Empty when no
  // replay is watched. In Japanese the word is "リプレイ".
  std::string label(int language = UiLanguageEnglish) const;
  // Whether this flip's frame is shown (advances the count): faster than x1
  // only every 2^speed-th is.
  bool showThisFlip();
  // Every how many flips a frame is shown: 2^speed when faster than x1.
  int showEvery() const { return speed > 0 ? 1 << speed : 1; }
  // How many frame slots a shown frame lasts: 2^-speed when slower than x1.
  int slotsPerFrame() const { return speed < 0 ? 1 << -speed : 1; }
};
