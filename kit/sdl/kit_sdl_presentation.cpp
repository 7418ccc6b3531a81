// The shell's presentation choices reaching the running SDL kit: before
// KitInit they are only kept; while the kit runs each change applies at once
// (the host's pages change them while the game runs).
#include "kit/kit_display.h"
#include "kit/kit_host.h"
#include "kit/sdl/kit_sdl_internal.h"

#include <SDL.h>

namespace {

bool pictureFrame = true;

}  // namespace

void KitSetPictureFrame(bool shown) {
  // The bars and the frame are painted again at the next present.
  if (kitSdl != nullptr && shown != pictureFrame) kitSdl->barsStale = true;
  pictureFrame = shown;
}

bool kitSdlPictureFrameShown() { return pictureFrame; }

void KitSetPresentation(const KitPresentation& presentation) {
  const KitPresentation next = kitPresentationClamped(presentation);
  const KitPresentation before = kitPresentation;
  kitPresentation = next;
  if (kitSdl == nullptr || kitSdl->window == nullptr) {
    return;
  }
  if (next.fullscreen != before.fullscreen && !kitSdlSetFullscreen(next.fullscreen)) {
    kitPresentation.fullscreen = before.fullscreen;
  }
  if ((next.musicVolume != before.musicVolume || next.effectsVolume != before.effectsVolume ||
       next.muted != before.muted) &&
      kitSdl->levelHook != nullptr) {
    kitSdl->levelHook();
  }
  if (next.smooth != kitSdl->display.smooth) {
    kitSdl->display.smooth = next.smooth;
    if (kitSdl->backScreen != nullptr) {
      SDL_SetTextureScaleMode(kitSdl->backScreen, next.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    // The picture's place is worked out again at the next present.
    kitSdl->drawableWidth = 0;
    kitSdl->drawableHeight = 0;
  }
  // A window the player sees at another factor; in fullscreen the factor
  // waits for the window's return.
  if (next.scale >= 1 && next.scale != kitSdl->windowFactor &&
      (SDL_GetWindowFlags(kitSdl->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) == 0) {
    kitSdl->windowFactor = next.scale;
    kitSdl->display.scale = next.scale;
    SDL_SetWindowSize(kitSdl->window, kitPictureWidth * next.scale, kitPictureHeight * next.scale);
  }
}
