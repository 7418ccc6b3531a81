// The web's side of the POSIX seam: Emscripten's file system in a page (or
// under Node.js for the simulators) and what it lacks of a POSIX system.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include "kit/os/os_storage.h"

namespace {

// Emscripten's C library starts a program with a umask of 0777, so every
// file it made would have no permission at all (a save made under Node.js
// could not be read back); a POSIX program starts with 022.
const mode_t startUmask = umask(022);

}  // namespace

// The page keeps its save folder in the browser's storage (web/storage.js)
// and writes it through (a save, a removal) when told; a page without one, or Node.js, has
// nothing to do. The body is JavaScript: clang-format would split its
// operators.
// clang-format off
EM_JS(void, osWebFileSaved, (const char* path), {
  if (Module['kitFileSaved']) Module['kitFileSaved'](UTF8ToString(path));
});
EM_JS(void, osWebFileRemoved, (const char* path), {
  if (Module['kitFileRemoved']) Module['kitFileRemoved'](UTF8ToString(path));
});
// clang-format on

void osStorageFileSaved(const std::string& path) { osWebFileSaved(path.c_str()); }
void osStorageFileRemoved(const std::string& path) { osWebFileRemoved(path.c_str()); }
