// The screenshot key (F12): the game's 640x480 picture as it is presented,
// without the overlay, saved as a PNG named by date and time in the folder
// the entry chose, with a notice naming the file (or why it was not saved).
// Nothing is done per frame: the key asks, the next present takes it.
#pragma once

#include <SDL.h>

// True when the event was F12, which is the kit's and never the game's; its
// press asks for a picture.
bool kitSdlScreenshotKey(const SDL_KeyboardEvent& key);
// A picture was asked for and is not taken yet.
bool kitSdlScreenshotPending();
// Takes the asked-for picture from the frame about to be presented: called
// by the present with the window as render target, before the overlay.
void kitSdlScreenshotTake();
