// Program entry of zenvalo. The game takes no command line: arguments are
// ignored. Exit code 0, or -1 (255 to the shell) when the kit cannot start.
#include "shell/frame_loop.h"

int main() { return runGame(); }
