// The options page's logic: its entries, the cursor, the values and what
// each key does, apart from SDL so it can be tested alone. The kit draws the
// page as a panel over the game's picture; the host (ui/ui_host.cpp) applies
// every change at once and the entry keeps them through its settings, whose
// table also gives the values the entries step through.
#pragma once

#include <string>
#include <vector>

#include "ui/ui_keymap.h"
#include "ui/ui_text_entry.h"

enum UiOption {
  UiOptionScale = 0,   // 0: the largest that fits; 1 to 16
  UiOptionFullscreen,  // on or off
  UiOptionSmooth,      // smooth or sharp scaling
  UiOptionVolume,      // the music's level, 0 to 100 in steps of 10
  UiOptionEffects,     // the effects' level, the same way
  UiOptionMute,        // on or off
  UiOptionLanguage,    // Japanese (0) or English (1) page texts
  UiOptionFrame,       // a frame around the field where bars surround it
  UiOptionServer,      // the scoreboard's address, typed (empty: ranked play off)
  UiOptionName,        // the player's name on the scoreboard, typed
  UiOptionMode,        // ranked (0) or the daily game (1)
  UiOptionControls,    // opens the controls page
  UiOptionBack,        // leaves
  UiOptionCount
};

// What the page shows and changes.
struct UiOptionValues {
  int scale = 0;
  bool fullscreen = false;
  bool smooth = false;
  int volume = 100;
  int effects = 100;
  bool muted = false;
  int language = 0;
  bool frame = true;
  std::string server;
  std::string name;
  int mode = 0;
  UiKeyMap keys;
  UiPadButtonMap pads;
};

// The values an entry steps through, as the entry's settings give them (the
// host hands them over): the scale's factors from "Fit" (0) up, each
// level, the languages. Entries that are only on or off need none; an
// entry given none (high below low) keeps its value.
struct UiOptionRange {
  int low = 0;
  int high = -1;
};
struct UiOptionLimits {
  UiOptionRange entry[UiOptionCount];
};

// The page's own inputs: arrows (or a pad's stick and pad) move and change,
// Enter (a pad's South) chooses, Escape (a pad's Back) leaves.
enum UiOptionsInput {
  UiOptionsInputUp = 0,
  UiOptionsInputDown,
  UiOptionsInputLeft,
  UiOptionsInputRight,
  UiOptionsInputChoose,
  UiOptionsInputLeave,
};

// What a key did: an entry whose value changed (-1: none; UiOptionControls
// for the key map), and whether the page closed.
struct UiOptionsChange {
  int changed = -1;
  bool closed = false;
};

// One line of the page as drawn: the entry's name and its value.
struct UiOptionsLine {
  std::string name;
  std::string value;
  bool selected = false;
};

class UiOptionsPage {
 public:
  // Entries of the controls page after the game keys.
  static constexpr int controlsReset = UiGameKeyCount;
  static constexpr int controlsBack = UiGameKeyCount + 1;

  bool open = false;
  // On the controls page (else the main one), its cursor, and waiting for
  // the key to give the game key under the cursor.
  bool controls = false;
  int cursor = 0;
  int controlsCursor = 0;
  bool waitingForKey = false;
  // A word on the page: why a key, an address or a name was refused; empty:
  // none.
  std::string word;
  // The address or name being typed (entry.editing).
  UiTextEntry entry;
  UiOptionValues values;
  UiOptionLimits limits;

  void show();
  UiOptionsChange press(UiOptionsInput input);
  // While waitingForKey: the key pressed (a DirectInput code); Escape
  // cancels. The change names UiOptionControls when the map changed.
  UiOptionsChange keyPressed(int code);
  // While waitingForKey: a pad button pressed (KitPadButton's numbers);
  // the pad's Back cancels through keyPressed(Escape).
  UiOptionsChange padButtonPressed(int button);
  // While entry.editing: a key typed (a DirectInput code; Shift held or
  // not). Enter accepts what the entry's kind may hold (the change names
  // the entry), Escape cancels; every other key is the entry's.
  UiOptionsChange textKeyPressed(int code, bool shift);
  // The scoreboard refused the name: its reason on the page, and the name
  // open for typing again.
  void refuseName(const std::string& reason);

  std::string title() const;
  std::vector<UiOptionsLine> lines() const;
  // The hint at the bottom: the keys, or what the page waits for.
  std::string hint() const;
};
