#include "kit/kit_keymap.h"

#include <cctype>

const int kitGameKeyCode[KitGameKeyCount] = {0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x39, 0x2C, 0x2E};
const char* const kitGameKeySetting[KitGameKeyCount] = {"key-up",    "key-down",  "key-left", "key-right",
                                                        "key-enter", "key-space", "key-fast", "key-slow"};
const char* const kitGameKeyLabel[KitGameKeyCount] = {"Up",    "Down",  "Left", "Right",
                                                      "Enter", "Space", "Fast", "Slow"};

namespace {

struct KeyName {
  int code;
  const char* name;
};

// Letters and digits are named by themselves; these are the rest a player
// would choose for a game key.
const KeyName namedKeys[] = {
    {0x02, "1"},           {0x03, "2"},
    {0x04, "3"},           {0x05, "4"},
    {0x06, "5"},           {0x07, "6"},
    {0x08, "7"},           {0x09, "8"},
    {0x0A, "9"},           {0x0B, "0"},
    {0x0C, "Minus"},       {0x0D, "Equals"},
    {0x0E, "Backspace"},   {0x0F, "Tab"},
    {0x10, "Q"},           {0x11, "W"},
    {0x12, "E"},           {0x13, "R"},
    {0x14, "T"},           {0x15, "Y"},
    {0x16, "U"},           {0x17, "I"},
    {0x18, "O"},           {0x19, "P"},
    {0x1A, "LeftBracket"}, {0x1B, "RightBracket"},
    {0x1C, "Enter"},       {0x1D, "LeftCtrl"},
    {0x1E, "A"},           {0x1F, "S"},
    {0x20, "D"},           {0x21, "F"},
    {0x22, "G"},           {0x23, "H"},
    {0x24, "J"},           {0x25, "K"},
    {0x26, "L"},           {0x27, "Semicolon"},
    {0x28, "Apostrophe"},  {0x29, "Grave"},
    {0x2A, "LeftShift"},   {0x2B, "Backslash"},
    {0x2C, "Z"},           {0x2D, "X"},
    {0x2E, "C"},           {0x2F, "V"},
    {0x30, "B"},           {0x31, "N"},
    {0x32, "M"},           {0x33, "Comma"},
    {0x34, "Period"},      {0x35, "Slash"},
    {0x36, "RightShift"},  {0x38, "LeftAlt"},
    {0x39, "Space"},       {0x3B, "F1"},
    {0x3C, "F2"},          {0x3D, "F3"},
    {0x3E, "F4"},          {0x3F, "F5"},
    {0x40, "F6"},          {0x41, "F7"},
    {0x42, "F8"},          {0x43, "F9"},
    {0x44, "F10"},         {0x47, "Keypad7"},
    {0x48, "Keypad8"},     {0x49, "Keypad9"},
    {0x4B, "Keypad4"},     {0x4C, "Keypad5"},
    {0x4D, "Keypad6"},     {0x4F, "Keypad1"},
    {0x50, "Keypad2"},     {0x51, "Keypad3"},
    {0x52, "Keypad0"},     {0x57, "F11"},
    {0x58, "F12"},         {0x9C, "KeypadEnter"},
    {0x9D, "RightCtrl"},   {0xB8, "RightAlt"},
    {0xC7, "Home"},        {0xC8, "Up"},
    {0xC9, "PageUp"},      {0xCB, "Left"},
    {0xCD, "Right"},       {0xCF, "End"},
    {0xD0, "Down"},        {0xD1, "PageDown"},
    {0xD2, "Insert"},      {0xD3, "Delete"},
    {0x01, "Escape"},      {0xC5, "Pause"},
};

}  // namespace

std::string kitKeyName(int code) {
  for (const KeyName& k : namedKeys) {
    if (k.code == code) return k.name;
  }
  return std::string();
}

int kitKeyCodeNamed(const std::string& name) {
  for (const KeyName& k : namedKeys) {
    const std::string known = k.name;
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same =
          std::tolower(static_cast<unsigned char>(known[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) return k.code;
  }
  return 0;
}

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
  for (int g = 0; g < KitGameKeyCount; ++g) key[g] = kitGameKeyCode[g];
}

bool KitKeyMap::isDefault() const {
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (key[g] != kitGameKeyCode[g]) return false;
  }
  return true;
}

int KitKeyMap::gameCode(int physical) const {
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (key[g] == physical) return kitGameKeyCode[g];
  }
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (kitGameKeyCode[g] == physical) return 0;
  }
  return physical;
}

bool KitKeyMap::assign(int gameKey, int code, std::string& refusal) {
  if (gameKey < 0 || gameKey >= KitGameKeyCount) return false;
  if (kitKeyName(code).empty()) {
    refusal = "that key cannot be used";
    return false;
  }
  if (kitKeyIsProgramKey(code)) {
    refusal = kitKeyName(code) + " is the program's own key";
    return false;
  }
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (g != gameKey && key[g] == code) {
      refusal = kitKeyName(code) + " is already " + kitGameKeyLabel[g];
      return false;
    }
  }
  key[gameKey] = code;
  refusal.clear();
  return true;
}
