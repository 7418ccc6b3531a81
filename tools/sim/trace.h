// The simulator's trace: the Game's state after a pass, as one JSON line.
#pragma once

#include <string>

class Game;

// Appends one line (with its newline) describing the game after the pass
// with that frame number.
void appendTraceLine(const Game& game, int frameNumber, std::string& out);
