// The lock that refuses a second running copy, named from the window caption:
// the OS seam's instance lock (on POSIX an flock on a file in the user's
// runtime directory). The operating system drops the lock when the process
// ends in any way, so a crash never leaves anything that blocks the next
// start.
#pragma once

#include <string>

#include "kit/os/os.h"

class KitSdlInstanceLock {
 public:
  OsInstanceLock lock;
  std::string path;

  // 1: taken; 0: another running copy holds it; -1: the lock file cannot be
  // made (the kit then starts without the guard).
  int acquire(const std::string& caption);
  void release();

  // The lock file's path for a caption: $XDG_RUNTIME_DIR (or /tmp) and the
  // caption with every byte outside [A-Za-z0-9._-] written as %XX.
  static std::string pathFor(const std::string& caption);
};
