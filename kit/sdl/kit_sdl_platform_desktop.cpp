#include "kit/sdl/kit_sdl_platform.h"

// (The frame's sleep is the system's own: kit_sdl_sleep_posix.cpp,
// kit_sdl_sleep_windows.cpp.)

bool kitSdlSoundCanEnd() { return true; }

void kitSdlWindowShape(int&, Uint32&) {}

bool kitSdlPlatformToggleFullscreen() { return false; }
