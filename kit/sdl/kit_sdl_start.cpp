// The SDL kit's start and end: video start, the choice of renderer
// (software or OpenGL), the font opened beside them, KitInit and KitEnd.
#include "kit/kit.h"
#include "kit/kit_display.h"
#include "kit/kit_host.h"
#include "kit/kit_quote.h"
#include "kit/os/os.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_lock.h"
#include "kit/sdl/kit_sdl_overlay.h"
#include "kit/sdl/kit_sdl_pad.h"
#include "kit/sdl/kit_sdl_panel.h"
#include "kit/sdl/kit_sdl_picture.h"
#include "kit/sdl/kit_sdl_platform.h"
#include "kit/sdl/kit_sdl_sound.h"
#include "kit/sdl/kit_sdl_window.h"
#include "kit/sdl/kit_sdl_window_refusal.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

KitSdlState* kitSdl = nullptr;

namespace {

KitSdlInstanceLock instanceLock;

void releaseEverything() {
  kitSdlPanelEnd();
  kitSdlPictureEnd();
  kitSdlHostEnd();
  kitSdlOverlayEnd();
  kitSdlReleasePictures();
  kitSdl->text.close();
  if (kitSdl->shutdownHook != nullptr) {
    kitSdl->shutdownHook();
  }
  IMG_Quit();
  if (kitSdl->backScreen != nullptr) {
    SDL_DestroyTexture(kitSdl->backScreen);
  }
  if (kitSdl->renderer != nullptr) {
    SDL_DestroyRenderer(kitSdl->renderer);
  }
  kitSdlPlatformRendererEnd();
  if (kitSdl->window != nullptr) {
    SDL_DestroyWindow(kitSdl->window);
  }
  kitSdlPadEnd();
  kitSdlEventsEnd();
  SDL_Quit();
  delete kitSdl;
  kitSdl = nullptr;
  instanceLock.release();
}

// SDL video on a real display. Without one SDL falls back to drawing off
// screen, a window nobody sees, which counts only when asked for by name.
// Under Xvfb an X connection made right after the previous SDL session
// closed its own now and then fails once; a short retry rides over that.
bool startVideo() {
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      SDL_Delay(50);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::fprintf(stderr, "kit: cannot open a window, no display available (%s)\n",
                   kitSdlWindowRefusal(SDL_GetError()).c_str());
      return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offScreen =
        driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (!offScreen || (requested != nullptr && std::strstr(requested, driver) != nullptr)) {
      return true;
    }
    SDL_Quit();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
      std::fprintf(stderr, "kit: cannot open a window, no display available (set DISPLAY)\n");
      return false;
    }
  }
  // DISPLAY is set, but no X server answers there. The name is shown with
  // anything a terminal would act on escaped.
  const char* display = std::getenv("DISPLAY");
  const std::string shown = kitQuoted(display != nullptr ? display : "", SIZE_MAX, '"');
  std::fprintf(stderr, "kit: cannot open a window: cannot open the X display %s\n", shown.c_str());
  return false;
}

// The name of the OpenGL implementation behind an OpenGL renderer (its
// context is current right after creation); null for other renderers.
const char* openGlRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return nullptr;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int glRenderer = 0x1F01;  // GL_RENDERER
  return getString != nullptr ? reinterpret_cast<const char*>(getString(glRenderer)) : nullptr;
}

