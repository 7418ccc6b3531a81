// The SDL kit's window: video start, the choice of renderer (software or
// OpenGL), the window and its back screen, KitInit and KitEnd, the window
// choices and KitFlip with its pacing. Kept apart from event handling and
// drawing because this is the part that owns the kit's lifetime and the
// path of a finished frame to the screen (kitSdlPresent).
#include "kit/kit.h"
#include "kit/kit_display.h"
#include "kit/kit_paths.h"
#include "kit/kit_shell.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_lock.h"
#include "kit/sdl/kit_sdl_overlay.h"
#include "kit/sdl/kit_sdl_pad.h"
#include "kit/sdl/kit_sdl_sound.h"
#include "kit/sdl/kit_sdl_web.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_syswm.h>
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

KitSdlState* kitSdl = nullptr;

namespace {

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
// Empty frames at the start shown without waiting for their slot.
constexpr int emptyStartFramesUnpaced = 4;

std::string windowTitle;
KitSdlInstanceLock instanceLock;

void sleepUntil(std::int64_t deadline) {
#ifdef __EMSCRIPTEN__
  // A page never sleeps: it yields to the browser until the frame is due.
  kitWebWaitFrame(static_cast<double>(deadline) / 1e6);
  return;
#endif
  timespec when{};
  when.tv_sec = static_cast<time_t>(deadline / KitSdlFramePacer::nanosPerSecond);
  when.tv_nsec = static_cast<long>(deadline % KitSdlFramePacer::nanosPerSecond);
  // An absolute deadline: a wake-up by a signal retries the same instant
  // instead of adding up sleeps, so the schedule cannot drift.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

// Turns drawing to the back screen: the texture, or the window's own image
// while that serves as the back screen.
void useBackScreen() {
  SDL_SetRenderTarget(kitSdl->renderer, kitSdl->drawsToWindow ? nullptr : kitSdl->backScreen);
}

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
// (the software renderer), the picture fills the drawable 1:1 and nothing is
// drawn over it.
bool frameStaysInWindow() {
  const bool overlayShowing = kitSdl->overlayShowing != nullptr && kitSdl->overlayShowing();
  return kitSdl->windowKeepsFrame && !overlayShowing && kitSdl->drawableWidth == screenWidth &&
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

// Black around the picture. The software renderer's window image keeps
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
  }
  kitSdl->barsStale = false;
}

// The window's icon: the player's craft, the first 32x32 cell of the
// character sheet. Set once the first picture is on screen, since nothing
// before it needs it. A missing sheet leaves the window manager's default.
void setWindowIcon() {
  SDL_Surface* sheet = IMG_Load(kitDataPath("resource/chara.png").c_str());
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

// Whether a window manager runs on the window's X display (it announces
// itself with _NET_SUPPORTING_WM_CHECK on the root window). Other video
// systems always have a compositor that hands the focus around. libX11 is
// reached through SDL's loader: SDL has it loaded already whenever the
// window is on X, and the kit needs no link dependency of its own.
bool windowManagerRuns(SDL_Window* window) {
#ifdef __EMSCRIPTEN__
  // The browser hands the focus around.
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
      std::fprintf(stderr, "kit: cannot open a window, no display available (%s)\n", SDL_GetError());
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
  std::string shown;
  for (const char* p = std::getenv("DISPLAY"); p != nullptr && *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  std::fprintf(stderr, "kit: cannot open a window: cannot open the X display \"%s\"\n", shown.c_str());
  return false;
}

// Whether the machine has a graphics device OpenGL could run on: a DRM node
// (any Mesa hardware driver, the open and the Nouveau drivers) or NVIDIA's
// own control device. Without one, OpenGL can only be a software rasteriser.
bool graphicsDevicePresent() {
  if (access("/dev/nvidiactl", F_OK) == 0) {
    return true;
  }
  DIR* dri = opendir("/dev/dri");
  if (dri == nullptr) {
    return false;
  }
  bool found = false;
  while (const dirent* entry = readdir(dri)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0 || std::strncmp(entry->d_name, "card", 4) == 0) {
      found = true;
      break;
    }
  }
  closedir(dri);
  return found;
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
  if (!userChoice && !graphicsDevicePresent()) {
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

std::int64_t kitSdlNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * KitSdlFramePacer::nanosPerSecond + now.tv_nsec;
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
  const int fits = kitDisplayFitFactor(usable.w, usable.h);
  // A factor asked for on the command line is taken as it is; a remembered
  // one (a window sized on a larger display) no larger than what fits.
  factor = choice.scale < 1 ? fits : choice.scale;
  if (!kitPresentation.scaleAsked && factor > fits) {
    factor = fits;
  }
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
    kitSdlFatal(windowTitle.c_str(), "kit: \"%s\" is already running (lock %s)", windowTitle.c_str(),
                instanceLock.path.c_str());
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
    const std::string why = SDL_GetError();
    fontReady();
    kitSdlFatal(windowTitle.c_str(), "kit: cannot open a window (%s)", why.c_str());
    releaseEverything();
    return -1;
  }
  kitSdl->windowId = SDL_GetWindowID(kitSdl->window);
  kitSdl->windowManager = windowManagerRuns(kitSdl->window);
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
  updateLayout();
  kitSdl->drawsToWindow = frameStaysInWindow() || !haveBackScreen();
  kitSdl->cursor.fullscreen = kitSdl->display.fullscreen;
  kitSdl->cursor.moved(kitSdlNow());
  useBackScreen();
  SDL_SetRenderDrawColor(kitSdl->renderer, 0, 0, 0, 255);
  SDL_RenderClear(kitSdl->renderer);
  // Keys are read as keys; no input method should open over the game.
  SDL_StopTextInput();
  IMG_Init(IMG_INIT_PNG);
  kitSdlOverlayStart();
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

int KitSetDrawTarget(int target) { return kitSdl != nullptr && target == KitBackScreen ? 0 : -1; }

void kitSdlPresent(bool paced) {
  SDL_Renderer* renderer = kitSdl->renderer;
  SDL_SetRenderTarget(renderer, nullptr);
  updateLayout();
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
  SDL_RenderPresent(renderer);
  kitSdlOverlayRestore(renderer);
  // Shown 1:1 with nothing over it, the window's image now holds the frame
  // and can be drawn into directly again.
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
        setWindowIcon();
      }
      sleepUntil(pacer.presentTime(kitSdlNow()));
    }
  }
  useBackScreen();
}

