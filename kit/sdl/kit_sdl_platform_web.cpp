#include "kit/sdl/kit_sdl_platform.h"

#include "kit/kit_display.h"
#include "kit/sdl/kit_sdl_web.h"

namespace {

// The picture the page's renderer draws into: red, green, blue, alpha in
// memory, the order a canvas's ImageData holds, so the page shows it
// without converting a pixel. Every frame starts from an opaque clear and
// the kit only blends over it, so alpha stays 255 throughout.
SDL_Surface* screen = nullptr;

}  // namespace

void kitSdlSleepUntil(std::int64_t deadline) { kitWebWaitFrame(static_cast<double>(deadline) / 1e6); }

bool kitSdlSoundCanEnd() { return kitWebSoundRunning() != 0; }

void kitSdlWindowShape(int& factor, Uint32& flags) {
  factor = 1;
  flags = SDL_WINDOW_SHOWN;
}

// SDL's own way to the canvas (its window framebuffer) copies the picture
// and then sets every pixel's alpha in a JavaScript loop each frame, and
// yields to the browser once more after it. Drawn into a picture of the
// kit's own, the page hands the same bytes to the canvas in one call.
SDL_Renderer* kitSdlPlatformRenderer() {
  screen = SDL_CreateRGBSurfaceWithFormat(0, kitPictureWidth, kitPictureHeight, 32, SDL_PIXELFORMAT_RGBA32);
  if (screen == nullptr) {
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
  if (renderer == nullptr) {
    kitSdlPlatformRendererEnd();
  }
  return renderer;
}

void kitSdlPlatformRendererEnd() {
  SDL_FreeSurface(screen);
  screen = nullptr;
}

Uint32 kitSdlPlatformPictureFormat() { return SDL_PIXELFORMAT_RGBA32; }

void kitSdlPlatformPresent(SDL_Renderer* renderer) {
  // Draws still queued land in the picture first; the renderer has no
  // window of its own to present to.
  SDL_RenderFlush(renderer);
  kitWebPresent(screen->pixels, screen->w, screen->h);
}

bool kitSdlPlatformToggleFullscreen() {
  kitWebToggleFullscreen();
  return true;
}
