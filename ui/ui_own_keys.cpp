/*
 * Sorts a key code into pause (P or Pause), mute (M) or none, the game's.
 */
#include "ui/ui_own_keys.h"

#include "kit/kit_keys.h"

UiOwnKey uiOwnKey(int directInputCode) {
  switch (directInputCode) {
    case KitKeyP:
    case KitKeyPause:
      return UiOwnKeyPause;
    case KitKeyM:
      return UiOwnKeyMute;
    default:
      return UiOwnKeyNone;
  }
}
