// Game pads for the SDL kit through SDL's game controller API: pads plugged
// in before or during the run are opened as they arrive and closed when they
// go; the keys of all of them are combined (kit/kit_pad.h says which).
#pragma once

#include <SDL.h>

#include <array>

// Starts SDL's game controller support; pads already plugged in arrive as
// added-device events. Without it the kit runs on the keyboard alone.
void kitSdlPadStart();
void kitSdlPadEnd();

// Handles one event if it is a pad's. True when it was; `togglePause` is set
// when the pad's Back button asks for the pause to toggle.
bool kitSdlPadEvent(const SDL_Event& event, bool& togglePause);

// The keys all pads press now: 256 bytes by DirectInput code, 1 = down.
const std::array<unsigned char, 256>& kitSdlPadKeys();

// How many pads are open (tests).
int kitSdlPadCount();
