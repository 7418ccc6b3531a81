// The path of a finished frame to the screen in the SDL kit: where the
// 640x480 picture goes in the window (layout from the drawable's real size),
// the black bars around it, the back screen it is drawn into, the present
// with the overlay drawn last, and the pacing of KitFlip.
#include "kit/kit.h"
#include "kit/kit_display.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_overlay.h"
#include "kit/sdl/kit_sdl_picture.h"
#include "kit/sdl/kit_sdl_platform.h"

#include <SDL.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr int screenWidth = kitPictureWidth;
constexpr int screenHeight = kitPictureHeight;
// Empty frames at the start shown without waiting for their slot.
constexpr int emptyStartFramesUnpaced = 4;
// The frame around the picture: dim enough not to draw the eye.
constexpr Uint8 frameGrey = 72;

// The 640x480 texture the picture is drawn into when it is scaled, made on
// first need and kept (nearest or linear scaling as the run chose).
bool haveBackScreen() {
  if (kitSdl->backScreen == nullptr) {
    kitSdl->backScreen = SDL_CreateTexture(kitSdl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                           screenWidth, screenHeight);
    if (kitSdl->backScreen == nullptr) {
      return false;
    }
    SDL_SetTextureBlendMode(kitSdl->backScreen, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(kitSdl->backScreen,
                            kitSdl->display.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  return true;
}

// Works out where the picture goes whenever the drawable changed size (a
// resize, fullscreen, another display's pixel density). The window must be
// the render target: the software renderer reports the target's size.
void updateLayout() {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(kitSdl->renderer, &width, &height) != 0 ||
      (width == kitSdl->drawableWidth && height == kitSdl->drawableHeight)) {
    return;
  }
  kitSdl->drawableWidth = width;
  kitSdl->drawableHeight = height;
  const KitPictureRect rect = kitDisplayPictureRect(width, height, kitSdl->display.smooth);
  kitSdl->picture = SDL_Rect{rect.x, rect.y, rect.w, rect.h};
  kitSdl->barsStale = true;
}

// Whether the frame can stay in the window's own image: it keeps its pixels
// (the software renderer) and the picture fills the drawable 1:1. What the
// overlay draws there is put back after the present (only its boxes), so a
// notice costs no copy of the whole frame.
bool frameStaysInWindow() {
  return kitSdl->windowKeepsFrame && kitSdl->drawableWidth == screenWidth &&
         kitSdl->drawableHeight == screenHeight;
}

// The frame drawn so far in the window's image moves into the back screen,
// where the next presents scale it (a rare step: a resize, fullscreen, an
// overlay). What a resize left of the frame is what moves; the game draws
// every frame anew.
void moveFrameToBackScreen() {
  if (!haveBackScreen()) {
    return;
  }
  SDL_SetRenderTarget(kitSdl->renderer, nullptr);
  const SDL_Rect all{0, 0, screenWidth, screenHeight};
  if (kitSdl->drawableWidth >= screenWidth && kitSdl->drawableHeight >= screenHeight) {
    kitSdl->moved.resize(static_cast<std::size_t>(screenWidth) * screenHeight);
    if (SDL_RenderReadPixels(kitSdl->renderer, &all, SDL_PIXELFORMAT_ARGB8888, kitSdl->moved.data(),
                             screenWidth * 4) == 0) {
      SDL_UpdateTexture(kitSdl->backScreen, nullptr, kitSdl->moved.data(), screenWidth * 4);
    }
  }
  kitSdl->drawsToWindow = false;
}

// Black around the picture, and (unless the player switched it off) a thin
// grey frame just outside it so that the edges of the black field stay
// visible on black bars (the picture itself is never drawn on). The software renderer's window image keeps
// them, so there they are painted once per layout; other renderers may hand
// out any buffer at each present.
void paintBars() {
  if (!kitSdl->barsStale && kitSdl->windowKeepsFrame) {
    return;
  }
  const SDL_Rect& p = kitSdl->picture;
  const int width = kitSdl->drawableWidth;
  const int height = kitSdl->drawableHeight;
  SDL_Rect bars[4];
  int count = 0;
  if (p.y > 0) bars[count++] = SDL_Rect{0, 0, width, p.y};
  if (p.y + p.h < height) bars[count++] = SDL_Rect{0, p.y + p.h, width, height - p.y - p.h};
  if (p.x > 0) bars[count++] = SDL_Rect{0, p.y, p.x, p.h};
  if (p.x + p.w < width) bars[count++] = SDL_Rect{p.x + p.w, p.y, width - p.x - p.w, p.h};
  if (count > 0) {
    SDL_SetRenderDrawBlendMode(kitSdl->renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(kitSdl->renderer, 0, 0, 0, 255);
    SDL_RenderFillRects(kitSdl->renderer, bars, count);
    // One pixel per factor of the picture, drawn only where there is room
    // (clipped to the drawable).
    const int thickness = p.h >= screenHeight ? p.h / screenHeight : 1;
    const SDL_Rect frame[4] = {
        {p.x - thickness, p.y - thickness, p.w + 2 * thickness, thickness},
        {p.x - thickness, p.y + p.h, p.w + 2 * thickness, thickness},
        {p.x - thickness, p.y, thickness, p.h},
        {p.x + p.w, p.y, thickness, p.h},
    };
    SDL_SetRenderDrawColor(kitSdl->renderer, frameGrey, frameGrey, frameGrey, 255);
    if (kitSdlPictureFrameShown()) SDL_RenderFillRects(kitSdl->renderer, frame, 4);
  }
  kitSdl->barsStale = false;
}

}  // namespace

std::int64_t kitSdlNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * KitSdlFramePacer::nanosPerSecond + now.tv_nsec;
}

// Turns drawing to the back screen: the texture, or the window's own image
// while that serves as the back screen.
void kitSdlUseBackScreen() {
  SDL_SetRenderTarget(kitSdl->renderer, kitSdl->drawsToWindow ? nullptr : kitSdl->backScreen);
}

// The first layout, where drawing goes, and a black first picture.
void kitSdlPresentStart() {
  updateLayout();
  kitSdl->drawsToWindow = frameStaysInWindow() || !haveBackScreen();
  kitSdlUseBackScreen();
  SDL_SetRenderDrawColor(kitSdl->renderer, 0, 0, 0, 255);
  SDL_RenderClear(kitSdl->renderer);
}

int KitSetDrawTarget(int target) { return kitSdl != nullptr && target == KitBackScreen ? 0 : -1; }

void kitSdlPresent(bool paced) {
  SDL_Renderer* renderer = kitSdl->renderer;
  SDL_SetRenderTarget(renderer, nullptr);
  updateLayout();
  // Before the overlay is decided: the picture is read as the game drew it,
  // and its notice goes over this very present.
  kitSdlPictureTake();
  const bool staysInWindow = frameStaysInWindow();
  if (kitSdl->drawsToWindow && !staysInWindow) {
    moveFrameToBackScreen();
  }
  if (!kitSdl->drawsToWindow) {
    paintBars();
    SDL_RenderCopy(renderer, kitSdl->backScreen, nullptr, &kitSdl->picture);
  }
  if (kitSdl->overlay != nullptr) {
    kitSdl->overlay(renderer, kitSdl->picture);
  }
  kitSdlPlatformPresent(renderer);
  kitSdlOverlayRestore(renderer);
  // Shown 1:1, the window's image now holds the frame (the overlay's boxes
  // put back) and can be drawn into directly again.
  if (staysInWindow) {
    kitSdl->drawsToWindow = true;
  }
  if (paced) {
    // The wait comes after the present: the game reads the keys and draws
    // right after it and its frame is shown as soon as it is flipped, so a
    // key reaches the screen within one frame plus the drawing time. Until
    // the game first draws, its first frames are empty and nothing waits
    // for them (the game's start-up passes: flip, load, new game).
    KitSdlFramePacer& pacer = kitSdl->pacer;
    const bool keptSchedule = pacer.keepsSchedule;
    pacer.presented(kitSdlNow());
    if (!keptSchedule && pacer.keepsSchedule) {
      std::fprintf(stderr,
                   "kit: the display does not wait for the vertical blank; keeping 60 frames per "
                   "second by the clock\n");
    }
    if (kitSdl->pictureDrawn || ++kitSdl->emptyStartFrames > emptyStartFramesUnpaced) {
      if (!kitSdl->iconSet) {
        kitSdl->iconSet = true;
        kitSdlSetWindowIcon();
      }
      kitSdlSleepUntil(pacer.presentTime(kitSdlNow()));
    }
  }
  kitSdlUseBackScreen();
}

int KitFlip() {
  if (kitSdl == nullptr || !kitSdlServiceEventsAtFlip()) {
    return -1;
  }
  // The host may show only some frames (a replay watched faster) or each
  // longer (slower).
  if (!kitSdlShowsFlip()) {
    return 0;
  }
  for (int slot = kitSdlSlotsPerFrame(); slot > 0; --slot) {
    kitSdlPresent(true);
  }
  return 0;
}
