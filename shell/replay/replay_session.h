// Replays in the program: recording what the game reads (its keys after the
// kit's keyboard and pad mapping, its wall-clock reads, the ranking table it
// starts from) and watching a recorded session again.
//
// Recording is always on: at every game over the last game is written to
// "last-game.replay" beside "data.dat" (atomically), and with --record FILE
// the whole session, from start to quit, goes to FILE as it is played. A
// failure to write either prints one line on stderr; the game goes on.
//
// Watching plays the recorded keys and clock from a private copy of the
// recorded table in a temporary save folder, so the player's "data.dat" is
// never touched. Only Escape (and what the kit handles itself: pause,
// fullscreen, mute) acts from the real keyboard; after the recording ends
// the game stands still until Escape.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Before runGame and after the save folder is chosen. recordFile: empty for
// none. replayFile: non-empty to watch it instead of recording. False (with
// the reason on err) when the replay cannot be watched or the recording
// cannot be made where it was asked for (not a regular file, or one of the
// game's own: data.dat and last-game.replay of the save folder, and
// `ownFiles`, compared by their resolved paths): the entry exits 2.
bool beginReplaySession(const std::string& recordFile, const std::string& replayFile, std::FILE* err,
                        const std::vector<std::string>& ownFiles = {});

// After runGame: ends the session file, or removes the private folder of a
// watched replay.
void endReplaySession(std::FILE* err);

// The clock the recorder reads at the first clock read of each pass: the
// system's, unless a test sets another; null puts the system's back.
void setReplaySystemClock(std::int64_t (*clock)());

// A ranked game: from the next pass on, the game that pass starts (on
// `difficulty`, which the title's cursor must stand on) reads the ticket's
// clock, `base` + n / 60 during pass n of its last-game replay (1 for the
// lead-in's first), as the scoreboard's verifier replays it, until its game
// over. If that pass starts no game, the clock is the system's again.
void useTicketClock(std::int64_t base, int difficulty);
// Whether the game running now was started on a ticket's clock.
bool ticketClockInUse();

// Called with the last game's replay text at each game over, whether or not
// it could be written to its file; null: none.
using LastGameHandler = void (*)(const std::string& replay, bool onTicketClock);
void setLastGameHandler(LastGameHandler handler);

// File name of the last game's replay, in the save folder.
constexpr const char* LastGameReplayName = "last-game.replay";
