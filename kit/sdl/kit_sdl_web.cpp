// The kit's entry for the page: notices the page has for the player shown
// the way the program's own are, and what came of its browser storage,
// handed to the host, whose words say it.
#include "kit/sdl/kit_sdl_web.h"

#include <emscripten/emscripten.h>

#include "kit/kit_host.h"
#include "kit/sdl/kit_sdl_host.h"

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
