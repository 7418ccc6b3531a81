// The options page in the SDL kit: opened with O on the title page or from
// the pause, drawn by the overlay over the game's picture while the game
// stands still, every change applied at once and told to the entry.
#pragma once

#include <SDL.h>

#include "kit/kit_keymap.h"

// A key event while the page is open (all of them are the page's), or O
// where it opens the page. True when the event was the page's.
bool kitSdlOptionsKey(const SDL_KeyboardEvent& key, int code);
// After a pad's event: its new presses move on the page; `back` (the pad's
// Back let go) leaves it. Start held on the title page opens the page (see
// below). True when the page is open and took them.
bool kitSdlOptionsPad(const SDL_Event& event, bool back);
// At each key read, the pad's Start on the title page: held half a second
// it opens the page, and until then (and while the Start that opened it is
// held) its Enter is taken out of `keys`; let go sooner, the read after
// sees Enter once, so a press still starts a game.
void kitSdlOptionsPadStart(unsigned char* keys);
bool kitSdlOptionsOpen();
// The pad buttons the player gave the game keys.
KitPadButtonMap kitSdlPadButtonMap();
// True once after the page changed, so a halted kit presents it again.
bool kitSdlOptionsTakeRedraw();
// The game's code for a keyboard key under the player's key map.
int kitSdlGameKeyCode(int code);
// Whether the thin frame around the field is drawn where bars surround it
// (the player's choice; on by default).
bool kitSdlFieldFrameShown();
// Draws the page over the picture (the overlay's part).
void kitSdlOptionsDraw(SDL_Renderer* renderer, const SDL_Rect& picture);
// Lets go of the page's font and textures (KitEnd).
void kitSdlOptionsEnd();
