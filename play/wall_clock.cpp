// The wall-clock seam and the generator seeding that uses it.
#include "play/wall_clock.h"

#include "play/random.h"

#include <ctime>

namespace {
WallClockSource clockSource = nullptr;
}

void setWallClockSource(WallClockSource source) { clockSource = source; }

std::int64_t wallClockSeconds() {
  if (clockSource) return clockSource();
  return static_cast<std::int64_t>(std::time(nullptr));
}

void seedFromWallClock() { seedGameRandom(static_cast<std::uint32_t>(wallClockSeconds())); }
