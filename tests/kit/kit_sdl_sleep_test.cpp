// The frame's sleep, on the system's own clock: it never comes back before
// its deadline (the Windows build once came back at once, and a game
// without a vertical-blank wait ran as fast as it could draw).
#include <gtest/gtest.h>

#include <cstdint>

#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_platform.h"

namespace {

TEST(KitSdlSleep, ComesBackNoEarlierThanItsDeadline) {
  constexpr std::int64_t ms = 1000000;
  for (std::int64_t wait : {1 * ms, 5 * ms, 16 * ms + 666667, 40 * ms}) {
    const std::int64_t deadline = kitSdlNow() + wait;
    kitSdlSleepUntil(deadline);
    EXPECT_GE(kitSdlNow(), deadline) << "a sleep of " << wait << " ns";
  }
  // A second of frames on a 60-a-second schedule takes a second.
  const std::int64_t start = kitSdlNow();
  for (int frame = 1; frame <= 60; ++frame) kitSdlSleepUntil(start + frame * (1000 * ms) / 60);
  EXPECT_GE(kitSdlNow() - start, 1000 * ms);
}

}  // namespace
