// The host's side of the SDL kit (kit/kit_host.h): what the host set (its
// hooks, the key translation, the pad's buttons) and the small states it
// drives (the pause, one step while paused, which flips show their frame).
#pragma once

#include "kit/kit_host.h"

// The host as set; its hooks may be null.
const KitHost& kitSdlHost();
// Hands an input to the host's hook; false when there is none.
bool kitSdlTellHost(const KitInput& input);
void kitSdlTellNews(KitNews news, const char* detail);
// The code the game reads while the key with that DirectInput code is down.
int kitSdlTranslateKey(int code);
// The pad buttons the host gave the pad's keys.
const KitPadButtons& kitSdlPadButtons();
// True once for a step asked for while paused: the halt lets one pass run.
bool kitSdlTakeStep();
// Whether KitFlip shows this frame (a step's always is).
bool kitSdlShowsFlip();
// How many frame slots the frame shown stays on screen.
int kitSdlSlotsPerFrame();
// Forgets what the host drove (KitEnd): the pause, the step, the showing.
void kitSdlHostEnd();
