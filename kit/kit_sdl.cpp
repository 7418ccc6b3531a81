// The SDL2 kit: window, frame flip and pacing, window events and the
// inactive-window wait, keyboard state, pictures, boxes and the blend
// setting. Text and sound live in kit_sdl_text.cpp and kit_sdl_sound.cpp.
#include "kit/kit.h"
#include "kit/kit_sdl_internal.h"
#include "kit/kit_sdl_keys.h"
#include "kit/kit_sdl_lock.h"
#include "kit/kit_sdl_sound.h"
#include "kit/kit_sdl_testing.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_syswm.h>
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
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

}  // namespace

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

namespace {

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

// Set while this kit's thread has SDL read the window system's events.
SDL_threadID kitThread = 0;
bool readingWindowSystem = false;

// Without a window manager SDL itself moves the X focus onto every window
// it shows, and nothing ever gives it back: a second SDL program started on
// the same display (tests side by side under Xvfb) would halt this one for
// good. There the focus losses that SDL derives from the X focus are dropped;
// losses announced any other way (an event posted by a program) still count.
int SDLCALL filterEvent(void*, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
      SDL_ThreadID() == kitThread && readingWindowSystem && kitSdl != nullptr &&
      !kitSdl->windowManager) {
    return 0;
  }
  return 1;
}

void handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      kitSdl->closed = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != kitSdl->windowId) {
        break;
      }
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          kitSdl->closed = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys let go while another window has the keyboard are never
          // reported: forget them all.
          kitSdl->keysDown.fill(0);
          kitSdl->active = false;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          kitSdl->active = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          kitSdl->active = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          if (!kitSdl->active) {
            // Redraw the last frame while the program stands still. Without
            // a back screen the window's own image still holds it, and the
            // software renderer's present just shows that image again.
            kitSdlPresent(false);
          }
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The state is kept from the key events rather than read from SDL's
      // own table so that it follows exactly the events this kit has seen.
      const int code = KitSdlDirectInputCode(event.key.keysym.scancode);
      if (code != 0) {
        kitSdl->keysDown[static_cast<std::size_t>(code)] = event.type == SDL_KEYDOWN ? 1 : 0;
      }
      break;
    }
    default:
      break;
  }
}

