// The SDL kit's window: its size and place as opened, icon and title, and
// the state the player changes (fullscreen, size, cursor). Start-up and
// shutdown are kit_sdl_start.cpp; the path of a finished frame to the
// screen is kit_sdl_present.cpp.
#include "kit/kit.h"
#include "kit/kit_display.h"
#include "kit/kit_host.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_platform.h"
#include "kit/sdl/kit_sdl_window.h"

#include <SDL.h>

#include <string>

namespace {

constexpr int screenWidth = kitPictureWidth;
constexpr int screenHeight = kitPictureHeight;

std::string windowTitle;

}  // namespace

const std::string& kitSdlWindowTitle() { return windowTitle; }

// The window at the run's factor (or the largest whole factor that fits the
// usable area of the display it opens on, the one under the mouse), in
// fullscreen if chosen. Resizable, with a high-DPI drawable where the
// system has one: the picture is scaled to the drawable's pixels.
SDL_Window* kitSdlCreateWindow(const KitDisplayChoice& choice, int& factor) {
  int display = 0;
  int mouseX = 0;
  int mouseY = 0;
  SDL_GetGlobalMouseState(&mouseX, &mouseY);
  const SDL_Point mouse{mouseX, mouseY};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&mouse, &bounds)) {
      display = i;
      break;
    }
  }
  SDL_Rect usable{0, 0, screenWidth, screenHeight};
  SDL_GetDisplayUsableBounds(display, &usable);
  // A window larger than the usable area would put its title bar off the
  // screen: a factor asked for on the command line or remembered from a
  // larger display gives way to the largest that fits, with a notice.
  factor = kitDisplayOpenFactor(choice.scale, kitDisplayFitFactor(usable.w, usable.h));
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (choice.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  // In a page the canvas stays 640x480; the page scales it by whole factors
  // and puts it in fullscreen.
  kitSdlWindowShape(factor, flags);
  SDL_Window* window = SDL_CreateWindow(windowTitle.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                        SDL_WINDOWPOS_CENTERED_DISPLAY(display), screenWidth * factor,
                                        screenHeight * factor, flags);
  if (window != nullptr) {
    SDL_SetWindowMinimumSize(window, screenWidth / 4, screenHeight / 4);
  }
  return window;
}

// The window's icon: the top-left 32x32 square of the host's picture. Set
// once the first picture is on screen, since nothing before it needs it. A
// missing picture leaves the window manager's default.
void kitSdlSetWindowIcon() {
  // Through the kit's checked reader: a FIFO or a huge picture in its place
  // must not block the window or take hundreds of megabytes.
  const std::string& picture = kitSdlHost().iconPicture;
  SDL_Surface* sheet = picture.empty() ? nullptr : kitSdlLoadPicture(picture.c_str(), true);
  if (sheet == nullptr) {
    return;
  }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  if (icon != nullptr) {
    SDL_Rect cell{0, 0, 32, 32};
    SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_NONE);
    if (SDL_BlitSurface(sheet, &cell, icon, nullptr) == 0) {
      SDL_SetWindowIcon(kitSdl->window, icon);
    }
    SDL_FreeSurface(icon);
  }
  SDL_FreeSurface(sheet);
}

// Fullscreen where no window manager runs. SDL asks for it the way a window
// manager understands (_NET_WM_STATE) and takes the display's size as the
// window's at once; with nobody to act on the request the window keeps its
// size while SDL, its renderer and the picture's layout believe otherwise,
// and the picture is cut. Without a window manager a program places its
// window itself, so the kit covers the display with the window and later
// puts it back at its factor, centred; the window system then reports the
// real sizes as it does for any resize.
bool kitSdlCoverDisplay(bool on) {
  SDL_Window* window = kitSdl->window;
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 &&
      SDL_SetWindowFullscreen(window, 0) != 0) {  // opened so: SDL's own state
    return false;
  }
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_Rect bounds{0, 0, screenWidth, screenHeight};
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
    return false;
  }
  SDL_SetWindowBordered(window, on ? SDL_FALSE : SDL_TRUE);
  if (on) {
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
  } else {
    const int width = screenWidth * kitSdl->windowFactor;
    const int height = screenHeight * kitSdl->windowFactor;
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, bounds.x + (bounds.w - width) / 2, bounds.y + (bounds.h - height) / 2);
  }
  return true;
}

