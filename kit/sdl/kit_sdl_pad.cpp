// Pads as SDL game controllers. Each open pad keeps the inputs its events
// reported and its latch (stick hysteresis, Back); after every pad event the
// keys of all pads are worked out again, so a pad that goes, or one whose
// stick returns, lets its keys go at once.
#include "kit/sdl/kit_sdl_pad.h"

#include "kit/kit_pad.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_host.h"

#include <cstdio>
#include <vector>

static_assert(int{KitPadButtonSouth} == int{SDL_CONTROLLER_BUTTON_A} &&
                  int{KitPadButtonBack} == int{SDL_CONTROLLER_BUTTON_BACK} &&
                  int{KitPadButtonStart} == int{SDL_CONTROLLER_BUTTON_START} &&
                  int{KitPadButtonRightShoulder} == int{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER} &&
                  int{KitPadButtonDpadRight} == int{SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
              "the pad buttons follow SDL's numbering");

namespace {

struct Pad {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;
  KitPadInput input;
  KitPadLatch latch;
};

struct PadSystem {
  bool started = false;
  std::vector<Pad> pads;
  std::array<unsigned char, 256> keys{};
};

PadSystem padSystem;

Pad* padWithId(SDL_JoystickID id) {
  for (Pad& pad : padSystem.pads) {
    if (pad.id == id) {
      return &pad;
    }
  }
  return nullptr;
}

// The keys of every pad; the pad given is the one whose inputs changed and
// the only one whose Back can have been let go.
bool recomputeKeys(const Pad* changed) {
  padSystem.keys.fill(0);
  bool togglePause = false;
  const KitPadButtons& map = kitSdlPadButtons();
  for (Pad& pad : padSystem.pads) {
    const bool toggles = kitPadUpdate(pad.input, pad.latch, padSystem.keys.data(), map);
    if (&pad == changed) {
      togglePause = toggles;
    }
  }
  return togglePause;
}

void addPad(int deviceIndex) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || padWithId(id) != nullptr) {
    return;  // announced twice (plugged in while the subsystem started)
  }
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) {
    std::fprintf(stderr, "kit: cannot use game pad %d: %s\n", deviceIndex, SDL_GetError());
    return;
  }
  Pad pad;
  pad.id = id;
  pad.controller = controller;
  padSystem.pads.push_back(pad);
}

void removePad(SDL_JoystickID id) {
  for (std::size_t i = 0; i < padSystem.pads.size(); ++i) {
    if (padSystem.pads[i].id == id) {
      SDL_GameControllerClose(padSystem.pads[i].controller);
      padSystem.pads.erase(padSystem.pads.begin() + static_cast<std::ptrdiff_t>(i));
      recomputeKeys(nullptr);
      return;
    }
  }
}

}  // namespace

void kitSdlPadStart() {
  padSystem = PadSystem();
  // Buttons by where they sit (South is the lower face button on every
  // pad), not by the letter printed on them, which differs between makers.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // SDL passes a pad's presses on only while one of its windows has the
  // keyboard focus. Without a window manager that focus says nothing (the
  // kit ignores its losses there, see the event filter): the pads then
  // follow the kit's own idea of being active instead.
  if (kitSdl != nullptr && !kitSdl->windowManager) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  }
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "kit: no game pad support (%s); keyboard only\n", SDL_GetError());
    return;
  }
  padSystem.started = true;
}

void kitSdlPadEnd() {
  for (Pad& pad : padSystem.pads) {
    SDL_GameControllerClose(pad.controller);
  }
  if (padSystem.started) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  padSystem = PadSystem();
}

bool kitSdlPadEvent(const SDL_Event& event, bool& togglePause) {
  togglePause = false;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      addPad(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      removePad(event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = padWithId(event.cbutton.which);
      if (pad != nullptr && event.cbutton.button < KitPadButtonCount) {
        pad->input.buttons[event.cbutton.button] = event.type == SDL_CONTROLLERBUTTONDOWN;
        togglePause = recomputeKeys(pad);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = padWithId(event.caxis.which);
      if (pad != nullptr) {
        const int value = event.caxis.value;
        switch (event.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX:
            pad->input.leftX = value;
            break;
          case SDL_CONTROLLER_AXIS_LEFTY:
            pad->input.leftY = value;
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            pad->input.leftTrigger = value;
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            pad->input.rightTrigger = value;
            break;
          default:
            return true;
        }
        togglePause = recomputeKeys(pad);
      }
      return true;
    }
    default:
      return false;
  }
}

const std::array<unsigned char, 256>& kitSdlPadKeys() { return padSystem.keys; }

int kitSdlPadCount() { return static_cast<int>(padSystem.pads.size()); }
