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

KitSoundChoice kitSoundChoice(int optionMute, int optionVolume, int rememberedMute, int rememberedVolume) {
  KitSoundChoice choice;
  choice.muted = optionMute >= 0 ? optionMute != 0 : rememberedMute > 0;
  if (optionVolume >= 0) {
    choice.volume = optionVolume > kitVolumeMax ? kitVolumeMax : optionVolume;
    choice.rememberVolume = true;
  } else if (rememberedVolume >= 0) {
    choice.volume = rememberedVolume > kitVolumeMax ? kitVolumeMax : rememberedVolume;
  }
  return choice;
}
