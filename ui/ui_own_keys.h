// The program's own keys, apart from the game's: P and Pause toggle the
// pause, M the mute; none of them ever reaches the game's key table. The
// rest of the program's keys (Escape, O, F11, F12) are named with the key
// map's rule that no game key may take them (ui/ui_keymap.h).
#pragma once

enum UiOwnKey { UiOwnKeyNone = 0, UiOwnKeyPause, UiOwnKeyMute };

// What a key (DirectInput code) does for the program; None: it is the game's.
UiOwnKey uiOwnKey(int directInputCode);

// R on the title page starts a ranked game when the scoreboard is set up;
// a game key the player put on R keeps it.
constexpr int uiRankedKey = 0x13;
