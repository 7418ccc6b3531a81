/*
 * Saves the presented picture as a PNG when F12 is pressed. The key handler only sets a pending
 * flag; kitSdlScreenshotTake clears it, builds a path from the local time and the chosen folder,
 * reads the frame from the window's image or the back-screen texture, makes it opaque and writes
 * it, reporting the outcome by notice and failures also on stderr.
 */
#include "kit/sdl/kit_sdl_screenshot.h"

#include "kit/kit_screenshot.h"
#include "kit/kit_shell.h"
#include "kit/sdl/kit_sdl_internal.h"

#include <SDL_image.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

std::string folder;
bool pending = false;

void tell(const std::string& text, bool failed) {
  if (failed) std::fprintf(stderr, "zenvalo: %s\n", text.c_str());
  KitShowNotice(text.c_str());
}

// The frame's pixels, read where the frame is: the window's own image (drawn
// 1:1 at its top-left corner) or the back-screen texture.
SDL_Surface* readFrame() {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kitPictureWidth, kitPictureHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  SDL_Renderer* renderer = kitSdl->renderer;
  const SDL_Rect all{0, 0, kitPictureWidth, kitPictureHeight};
  bool ok = false;
  if (kitSdl->drawsToWindow) {
    // The current target is the window here, so the 640x480 at its top-left corner is the frame.
    ok = SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0;
  } else if (kitSdl->backScreen != nullptr && SDL_SetRenderTarget(renderer, kitSdl->backScreen) == 0) {
    ok = SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0;
    // The window is made the target again, so the present that follows draws to it.
    SDL_SetRenderTarget(renderer, nullptr);
  }
  if (!ok) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  // The back screen's alpha is whatever the draws left; the picture shown
  // is opaque.
  for (int y = 0; y < surface->h; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    // Sets each pixel's top byte, alpha in ARGB8888, to 0xFF and leaves the colour bits as they
    // are.
    for (int x = 0; x < surface->w; ++x) row[x] |= 0xFF000000u;
  }
  return surface;
}

}  // namespace

void KitSetScreenshotFolder(const char* chosen) { folder = chosen != nullptr ? chosen : ""; }

bool kitSdlScreenshotKey(const SDL_KeyboardEvent& key) {
  if (key.keysym.scancode != SDL_SCANCODE_F12) return false;
  // Held-key repeats do not ask again, and a release is still claimed, so F12 never reaches the
  // game.
  if (key.type == SDL_KEYDOWN && key.repeat == 0) pending = true;
  return true;
}

bool kitSdlScreenshotPending() { return pending; }

void kitSdlScreenshotTake() {
  if (!pending || kitSdl == nullptr) return;
  // Cleared before anything can fail, so a failed shot is not tried again on every frame.
  pending = false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);  // the C runtime's thread-safe form there
#else
  localtime_r(&now, &local);
#endif
  std::string error;
  const std::string path = kitScreenshotPath(folder, local, error);
  if (path.empty()) {
    tell("screenshot not saved: " + error, true);
    return;
  }
  SDL_Surface* frame = readFrame();
  if (frame == nullptr) {
    tell(std::string("screenshot not saved: cannot read the picture (") + SDL_GetError() + ")", true);
    return;
  }
  const int saved = IMG_SavePNG(frame, path.c_str());
  SDL_FreeSurface(frame);
  if (saved != 0) {
    // Removes whatever the failed save left at the path.
    std::remove(path.c_str());
    tell("screenshot not saved: " + path + ": " + SDL_GetError(), true);
    return;
  }
  tell("screenshot saved: " + path, false);
}
