// How the game's 640x480 picture reaches a window or a screen of any size:
// the whole-number factor a window opens at, the rectangle the picture fills
// in a drawable area, the presentation the host chose (kept here while the
// kit runs), and when the mouse
// cursor hides. Plain arithmetic
// without SDL, so each rule can be checked without a display.
#pragma once

#include <cstdint>
#include <string>

#include "kit/kit_host.h"

constexpr int kitPictureWidth = 640;
constexpr int kitPictureHeight = 480;
constexpr int kitLargestScale = 16;

// Room a window manager's frame and title bar take around a window, counted
// when choosing the factor a window opens at.
constexpr int kitDecorationWidth = 16;
constexpr int kitDecorationHeight = 64;

// A rectangle in drawable pixels (same layout as SDL_Rect).
struct KitPictureRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const KitPictureRect& other) const {
    return x == other.x && y == other.y && w == other.w && h == other.h;
  }
};

// The largest whole factor whose window, with room for the decorations, fits
// an area of usableWidth x usableHeight; at least 1, at most kitLargestScale.
int kitDisplayFitFactor(int usableWidth, int usableHeight);

// The factor a window opens at: the one chosen (a run's option or the
// remembered one; 0: none), or the largest that fits when none was chosen
// or the chosen one would make the window larger than the usable area.
int kitDisplayOpenFactor(int chosen, int fits);
// The notice for a chosen factor that did not fit and the one used instead;
// empty when the chosen one was used.
std::string kitDisplayTooLargeNotice(int chosen, int used);

// Where the picture goes in a drawable of that size, centred:
// - sharp: the largest whole-number factor that fits (black bars around it);
//   a drawable smaller than the picture gets the largest 4:3 area instead,
//   so that nothing is cut off;
// - smooth: the largest 4:3 area that fits.
// An empty drawable gives an empty rectangle.
KitPictureRect kitDisplayPictureRect(int drawableWidth, int drawableHeight, bool smooth);

// The display choices for one run. scale 0 means "the largest that fits".
struct KitDisplayChoice {
  int scale = 0;
  bool smooth = false;
  bool fullscreen = false;
};

// A presentation with every value in its range (scale 0..16, volume 0..100).
KitPresentation kitPresentationClamped(const KitPresentation& presentation);
// Its display part.
KitDisplayChoice kitDisplayChoice(const KitPresentation& presentation);

// The presentation as KitSetPresentation set it and the player changed it
// since (the SDL kit keeps it current while it runs).
extern KitPresentation kitPresentation;

// The sound level as the host chose it runs 0 to 100; SDL_mixer's volume
// 0 to 128.
constexpr int kitVolumeMax = 100;
// SDL_mixer's volume (0..128) for a level (clamped to 0..100) and mute.
int kitMixerVolume(int volume, bool muted);

// The mouse cursor: hidden in fullscreen, and in a window once the mouse has
// not moved over it for hideAfter. Times are monotonic nanoseconds.
class KitCursorTimer {
 public:
  static constexpr std::int64_t hideAfter = 2000000000;

  bool fullscreen = false;
  // When the mouse last moved over the window.
  std::int64_t lastMotion = 0;

  void moved(std::int64_t now) { lastMotion = now; }
  // Whether the cursor should show at time now.
  bool visible(std::int64_t now) const { return !fullscreen && now - lastMotion < hideAfter; }
};
