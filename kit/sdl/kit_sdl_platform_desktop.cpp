/*
 * Desktop platform hooks: a sound may always end, the window's factor and flags stay as passed in,
 * no renderer of its own is made, and presenting is plain SDL_RenderPresent.
 */
#include "kit/sdl/kit_sdl_platform.h"

// (The frame's sleep is the system's own: kit_sdl_sleep_posix.cpp,
// kit_sdl_sleep_windows.cpp.)

bool kitSdlSoundCanEnd() { return true; }

void kitSdlWindowShape(int&, Uint32&) {}

SDL_Renderer* kitSdlPlatformRenderer() { return nullptr; }

void kitSdlPlatformRendererEnd() {}

Uint32 kitSdlPlatformPictureFormat() { return SDL_PIXELFORMAT_ARGB8888; }

void kitSdlPlatformPresent(SDL_Renderer* renderer) { SDL_RenderPresent(renderer); }

bool kitSdlPlatformToggleFullscreen() { return false; }