int ChangeWindowMode(int windowed) { return windowed == 1 ? 0 : -1; }

int KitSetWindowTitle(const char* title) {
  if (title == nullptr) {
    return -1;
  }
  windowTitle = title;
  if (kitSdl != nullptr) {
    SDL_SetWindowTitle(kitSdl->window, title);
  }
  return 0;
}

bool kitSdlSetFullscreen(bool on) {
  // Set first: the size changes this brings are not the player's sizing.
  const bool was = kitSdl->display.fullscreen;
  kitSdl->display.fullscreen = on;
  const bool switched = kitSdl->windowManager
                            ? SDL_SetWindowFullscreen(kitSdl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0
                            : kitSdlCoverDisplay(on);
  if (!switched) {
    kitSdl->display.fullscreen = was;
    std::fprintf(stderr, "kit: cannot switch fullscreen %s (%s)\n", on ? "on" : "off", SDL_GetError());
    return false;
  }
  kitSdl->cursor.fullscreen = on;
  kitPresentation.fullscreen = on;
  kitSdlUpdateCursor(kitSdlNow());
  return true;
}

bool KitToggleFullscreen() {
  if (kitSdl == nullptr || kitSdl->window == nullptr) {
    return false;
  }
  // A page owns fullscreen: it scales the canvas itself.
  if (kitSdlPlatformToggleFullscreen()) {
    return false;
  }
  // A window manager may end fullscreen by its own means: there SDL's flag
  // says; without one the kit's own covering does.
  const bool on = kitSdl->windowManager ? (SDL_GetWindowFlags(kitSdl->window) & SDL_WINDOW_FULLSCREEN) == 0
                                        : !kitSdl->display.fullscreen;
  return kitSdlSetFullscreen(on);
}

void kitSdlUpdateCursor(std::int64_t now) {
  const bool visible = kitSdl->cursor.visible(now);
  if (visible != kitSdl->cursorShown) {
    kitSdl->cursorShown = visible;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }
}

void kitSdlWindowResized(int width, int height) {
  // SDL's software renderer drops its texture target when the window's size
  // changes (it goes back to the window's image while still naming the
  // texture as target, so setting the same target again does nothing):
  // the rest of the frame would land 1:1 in the window. Set it afresh.
  SDL_SetRenderTarget(kitSdl->renderer, nullptr);
  kitSdlUseBackScreen();
  // Only a window the player sized counts; fullscreen and a maximised
  // window say nothing about the size wanted next time.
  if ((!kitSdl->windowManager && kitSdl->display.fullscreen) ||
      (SDL_GetWindowFlags(kitSdl->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) {
    return;
  }
  int factor = width / screenWidth < height / screenHeight ? width / screenWidth : height / screenHeight;
  factor = factor < 1 ? 1 : (factor > kitLargestScale ? kitLargestScale : factor);
  if (factor != kitSdl->windowFactor) {
    kitSdl->windowFactor = factor;
    kitPresentation.scale = factor;
    KitInput sized;
    sized.kind = KitInputWindowSized;
    sized.code = factor;
    kitSdlTellHost(sized);
  }
}

KitPresentation KitPresentationNow() { return kitPresentation; }

int KitWindowFactor() { return kitSdl != nullptr ? kitSdl->windowFactor : 0; }

int KitFitFactor() {
  if (kitSdl == nullptr || kitSdl->window == nullptr) {
    return 0;
  }
  SDL_Rect usable{0, 0, kitPictureWidth, kitPictureHeight};
  SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(kitSdl->window), &usable);
  return kitDisplayFitFactor(usable.w, usable.h);
}
