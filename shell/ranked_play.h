// Ranked play in the program: R on the title page asks the scoreboard for a
// ticket on the difficulty under the cursor, the game it starts runs on the
// ticket's clock, and at its game over the last game's replay goes to the
// outbox and from there to the server; what comes back is a notice on
// whatever page the player is on. Without a ticket the player is told why
// and plays a free game. Off (and never touching the network) unless a
// server and a name are set.
#pragma once

#include <string>

struct RankedPlaySetup {
  std::string server;  // empty: off
  std::string name;
  std::string mode;  // "ranked" or "daily"
  std::string tokenPath;
  std::string outboxFolder;
};

// Before runGame, after the replay session began: R and the pass observer
// are installed, the token read, and what waits in the outbox is sent.
// Nothing is done when the server is empty.
void beginRankedPlay(const RankedPlaySetup& setup);

// After endReplaySession (whose last game over may still upload): the
// requests under way are abandoned; what was not sent waits in the outbox.
void endRankedPlay();
