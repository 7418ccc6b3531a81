// Game pads pressing the game's own keys: which buttons, D-pad directions,
// stick positions and triggers give which DirectInput key, the stick's dead
// zone with hysteresis, and the Back button's pause (alone) or Escape (held
// with Start). No SDL here: the SDL kit feeds each pad's state in and ORs
// the keys of all pads into the keyboard's.
#pragma once

#include <array>

#include "kit/kit_keys.h"

// Buttons in the order of SDL's game controller buttons (South is SDL's A).
enum KitPadButton {
  KitPadButtonSouth = 0,
  KitPadButtonEast,
  KitPadButtonWest,
  KitPadButtonNorth,
  KitPadButtonBack,
  KitPadButtonGuide,
  KitPadButtonStart,
  KitPadButtonLeftStick,
  KitPadButtonRightStick,
  KitPadButtonLeftShoulder,
  KitPadButtonRightShoulder,
  KitPadButtonDpadUp,
  KitPadButtonDpadDown,
  KitPadButtonDpadLeft,
  KitPadButtonDpadRight,
  KitPadButtonCount
};

// The eight keys a pad's buttons can press, in this order: the four
// directions, Enter, Space, Z and C (the stick, the triggers and Start press
// some of them as well). The host says which button presses each.
constexpr int kitPadKeyCount = 8;
// D-pad, South, West, right and left shoulders: the buttons at first.
inline constexpr int kitPadDefaultButton[kitPadKeyCount] = {11, 12, 13, 14, 0, 2, 10, 9};
// The button pressing each of the eight keys, by KitPadButton's numbers; -1
// or a number out of range: none.
struct KitPadButtons {
  int button[kitPadKeyCount];
  KitPadButtons() {
    for (int k = 0; k < kitPadKeyCount; ++k) button[k] = kitPadDefaultButton[k];
  }
};

// A stick axis or trigger counts as pressed from a third of its range on
// and lets go only below a quarter, so a stick resting near the edge of the
// dead zone does not flicker between pressed and released.
constexpr int kitPadPressAt = 32767 / 3;
constexpr int kitPadReleaseBelow = 32767 / 4;

// One pad's inputs as the controller reports them: axes -32768..32767
// (stick: negative is left or up), triggers 0..32767.
struct KitPadInput {
  std::array<bool, KitPadButtonCount> buttons{};
  int leftX = 0;
  int leftY = 0;
  int leftTrigger = 0;
  int rightTrigger = 0;
};

// What a pad's key mapping remembers between updates.
struct KitPadLatch {
  int stickX = 0;  // -1 left, 0 centre, 1 right
  int stickY = 0;  // -1 up, 0 centre, 1 down
  bool leftTrigger = false;
  bool rightTrigger = false;
  // Back is down; Start went down at some time while it was.
  bool backDown = false;
  bool backChorded = false;
};

// The stick direction (-1, 0, 1) on one axis given the last one.
int kitPadAxisDirection(int value, int held);
// Whether a trigger counts as pressed given whether it did.
bool kitPadTriggerPressed(int value, bool held);

// Updates the latch from the pad's inputs and ORs the keys it presses into
// keys[256] (1 = down). True when Back has just been let go without Start
// pressed during the hold: the pause toggles. Back is acted on at its
// release so that the first half of Back+Start never pauses.
// `map`: the button pressing each of the pad's keys.
bool kitPadUpdate(const KitPadInput& input, KitPadLatch& latch, unsigned char* keys,
                  const KitPadButtons& map = KitPadButtons());
// The keys a pad presses now, from its latch (set by kitPadUpdate) and
// buttons; ORed into keys[256].
void kitPadKeys(const KitPadInput& input, const KitPadLatch& latch, unsigned char* keys,
                const KitPadButtons& map = KitPadButtons());
