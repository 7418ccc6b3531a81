// The keyboard as the game reads it: the keys it reads, by the kit's codes
// and names (kit/kit_keys.h), and the hold counters that every scene reads.
#pragma once

#include "kit/kit_keys.h"

enum Key {
  KeyEscape = KitKeyEscape,
  KeyEnter = KitKeyEnter,
  KeyZ = KitKeyZ,
  KeyC = KitKeyC,
  KeySpace = KitKeySpace,
  KeyUp = KitKeyUp,
  KeyLeft = KitKeyLeft,
  KeyRight = KitKeyRight,
  KeyDown = KitKeyDown,
};

// Every key the game reads, in the order input scripts and replays number
// them (a script's key set has one bit per key, in this order); their names
// are the kit's (kitKeyName).
inline constexpr Key gameKeys[] = {KeyEscape, KeyEnter, KeyZ, KeyC, KeySpace, KeyUp, KeyLeft, KeyRight, KeyDown};
constexpr int gameKeyCount = static_cast<int>(sizeof gameKeys / sizeof gameKeys[0]);

// 0: up at the last refresh; n >= 1: down at the last n refreshes in a row.
// A counter stops at the largest int, so a key held that long still reads as
// held and never as a new press.
extern int keyHoldFrames[256];

// Reads the whole keyboard through the kit and refreshes keyHoldFrames.
int updateKeys();

// Went down at this refresh.
inline bool keyPressed(int code) { return keyHoldFrames[code] == 1; }
// Down at this refresh.
inline bool keyHeld(int code) { return keyHoldFrames[code] >= 1; }

// Every key back to up (for tests and the simulator, which run the program
// more than once in one process).
void resetKeys();
