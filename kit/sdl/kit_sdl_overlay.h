// What the SDL kit shows the player on top of the game's picture and
// outside it: the pause marker (paused, or halted because the window lost
// the focus), notices across the top of the window for five seconds, and
// message boxes for fatal start-up errors. The overlay is drawn only at a
// present, scaled to where the picture is on screen; with the software
// renderer's window image as the back screen what it covered is put back
// right after the present, so the game's picture never holds it.
#pragma once

#include <SDL.h>

#include "kit/kit_display.h"

#include <string>

// The overlay's measures at scale 1 (each grows with the window's factor):
// the notices' and the marker's text sizes in pixels, a notice's margin and
// the room its line has across the picture (longer ones wrap), the marker box's margin
// left and right of its texts. Texts the host hands over are laid out for
// them.
constexpr int kitSdlNoticePixels = 14;
constexpr int kitSdlMarkerPixels = 40;
constexpr int kitSdlNoticeMargin = 4;
constexpr int kitSdlNoticeRoom = kitPictureWidth - 2 * kitSdlNoticeMargin;
constexpr int kitSdlMarkerPadX = 24;

// Hooks the overlay into the present path (KitInit, once the renderer is
// there) and lets go of its textures and fonts (KitEnd, before SDL ends).
void kitSdlOverlayStart();
void kitSdlOverlayEnd();
// Draws the marker and the notices due now into `picture` (the on-screen
// rectangle of the 640x480 picture) on the renderer's current target.
void kitSdlOverlayDraw(SDL_Renderer* renderer, const SDL_Rect& picture);
// After the present: puts back what the overlay covered, when it was drawn
// into the frame's own image.
void kitSdlOverlayRestore(SDL_Renderer* renderer);

// A picture, sound, music or font the game asked for that could not be
// read: told to the host, which names it to the player.
void kitSdlNoteMissingFile(const char* path);

// A start-up error the program ends on: one line on stderr and, where a
// display exists, the same text in a message box (which waits for the
// player). `title` is the window's caption.
void kitSdlFatal(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same where the player needs plain words: `plain` in the box, `details`
// (paths, system errors) on stderr.
void kitSdlFatalPlain(const char* title, const char* plain, const char* details);

// What the overlay shows now, for tests: notices on screen and the marker.
int kitSdlOverlayNoticeCount();
