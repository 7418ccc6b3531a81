/* Linked into every Windows program of the project (cmake/VelsoraWindows.cmake):
 * files and the standard streams in binary mode, as on POSIX, so that traces,
 * call logs, saves and replays have the same bytes on both (no CR before each
 * LF, no end at a Ctrl-Z byte). Runs before main(). */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void velsoraBinaryMode(void) {
  _fmode = _O_BINARY;
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
