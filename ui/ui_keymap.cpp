/*
 * Maps the player's keyboard keys and pad buttons onto the eight game keys, and words the refusal
 * when a choice cannot be taken. UiKeyMap holds one physical code per game key. gameCode says
 * which code the game reads for a physical key, and translation fills the kit's table from it, so
 * the game only ever sees its fixed uiGameKeyCode values. UiPadButtonMap keeps one button per game
 * key and hands the result to the kit as KitPadButtons. Before writing, both assign methods check
 * for unusable input, the program's own keys or buttons, and input already held by another game
 * key.
 */
#include "ui/ui_keymap.h"

#include <cctype>

#include "kit/kit_keys.h"
#include "kit/kit_pad.h"

// Indexed by UiGameKey. reset copies these in and gameCode returns them, so one entry is both a
// game key's default key and the code the game reads for it.
const int uiGameKeyCode[UiGameKeyCount] = {0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x39, 0x2C, 0x2E};
const char* const uiGameKeyLabel[UiGameKeyCount] = {"Up",    "Down",  "Left", "Right",
                                                    "Enter", "Space", "Fast", "Slow"};

namespace {

// Enter and Space keep their names in Japanese: the game's pages call the
// keys so ("GAME ENTERキー").
const char* const gameKeyJapanese[UiGameKeyCount] = {"上", "下", "左", "右", "Enter", "Space", "高速", "低速"};

// The refusals' words; the key's or button's name and the game key are put
// around them.
const UiText keyUnusable = {"そのキーは使えません", "that key cannot be used"};
const UiText programKey = {" はプログラムのキーです", " is the program's own key"};
const UiText buttonUnusable = {"そのボタンは使えません", "that button cannot be used"};
const UiText programButton = {" はプログラムのボタンです", " is the program's own button"};
const UiText alreadyKey = {" はもう「%」のキーです", " is already %"};
const UiText alreadyButton = {" はもう「%」のボタンです", " is already %"};

// `text` in `language` with its % replaced by the game key's name.
std::string withGameKey(const UiText& text, int gameKey, int language) {
  // Only the first % is replaced. For example, English alreadyKey with game key 1 becomes " is
  // already Down".
  std::string words = uiText(text, language);
  const std::size_t at = words.find('%');
  if (at != std::string::npos) words.replace(at, 1, uiGameKeyText(gameKey, language));
  return words;
}

}  // namespace

const char* uiGameKeyText(int gameKey, int language) {
  // An out-of-range game key gives an empty label instead of reading past the tables.
  if (gameKey < 0 || gameKey >= UiGameKeyCount) return "";
  return language == UiLanguageEnglish ? uiGameKeyLabel[gameKey] : gameKeyJapanese[gameKey];
}

std::string uiKeyNameText(int code) {
  // A null from kitKeyName becomes an empty string, and assign reads that as an unusable key.
  const char* name = kitKeyName(code);
  return name != nullptr ? std::string(name) : std::string();
}

// A linear scan that returns the first row whose name matches, ignoring case; unknown names give
// 0.
int uiKeyCodeNamed(const std::string& name) {
  for (const KitKeyRow& row : kitKeyTable) {
    const std::string known = row.name;
    // Rows of a different length cannot match, so they are skipped before comparing characters.
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      // The cast to unsigned char keeps std::tolower's argument in its defined range for bytes
      // above 127.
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

// The first loop wins, so a key assigned to a game key always presses that key, even when it is
// another game key's default. If Up's key moves to code X, pressing X gives Up's code. Pressing
// Up's old default, which is now no game key's key, matches the second loop and gives 0, so it
// presses nothing. Any other key passes through unchanged.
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
  // The caller's table must hold 256 entries; entry i is what the game reads while code i is down.
  for (int code = 0; code < 256; ++code) table[code] = static_cast<unsigned char>(gameCode(code));
}

// The checks run in order (unnamed, program key, held by another game key), and the first that
// fails sets the refusal.
bool UiKeyMap::assign(int gameKey, int code, std::string& refusal, int language) {
  // A bad game key is refused without a reason: `refusal` keeps whatever it held.
  if (gameKey < 0 || gameKey >= UiGameKeyCount) return false;
  if (uiKeyNameText(code).empty()) {
    refusal = uiText(keyUnusable, language);
    return false;
  }
  if (uiKeyIsProgramKey(code)) {
    refusal = uiKeyNameText(code) + uiText(programKey, language);
    return false;
  }
  // The game key being assigned is skipped, so giving a key its own current code succeeds. The
  // refusal names the game key that holds the code.
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (g != gameKey && key[g] == code) {
      refusal = uiKeyNameText(code) + withGameKey(alreadyKey, g, language);
      return false;
    }
  }
  key[gameKey] = code;
  // Cleared on success, so the page's hint stops showing an earlier refusal.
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
// The static_assert below keeps this count equal to the kit's, so a button number indexes both
// name tables.
constexpr int padButtonCount = static_cast<int>(sizeof padButtonNames / sizeof padButtonNames[0]);
static_assert(padButtonCount == KitPadButtonCount, "one name for each of the kit's buttons");

// The same buttons as players know them: the letters and names printed on
// common pads, the shoulders as LB and RB, the sticks pressed as L3 and R3.
const UiText padButtonLabels[padButtonCount] = {
    {"パッド A", "pad A"},         {"パッド B", "pad B"},        {"パッド X", "pad X"},
    {"パッド Y", "pad Y"},         {"パッド Back", "pad Back"},  {"パッド Guide", "pad Guide"},
    {"パッド Start", "pad Start"}, {"パッド L3", "pad L3"},      {"パッド R3", "pad R3"},
    {"パッド LB", "pad LB"},       {"パッド RB", "pad RB"},      {"十字キー上", "D-pad Up"},
    {"十字キー下", "D-pad Down"},  {"十字キー左", "D-pad Left"}, {"十字キー右", "D-pad Right"},
};
// Back, Guide and Start belong to the program; assign refuses them for every game key.
constexpr int padBack = KitPadButtonBack;
constexpr int padGuide = KitPadButtonGuide;
constexpr int padStart = KitPadButtonStart;

}  // namespace

std::string uiPadButtonName(int button) {
  return button >= 0 && button < padButtonCount ? std::string(padButtonNames[button]) : std::string();
}

std::string uiPadButtonLabel(int button, int language) {
  return button >= 0 && button < padButtonCount ? std::string(uiText(padButtonLabels[button], language))
                                                : std::string();
}

// Unlike uiKeyCodeNamed, a length mismatch is caught by `same` starting false, so the loop does
// not run. Unknown names give -1.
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
  // kitPadDefaultButton is indexed by game key, in the same order as UiGameKey.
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

// Here the only test for an unusable button is its range; there is no name lookup as for keys.
bool UiPadButtonMap::assign(int gameKey, int which, std::string& refusal, int language) {
  if (gameKey < 0 || gameKey >= UiGameKeyCount) return false;
  if (which < 0 || which >= padButtonCount) {
    refusal = uiText(buttonUnusable, language);
    return false;
  }
  if (which == padBack || which == padGuide || which == padStart) {
    refusal = uiPadButtonLabel(which, language) + uiText(programButton, language);
    return false;
  }
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (g != gameKey && button[g] == which) {
      refusal = uiPadButtonLabel(which, language) + withGameKey(alreadyButton, g, language);
      return false;
    }
  }
  button[gameKey] = which;
  refusal.clear();
  return true;
}
