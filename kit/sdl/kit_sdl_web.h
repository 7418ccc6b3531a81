// What the SDL kit asks of the page when it runs in a browser. The page's
// side is the web build's JavaScript library, linked into the program; SDL itself
// brings the rest (canvas, keys, pads, sound).
#pragma once

extern "C" {
// Hands control back to the page and returns at the first animation frame
// whose time is at or after dueMs (performance.now() milliseconds, the
// clock CLOCK_MONOTONIC reads here). While the tab is hidden the page
// draws no frames, so the game stands still until it is shown again.
void kitWebWaitFrame(double dueMs);
// Puts a picture (width x height pixels, 4 bytes each in the order red,
// green, blue, alpha, rows one after another) on the page's canvas.
void kitWebPresent(const void* pixels, int width, int height);
// Switches the page's game area in or out of fullscreen (F11, Alt+Enter).
void kitWebToggleFullscreen(void);
// 1 while the page's sound runs; 0 before the first key or click lets it.
int kitWebSoundRunning(void);
// Shows a notice from the page (called from JavaScript).
void kitWebShowNotice(const char* text);
// What the page's storage of the saved files came to (called from
// JavaScript), handed to the host as news: "refused" (none at all),
// "shared" (another copy of the page keeps them) or "failed" (a save was
// not kept), with the browser's reason. Any other word is ignored.
void kitWebStorageNews(const char* what, const char* detail);
// Keys the page presses for the player (called from JavaScript). The
// keyboard key (DirectInput code) whose press the game reads as
// `gameCode` under the key translation the host set: the code itself
// while it still gives it, else the first key that does; 0 for none.
int kitWebKeyPressing(int gameCode);
// The key `code` pressed (down 1) or let go (0) as the keyboard's would be;
// -1 before KitInit or for a code without a key.
int kitWebPressKey(int code, int down);
// Why the program stands still, as bits: 1 paused, 2 a panel shown.
int kitWebHalts(void);
}
