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

// The renderer this platform draws with, or null where the kit chooses one
// itself (a desktop: software or OpenGL by the graphics device). A page draws
// in software into a picture of its own, which each present hands to the
// canvas whole.
SDL_Renderer* kitSdlPlatformRenderer();
// Frees what kitSdlPlatformRenderer made beside the renderer, once the
// renderer is destroyed.
void kitSdlPlatformRendererEnd();
// The pixel layout of the pictures the game draws: the renderer's own,
// so that drawing one copies and blends pixels without reordering them.
Uint32 kitSdlPlatformPictureFormat();
// Shows the frame the renderer holds.
void kitSdlPlatformPresent(SDL_Renderer* renderer);

// Fullscreen switched by the platform itself (a page owns it: it scales the
// canvas); false where the kit switches it through SDL.
bool kitSdlPlatformToggleFullscreen();
