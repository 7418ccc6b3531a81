// Keyboard hold counters, refreshed once per frame from the kit's key states.
#include "game/keys.h"

#include <climits>
#include <cstring>

#include "kit/kit.h"

int keyHoldFrames[256];

int updateKeys() {
  // Zeroed first: a failing kit read must not leave indeterminate bytes.
  unsigned char keys[256] = {};
  KitGetKeyStates(keys);
  for (int i = 0; i < 256; ++i) {
    if (keys[i] == 0) {
      keyHoldFrames[i] = 0;
    } else if (keyHoldFrames[i] < INT_MAX) {
      keyHoldFrames[i] += 1;
    }
  }
  return 0;
}

void resetKeys() { std::memset(keyHoldFrames, 0, sizeof keyHoldFrames); }
