// What the SDL kit's source files share: the one running kit's state, the
// calls one part makes into another (window: kitSdlPresent, clock; events:
// the event service and its start and end; drawing: the pictures' release)
// and the hooks sound registers. Private to kit/.
#pragma once

#include "kit/kit_sdl_pacing.h"
#include "kit/kit_sdl_text.h"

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
  // The back screen every draw goes to; KitFlip copies it to the window.
  // Null with the software renderer (its window image keeps the frame and
  // serves as the back screen) or when the renderer cannot draw into
  // textures: draws then go straight to the window's buffer.
  SDL_Texture* backScreen = nullptr;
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

// Puts the drawn frame on screen: the back screen copied to the window, the
// present, drawing turned back to the back screen. Paced (a flip), it waits
// for the frame's due time before the present and tells the pacer after.
void kitSdlPresent(bool paced);

// Frees every loaded picture's textures (kit_sdl_draw.cpp); KitEnd's part.
void kitSdlReleasePictures();

// Whether an OpenGL GL_RENDERER string names a software rasteriser (Mesa's
// llvmpipe, softpipe or swrast); false for null.
bool kitSdlSoftwareGl(const char* glRenderer);

// Monotonic clock in nanoseconds.
std::int64_t kitSdlNow();
