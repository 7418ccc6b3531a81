// The kit's entry for the page: notices the page has for the player shown
// the way the program's own are, what came of its browser storage, handed
// to the host, whose words say it, and keys the page presses for the
// player (its touch controls), which arrive as the keyboard's do.
#include "kit/sdl/kit_sdl_web.h"

#include <SDL.h>
#include <emscripten/emscripten.h>

#include "kit/kit_host.h"
#include "kit/kit_keys.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_panel.h"

#include <cstring>

extern "C" EMSCRIPTEN_KEEPALIVE void kitWebShowNotice(const char* text) { KitShowNotice(text); }

namespace {

struct StorageWord {
  const char* word;
  KitNews news;
};
const StorageWord storageWords[] = {
    {"refused", KitNewsStorageRefused},
    {"shared", KitNewsStorageShared},
    {"failed", KitNewsStorageFailed},
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void kitWebStorageNews(const char* what, const char* detail) {
  if (what == nullptr) return;
  for (const StorageWord& w : storageWords) {
    if (std::strcmp(what, w.word) == 0) kitSdlTellNews(w.news, detail != nullptr ? detail : "");
  }
}

extern "C" EMSCRIPTEN_KEEPALIVE int kitWebKeyPressing(int gameCode) {
  if (gameCode <= 0 || gameCode > 255) return 0;
  if (kitSdlTranslateKey(gameCode) == gameCode) return gameCode;
  for (int code = 1; code < 256; ++code) {
    if (kitSdlTranslateKey(code) == gameCode) return code;
  }
  return 0;
}

// The event SDL itself makes for the key, put in its queue: handled in order
// with the keyboard's, by the same code, so the host's keys, the player's
// key map and the halt treat both alike.
extern "C" EMSCRIPTEN_KEEPALIVE int kitWebPressKey(int code, int down) {
  if (kitSdl == nullptr) return -1;
  int scancode = 0;
  for (const KitKeyRow& row : kitKeyTable) {
    if (row.code == code) scancode = row.sdlScancode;
  }
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return -1;
  SDL_Event event{};
  event.type = down != 0 ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.timestamp = SDL_GetTicks();
  event.key.windowID = kitSdl->windowId;
  event.key.state = down != 0 ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
  return SDL_PushEvent(&event) == 1 ? 0 : -1;
}

extern "C" EMSCRIPTEN_KEEPALIVE int kitWebHalts() {
  if (kitSdl == nullptr) return 0;
  return (kitSdl->paused ? 1 : 0) | (kitSdlPanelShown() ? 2 : 0);
}
