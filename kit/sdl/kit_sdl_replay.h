// Watching a replay in the SDL kit: the speed keys, the one-frame step while
// paused, which flips are shown, and the label the overlay draws.
#pragma once

#include <string>

// After each event: a new press of Right or Left (keyboard or pad) changes
// the speed, of Space or Enter while paused asks for one step.
void kitSdlReplayKeys();
// True once for a step asked for while paused: the halt lets one pass run.
bool kitSdlReplayTakeStep();
// Whether KitFlip shows this frame (a step's always is).
bool kitSdlReplayShowsFlip();
// How many frame slots the frame shown stays on screen.
int kitSdlReplaySlots();
// The overlay's label; empty when no replay is watched.
std::string kitSdlReplayLabel();