// SDL's own renderer drawing into the window's shared-memory image. The
// window image is asked to stay plain X: by default SDL would show it
// through an OpenGL texture, the very cost this path avoids. A user's own
// setting (environment) of either choice still wins.
SDL_Renderer* createSoftwareRenderer(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

// For a 640x480 picture of blits, OpenGL only pays when a GPU does the work.
// Done by a software rasteriser (Mesa's llvmpipe or softpipe: no GPU, a
// virtual display such as Xvfb, a remote session) it costs more CPU per frame
// than SDL's software renderer, needs LLVM loaded and its shaders compiled at
// start-up (some 150 ms) and tens of megabytes. So: no graphics device, no
// OpenGL attempt; an OpenGL renderer that turns out to be a software one is
// replaced. A renderer named in SDL_RENDER_DRIVER is used as it comes.
SDL_Renderer* createRenderer(SDL_Window* window, bool& software) {
  software = false;
  if (SDL_Renderer* own = kitSdlPlatformRenderer()) {
    software = true;
    return own;
  }
  const bool userChoice = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  if (!userChoice && !osGraphicsDevicePresent()) {
    if (SDL_Renderer* renderer = createSoftwareRenderer(window)) {
      software = true;
      return renderer;
    }
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(
      window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (renderer != nullptr && !userChoice && kitSdlSoftwareGl(openGlRendererName(renderer))) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if ((renderer = createSoftwareRenderer(window)) != nullptr) {
      software = true;
      return renderer;
    }
  }
  if (renderer == nullptr) {
    std::fprintf(stderr, "kit: no accelerated renderer (%s); drawing in software\n", SDL_GetError());
    software = true;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  return renderer;
}

}  // namespace

bool kitSdlSoftwareGl(const char* glRenderer) {
  if (glRenderer == nullptr) {
    return false;
  }
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR "}) {
    if (std::strstr(glRenderer, name) != nullptr) {
      return true;
    }
  }
  return false;
}

namespace {

int SDLCALL openFont(void*) {
  kitSdl->text.open();
  return 0;
}

}  // namespace

int KitSetLogDraw(int) { return 0; }

int KitInit() {
  if (kitSdl != nullptr) {
    return -1;
  }
  if (instanceLock.acquire(kitSdlWindowTitle()) == 0) {
    const std::string details =
        "kit: \"" + kitSdlWindowTitle() + "\" is already running (lock " + instanceLock.path + ")";
    const std::string plain =
        kitSdlWindowTitle() + " is already running.\n\nSwitch to its window, or close it first.";
    kitSdlFatalPlain(kitSdlWindowTitle().c_str(), plain.c_str(), details.c_str());
    return -1;
  }
  kitSdl = new KitSdlState();
  // The font (fontconfig's configuration and caches, the match, the face)
  // is opened on a thread of its own while SDL starts video and the window:
  // on the way to the first frame neither waits for the other. Joined
  // before KitInit returns; without a thread it is opened here.
  //
  // Not where no session bus is named (a bare X session, a test's Xvfb):
  // there libdbus starts one from inside SDL's video start by forking
  // dbus-launch, and its child allocates before the exec. A fork taken while
  // the font thread holds the allocator's lock (as a sanitizer build's
  // allocator can) leaves that child stuck, and SDL waits for it for ever
  // without a window.
  const char* sessionBus = SDL_getenv("DBUS_SESSION_BUS_ADDRESS");
  SDL_Thread* fontOpening =
      sessionBus != nullptr && sessionBus[0] != '\0' ? SDL_CreateThread(openFont, "kit-font", nullptr) : nullptr;
  const auto fontReady = [&fontOpening] {
    if (fontOpening != nullptr) {
      SDL_WaitThread(fontOpening, nullptr);
      fontOpening = nullptr;
    } else {
      kitSdl->text.open();
    }
  };
  if (!startVideo()) {
    fontReady();
    releaseEverything();
    return -1;
  }
  kitSdl->display = kitDisplayChoice(kitPresentation);
  kitSdl->window = kitSdlCreateWindow(kitSdl->display, kitSdl->windowFactor);
  // A fatal error's message box is shown from a forked child: the font
  // thread is joined first, so that nothing else runs while SDL forks.
  if (kitSdl->window == nullptr) {
    const std::string why = kitSdlWindowRefusal(SDL_GetError());
    fontReady();
    kitSdlFatal(kitSdlWindowTitle().c_str(), "kit: cannot open a window (%s)", why.c_str());
    releaseEverything();
    return -1;
  }
  kitSdl->windowId = SDL_GetWindowID(kitSdl->window);
  kitSdl->windowManager = kitSdlWindowManagerRuns(kitSdl->window);
  if (kitSdl->display.fullscreen && !kitSdl->windowManager) {
    kitSdlCoverDisplay(true);
  }
  kitSdlEventsStart();
  kitSdl->renderer = createRenderer(kitSdl->window, kitSdl->softwareRenderer);
  if (kitSdl->renderer == nullptr) {
    const std::string why = SDL_GetError();
    fontReady();
    kitSdlFatal(kitSdlWindowTitle().c_str(), "kit: cannot draw into the window (%s)", why.c_str());
    releaseEverything();
    return -1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(kitSdl->renderer, &info);
  kitSdl->vsyncClaimed = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(kitSdl->window, &mode) == 0) {
    kitSdl->refreshHz = mode.refresh_rate;
  }
  // The software renderer draws into the window's own image, which keeps
  // its pixels from frame to frame and through a present: at 640x480 that
  // image serves as the back screen, and a texture in between would only
  // add a copy of the whole screen to every frame. Other renderers may
  // discard the window's buffer at a present, so they always draw into the
  // back-screen texture. (Asked for by name through SDL_RENDER_DRIVER it is
  // the same renderer.)
  kitSdl->windowKeepsFrame =
      kitSdl->softwareRenderer || (info.name != nullptr && std::strcmp(info.name, "software") == 0);
  kitSdlPresentStart();
  kitSdl->cursor.fullscreen = kitSdl->display.fullscreen;
  kitSdl->cursor.moved(kitSdlNow());
  // Keys are read as keys; no input method should open over the game.
  SDL_StopTextInput();
  IMG_Init(IMG_INIT_PNG);
  kitSdlOverlayStart();
  const std::string tooLarge = kitDisplayTooLargeNotice(kitSdl->display.scale, kitSdl->windowFactor);
  if (!tooLarge.empty()) {
    std::fprintf(stderr, "kit: %s\n", tooLarge.c_str());
    KitShowNotice(tooLarge.c_str());
  }
  fontReady();
  // Posted here, on this thread: the notices are not the font thread's to touch.
  if (!kitSdl->text.fallbackNotice.empty()) {
    KitShowNotice(kitSdl->text.fallbackNotice.c_str());
  }
  kitSdlSoundStart();
  kitSdlPadStart();
  kitSdl->pacer.begin(kitSdl->vsyncClaimed, kitSdl->refreshHz, kitSdlNow());
  return 0;
}

int KitEnd() {
  if (kitSdl == nullptr) {
    return -1;
  }
  releaseEverything();
  return 0;
}
