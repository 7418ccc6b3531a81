// Windows and a browser hand the focus around and grant fullscreen
// themselves (see the header).
#include "kit/sdl/kit_sdl_window.h"

bool kitSdlWindowManagerRuns(SDL_Window*) { return true; }