bool kitSdlSetFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(kitSdl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::fprintf(stderr, "kit: cannot switch fullscreen %s (%s)\n", on ? "on" : "off", SDL_GetError());
    return false;
  }
  kitSdl->display.fullscreen = on;
  kitSdl->cursor.fullscreen = on;
  kitPresentation.fullscreen = on;
  kitSdlUpdateCursor(kitSdlNow());
  return true;
}

void kitSdlToggleFullscreen() {
#ifdef __EMSCRIPTEN__
  // The page owns fullscreen: it scales the canvas itself.
  kitWebToggleFullscreen();
  return;
#endif
  const bool on = (SDL_GetWindowFlags(kitSdl->window) & SDL_WINDOW_FULLSCREEN) == 0;
  if (kitSdlSetFullscreen(on)) {
    kitPresentationChanged(KitPresentationChangeFullscreen);
  }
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
  useBackScreen();
  // Only a window the player sized counts; fullscreen and a maximised
  // window say nothing about the size wanted next time.
  if ((SDL_GetWindowFlags(kitSdl->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) {
    return;
  }
  int factor = width / screenWidth < height / screenHeight ? width / screenWidth : height / screenHeight;
  factor = factor < 1 ? 1 : (factor > kitLargestScale ? kitLargestScale : factor);
  if (factor != kitSdl->windowFactor) {
    kitSdl->windowFactor = factor;
    kitPresentation.scale = factor;
    kitPresentationChanged(KitPresentationChangeScale);
  }
}

int KitFlip() {
  if (kitSdl == nullptr || !kitSdlServiceEventsAtFlip()) {
    return -1;
  }
  kitSdlPresent(true);
  return 0;
}

int KitEnd() {
  if (kitSdl == nullptr) {
    return -1;
  }
  releaseEverything();
  return 0;
}