void releaseEverything() {
  for (KitSdlImage& image : kitSdl->images) {
    SDL_DestroyTexture(image.transparentTexture);
    SDL_DestroyTexture(image.opaqueTexture);
  }
  kitSdl->images.clear();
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
  SDL_SetEventFilter(nullptr, nullptr);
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

KitSdlImage* imageAt(int handle) {
  if (kitSdl == nullptr || handle < 0 ||
      static_cast<std::size_t>(handle) >= kitSdl->images.size()) {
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

// Reads a picture file into a 32-bit ARGB surface whose alpha says which
// pixels are transparent. Null, with the reason on stderr, when the file
// cannot be read or decoded. Every picture the kit shows comes through here.
SDL_Surface* loadPictureFile(const char* path) {
  SDL_Surface* loaded = IMG_Load(path);
  if (loaded == nullptr) {
    std::fprintf(stderr, "kit: cannot load picture %s: %s\n", path, IMG_GetError());
    return nullptr;
  }
  // A picture with an alpha channel (or a transparent palette entry) says
  // itself which pixels are transparent; one without makes black transparent.
  const bool saysTransparency = SDL_ISPIXELFORMAT_ALPHA(loaded->format->format) ||
                                SDL_HasColorKey(loaded) == SDL_TRUE;
  SDL_Surface* pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (pixels == nullptr) {
    std::fprintf(stderr, "kit: cannot convert picture %s: %s\n", path, SDL_GetError());
    return nullptr;
  }
  if (!saysTransparency) {
    rewriteAlpha(pixels, true);
  }
  return pixels;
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

// Reading the window system costs a round of system calls even when nothing
// is pending, and a pass of the game makes several waiting calls in a row
// (the flip, message pumps, key reads) within microseconds: a call less than
// this long after the last read handles only what is in SDL's queue. No
// event waits longer than this for it.
constexpr std::int64_t windowSystemReadInterval = KitSdlFramePacer::nanosPerSecond / 1000;

// Reads the window system's events into SDL's queue (unless just done) and
// handles the queue.
void handlePendingEvents() {
  const std::int64_t now = kitSdlNow();
  if (kitSdl->windowSystemReadAt == 0 ||
      now - kitSdl->windowSystemReadAt >= windowSystemReadInterval) {
    readingWindowSystem = true;
    SDL_PumpEvents();
    readingWindowSystem = false;
    kitSdl->windowSystemReadAt = now;
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    handleEvent(event);
  }
}

}  // namespace

bool kitSdlServiceEvents() {
  if (kitSdl == nullptr) {
    return false;
  }
  handlePendingEvents();
  if (!kitSdl->active && !kitSdl->closed) {
    // The program halts in the background and resumes where it was.
    if (kitSdl->pauseHook != nullptr) {
      kitSdl->pauseHook(true);
    }
    while (!kitSdl->active && !kitSdl->closed) {
      SDL_Delay(10);
      handlePendingEvents();
    }
    if (kitSdl->pauseHook != nullptr) {
      kitSdl->pauseHook(false);
    }
  }
  return !kitSdl->closed;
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
  kitThread = SDL_ThreadID();
  SDL_SetEventFilter(filterEvent, nullptr);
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

int KitFlip() {
  if (kitSdl == nullptr || !kitSdlServiceEvents()) {
    return -1;
  }
  kitSdlPresent(true);
  return 0;
}

int KitPumpMessages() {
  return kitSdlServiceEvents() ? 0 : -1;
}

int KitClearScreen() {
  if (kitSdl == nullptr) {
    return -1;
  }
  SDL_SetRenderDrawColor(kitSdl->renderer, 0, 0, 0, 255);
  return SDL_RenderClear(kitSdl->renderer) == 0 ? 0 : -1;
}

int KitGetKeyStates(unsigned char* keys) {
  if (kitSdl == nullptr || keys == nullptr) {
    return -1;
  }
  kitSdlServiceEvents();
  for (std::size_t i = 0; i < kitSdl->keysDown.size(); ++i) {
    keys[i] = kitSdl->keysDown[i];
  }
  return 0;
}

int KitCheckKey(int code) {
  if (kitSdl == nullptr || code < 0 || code > 255) {
    return 0;
  }
  kitSdlServiceEvents();
  return kitSdl->keysDown[static_cast<std::size_t>(code)];
}

int KitLoadImage(const char* path, int) {
  if (kitSdl == nullptr || path == nullptr) {
    return -1;
  }
  SDL_Surface* pixels = loadPictureFile(path);
  if (pixels == nullptr) {
    return -1;
  }
  KitSdlImage image;
  image.width = pixels->w;
  image.height = pixels->h;
  image.transparentTexture = SDL_CreateTextureFromSurface(kitSdl->renderer, pixels);
  rewriteAlpha(pixels, false);
  image.opaqueTexture = SDL_CreateTextureFromSurface(kitSdl->renderer, pixels);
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
  kitSdl->blendAlpha =
      mode == 0 ? 255 : static_cast<Uint8>(value < 0 ? 0 : (value > 255 ? 255 : value));
  return 0;
}

int KitDrawImageRect(int x, int y, int srcX, int srcY, int width, int height, int image,
                     int transparent, int mirror) {
  KitSdlImage* picture = imageAt(image);
  if (picture == nullptr) {
    return -1;
  }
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
    SDL_SetTextureBlendMode(texture,
                            kitSdl->blendMode == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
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
  if (x2 <= x1 || y2 <= y1) {
    return 0;  // the edges excluded leave nothing
  }
  SDL_SetRenderDrawBlendMode(kitSdl->renderer,
                             kitSdl->blendMode == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(kitSdl->renderer, static_cast<Uint8>(colour >> 16),
                         static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour),
                         kitSdl->blendAlpha);
  const SDL_Rect box{x1, y1, x2 - x1, y2 - y1};
  return SDL_RenderFillRect(kitSdl->renderer, &box) == 0 ? 0 : -1;
}

int KitEnd() {
  if (kitSdl == nullptr) {
    return -1;
  }
  releaseEverything();
  return 0;
}

SDL_Window* KitSdlTestWindow() {
  return kitSdl != nullptr ? kitSdl->window : nullptr;
}

SDL_Renderer* KitSdlTestRenderer() {
  return kitSdl != nullptr ? kitSdl->renderer : nullptr;
}

long KitSdlTestTextRasterisations() {
  return kitSdl != nullptr ? kitSdl->text.rasterisations : -1;
}

KitSdlTestPacing KitSdlTestPacingInfo() {
  KitSdlTestPacing info;
  if (kitSdl != nullptr) {
    SDL_RendererInfo renderer{};
    SDL_GetRendererInfo(kitSdl->renderer, &renderer);
    info.rendererName = renderer.name;
    info.vsyncClaimed = kitSdl->vsyncClaimed;
    info.refreshHz = kitSdl->refreshHz;
    info.keepsSchedule = kitSdl->pacer.keepsSchedule;
  }
  return info;
}
