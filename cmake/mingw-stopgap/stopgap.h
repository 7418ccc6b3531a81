// TEMPORARY, Windows build only: the few POSIX names the file code still
// calls directly, mapped onto the C runtime of MinGW-w64 so the simulator and
// the game build for Windows before the OS seam replaces those calls. Forced
// into every compile by cmake/VelsoraWindows.cmake; deleted when the seam's
// Windows implementation lands. Nothing here is atomic or wide-character.
#pragma once
#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#define lstat stat
#define S_ISLNK(m) 0
#define S_ISSOCK(m) 0
#define O_NONBLOCK 0
#define O_NOFOLLOW 0
#define O_CLOEXEC 0
#define O_NOCTTY 0
#define O_DIRECTORY 0
#ifndef O_BINARY
#define O_BINARY 0x8000
#endif
inline int velsoraStopgapReadlink(const char*, char*, size_t) { return -1; }
#define readlink velsoraStopgapReadlink
inline int fsync(int fd) { return _commit(fd); }
inline int fchmod(int, int) { return 0; }
inline int velsoraStopgapMkdir(const char* path, int) { return _mkdir(path); }
#define mkdir(path, mode) velsoraStopgapMkdir(path, mode)
inline char* mkdtemp(char* pattern) {
  if (_mktemp(pattern) == nullptr || _mkdir(pattern) != 0) return nullptr;
  return pattern;
}
#endif
#ifdef _WIN32
// No nameless temporaries: the open of the folder fails as on a file system
// without them, and the save falls back to a named temporary.
#include <errno.h>
#undef EISDIR
#define EISDIR EACCES
#define O_TMPFILE 0
#define EDQUOT ENOSPC
#define AT_FDCWD (-100)
#define AT_EMPTY_PATH 0x1000
#define AT_SYMLINK_FOLLOW 0x400
inline int linkat(int, const char*, int, const char*, int) {
  errno = ENOSYS;
  return -1;
}
inline int mkostemp(char* pattern, int) { return mkstemp(pattern); }
inline short geteuid() { return 0; }
// No single-instance lock and no user database until the seam.
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8
inline int flock(int, int) { return 0; }
inline unsigned long getuid() { return 0; }
#endif
