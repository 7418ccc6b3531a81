// The platform boundary: every window, drawing, sound and keyboard operation
// the game uses. Two implementations exist (SDL2 for the real program, a
// recording headless one for tests and the simulator); the choice is made at
// link time, so nothing here is virtual and no platform type crosses it.
//
// Conventions: 0 is success and -1 failure; pictures and sounds are integer
// handles; an operation given an invalid handle does nothing and returns -1.
#pragma once

#include <cstdint>

// Colour value made by KitColor: 0x00RRGGBB.
using KitColour = std::uint32_t;

// Draw target identifier of the back screen that KitFlip presents.
constexpr int KitBackScreen = -2;

// 1 runs in a window (the only mode there is). Call before KitInit.
int ChangeWindowMode(int windowed);
// Window caption; also names the lock that refuses a second running copy.
int KitSetWindowTitle(const char* title);
// Accepted for compatibility; it has no effect.
int KitSetLogDraw(int on);
// Window (640x480, not resizable), renderer, audio, keyboard and font.
int KitInit();
int KitSetDrawTarget(int target);
// Presents the back screen and waits for the next frame slot (60 per second).
// -1 once the window has been closed.
int KitFlip();
// Handles pending window events; -1 once the program must end.
int KitPumpMessages();
// Clears the draw target to black; the blend setting is left alone.
int KitClearScreen();
// Fills 256 bytes: byte i is 1 when the key with DirectInput scan code i is down.
int KitGetKeyStates(unsigned char* keys);
// 1 when the key with that DirectInput scan code is down, else 0.
int KitCheckKey(int code);
// Loads a PNG picture; its handle, or -1.
int KitLoadImage(const char* path, int flags);
// 0: sounds loaded afterwards are decoded in full; 2: kept compressed and
// decoded while playing.
int KitSetSoundLoadMode(int mode);
// Loads an MP3 with `buffers` overlapping plays; share must be -1. Handle or -1.
int KitLoadSound(const char* path, int buffers, int share);
// mode 0 plays once and returns when it has finished; mode 3 loops in the
// background. fromStart 1 restarts it.
int KitPlaySound(int sound, int mode, int fromStart);
int KitStopSound(int sound);
// mode 0 opaque; mode 1 alpha blend with weight value/255 (value clamped to
// 0..255). Lasts for every later draw until set again.
int KitSetBlendMode(int mode, int value);
int KitDrawImageRect(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent,
                     int mirror);
// Only the low eight bits of each component count.
KitColour KitColor(int red, int green, int blue);
// printf-style UTF-8 text with its top-left corner at (x, y).
int KitDrawText(int x, int y, KitColour colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Filled box; the right and bottom edges are excluded.
int KitDrawBox(int x1, int y1, int x2, int y2, KitColour colour);
// Frees every picture and sound and shuts the platform down.
int KitEnd();
