// The wall clock as the game reads it, through a seam: the real program reads
// the system's clock through the OS seam; the simulator sets a source that follows its frames,
// so that a run is decided by its input script and start time alone.
#pragma once

#include <cstdint>

using WallClockSource = std::int64_t (*)();

// Null puts the real clock back.
void setWallClockSource(WallClockSource source);

// Whole seconds since the epoch.
std::int64_t wallClockSeconds();

// Seeds the game's generator (play/random.h) with the wall-clock seconds cut to an
// unsigned 32-bit value.
void seedFromWallClock();
