// The frame's sleep on Windows. MinGW's clock_nanosleep knows no monotonic
// clock (it fails at once with EINVAL), which left a game without a
// vertical-blank wait unpaced: as many passes a second as the machine could
// draw. Here the time left is waited on a waitable timer, a high-resolution
// one where Windows has it (10, version 1803 on), else one at the system's
// timer resolution (SDL asks for 1 ms), until the deadline has passed on
// the clock the pacer reads.
#include <windows.h>

#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_platform.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

HANDLE frameTimer() {
  static const HANDLE timer = [] {
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (t == nullptr) t = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    return t;
  }();
  return timer;
}

}  // namespace

void kitSdlSleepUntil(std::int64_t deadline) {
  const HANDLE timer = frameTimer();
  for (;;) {
    const std::int64_t left = deadline - kitSdlNow();
    if (left <= 0) return;
    // Relative times are negative, in units of 100 ns.
    LARGE_INTEGER due;
    due.QuadPart = -((left + 99) / 100);
    if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer, INFINITE);
    } else {
      Sleep(static_cast<DWORD>(left / 1000000 + 1));
    }
  }
}
