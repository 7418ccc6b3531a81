#include "kit/sdl/kit_sdl_picture.h"

#include "kit/kit_host.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_internal.h"

#include <SDL_image.h>

#include <cstdio>
#include <string>

namespace {

bool pending = false;

void tell(const std::string& path, const std::string& error) {
  if (kitSdlHost().pictureTaken != nullptr) kitSdlHost().pictureTaken(path, error);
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
    ok = SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0;
  } else if (kitSdl->backScreen != nullptr && SDL_SetRenderTarget(renderer, kitSdl->backScreen) == 0) {
    ok = SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0;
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
    for (int x = 0; x < surface->w; ++x) row[x] |= 0xFF000000u;
  }
  return surface;
}

}  // namespace

void KitTakePicture() { pending = true; }

bool kitSdlPicturePending() { return pending; }

void kitSdlPictureEnd() { pending = false; }

void kitSdlPictureTake() {
  if (!pending || kitSdl == nullptr) return;
  pending = false;
  std::string path;
  std::string error;
  const KitHost& host = kitSdlHost();
  if (host.picturePath == nullptr || !host.picturePath(path, error)) {
    tell(std::string(), error);
    return;
  }
  SDL_Surface* frame = readFrame();
  if (frame == nullptr) {
    tell(path, std::string("cannot read the picture (") + SDL_GetError() + ")");
    return;
  }
  const int saved = IMG_SavePNG(frame, path.c_str());
  SDL_FreeSurface(frame);
  if (saved != 0) {
    std::remove(path.c_str());
    tell(path, path + ": " + SDL_GetError());
    return;
  }
  tell(path, std::string());
}
