// What the SDL kit's start-up (kit_sdl_start.cpp) asks of its window
// (kit_sdl_window.cpp) and of the window system.
#pragma once

#include <SDL.h>

#include <string>

#include "kit/kit_display.h"

// The title the host set; the instance lock is named after it too.
const std::string& kitSdlWindowTitle();

// The window at the run's factor (or the largest whole factor that fits),
// in fullscreen if chosen; null when refused. `factor`: the one it opened at.
SDL_Window* kitSdlCreateWindow(const KitDisplayChoice& choice, int& factor);

// Covers the display with the window (or puts it back at its factor) where
// no window manager would act on a fullscreen request.
bool kitSdlCoverDisplay(bool on);

// Whether a window manager runs on the window's X display (it announces
// itself with _NET_SUPPORTING_WM_CHECK on the root window). SDL does not
// say: without one it still reports focus and fullscreen as if they were
// granted, and the kit must then place the window itself (fullscreen) and
// not trust the X focus (see the focus-loss handling). So the check asks X
// itself, through the libX11 SDL already has loaded for an X window (SDL's
// loader, no link dependency of the kit's). Everywhere else (Wayland,
// Windows, a browser, an SDL built without X11) a compositor or the system
// hands the focus around and grants fullscreen: the answer is yes, as it is
// when libX11 cannot be reached.
// One file per window system: kit_sdl_window_manager_x11.cpp (Linux),
// kit_sdl_window_manager_granted.cpp (the others).
bool kitSdlWindowManagerRuns(SDL_Window* window);
