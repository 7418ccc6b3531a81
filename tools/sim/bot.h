// The autoplay bot of the simulator: chooses the keys of each pass from the
// game state after the last one. In play it looks a few frames ahead over
// every move and speed, avoids hits and seeks grazes.
#pragma once

#include <vector>

class Game;

struct Bot {
  int difficulty = 3;        // chosen on the title page
  bool releaseNext = false;  // menu keys act on a press: alternate down/up
  std::vector<int> keys;     // keys for the coming pass

  // Decides the keys of the next pass; game is null before the first update.
  void choose(const Game* game);
};
