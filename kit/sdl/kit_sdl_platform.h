// What the SDL kit does differently in a browser page than on a desktop
// (Linux, Windows): one file each, kit_sdl_platform_desktop.cpp and
// kit_sdl_platform_web.cpp, chosen by the build, so the shared files hold
// no platform branches.
#pragma once

#include <SDL.h>

#include <cstdint>

// Waits until `deadline` on the monotonic clock (nanoseconds). A page never
// sleeps: it yields to the browser until an animation frame is due; a
// desktop sleeps its system's way (kit_sdl_sleep_posix.cpp,
// kit_sdl_sleep_windows.cpp).
void kitSdlSleepUntil(std::int64_t deadline);

// Whether a sound that plays now can come to an end. A page's sound stands
// still until the player first presses a key or clicks, so waiting for it
// would never end there.
bool kitSdlSoundCanEnd();

// The window's size factor and flags as this platform opens it: a page's
// canvas stays 640x480 and the page scales it.
void kitSdlWindowShape(int& factor, Uint32& flags);

// Fullscreen switched by the platform itself (a page owns it: it scales the
// canvas); false where the kit switches it through SDL.
bool kitSdlPlatformToggleFullscreen();
