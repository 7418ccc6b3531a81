// Remapped controls, below the game: each game key (the four directions,
// Enter, Space, fast and slow) is pressed by the keyboard key the player
// chose, and the game still reads its own key codes, so a replay and a
// trace never see the mapping. Codes are DirectInput scan codes, named as
// the input scripts name them ("Up", "Enter", "Z"). No SDL: tested alone.
#pragma once

#include <string>

enum KitGameKey {
  KitGameKeyUp = 0,
  KitGameKeyDown,
  KitGameKeyLeft,
  KitGameKeyRight,
  KitGameKeyEnter,
  KitGameKeySpace,
  KitGameKeyFast,
  KitGameKeySlow,
  KitGameKeyCount
};

// The code the game reads for each game key (its default key too).
extern const int kitGameKeyCode[KitGameKeyCount];
// The settings file's key for each ("key-up", ...) and its label on the page.
extern const char* const kitGameKeySetting[KitGameKeyCount];
extern const char* const kitGameKeyLabel[KitGameKeyCount];

// The name of a key code in the one key table (kit/kit_keys.h: "Up",
// "Enter", "A", "Keypad 8"); empty for a code without one. kitKeyCodeNamed:
// the code for a name (any case), 0 for an unknown name.
std::string kitKeyNameText(int code);
int kitKeyCodeNamed(const std::string& name);

// Keys the program keeps for itself (Escape, P, Pause, M, O, F11, F12):
// never a game key's.
bool kitKeyIsProgramKey(int code);

class KitKeyMap {
 public:
  // The keyboard key pressing each game key; the defaults at first.
  int key[KitGameKeyCount];

  KitKeyMap() { reset(); }
  void reset();
  bool isDefault() const;
  // The code the game reads while `physical` is down: the game key it is
  // assigned to; 0 for a game key's default that now presses nothing; any
  // other key as it is.
  int gameCode(int physical) const;
  // Gives `gameKey` the key `code`. Refused (false, with the reason as a
  // word for the page) when the key has no name, is the program's, or
  // presses another game key.
  bool assign(int gameKey, int code, std::string& refusal);
};

// The pad button pressing each game key, by the numbers of kit/kit_pad.h's
// KitPadButton (SDL's order). The stick, the triggers and Start keep
// pressing what they press; Back, Guide and Start are the program's.
extern const int kitPadDefaultButton[KitGameKeyCount];
// The settings file's key for each game key's button ("pad-up", ...).
extern const char* const kitPadButtonSetting[KitGameKeyCount];
// A button's name as SDL's game controller names it ("a", "dpup",
// "leftshoulder"); empty out of range. kitPadButtonNamed: the button for a
// name (any case), -1 for an unknown one.
std::string kitPadButtonName(int button);
int kitPadButtonNamed(const std::string& name);

class KitPadButtonMap {
 public:
  int button[KitGameKeyCount];

  KitPadButtonMap() { reset(); }
  void reset();
  bool isDefault() const;
  // Gives `gameKey` the button; refused (false, with a word for the page)
  // for the program's buttons and one that presses another game key.
  bool assign(int gameKey, int which, std::string& refusal);
};
