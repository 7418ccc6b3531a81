// What the SDL kit's source files share: the one running kit's state, the
// calls one part makes into another (window: kitSdlPresent, clock; events:
// the event service and its start and end; drawing: the pictures' release)
// and the hooks sound registers. Private to kit/.
#pragma once

#include "kit/kit_display.h"
#include "kit/sdl/kit_sdl_pacing.h"
#include "kit/sdl/kit_sdl_text.h"

#include <SDL.h>

#include <array>
#include <vector>

// A loaded picture: the texture drawn when transparent pixels are left out,
// and an opaque copy (every alpha 255) for draws that keep them.
struct KitSdlImage {
  SDL_Texture* transparentTexture = nullptr;
  SDL_Texture* opaqueTexture = nullptr;
  int width = 0;
  int height = 0;
};

struct KitSdlState {
  SDL_Window* window = nullptr;
  Uint32 windowId = 0;
  SDL_Renderer* renderer = nullptr;
  // The 640x480 back screen every draw goes to unless drawsToWindow; the
  // present copies it into `picture`, scaled. Made when first needed; null
  // when the renderer cannot draw into textures.
  SDL_Texture* backScreen = nullptr;
  // Draws go straight into the window's own image: the software renderer
  // showing the picture 1:1 in a 640x480 drawable, where
  // that image keeps its pixels through a present and serves as the back
  // screen (a texture in between would add a whole-screen copy per frame).
  bool drawsToWindow = false;
  // Where the picture goes in the drawable (window pixels, high-DPI aware),
  // for the drawable size it was worked out for.
  SDL_Rect picture{0, 0, kitPictureWidth, kitPictureHeight};
  int drawableWidth = 0;
  int drawableHeight = 0;
  // The bars around the picture need painting black (a new layout; other
  // renderers than the software one paint them every frame).
  bool barsStale = true;
  // Drawn after the game's picture is placed on screen and before the
  // present, over `picture` (the pause marker, notices); the overlay module
  // sets it at KitInit. Where the window's image holds the game's frame
  // (drawsToWindow), the hook keeps what it covers and puts it back after
  // the present, so nothing it draws lands in the game's next frame. Null:
  // none.
  void (*overlay)(SDL_Renderer* renderer, const SDL_Rect& picture) = nullptr;
  // The run's display choices (kitPresentation holds them all).
  KitDisplayChoice display;
  KitCursorTimer cursor;
  bool cursorShown = true;
  // Set by the first draw: until then the frames are empty and are shown
  // without waiting for a frame slot.
  bool pictureDrawn = false;
  int emptyStartFrames = 0;
  bool iconSet = false;
  // The whole factor of the window's size (as opened, or as last sized by
  // the player, which the shell's hook is told).
  int windowFactor = 1;
  // The software renderer's window image keeps its pixels through a
  // present (see drawsToWindow).
  bool windowKeepsFrame = false;
  // Pixels of a frame moving from the window's image to the back screen.
  std::vector<Uint32> moved;
  bool active = true;
  bool closed = false;
  // A window manager hands the focus around (see the focus-loss handling).
  bool windowManager = true;
  // Blend setting: 0 opaque, 1 alpha blend with blendAlpha.
  int blendMode = 0;
  Uint8 blendAlpha = 255;
  std::array<unsigned char, 256> keysDown{};
  std::vector<KitSdlImage> images;
  KitSdlText text;
  KitSdlFramePacer pacer;
  bool vsyncClaimed = false;
  int refreshHz = 0;
  bool softwareRenderer = false;
  // When the window system's events were last read (monotonic ns, 0: never).
  std::int64_t windowSystemReadAt = 0;
  // Registered by the sound module when it starts, so that the window and
  // event code reach sound without depending on it: pause(true) and
  // pause(false) around the inactive-window wait, shutdown at KitEnd. Null
  // while no sound module has started.
  void (*pauseHook)(bool pause) = nullptr;
  void (*shutdownHook)() = nullptr;
  // Paused by the host (KitSetPaused): the same halt as an inactive
  // window, entered at a flip so the picture shown is whole.
  bool paused = false;
  // Registered by the sound module: the level and mute of kitPresentation
  // applied (the shell changed them while the game runs).
  void (*levelHook)() = nullptr;
};

// The running kit, null outside KitInit..KitEnd.
extern KitSdlState* kitSdl;

// Start and end of the kit's event handling (kit_sdl_events.cpp): its
// filter on SDL's event queue, set up once the window exists and removed
// before SDL quits.
void kitSdlEventsStart();
void kitSdlEventsEnd();

// Handles every pending event; while the window is inactive, keeps waiting
// (sounds paused) until it is active again or a close request arrives.
// False once the window has been closed.
bool kitSdlServiceEvents();
// The same at a flip, where the frame drawn is whole: a pause asked for
// halts here too (it waits until the pause ends or a close request).
bool kitSdlServiceEventsAtFlip();

// The present path's start (kit_sdl_present.cpp), once the renderer is
// there: the first layout, where drawing goes and a black first picture.
void kitSdlPresentStart();
// Turns drawing to the back screen: the texture, or the window's own image
// while that serves as the back screen.
void kitSdlUseBackScreen();
// Sets the window's icon (kit_sdl_window.cpp); the present calls it once
// the first picture is on screen.
void kitSdlSetWindowIcon();

// Puts the drawn frame on screen: the back screen copied to the window, the
// present, drawing turned back to the back screen. Paced (a flip), it waits
// for the frame's due time before the present and tells the pacer after.
void kitSdlPresent(bool paced);

// The display (kit_sdl_window.cpp): the window in or out of desktop
// fullscreen, the cursor shown or hidden by its timer, and a window size the
// player made remembered as its factor (told to the host).
// Whether the frame around the picture is drawn where bars surround it
// (KitSetPictureFrame).
bool kitSdlPictureFrameShown();
// Fullscreen on or off; false when SDL refused (said on stderr).
bool kitSdlSetFullscreen(bool on);
void kitSdlUpdateCursor(std::int64_t now);
void kitSdlWindowResized(int width, int height);

// A picture file of the game's (a name below the data folder) as ARGB
// pixels, read only through the checked reader: a regular file of a sane
// size whose PNG header gives sane sides (kit_sdl_draw.cpp). Null when it
// cannot be had; `quiet` leaves the reason unsaid (a second reader of a file
// the game already loaded). The caller frees it.
SDL_Surface* kitSdlLoadPicture(const char* name, bool quiet);

// Frees every loaded picture's textures (kit_sdl_draw.cpp); KitEnd's part.
void kitSdlReleasePictures();

// Whether an OpenGL GL_RENDERER string names a software rasteriser (Mesa's
// llvmpipe, softpipe or swrast); false for null.
bool kitSdlSoftwareGl(const char* glRenderer);

// Monotonic clock in nanoseconds.
std::int64_t kitSdlNow();
