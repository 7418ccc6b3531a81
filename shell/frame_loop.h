// The program's spine: kit set-up, the one Game, the frame loop and shutdown.
#pragma once

class Game;

// Runs the whole program; its exit code: 0, or -1 when the kit cannot start.
int runGame();

// Called after every pass that ran update and draw, with the Game and the
// pass's frame number. For the simulator's trace and the autoplay bot; the
// real program sets none.
using PassObserver = void (*)(const Game& game, int frameNumber, void* context);
void setPassObserver(PassObserver observer, void* context);

// A second observer, called after the first at the same passes: the ranked
// play of the program (the replay recorder holds the first).
void setSecondPassObserver(PassObserver observer, void* context);
