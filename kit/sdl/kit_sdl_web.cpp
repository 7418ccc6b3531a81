// The kit's entry for the page: notices the page has for the player (a
// refused or failed browser storage) shown the way the program's own are.
#include "kit/sdl/kit_sdl_web.h"

#include <emscripten/emscripten.h>

#include "kit/kit_host.h"

extern "C" EMSCRIPTEN_KEEPALIVE void kitWebShowNotice(const char* text) { KitShowNotice(text); }
