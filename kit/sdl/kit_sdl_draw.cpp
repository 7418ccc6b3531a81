// The SDL kit's drawing: pictures (file reading, transparency, textures),
// clearing, the blend setting, picture, box and text draws onto the back
// screen. Kept apart from the window because none of it knows how the frame
// reaches the screen, only what goes into it.
#include "kit/kit.h"
#include "kit/kit_file.h"
#include "kit/kit_paths.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_overlay.h"
#include "kit/sdl/kit_sdl_platform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

KitSdlImage* imageAt(int handle) {
  if (kitSdl == nullptr || handle < 0 || static_cast<std::size_t>(handle) >= kitSdl->images.size()) {
    return nullptr;
  }
  return &kitSdl->images[static_cast<std::size_t>(handle)];
}

// Makes every pixel of a 32-bit ARGB surface opaque, or with
// blackToTransparent, every pure black pixel transparent and the rest opaque.
void rewriteAlpha(SDL_Surface* surface, bool blackToTransparent) {
  SDL_LockSurface(surface);
  for (int row = 0; row < surface->h; ++row) {
    auto* pixels = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(surface->pixels) +
                                             static_cast<std::ptrdiff_t>(row) * surface->pitch);
    for (int column = 0; column < surface->w; ++column) {
      Uint32& pixel = pixels[column];
      if (blackToTransparent) {
        pixel = (pixel & 0x00FFFFFFu) == 0 ? 0u : (pixel | 0xFF000000u);
      } else {
        pixel |= 0xFF000000u;
      }
    }
  }
  SDL_UnlockSurface(surface);
}

}  // namespace

// Reads a picture file into a 32-bit ARGB surface whose alpha says which
// pixels are transparent. Null, with the reason on stderr, when the file
// cannot be read or decoded. Every picture the kit shows comes through here.
// Only a regular file of a sane size is read, and its PNG header is checked
// before decoding: a picture of huge sides would take seconds and gigabytes
// to decode before the window could answer again.
SDL_Surface* kitSdlLoadPicture(const char* name, bool quiet) {
  // The game's name, below the data folder when the entry set one.
  const std::string file = kitDataPath(name);
  const char* path = file.c_str();
  std::vector<unsigned char> bytes;
  std::string reason;
  int width = 0;
  int height = 0;
  if (!kitReadRegularFile(path, KitFileSizeLimit, KitReadWhole, bytes, reason) ||
      !kitPngSize(bytes, width, height, reason)) {
    if (!quiet) {
      std::fprintf(stderr, "kit: cannot load picture %s: %s\n", path, reason.c_str());
    }
    return nullptr;
  }
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = source == nullptr ? nullptr : IMG_Load_RW(source, 1);
  if (loaded == nullptr) {
    if (!quiet) {
      std::fprintf(stderr, "kit: cannot load picture %s: %s\n", path, IMG_GetError());
    }
    return nullptr;
  }
  // A picture with an alpha channel (or a transparent palette entry) says
  // itself which pixels are transparent; one without makes black transparent.
  const bool saysTransparency =
      SDL_ISPIXELFORMAT_ALPHA(loaded->format->format) || SDL_HasColorKey(loaded) == SDL_TRUE;
  SDL_Surface* pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (pixels == nullptr) {
    if (!quiet) {
      std::fprintf(stderr, "kit: cannot convert picture %s: %s\n", path, SDL_GetError());
    }
    return nullptr;
  }
  if (!saysTransparency) {
    rewriteAlpha(pixels, true);
  }
  return pixels;
}

void kitSdlReleasePictures() {
  for (KitSdlImage& image : kitSdl->images) {
    SDL_DestroyTexture(image.transparentTexture);
    SDL_DestroyTexture(image.opaqueTexture);
  }
  kitSdl->images.clear();
}

int KitClearScreen() {
  if (kitSdl == nullptr) {
    return -1;
  }
  SDL_SetRenderDrawColor(kitSdl->renderer, 0, 0, 0, 255);
  return SDL_RenderClear(kitSdl->renderer) == 0 ? 0 : -1;
}

