// The options page's logic: its entries, the cursor, the values and what
// each key does, apart from SDL so it can be tested alone. The SDL kit draws
// the page over the game's picture and applies every change at once; the
// entry keeps them through its settings.
#pragma once

#include <string>
#include <vector>

#include "kit/kit_keymap.h"

enum KitOption {
  KitOptionScale = 0,   // 0: the largest that fits; 1 to 16
  KitOptionFullscreen,  // on or off
  KitOptionSmooth,      // smooth or sharp scaling
  KitOptionVolume,      // the music's level, 0 to 100 in steps of 10
  KitOptionEffects,     // the effects' level, the same way
  KitOptionMute,        // on or off
  KitOptionLanguage,    // Japanese (0) or English (1) page texts
  KitOptionFrame,       // a frame around the field where bars surround it
  KitOptionControls,    // opens the controls page
  KitOptionBack,        // leaves
  KitOptionCount
};

// What the page shows and changes.
struct KitOptionValues {
  int scale = 0;
  bool fullscreen = false;
  bool smooth = false;
  int volume = 100;
  int effects = 100;
  bool muted = false;
  int language = 0;
  bool frame = true;
  KitKeyMap keys;
  KitPadButtonMap pads;
};

// The page's own inputs: arrows (or a pad's stick and pad) move and change,
// Enter (a pad's South) chooses, Escape (a pad's Back) leaves.
enum KitOptionsInput {
  KitOptionsInputUp = 0,
  KitOptionsInputDown,
  KitOptionsInputLeft,
  KitOptionsInputRight,
  KitOptionsInputChoose,
  KitOptionsInputLeave,
};

// What a key did: an entry whose value changed (-1: none; KitOptionControls
// for the key map), and whether the page closed.
struct KitOptionsChange {
  int changed = -1;
  bool closed = false;
};

// One line of the page as drawn: the entry's name and its value.
struct KitOptionsLine {
  std::string name;
  std::string value;
  bool selected = false;
};

class KitOptionsPage {
 public:
  static constexpr int largestScale = 16;
  // Entries of the controls page after the game keys.
  static constexpr int controlsReset = KitGameKeyCount;
  static constexpr int controlsBack = KitGameKeyCount + 1;

  bool open = false;
  // On the controls page (else the main one), its cursor, and waiting for
  // the key to give the game key under the cursor.
  bool controls = false;
  int cursor = 0;
  int controlsCursor = 0;
  bool waitingForKey = false;
  // A word on the page: why a key was refused; empty: none.
  std::string word;
  KitOptionValues values;

  void show();
  KitOptionsChange press(KitOptionsInput input);
  // While waitingForKey: the key pressed (a DirectInput code); Escape
  // cancels. The change names KitOptionControls when the map changed.
  KitOptionsChange keyPressed(int code);
  // While waitingForKey: a pad button pressed (KitPadButton's numbers);
  // the pad's Back cancels through keyPressed(Escape).
  KitOptionsChange padButtonPressed(int button);

  std::string title() const;
  std::vector<KitOptionsLine> lines() const;
  // The hint at the bottom: the keys, or what the page waits for.
  std::string hint() const;
};
