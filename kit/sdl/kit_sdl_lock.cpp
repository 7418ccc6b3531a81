// One running copy per caption (see the header).
#include "kit/sdl/kit_sdl_lock.h"

#include <cstdio>

std::string KitSdlInstanceLock::pathFor(const std::string& caption) { return osInstanceLockPath(caption); }

// The OS call's result is returned unchanged, and `path` is copied from the lock whatever that
// result is.
int KitSdlInstanceLock::acquire(const std::string& caption) {
  std::string reason;
  const int result = osAcquireInstanceLock(caption, lock, reason);
  path = lock.path;
  // Only -1 is reported here; 0 (another copy running) is left for the caller to handle.
  if (result < 0) std::fprintf(stderr, "kit: %s; starting without it\n", reason.c_str());
  return result;
}

void KitSdlInstanceLock::release() { osReleaseInstanceLock(lock); }
