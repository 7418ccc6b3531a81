// The keyboard as the game reads it: the key names with their DirectInput
// scan codes, and the hold counters that every scene reads.
#pragma once

enum Key {
  KeyEscape = 0x01,
  KeyEnter = 0x1C,
  KeyZ = 0x2C,
  KeyC = 0x2E,
  KeySpace = 0x39,
  KeyUp = 0xC8,
  KeyLeft = 0xCB,
  KeyRight = 0xCD,
  KeyDown = 0xD0,
};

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
