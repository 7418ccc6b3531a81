/*
 * Turns one pad's raw state into DirectInput key presses. kitPadUpdate first advances the latch
 * (stick directions, triggers and the Back hold), then calls kitPadKeys. kitPadKeys ORs in keys
 * from the mapped buttons, the latched stick and triggers, and Start, writing into the shared
 * array.
 */
#include "kit/kit_pad.h"

namespace {

// Folds negative values one step inward, so -1 becomes 0 and -32768 becomes 32767, matching the
// reach of the positive side.
int magnitude(int value) { return value < 0 ? -(value + 1) : value; }

}  // namespace

int kitPadAxisDirection(int value, int held) {
  // -32768 and 32767 are the same distance from the centre here.
  const int distance = magnitude(value);
  const int direction = value < 0 ? -1 : 1;
  // Hysteresis: a press needs 32767 / 3 = 10922, and a held direction lasts down to 32767 / 4 =
  // 8191. At 9000 a held right stays right, while a stick coming from the centre stays at 0.
  if (held != 0 && direction == held && distance >= kitPadReleaseBelow) {
    return held;
  }
  return distance >= kitPadPressAt ? direction : 0;
}

bool kitPadTriggerPressed(int value, bool held) { return value >= (held ? kitPadReleaseBelow : kitPadPressAt); }

void kitPadKeys(const KitPadInput& input, const KitPadLatch& latch, unsigned char* keys,
                const KitPadButtons& map) {
  const auto& b = input.buttons;
  // This only ever sets a byte, so keys already down from the keyboard or another pad stay down.
  auto press = [keys](int code, bool down) {
    if (down) {
      keys[code] = 1;
    }
  };
  // The button the host gave each of the pad's keys.
  auto held = [&b, &map](int key) {
    const int which = map.button[key];
    return which >= 0 && which < KitPadButtonCount && b[static_cast<std::size_t>(which)];
  };
  // The index passed to held is the key's place in kitPadDefaultButton: 0..3 are the directions, 4
  // is Enter, 5 Space, 6 Z and 7 C.
  press(KitKeyUp, held(0) || latch.stickY < 0);
  press(KitKeyDown, held(1) || latch.stickY > 0);
  press(KitKeyLeft, held(2) || latch.stickX < 0);
  press(KitKeyRight, held(3) || latch.stickX > 0);
  const bool escape = b[KitPadButtonBack] && b[KitPadButtonStart];
  press(KitKeyEscape, escape);
  // Start held with Back is Escape only, never also a confirming Enter.
  press(KitKeyEnter, held(4) || (b[KitPadButtonStart] && !escape));
  press(KitKeySpace, held(5));
  press(KitKeyZ, held(6) || latch.rightTrigger);
  press(KitKeyC, held(7) || latch.leftTrigger);
}

bool kitPadUpdate(const KitPadInput& input, KitPadLatch& latch, unsigned char* keys, const KitPadButtons& map) {
  latch.stickX = kitPadAxisDirection(input.leftX, latch.stickX);
  latch.stickY = kitPadAxisDirection(input.leftY, latch.stickY);
  latch.leftTrigger = kitPadTriggerPressed(input.leftTrigger, latch.leftTrigger);
  latch.rightTrigger = kitPadTriggerPressed(input.rightTrigger, latch.rightTrigger);
  const bool back = input.buttons[KitPadButtonBack];
  bool togglePause = false;
  if (back) {
    // A fresh Back press forgets any earlier chord.
    if (!latch.backDown) {
      latch.backChorded = false;
    }
    if (input.buttons[KitPadButtonStart]) {
      latch.backChorded = true;
    }
  } else if (latch.backDown) {
    // Releasing Back toggles the pause only if Start was never seen during the hold.
    togglePause = !latch.backChorded;
    latch.backChorded = false;
  }
  latch.backDown = back;
  // Keys are read after the latch update, so the stick and triggers use this frame's state.
  kitPadKeys(input, latch, keys, map);
  return togglePause;
}
