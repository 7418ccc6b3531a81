/*
 * Holds the eight game keys' default DirectInput codes, setting names and labels, and the rules
 * for rebinding them to keyboard keys and pad buttons. KitKeyMap keeps one physical code per game
 * key; gameCode turns a pressed key into the code the game reads, and assign refuses unnamed keys,
 * the program's own keys and codes already bound to another game key. KitPadButtonMap applies the
 * same rules to SDL's controller button indices, keeping Back, Guide and Start for the program.
 * Name lookups in both directions ignore letter case.
 */
#include "kit/kit_keymap.h"

#include <cctype>

#include "kit/kit_keys.h"

// The codes the game itself reads, in the labels' order; the setting names and labels below share
// it, index g for game key g.
const int kitGameKeyCode[KitGameKeyCount] = {0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x39, 0x2C, 0x2E};
const char* const kitGameKeySetting[KitGameKeyCount] = {"key-up",    "key-down",  "key-left", "key-right",
                                                        "key-enter", "key-space", "key-fast", "key-slow"};
const char* const kitGameKeyLabel[KitGameKeyCount] = {"Up",    "Down",  "Left", "Right",
                                                      "Enter", "Space", "Fast", "Slow"};

// Empty for a code kitKeyName has no name for, which assign takes as a key that cannot be used.
std::string kitKeyNameText(int code) {
  const char* name = kitKeyName(code);
  return name != nullptr ? std::string(name) : std::string();
}

// Exact length and case-insensitive match against the key table; the first matching row wins, and
// 0 means no such name.
int kitKeyCodeNamed(const std::string& name) {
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

// The program keeps these keys for itself, so assign refuses to bind any of them to a game key.
bool kitKeyIsProgramKey(int code) {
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

void KitKeyMap::reset() {
  // Each game key back on the very code the game reads for it.
  for (int g = 0; g < KitGameKeyCount; ++g) key[g] = kitGameKeyCode[g];
}

bool KitKeyMap::isDefault() const {
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (key[g] != kitGameKeyCode[g]) return false;
  }
  return true;
}

// A bound key gives its game key's code; a key that is one of the game's own codes but no longer
// bound gives 0, so it presses nothing; any other key passes as itself. With Up moved to another
// key, that key gives Up's code and the old Up key gives 0.
int KitKeyMap::gameCode(int physical) const {
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (key[g] == physical) return kitGameKeyCode[g];
  }
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (kitGameKeyCode[g] == physical) return 0;
  }
  return physical;
}

// An out-of-range game key fails without setting refusal; every other failure sets it and success
// clears it. Binding a game key to the code it already holds succeeds, as only the other game keys
// are checked.
bool KitKeyMap::assign(int gameKey, int code, std::string& refusal) {
  if (gameKey < 0 || gameKey >= KitGameKeyCount) return false;
  if (kitKeyNameText(code).empty()) {
    refusal = "that key cannot be used";
    return false;
  }
  if (kitKeyIsProgramKey(code)) {
    refusal = kitKeyNameText(code) + " is the program's own key";
    return false;
  }
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (g != gameKey && key[g] == code) {
      refusal = kitKeyNameText(code) + " is already " + kitGameKeyLabel[g];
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
// Derived from the name list, so every index range check follows it.
constexpr int padButtonCount = static_cast<int>(sizeof padButtonNames / sizeof padButtonNames[0]);
// Indices into the list above for the buttons the program keeps.
constexpr int padBack = 4;
constexpr int padGuide = 5;
constexpr int padStart = 6;

}  // namespace

// D-pad, South, West, right and left shoulders.
const int kitPadDefaultButton[KitGameKeyCount] = {11, 12, 13, 14, 0, 2, 10, 9};
const char* const kitPadButtonSetting[KitGameKeyCount] = {"pad-up",    "pad-down",  "pad-left", "pad-right",
                                                          "pad-enter", "pad-space", "pad-fast", "pad-slow"};

// Empty for an index outside the list.
std::string kitPadButtonName(int button) {
  return button >= 0 && button < padButtonCount ? std::string(padButtonNames[button]) : std::string();
}

// Index of the case-insensitive match; 0 is a real button here, so -1 marks no match.
int kitPadButtonNamed(const std::string& name) {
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

void KitPadButtonMap::reset() {
  for (int g = 0; g < KitGameKeyCount; ++g) button[g] = kitPadDefaultButton[g];
}

bool KitPadButtonMap::isDefault() const {
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (button[g] != kitPadDefaultButton[g]) return false;
  }
  return true;
}

// The same rules as KitKeyMap::assign, with Back, Guide and Start refused and each refusal naming
// the pad button.
bool KitPadButtonMap::assign(int gameKey, int which, std::string& refusal) {
  if (gameKey < 0 || gameKey >= KitGameKeyCount) return false;
  if (which < 0 || which >= padButtonCount) {
    refusal = "that button cannot be used";
    return false;
  }
  if (which == padBack || which == padGuide || which == padStart) {
    refusal = "pad " + kitPadButtonName(which) + " is the program's own button";
    return false;
  }
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (g != gameKey && button[g] == which) {
      refusal = "pad " + kitPadButtonName(which) + " is already " + kitGameKeyLabel[g];
      return false;
    }
  }
  button[gameKey] = which;
  refusal.clear();
  return true;
}