namespace {

// A texture of a picture in the layout the renderer draws in (the
// platform's), so that each draw of it takes SDL's direct path.
SDL_Texture* textureOf(SDL_Surface* pixels) {
  const Uint32 format = kitSdlPlatformPictureFormat();
  if (pixels->format->format == format) {
    return SDL_CreateTextureFromSurface(kitSdl->renderer, pixels);
  }
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(pixels, format, 0);
  if (converted == nullptr) {
    return nullptr;
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(kitSdl->renderer, converted);
  SDL_FreeSurface(converted);
  return texture;
}

}  // namespace

int KitLoadImage(const char* path, int) {
  if (kitSdl == nullptr || path == nullptr) {
    return -1;
  }
  SDL_Surface* pixels = kitSdlLoadPicture(path, false);
  if (pixels == nullptr) {
    kitSdlNoteMissingFile(path);
    return -1;
  }
  KitSdlImage image;
  image.width = pixels->w;
  image.height = pixels->h;
  image.transparentTexture = textureOf(pixels);
  rewriteAlpha(pixels, false);
  image.opaqueTexture = textureOf(pixels);
  SDL_FreeSurface(pixels);
  if (image.transparentTexture == nullptr || image.opaqueTexture == nullptr) {
    std::fprintf(stderr, "kit: cannot make a texture of %s: %s\n", path, SDL_GetError());
    SDL_DestroyTexture(image.transparentTexture);
    SDL_DestroyTexture(image.opaqueTexture);
    return -1;
  }
  SDL_SetTextureBlendMode(image.transparentTexture, SDL_BLENDMODE_BLEND);
  kitSdl->images.push_back(image);
  return static_cast<int>(kitSdl->images.size()) - 1;
}

int KitSetBlendMode(int mode, int value) {
  if (kitSdl == nullptr || (mode != 0 && mode != 1)) {
    return -1;
  }
  kitSdl->blendMode = mode;
  kitSdl->blendAlpha = mode == 0 ? 255 : static_cast<Uint8>(value < 0 ? 0 : (value > 255 ? 255 : value));
  return 0;
}

int KitDrawImageRect(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent,
                     int mirror) {
  KitSdlImage* picture = imageAt(image);
  if (picture == nullptr) {
    return -1;
  }
  kitSdl->pictureDrawn = true;
  // Cut the source rectangle to the picture and move the destination with
  // it, so that what remains is still drawn 1:1 at the same place.
  const int left = srcX < 0 ? 0 : srcX;
  const int top = srcY < 0 ? 0 : srcY;
  const long rightLong = static_cast<long>(srcX) + width;
  const long bottomLong = static_cast<long>(srcY) + height;
  const int right = static_cast<int>(rightLong > picture->width ? picture->width : rightLong);
  const int bottom = static_cast<int>(bottomLong > picture->height ? picture->height : bottomLong);
  if (right <= left || bottom <= top) {
    return 0;
  }
  const SDL_Rect source{left, top, right - left, bottom - top};
  // Mirrored, source column c lands on x + (srcX + width - 1 - c).
  const int targetX = mirror != 0 ? static_cast<int>(x + (rightLong - right)) : x + (left - srcX);
  const SDL_Rect target{targetX, y + (top - srcY), source.w, source.h};
  SDL_Texture* texture;
  if (transparent != 0) {
    texture = picture->transparentTexture;
  } else {
    texture = picture->opaqueTexture;
    SDL_SetTextureBlendMode(texture, kitSdl->blendMode == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  }
  SDL_SetTextureAlphaMod(texture, kitSdl->blendAlpha);
  return SDL_RenderCopyEx(kitSdl->renderer, texture, &source, &target, 0.0, nullptr,
                          mirror != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE) == 0
             ? 0
             : -1;
}

KitColour KitColor(int red, int green, int blue) {
  return (static_cast<KitColour>(red) & 0xFFu) << 16 | (static_cast<KitColour>(green) & 0xFFu) << 8 |
         (static_cast<KitColour>(blue) & 0xFFu);
}

int KitDrawText(int x, int y, KitColour colour, const char* format, ...) {
  if (kitSdl == nullptr || format == nullptr) {
    return -1;
  }
  kitSdl->pictureDrawn = true;
  va_list args;
  va_start(args, format);
  const int length = kitSdl->text.format(format, args);
  va_end(args);
  if (length < 0) {
    return -1;
  }
  return kitSdl->text.draw(kitSdl->renderer, x, y, colour, length, kitSdl->blendAlpha);
}

int KitDrawBox(int x1, int y1, int x2, int y2, KitColour colour) {
  if (kitSdl == nullptr) {
    return -1;
  }
  kitSdl->pictureDrawn = true;
  if (x2 <= x1 || y2 <= y1) {
    return 0;  // the edges excluded leave nothing
  }
  SDL_SetRenderDrawBlendMode(kitSdl->renderer, kitSdl->blendMode == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(kitSdl->renderer, static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                         static_cast<Uint8>(colour), kitSdl->blendAlpha);
  const SDL_Rect box{x1, y1, x2 - x1, y2 - y1};
  return SDL_RenderFillRect(kitSdl->renderer, &box) == 0 ? 0 : -1;
}
