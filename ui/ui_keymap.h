// Remapped controls, below the game: each game key (the four directions,
// Enter, Space, fast and slow) is pressed by the keyboard key the player
// chose, and the game still reads its own key codes, so a replay and a
// trace never see the mapping. Codes are DirectInput scan codes, named as
// the input scripts name them ("Up", "Enter", "Z"). No SDL: tested alone.
#pragma once

#include <string>

#include "kit/kit_pad.h"
#include "ui/ui_language.h"

// The game keys, in the order of the pad's eight keys (kit/kit_pad.h).
enum UiGameKey {
  UiGameKeyUp = 0,
  UiGameKeyDown,
  UiGameKeyLeft,
  UiGameKeyRight,
  UiGameKeyEnter,
  UiGameKeySpace,
  UiGameKeyFast,
  UiGameKeySlow,
  UiGameKeyCount
};
static_assert(UiGameKeyCount == kitPadKeyCount, "each game key is one of the pad's keys");

// The code the game reads for each game key (its default key too).
extern const int uiGameKeyCode[UiGameKeyCount];
// Each one's label on the page: uiGameKeyLabel in English (also the
// settings file's messages), uiGameKeyText in the page's language.
extern const char* const uiGameKeyLabel[UiGameKeyCount];
const char* uiGameKeyText(int gameKey, int language);

// The name of a key code in the one key table (kit/kit_keys.h: "Up",
// "Enter", "A", "Keypad 8"); empty for a code without one. uiKeyCodeNamed:
// the code for a name (any case), 0 for an unknown name.
std::string uiKeyNameText(int code);
int uiKeyCodeNamed(const std::string& name);

// Keys the program keeps for itself (Escape, P, Pause, M, O, F11, F12):
// never a game key's.
bool uiKeyIsProgramKey(int code);

class UiKeyMap {
 public:
  // The keyboard key pressing each game key; the defaults at first.
  int key[UiGameKeyCount];

  UiKeyMap() { reset(); }
  void reset();
  bool isDefault() const;
  // The code the game reads while `physical` is down: the game key it is
  // assigned to; 0 for a game key's default that now presses nothing; any
  // other key as it is.
  int gameCode(int physical) const;
  // Gives `gameKey` the key `code`. Refused (false, with the reason as a
  // word for the page, in `language`) when the key has no name, is the
  // program's, or presses another game key.
  bool assign(int gameKey, int code, std::string& refusal, int language = UiLanguageEnglish);
  // The kit's key translation: for each of the 256 codes, gameCode().
  void translation(unsigned char* table) const;
};

// The pad button pressing each game key, by the numbers of kit/kit_pad.h's
// KitPadButton (SDL's order), the pad's own defaults at first
// (kitPadDefaultButton: the game keys are the pad's eight keys in its
// order). The stick, the triggers and Start keep pressing what they press;
// Back, Guide and Start are the program's.
// A button's name as SDL's game controller names it ("a", "dpup",
// "leftshoulder"), the word the settings file keeps; empty out of range.
// uiPadButtonNamed: the button for a name (any case), -1 for an unknown one.
std::string uiPadButtonName(int button);
int uiPadButtonNamed(const std::string& name);
// What the player reads for a button, in `language`: the names printed on
// common pads ("pad A", "pad LB", "pad L3", "D-pad Up"); empty out of range.
std::string uiPadButtonLabel(int button, int language);

class UiPadButtonMap {
 public:
  int button[UiGameKeyCount];

  UiPadButtonMap() { reset(); }
  void reset();
  bool isDefault() const;
  // Gives `gameKey` the button; refused (false, with a word for the page
  // in `language`) for the program's buttons and one that presses another
  // game key.
  bool assign(int gameKey, int which, std::string& refusal, int language = UiLanguageEnglish);
  // The same as the kit's pad takes it.
  KitPadButtons kitButtons() const;
};
