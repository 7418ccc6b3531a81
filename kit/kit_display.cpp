// The display arithmetic (see the header).
#include "kit/kit_display.h"

// Grows the factor while the next one, with the decoration room added, still fits both sides.
// Example: a 1920x1080 area allows 2 (1296x1024) but not 3 (1936 wide), so 2.
int kitDisplayFitFactor(int usableWidth, int usableHeight) {
  int factor = 1;
  while (factor < kitLargestScale &&
         static_cast<long>(factor + 1) * kitPictureWidth + kitDecorationWidth <= usableWidth &&
         static_cast<long>(factor + 1) * kitPictureHeight + kitDecorationHeight <= usableHeight) {
    ++factor;
  }
  return factor;
}

// No choice (0 or below) or one above what fits falls back to the fitting factor: chosen 4 with
// fits 2 gives 2.
int kitDisplayOpenFactor(int chosen, int fits) { return chosen < 1 || chosen > fits ? fits : chosen; }

std::string kitDisplayTooLargeNotice(int chosen, int used) {
  // No notice when nothing was chosen or the chosen factor was used as it was.
  if (chosen < 1 || chosen == used) {
    return std::string();
  }
  return "scale " + std::to_string(chosen) + " is larger than this screen: the window opens at scale " +
         std::to_string(used);
}

namespace {

KitPictureRect centred(int drawableWidth, int drawableHeight, int width, int height) {
  KitPictureRect rect;
  rect.w = width;
  rect.h = height;
  // Integer halving leaves any odd leftover pixel on the right or bottom side.
  rect.x = (drawableWidth - width) / 2;
  rect.y = (drawableHeight - height) / 2;
  return rect;
}

}  // namespace

KitPictureRect kitDisplayPictureRect(int drawableWidth, int drawableHeight, bool smooth) {
  if (drawableWidth <= 0 || drawableHeight <= 0) {
    return KitPictureRect{};
  }
  if (!smooth) {
    // The smaller of the two whole quotients. A 1920x1080 drawable gives min(3, 2) = 2: a 1280x960
    // picture at (320, 60).
    const int factor = drawableWidth / kitPictureWidth < drawableHeight / kitPictureHeight
                           ? drawableWidth / kitPictureWidth
                           : drawableHeight / kitPictureHeight;
    // A drawable under 640 wide or 480 high gives factor 0 and falls through to the 4:3 area.
    if (factor >= 1) {
      return centred(drawableWidth, drawableHeight, factor * kitPictureWidth, factor * kitPictureHeight);
    }
  }
  // The largest 4:3 area: full width when the drawable is at least 4:3 tall,
  // full height otherwise (products in long: no overflow for any int size).
  if (static_cast<long long>(drawableWidth) * 3 <= static_cast<long long>(drawableHeight) * 4) {
    const int height = static_cast<int>(static_cast<long long>(drawableWidth) * 3 / 4);
    // Kept at least 1 high, so a drawable only 1 pixel wide (1*3/4 = 0) still gets a row.
    return centred(drawableWidth, drawableHeight, drawableWidth, height > 0 ? height : 1);
  }
  // A drawable wider than 4:3, such as 1000x500, gets 666x500 at x 167.
  const int width = static_cast<int>(static_cast<long long>(drawableHeight) * 4 / 3);
  return centred(drawableWidth, drawableHeight, width, drawableHeight);
}

KitPresentation kitPresentationClamped(const KitPresentation& presentation) {
  KitPresentation clamped = presentation;
  // Scale outside 0..16 and volumes outside 0..100 go to the nearest end; the flags pass through
  // unchanged.
  clamped.scale =
      presentation.scale < 0 ? 0 : (presentation.scale > kitLargestScale ? kitLargestScale : presentation.scale);
  for (int* level : {&clamped.musicVolume, &clamped.effectsVolume})
    *level = *level < 0 ? 0 : (*level > kitVolumeMax ? kitVolumeMax : *level);
  return clamped;
}

KitDisplayChoice kitDisplayChoice(const KitPresentation& presentation) {
  KitDisplayChoice choice;
  choice.scale = presentation.scale;
  choice.smooth = presentation.smooth;
  choice.fullscreen = presentation.fullscreen;
  return choice;
}

// The one definition of the presentation the header declares; it starts with KitPresentation's
// defaults.
KitPresentation kitPresentation;

// Rounds to nearest, so level 1 gives (128+50)/100 = 1 and any level above 0 stays audible unless
// muted.
int kitMixerVolume(int volume, bool muted) {
  constexpr int mixerMax = 128;
  if (muted || volume <= 0) {
    return 0;
  }
  const int level = volume > kitVolumeMax ? kitVolumeMax : volume;
  return (level * mixerMax + kitVolumeMax / 2) / kitVolumeMax;
}
