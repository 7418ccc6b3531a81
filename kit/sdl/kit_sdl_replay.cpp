/*
 * Keeps the replay's progress in a view and turns new presses of four keys, keyboard or pad, into
 * speed changes or a paused single step. A step asked for is handed out once by
 * kitSdlReplayTakeStep, which also makes the next flip shown whatever the view's speed picks.
 */
#include "kit/sdl/kit_sdl_replay.h"

#include "kit/kit_keys.h"
#include "kit/kit_replay_view.h"
#include "kit/kit_shell.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_pad.h"

#include <cstddef>

namespace {

KitReplayView view;
// What the watching keys were at the last look, to act on new presses only.
bool wasDown[4] = {};
constexpr int watchingKeys[4] = {KitKeyRight, KitKeyLeft, KitKeySpace, KitKeyEnter};
bool stepAsked = false;
bool stepShown = false;

}  // namespace

void KitSetReplayProgress(long long pass, long long total) {
  view.pass = pass;
  view.total = total;
}

void kitSdlReplayKeys() {
  if (kitSdl == nullptr || !view.watching()) return;
  const auto& pads = kitSdlPadKeys();
  for (int i = 0; i < 4; ++i) {
    const auto code = static_cast<std::size_t>(watchingKeys[i]);
    // A key counts as down when either the keyboard or a pad holds it.
    const bool down = (kitSdl->keysDown[code] | pads[code]) != 0;
    const bool pressed = down && !wasDown[i];
    wasDown[i] = down;
    if (!pressed) continue;
    if (i == 0) {
      view.faster();
    } else if (i == 1) {
      view.slower();
    } else if (kitSdl->paused) {
      stepAsked = true;
    }
  }
}

bool kitSdlReplayTakeStep() {
  if (!stepAsked) return false;
  stepAsked = false;
  stepShown = true;
  return true;
}

bool kitSdlReplayShowsFlip() {
  if (stepShown) {
    stepShown = false;
    return true;
  }
  return view.showThisFlip();
}

int kitSdlReplaySlots() { return view.slotsPerFrame(); }

std::string kitSdlReplayLabel() { return view.label(); }
