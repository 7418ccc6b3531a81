// The wall-clock seam and the generator seeding that uses it.
#include "play/wall_clock.h"

#include "kit/os/os.h"
#include "play/random.h"

namespace {
WallClockSource clockSource = nullptr;
}

void setWallClockSource(WallClockSource source) { clockSource = source; }

std::int64_t wallClockSeconds() {
  if (clockSource) return clockSource();
  return osWallClockSeconds();
}

void seedFromWallClock() { seedGameRandom(static_cast<std::uint32_t>(wallClockSeconds())); }
