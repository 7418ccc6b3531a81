// The SDL kit's window: video start, the choice of renderer (software or
// OpenGL), the window and its back screen, KitInit and KitEnd, the window
// settings and KitFlip with its pacing. Kept apart from event handling and
// drawing because this is the part that owns the kit's lifetime and the
// path of a finished frame to the screen (kitSdlPresent).
#include "kit/kit.h"
#include "kit/kit_sdl_internal.h"
#include "kit/kit_sdl_lock.h"
#include "kit/kit_sdl_sound.h"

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

std::string windowTitle;
KitSdlInstanceLock instanceLock;

void sleepUntil(std::int64_t deadline) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(deadline / KitSdlFramePacer::nanosPerSecond);
  when.tv_nsec = static_cast<long>(deadline % KitSdlFramePacer::nanosPerSecond);
  // An absolute deadline: a wake-up by a signal retries the same instant
  // instead of adding up sleeps, so the schedule cannot drift.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

void useBackScreen() {
  if (kitSdl->backScreen != nullptr) {
    SDL_SetRenderTarget(kitSdl->renderer, kitSdl->backScreen);
  }
}

// Shows the back screen in the window (without waiting for anything).
void copyBackScreenToWindow() {
  if (kitSdl->backScreen == nullptr) {
    return;
  }
  SDL_SetRenderTarget(kitSdl->renderer, nullptr);
  SDL_RenderCopy(kitSdl->renderer, kitSdl->backScreen, nullptr, nullptr);
}

// Whether a window manager runs on the window's X display (it announces
// itself with _NET_SUPPORTING_WM_CHECK on the root window). Other video
// systems always have a compositor that hands the focus around. libX11 is
// reached through SDL's loader: SDL has it loaded already whenever the
// window is on X, and the kit needs no link dependency of its own.
bool windowManagerRuns(SDL_Window* window) {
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
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  auto internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(x11, "XInternAtom"));
  auto rootWindow = reinterpret_cast<RootWindow>(SDL_LoadFunction(x11, "XDefaultRootWindow"));
  auto getProperty = reinterpret_cast<GetProperty>(SDL_LoadFunction(x11, "XGetWindowProperty"));
  auto xFree = reinterpret_cast<Free>(SDL_LoadFunction(x11, "XFree"));
  bool found = true;
  if (internAtom != nullptr && rootWindow != nullptr && getProperty != nullptr &&
      xFree != nullptr) {
    Display* display = info.info.x11.display;
    const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    found = false;
    if (check != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0;
      unsigned long remaining = 0;
      unsigned char* data = nullptr;
      if (getProperty(display, rootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                      &format, &count, &remaining, &data) == Success) {
        found = type == XA_WINDOW && count == 1;
        if (data != nullptr) {
          xFree(data);
        }
      }
    }
  }
  SDL_UnloadObject(x11);
  return found;
}

void releaseEverything() {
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
                   SDL_GetError());
      return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offScreen = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                                 std::strcmp(driver, "dummy") == 0);
    if (!offScreen || (requested != nullptr && std::strstr(requested, driver) != nullptr)) {
      return true;
    }
    SDL_Quit();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
      break;
    }
  }
  std::fprintf(stderr, "kit: cannot open a window, no display available (set DISPLAY)\n");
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
    std::fprintf(stderr, "kit: no accelerated renderer (%s); drawing in software\n",
                 SDL_GetError());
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

int ChangeWindowMode(int windowed) {
  return windowed == 1 ? 0 : -1;
}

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

int KitSetLogDraw(int) {
  return 0;
}

int KitInit() {
  if (kitSdl != nullptr) {
    return -1;
  }
  if (instanceLock.acquire(windowTitle) == 0) {
    std::fprintf(stderr, "kit: \"%s\" is already running (lock %s)\n", windowTitle.c_str(),
                 instanceLock.path.c_str());
    return -1;
  }
  kitSdl = new KitSdlState();
  if (!startVideo()) {
    releaseEverything();
    return -1;
  }
  kitSdl->window = SDL_CreateWindow(windowTitle.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, screenWidth, screenHeight,
                                    SDL_WINDOW_SHOWN);
  if (kitSdl->window == nullptr) {
    std::fprintf(stderr, "kit: cannot open a window (%s)\n", SDL_GetError());
    releaseEverything();
    return -1;
  }
  kitSdl->windowId = SDL_GetWindowID(kitSdl->window);
  kitSdl->windowManager = windowManagerRuns(kitSdl->window);
  kitSdlEventsStart();
  SDL_SetWindowResizable(kitSdl->window, SDL_FALSE);
  kitSdl->renderer = createRenderer(kitSdl->window, kitSdl->softwareRenderer);
  if (kitSdl->renderer == nullptr) {
    std::fprintf(stderr, "kit: cannot draw into the window (%s)\n", SDL_GetError());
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
  // its pixels from frame to frame and through a present: that image serves
  // as the back screen, and a texture in between would only add a copy of
  // the whole screen to every frame. Other renderers may discard the window's
  // buffer at a present, so they draw into a texture of their own.
  // (Asked for by name through SDL_RENDER_DRIVER it is the same renderer.)
  if (!kitSdl->softwareRenderer && (info.name == nullptr || std::strcmp(info.name, "software") != 0)) {
    kitSdl->backScreen = SDL_CreateTexture(kitSdl->renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_TARGET, screenWidth, screenHeight);
    if (kitSdl->backScreen != nullptr) {
      SDL_SetTextureBlendMode(kitSdl->backScreen, SDL_BLENDMODE_NONE);
    }
  }
  useBackScreen();
  SDL_SetRenderDrawColor(kitSdl->renderer, 0, 0, 0, 255);
  SDL_RenderClear(kitSdl->renderer);
  // Keys are read as keys; no input method should open over the game.
  SDL_StopTextInput();
  IMG_Init(IMG_INIT_PNG);
  kitSdl->text.open();
  kitSdlSoundStart();
  kitSdl->pacer.begin(kitSdl->vsyncClaimed, kitSdl->refreshHz, kitSdlNow());
  return 0;
}

int KitSetDrawTarget(int target) {
  return kitSdl != nullptr && target == KitBackScreen ? 0 : -1;
}

void kitSdlPresent(bool paced) {
  copyBackScreenToWindow();
  KitSdlFramePacer& pacer = kitSdl->pacer;
  const bool keptSchedule = pacer.keepsSchedule;
  if (paced) {
    sleepUntil(pacer.presentTime(kitSdlNow()));
  }
  SDL_RenderPresent(kitSdl->renderer);
  if (paced) {
    pacer.presented(kitSdlNow());
    if (!keptSchedule && pacer.keepsSchedule) {
      std::fprintf(stderr,
                   "kit: the display does not wait for the vertical blank; keeping 60 frames per "
                   "second by the clock\n");
    }
  }
  useBackScreen();
}

int KitFlip() {
  if (kitSdl == nullptr || !kitSdlServiceEvents()) {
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
