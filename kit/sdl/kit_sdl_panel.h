// The panel in the SDL kit: a page of lines the host hands it, drawn by the
// overlay over the game's picture while the game stands still.
#pragma once

#include <SDL.h>

// Whether a page is shown (the halt at a flip holds while it is).
bool kitSdlPanelShown();
// True once after the page changed, so a halted kit presents it again.
bool kitSdlPanelTakeRedraw();
// Draws the page over the picture (the overlay's part).
void kitSdlPanelDraw(SDL_Renderer* renderer, const SDL_Rect& picture);
// Lets go of the page's font and textures (KitEnd).
void kitSdlPanelEnd();
