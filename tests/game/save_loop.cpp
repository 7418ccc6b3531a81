// Saves the ranking over and over until it is killed: ten copies of 1, then
// ten copies of 2, and so on. After the first save it writes one line on
// standard output, so that the ranking tests kill it mid-save, not while it
// is still starting.
#include <cstdio>

#include "game/game.h"

int main() {
  Game game;
  for (int i = 1;; i = i == 2147483647 ? 1 : i + 1) {
    RankingTable table;
    table.fill(i);
    game.saveRanking(table);
    if (i == 1) {
      std::puts("saving");
      std::fflush(stdout);
    }
  }
}
