// The SDL kit's test-only look (kit_sdl_testing.h) into the running kit's
// state. Kept apart so that nothing the game calls lives beside it; the
// sound look is in kit_sdl_sound.cpp with the sound it reads.
#include "kit/sdl/kit_sdl_testing.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_panel.h"
#include "kit/sdl/kit_sdl_overlay.h"
#include "kit/sdl/kit_sdl_pad.h"

#include <SDL.h>

SDL_Window* KitSdlTestWindow() { return kitSdl != nullptr ? kitSdl->window : nullptr; }

SDL_Renderer* KitSdlTestRenderer() { return kitSdl != nullptr ? kitSdl->renderer : nullptr; }

long KitSdlTestTextRasterisations() { return kitSdl != nullptr ? kitSdl->text.rasterisations : -1; }

KitSdlTestPacing KitSdlTestPacingInfo() {
  KitSdlTestPacing info;
  if (kitSdl != nullptr) {
    SDL_RendererInfo renderer{};
    SDL_GetRendererInfo(kitSdl->renderer, &renderer);
    info.rendererName = renderer.name;
    info.vsyncClaimed = kitSdl->vsyncClaimed;
    info.refreshHz = kitSdl->refreshHz;
    info.keepsSchedule = kitSdl->pacer.keepsSchedule;
  }
  return info;
}

int KitSdlTestPadCount() { return kitSdlPadCount(); }

bool KitSdlTestPaused() { return kitSdl != nullptr && kitSdl->paused; }

bool KitSdlTestPanelShown() { return kitSdl != nullptr && kitSdlPanelShown(); }

int KitSdlTestNoticeCount() { return kitSdlOverlayNoticeCount(); }
