/*
 * Sorts DirectInput codes into the kit's pause and mute keys, and turns a 0..100 sound level into
 * SDL_mixer's 0..128 volume.
 */
#include "kit/kit_controls.h"

#include "kit/kit_keys.h"

namespace {

constexpr int mixerMax = 128;

}  // namespace

KitOwnKey kitOwnKey(int directInputCode) {
  switch (directInputCode) {
    case KitKeyP:
    case KitKeyPause:
      return KitOwnKeyPause;
    case KitKeyM:
      return KitOwnKeyMute;
    default:
      return KitOwnKeyNone;
  }
}

int kitMixerVolume(int volume, bool muted) {
  if (muted || volume <= 0) {
    return 0;
  }
  const int level = volume > kitVolumeMax ? kitVolumeMax : volume;
  // Rounded to nearest: 50 gives (6400+50)/100 = 64.
  return (level * mixerMax + kitVolumeMax / 2) / kitVolumeMax;
}
