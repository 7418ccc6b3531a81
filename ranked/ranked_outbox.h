// Uploads waiting to be sent: one file per ranked game in a folder of the
// player's, named after its ticket, holding the server it is for, the
// ticket, and the replay as it was written at the game over. A game is put
// here before it is first sent, so a game whose upload fails, or a program
// that ends meanwhile, loses nothing; it leaves only once the server took it
// or refused it for good, and a ticket names one file only, so no game is
// kept (or sent) twice.
#pragma once

#include <string>
#include <vector>

struct RankedOutboxEntry {
  // The file (in the outbox folder).
  std::string path;
  std::string server;
  std::string ticket;
  std::string difficulty;  // "EXTREME"
  std::string mode;        // "ranked" or "daily"
  std::string replay;
};

// The entry's file text, and back; false with `reason` for a file that is
// not one.
std::string rankedOutboxText(const RankedOutboxEntry& entry);
bool rankedOutboxRead(const std::string& text, RankedOutboxEntry& entry, std::string& reason);

// Writes `entry` into `folder` (made, private, when missing) as
// TICKET.upload, atomically and readable by the player alone; `entry.path`
// is set. A ticket whose file is there already keeps it (false, with
// `reason`).
bool rankedOutboxPut(const std::string& folder, RankedOutboxEntry& entry, std::string& reason);

// The entries in `folder`, oldest name first; files that cannot be read
// are named in `faults` and left where they are.
std::vector<RankedOutboxEntry> rankedOutboxList(const std::string& folder, std::vector<std::string>& faults);

// Removes the entry's file; false with `reason`.
bool rankedOutboxRemove(const RankedOutboxEntry& entry, std::string& reason);
