// The frame's sleep on Linux: one absolute wait on the monotonic clock.
#include "kit/sdl/kit_sdl_pacing.h"
#include "kit/sdl/kit_sdl_platform.h"

#include <cerrno>
#include <ctime>

void kitSdlSleepUntil(std::int64_t deadline) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(deadline / KitSdlFramePacer::nanosPerSecond);
  when.tv_nsec = static_cast<long>(deadline % KitSdlFramePacer::nanosPerSecond);
  // An absolute deadline: a wake-up by a signal retries the same instant
  // instead of adding up sleeps, so the schedule cannot drift.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}
