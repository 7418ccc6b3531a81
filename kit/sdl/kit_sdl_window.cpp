// The SDL kit's window and its lifetime: video start, the choice of renderer
// (software or OpenGL), the window, its icon and title, KitInit and KitEnd,
// and the window's state the player changes (fullscreen, size, cursor).
// The path of a finished frame to the screen is kit_sdl_present.cpp.
#include "kit/kit.h"
#include "kit/kit_display.h"
#include "kit/kit_quote.h"
#include "kit/kit_host.h"
#include "kit/os/os.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_lock.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_panel.h"
#include "kit/sdl/kit_sdl_overlay.h"
#include "kit/sdl/kit_sdl_pad.h"
#include "kit/sdl/kit_sdl_picture.h"
#include "kit/sdl/kit_sdl_sound.h"
#include "kit/sdl/kit_sdl_web.h"
#include "kit/sdl/kit_sdl_window_refusal.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

KitSdlState* kitSdl = nullptr;

namespace {

constexpr int screenWidth = kitPictureWidth;
constexpr int screenHeight = kitPictureHeight;

std::string windowTitle;
KitSdlInstanceLock instanceLock;

// Whether a window manager runs on the window's X display (it announces
// itself with _NET_SUPPORTING_WM_CHECK on the root window). SDL does not
// say: without one it still reports focus and fullscreen as if they were
// granted, and the kit must then place the window itself (fullscreen) and
// not trust the X focus (see the focus-loss handling). So the check asks X
// itself, through the libX11 SDL already has loaded for an X window (SDL's
// loader, no link dependency of the kit's). Everywhere else (Wayland,
// Windows, a browser, an SDL built without X11) a compositor or the system
// hands the focus around and grants fullscreen: the answer is yes, as it is
// when libX11 cannot be reached.
bool windowManagerRuns(SDL_Window* window) {
#if !defined(SDL_VIDEO_DRIVER_X11)
  (void)window;
  return true;
#else
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (x11 == nullptr) {
    return true;
  }
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using RootWindow = Window (*)(Display*);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  auto internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(x11, "XInternAtom"));
  auto rootWindow = reinterpret_cast<RootWindow>(SDL_LoadFunction(x11, "XDefaultRootWindow"));
  auto getProperty = reinterpret_cast<GetProperty>(SDL_LoadFunction(x11, "XGetWindowProperty"));
  auto xFree = reinterpret_cast<Free>(SDL_LoadFunction(x11, "XFree"));
  bool found = true;
  if (internAtom != nullptr && rootWindow != nullptr && getProperty != nullptr && xFree != nullptr) {
    Display* display = info.info.x11.display;
    const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    found = false;
    if (check != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0;
      unsigned long remaining = 0;
      unsigned char* data = nullptr;
      if (getProperty(display, rootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                      &remaining, &data) == Success) {
        found = type == XA_WINDOW && count == 1;
        if (data != nullptr) {
          xFree(data);
        }
      }
    }
  }
  SDL_UnloadObject(x11);
  return found;
#endif
}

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

// The window at the run's factor (or the largest whole factor that fits the
// usable area of the display it opens on, the one under the mouse), in
// fullscreen if chosen. Resizable, with a high-DPI drawable where the
// system has one: the picture is scaled to the drawable's pixels.
SDL_Window* createWindow(const KitDisplayChoice& choice, int& factor) {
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
#ifdef __EMSCRIPTEN__
  // In a page the canvas stays 640x480; the page scales it by whole factors
  // and puts it in fullscreen.
  factor = 1;
  flags = SDL_WINDOW_SHOWN;
#endif
  SDL_Window* window = SDL_CreateWindow(windowTitle.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                        SDL_WINDOWPOS_CENTERED_DISPLAY(display), screenWidth * factor,
                                        screenHeight * factor, flags);
  if (window != nullptr) {
    SDL_SetWindowMinimumSize(window, screenWidth / 4, screenHeight / 4);
  }
  return window;
}

}  // namespace

// The window's icon: the player's craft, the first 32x32 cell of the
// character sheet. Set once the first picture is on screen, since nothing
// before it needs it. A missing sheet leaves the window manager's default.
void kitSdlSetWindowIcon() {
  // Through the kit's checked reader: a FIFO or a huge picture in its place
  // must not block the window or take hundreds of megabytes.
  SDL_Surface* sheet = kitSdlLoadPicture("resource/chara.png", true);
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

namespace {

// Fullscreen where no window manager runs. SDL asks for it the way a window
// manager understands (_NET_WM_STATE) and takes the display's size as the
// window's at once; with nobody to act on the request the window keeps its
// size while SDL, its renderer and the picture's layout believe otherwise,
// and the picture is cut. Without a window manager a program places its
// window itself, so the kit covers the display with the window and later
// puts it back at its factor, centred; the window system then reports the
// real sizes as it does for any resize.
bool coverDisplay(bool on) {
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

}  // namespace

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

int KitSetLogDraw(int) { return 0; }

int KitInit() {
  if (kitSdl != nullptr) {
    return -1;
  }
  if (instanceLock.acquire(windowTitle) == 0) {
    const std::string details = "kit: \"" + windowTitle + "\" is already running (lock " + instanceLock.path + ")";
    const std::string plain = windowTitle + " is already running.\n\nSwitch to its window, or close it first.";
    kitSdlFatalPlain(windowTitle.c_str(), plain.c_str(), details.c_str());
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
  kitSdl->window = createWindow(kitSdl->display, kitSdl->windowFactor);
  // A fatal error's message box is shown from a forked child: the font
  // thread is joined first, so that nothing else runs while SDL forks.
  if (kitSdl->window == nullptr) {
    const std::string why = kitSdlWindowRefusal(SDL_GetError());
    fontReady();
    kitSdlFatal(windowTitle.c_str(), "kit: cannot open a window (%s)", why.c_str());
    releaseEverything();
    return -1;
  }
  kitSdl->windowId = SDL_GetWindowID(kitSdl->window);
  kitSdl->windowManager = windowManagerRuns(kitSdl->window);
  if (kitSdl->display.fullscreen && !kitSdl->windowManager) {
    coverDisplay(true);
  }
  kitSdlEventsStart();
  kitSdl->renderer = createRenderer(kitSdl->window, kitSdl->softwareRenderer);
  if (kitSdl->renderer == nullptr) {
    const std::string why = SDL_GetError();
    fontReady();
    kitSdlFatal(windowTitle.c_str(), "kit: cannot draw into the window (%s)", why.c_str());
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

bool kitSdlSetFullscreen(bool on) {
  // Set first: the size changes this brings are not the player's sizing.
  const bool was = kitSdl->display.fullscreen;
  kitSdl->display.fullscreen = on;
  const bool switched = kitSdl->windowManager
                            ? SDL_SetWindowFullscreen(kitSdl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0
                            : coverDisplay(on);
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
#ifdef __EMSCRIPTEN__
  // The page owns fullscreen: it scales the canvas itself.
  kitWebToggleFullscreen();
  return false;
#endif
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

int KitEnd() {
  if (kitSdl == nullptr) {
    return -1;
  }
  releaseEverything();
  return 0;
}
