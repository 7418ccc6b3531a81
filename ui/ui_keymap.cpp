#include "ui/ui_keymap.h"

#include <cctype>

#include "kit/kit_keys.h"
#include "kit/kit_pad.h"

const int uiGameKeyCode[UiGameKeyCount] = {0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x39, 0x2C, 0x2E};
const char* const uiGameKeyLabel[UiGameKeyCount] = {"Up",    "Down",  "Left", "Right",
                                                    "Enter", "Space", "Fast", "Slow"};

std::string uiKeyNameText(int code) {
  const char* name = kitKeyName(code);
  return name != nullptr ? std::string(name) : std::string();
}

int uiKeyCodeNamed(const std::string& name) {
  for (const KitKeyRow& row : kitKeyTable) {
    const std::string known = row.name;
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same =
          std::tolower(static_cast<unsigned char>(known[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) return row.code;
  }
  return 0;
}

bool uiKeyIsProgramKey(int code) {
  switch (code) {
    case 0x01:  // Escape
    case 0x18:  // O
    case 0x19:  // P
    case 0x32:  // M
    case 0x57:  // F11
    case 0x58:  // F12
    case 0xC5:  // Pause
      return true;
    default:
      return false;
  }
}

void UiKeyMap::reset() {
  for (int g = 0; g < UiGameKeyCount; ++g) key[g] = uiGameKeyCode[g];
}

bool UiKeyMap::isDefault() const {
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (key[g] != uiGameKeyCode[g]) return false;
  }
  return true;
}

int UiKeyMap::gameCode(int physical) const {
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (key[g] == physical) return uiGameKeyCode[g];
  }
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (uiGameKeyCode[g] == physical) return 0;
  }
  return physical;
}

void UiKeyMap::translation(unsigned char* table) const {
  for (int code = 0; code < 256; ++code) table[code] = static_cast<unsigned char>(gameCode(code));
}

bool UiKeyMap::assign(int gameKey, int code, std::string& refusal) {
  if (gameKey < 0 || gameKey >= UiGameKeyCount) return false;
  if (uiKeyNameText(code).empty()) {
    refusal = "that key cannot be used";
    return false;
  }
  if (uiKeyIsProgramKey(code)) {
    refusal = uiKeyNameText(code) + " is the program's own key";
    return false;
  }
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (g != gameKey && key[g] == code) {
      refusal = uiKeyNameText(code) + " is already " + uiGameKeyLabel[g];
      return false;
    }
  }
  key[gameKey] = code;
  refusal.clear();
  return true;
}

namespace {

// SDL's names of its game controller buttons, in its order (a test checks
// them against SDL_GameControllerGetStringForButton).
const char* const padButtonNames[] = {"a",
                                      "b",
                                      "x",
                                      "y",
                                      "back",
                                      "guide",
                                      "start",
                                      "leftstick",
                                      "rightstick",
                                      "leftshoulder",
                                      "rightshoulder",
                                      "dpup",
                                      "dpdown",
                                      "dpleft",
                                      "dpright"};
constexpr int padButtonCount = static_cast<int>(sizeof padButtonNames / sizeof padButtonNames[0]);
constexpr int padBack = KitPadButtonBack;
constexpr int padGuide = KitPadButtonGuide;
constexpr int padStart = KitPadButtonStart;

}  // namespace

std::string uiPadButtonName(int button) {
  return button >= 0 && button < padButtonCount ? std::string(padButtonNames[button]) : std::string();
}

int uiPadButtonNamed(const std::string& name) {
  for (int b = 0; b < padButtonCount; ++b) {
    const std::string known = padButtonNames[b];
    bool same = known.size() == name.size();
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same =
          std::tolower(static_cast<unsigned char>(known[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) return b;
  }
  return -1;
}

void UiPadButtonMap::reset() {
  for (int g = 0; g < UiGameKeyCount; ++g) button[g] = kitPadDefaultButton[g];
}

bool UiPadButtonMap::isDefault() const {
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (button[g] != kitPadDefaultButton[g]) return false;
  }
  return true;
}

KitPadButtons UiPadButtonMap::kitButtons() const {
  KitPadButtons buttons;
  for (int g = 0; g < UiGameKeyCount; ++g) buttons.button[g] = button[g];
  return buttons;
}

bool UiPadButtonMap::assign(int gameKey, int which, std::string& refusal) {
  if (gameKey < 0 || gameKey >= UiGameKeyCount) return false;
  if (which < 0 || which >= padButtonCount) {
    refusal = "that button cannot be used";
    return false;
  }
  if (which == padBack || which == padGuide || which == padStart) {
    refusal = "pad " + uiPadButtonName(which) + " is the program's own button";
    return false;
  }
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (g != gameKey && button[g] == which) {
      refusal = "pad " + uiPadButtonName(which) + " is already " + uiGameKeyLabel[g];
      return false;
    }
  }
  button[gameKey] = which;
  refusal.clear();
  return true;
}
