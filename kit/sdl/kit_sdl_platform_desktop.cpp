#include "kit/sdl/kit_sdl_platform.h"

#include "kit/sdl/kit_sdl_pacing.h"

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

bool kitSdlSoundCanEnd() { return true; }

void kitSdlWindowShape(int&, Uint32&) {}

SDL_Renderer* kitSdlPlatformRenderer() { return nullptr; }

void kitSdlPlatformRendererEnd() {}

Uint32 kitSdlPlatformPictureFormat() { return SDL_PIXELFORMAT_ARGB8888; }

void kitSdlPlatformPresent(SDL_Renderer* renderer) { SDL_RenderPresent(renderer); }

bool kitSdlPlatformToggleFullscreen() { return false; }
