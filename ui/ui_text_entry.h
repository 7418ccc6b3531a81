// A line of text typed on the options page: the scoreboard's address and
// the player's name. The kit hands up key codes, not text, so a typed key is
// its key's letter (Shift held for capitals and the shifted marks of a US
// keyboard), Backspace takes the last character back, Enter accepts and
// Escape cancels. What each line may hold is checked here, for the page and
// for the settings file alike.
#pragma once

#include <string>

#include "ui/ui_language.h"

enum UiTextKind {
  UiTextServer = 0,  // http:// or https:// and a host, no spaces
  UiTextName,        // a player's name as the scoreboard takes it
};

// The character a key types with or without Shift; 0: none.
char uiTypedCharacter(int code, bool shift);

// Why `text` cannot be a line of `kind`, in `language` (the settings file's
// warnings are English); empty when it can. An empty line is accepted for
// both: no server (ranked play off), no name.
std::string uiTextProblem(UiTextKind kind, const std::string& text, int language = UiLanguageEnglish);

// The longest line of each kind, in bytes: what the settings file keeps.
constexpr int UiTextLongest[2] = {200, 64};

struct UiTextEntry {
  UiTextKind kind = UiTextName;
  bool editing = false;
  std::string text;

  void begin(UiTextKind k, const std::string& start) {
    kind = k;
    editing = true;
    text = start;
  }
  // A typed key: its character added, or Backspace (0x0E) taking the last
  // character (a whole UTF-8 sequence) back. False when the key was neither.
  bool type(int code, bool shift);
};
