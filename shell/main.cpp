// Program entry of zenvalo: reads the command line (shell/options.h), then
// runs the game. Exit code 0, 2 for a bad command line, or -1 (255 to the
// shell) when the kit cannot start.
#include <cstdio>

#include "kit/kit_shell.h"
#include "shell/frame_loop.h"
#include "shell/options.h"

int main(int argc, char** argv) {
  ProgramOptions options;
  switch (parseProgramOptions(argc, argv, options, stdout, stderr)) {
    case OptionsResultDone:
      return 0;
    case OptionsResultInvalid:
      return 2;
    case OptionsResultRun:
      break;
  }
  KitSetDisplayOptions(options.scale, options.smooth, options.fullscreen);
  return runGame();
}
