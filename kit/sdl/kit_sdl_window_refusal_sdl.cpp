// On X11, Wayland and the web, SDL's message names the cause itself (the
// visual, the display connection, the canvas).
#include "kit/sdl/kit_sdl_window_refusal.h"

std::string kitSdlWindowRefusal(const std::string& sdlError) { return sdlError; }
