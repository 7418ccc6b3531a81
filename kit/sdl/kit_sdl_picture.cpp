#include "kit/sdl/kit_sdl_picture.h"

#include "kit/kit_host.h"
#include "kit/os/os.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_internal.h"

#include <SDL_image.h>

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

// The PNG's bytes, made in memory: written to the disk only whole, through
// the OS seam's atomic save, so that a full disk or a refused folder leaves
// no empty or cut file and is reported as the failure it is.
size_t SDLCALL appendBytes(SDL_RWops* context, const void* data, size_t size, size_t count) {
  auto* bytes = static_cast<std::string*>(context->hidden.unknown.data1);
  bytes->append(static_cast<const char*>(data), size * count);
  return count;
}

Sint64 SDLCALL unknownSize(SDL_RWops*) { return -1; }

int SDLCALL closeNothing(SDL_RWops*) { return 0; }

bool encodePng(SDL_Surface* frame, std::string& bytes) {
  SDL_RWops* out = SDL_AllocRW();
  if (out == nullptr) return false;
  out->size = unknownSize;
  out->write = appendBytes;
  out->close = closeNothing;
  out->hidden.unknown.data1 = &bytes;
  // Kept here, not handed over: a failed first encoder must leave it to the
  // second.
  const bool made = IMG_SavePNG_RW(frame, out, 0) == 0 && !bytes.empty();
  SDL_FreeRW(out);
  return made;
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
  std::string bytes;
  const bool encoded = encodePng(frame, bytes);
  SDL_FreeSurface(frame);
  if (!encoded) {
    tell(path, std::string("cannot make the PNG (") + SDL_GetError() + ")");
    return;
  }
  std::string target;
  std::string reason;
  if (!osSaveFileAtomically(path, bytes, OsSaveRules(), target, reason)) {
    tell(path, path + ": " + reason);
    return;
  }
  tell(path, std::string());
}
