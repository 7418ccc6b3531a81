#include "kit/sdl/kit_sdl_platform.h"

#include "kit/sdl/kit_sdl_web.h"

void kitSdlSleepUntil(std::int64_t deadline) { kitWebWaitFrame(static_cast<double>(deadline) / 1e6); }

bool kitSdlSoundCanEnd() { return kitWebSoundRunning() != 0; }

void kitSdlWindowShape(int& factor, Uint32& flags) {
  factor = 1;
  flags = SDL_WINDOW_SHOWN;
}

bool kitSdlPlatformToggleFullscreen() {
  kitWebToggleFullscreen();
  return true;
}
