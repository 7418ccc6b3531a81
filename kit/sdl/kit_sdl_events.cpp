// The SDL kit's events: the window system's events read (at most once a
// millisecond) and handled, the focus rules and the inactive-window wait,
// and the key state the game reads. Keys and pad buttons are handed up to
// the host as DirectInput codes and button numbers; what they mean beyond
// the game's keys is the host's to say. Kept apart because every waiting
// kit call (flip, pumps, key reads, the waiting sound play) comes through
// here.
#include "kit/kit.h"
#include "kit/kit_pad.h"
#include "kit/kit_host.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_keys.h"
#include "kit/sdl/kit_sdl_panel.h"
#include "kit/sdl/kit_sdl_pad.h"
#include "kit/sdl/kit_sdl_picture.h"

#include <SDL.h>

#include <cstddef>

namespace {

// Set while this kit's thread has SDL read the window system's events.
SDL_threadID kitThread = 0;
bool readingWindowSystem = false;
// In the halted wait, where the picture on screen is whole and shown again
// only when something over it changes.
bool halting = false;

// Sees (and may replace) the keys each read gives the game; set by the entry
// for replays, at any time.
KitKeyReadHook keyReadHook = nullptr;

// Without a window manager SDL itself moves the X focus onto every window
// it shows, and nothing ever gives it back: a second SDL program started on
// the same display (tests side by side under Xvfb) would halt this one for
// good. There the focus losses that SDL derives from the X focus are dropped;
// losses announced any other way (an event posted by a program) still count.
int SDLCALL filterEvent(void*, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
      SDL_ThreadID() == kitThread && readingWindowSystem && kitSdl != nullptr && !kitSdl->windowManager) {
    return 0;
  }
  return 1;
}

// A key event handed up; when the host leaves it to the game, the code the
// game reads for it is set in the game's keys. Keys without a DirectInput
// code mean nothing to the game or the host.
void handleKey(const SDL_KeyboardEvent& key) {
  const int code = KitSdlDirectInputCode(key.keysym.scancode);
  if (code == 0) {
    return;
  }
  KitInput input;
  input.kind = KitInputKey;
  input.code = code;
  input.down = key.type == SDL_KEYDOWN;
  input.repeat = key.repeat != 0;
  input.alt = (key.keysym.mod & KMOD_ALT) != 0;
  if (kitSdlTellHost(input)) {
    return;
  }
  // The state is kept from the key events rather than read from SDL's
  // own table so that it follows exactly the events this kit has seen.
  const int gameCode = kitSdlTranslateKey(code);
  if (gameCode != 0) {
    kitSdl->keysDown[static_cast<std::size_t>(gameCode)] = input.down ? 1 : 0;
    input.kind = KitInputGameKey;
    input.code = gameCode;
    kitSdlTellHost(input);
  }
}

// A pad's event: its keys join the keyboard's; the host hears of it.
void handlePadEvent(const SDL_Event& event) {
  bool back = false;
  if (!kitSdlPadEvent(event, back)) {
    return;
  }
  KitInput input;
  input.kind = KitInputPad;
  input.code = -1;
  if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP) {
    input.code = event.cbutton.button;
    input.down = event.type == SDL_CONTROLLERBUTTONDOWN;
  }
  input.back = back;
  kitSdlTellHost(input);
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
          {
            KitInput lost;
            lost.kind = KitInputKeysLost;
            kitSdlTellHost(lost);
          }
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          kitSdl->active = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          kitSdl->active = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          kitSdlWindowResized(event.window.data1, event.window.data2);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          if (!kitSdl->active || kitSdl->paused) {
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
    case SDL_MOUSEMOTION:
      kitSdl->cursor.moved(kitSdlNow());
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handleKey(event.key);
      break;
    default:
      handlePadEvent(event);
      break;
  }
}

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
  if (kitSdl->windowSystemReadAt == 0 || now - kitSdl->windowSystemReadAt >= windowSystemReadInterval) {
    readingWindowSystem = true;
    SDL_PumpEvents();
    readingWindowSystem = false;
    kitSdl->windowSystemReadAt = now;
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    handleEvent(event);
    KitInput handled;
    handled.kind = KitInputHandled;
    kitSdlTellHost(handled);
  }
  kitSdlUpdateCursor(now);
}

}  // namespace

void kitSdlEventsStart() {
  kitThread = SDL_ThreadID();
  SDL_SetEventFilter(filterEvent, nullptr);
}

void kitSdlEventsEnd() { SDL_SetEventFilter(nullptr, nullptr); }

// Halted, nothing presents by itself: a notice shown now is presented at once.
void KitRedraw() {
  if (kitSdl != nullptr && halting) {
    kitSdlPresent(false);
  }
}

namespace {

// The program halts in the background, or paused (where `pauseCounts`), and
// resumes where it was; sounds stand still meanwhile. The picture left on
// screen is presented once more, so the overlay's PAUSE marker shows on it.
void haltWhileInactive(bool pauseCounts) {
  auto halted = [pauseCounts] {
    return !kitSdl->closed && (!kitSdl->active || (pauseCounts && (kitSdl->paused || kitSdlPanelShown())));
  };
  if (!halted()) {
    return;
  }
  if (kitSdl->pauseHook != nullptr) {
    kitSdl->pauseHook(true);
  }
  kitSdlPresent(false);
  halting = true;
  while (halted()) {
    SDL_Delay(10);
    handlePendingEvents();
    // A picture asked for while halted is taken from the frame on screen.
    if (kitSdlPicturePending() || kitSdlPanelTakeRedraw()) kitSdlPresent(false);
    // Watching a replay, one pass may run while paused.
    if (pauseCounts && kitSdlTakeStep()) break;
  }
  halting = false;
  if (kitSdl->pauseHook != nullptr) {
    kitSdl->pauseHook(false);
  }
}

}  // namespace

bool kitSdlServiceEvents() {
  if (kitSdl == nullptr) {
    return false;
  }
  handlePendingEvents();
  haltWhileInactive(false);
  return !kitSdl->closed;
}

bool kitSdlServiceEventsAtFlip() {
  if (kitSdl == nullptr) {
    return false;
  }
  handlePendingEvents();
  haltWhileInactive(true);
  return !kitSdl->closed;
}

int KitPumpMessages() { return kitSdlServiceEvents() ? 0 : -1; }

int KitGetKeyStates(unsigned char* keys) {
  if (kitSdl == nullptr || keys == nullptr) {
    return -1;
  }
  kitSdlServiceEvents();
  const auto& pads = kitSdlPadKeys();
  for (std::size_t i = 0; i < kitSdl->keysDown.size(); ++i) {
    keys[i] = kitSdl->keysDown[i] | pads[i];
  }
  if (kitSdlHost().keysRead != nullptr) kitSdlHost().keysRead(keys);
  if (keyReadHook != nullptr) keyReadHook(-1, keys);
  return 0;
}

int KitCheckKey(int code) {
  if (kitSdl == nullptr || code < 0 || code > 255) {
    return 0;
  }
  kitSdlServiceEvents();
  const auto index = static_cast<std::size_t>(code);
  unsigned char down = kitSdl->keysDown[index] | kitSdlPadKeys()[index];
  if (keyReadHook != nullptr) keyReadHook(code, &down);
  return down;
}

void KitSetKeyReadHook(KitKeyReadHook hook) { keyReadHook = hook; }
