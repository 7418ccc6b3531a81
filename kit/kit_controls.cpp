#include "kit/kit_controls.h"

namespace {

constexpr int codeP = 0x19;
constexpr int codeM = 0x32;
constexpr int codePause = 0xC5;
constexpr int mixerMax = 128;

}  // namespace

KitOwnKey kitOwnKey(int directInputCode) {
  switch (directInputCode) {
    case codeP:
    case codePause:
      return KitOwnKeyPause;
    case codeM:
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
  return (level * mixerMax + kitVolumeMax / 2) / kitVolumeMax;
}
