// The SDL keyboard in the kit's key numbering: a lookup from SDL scancodes,
// made once from the one key table (kit/kit_keys.h).
#include "kit/sdl/kit_sdl_keys.h"

#include <SDL.h>

#include <array>

#include "kit/kit_keys.h"

namespace {

std::array<unsigned char, SDL_NUM_SCANCODES> buildLookup() {
  std::array<unsigned char, SDL_NUM_SCANCODES> lookup{};
  for (const KitKeyRow& key : kitKeyTable) {
    if (key.sdlScancode > 0 && key.sdlScancode < SDL_NUM_SCANCODES) {
      lookup[static_cast<std::size_t>(key.sdlScancode)] = static_cast<unsigned char>(key.code);
    }
  }
  return lookup;
}

}  // namespace

int KitSdlDirectInputCode(int sdlScancode) {
  static const std::array<unsigned char, SDL_NUM_SCANCODES> lookup = buildLookup();
  if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) {
    return 0;
  }
  return lookup[static_cast<std::size_t>(sdlScancode)];
}
