// The panel in the SDL kit: a page of lines the host hands it, drawn by the
// overlay over the game's picture while the game stands still.
#pragma once

#include <SDL.h>

// The page's measures at scale 1 (each grows with the window's factor): its
// text size in pixels, its width (the picture is 640 wide), the margin
// left and right of its texts, and the least gap between a line's name and
// its value (standing at the right margin). Texts the host hands over are
// laid out for them: the hint and a name, gap and value fit in
// kitSdlPanelWidth - 2 * kitSdlPanelMargin.
constexpr int kitSdlPanelLinePixels = 16;
constexpr int kitSdlPanelWidth = 600;
constexpr int kitSdlPanelMargin = 20;
constexpr int kitSdlPanelGap = 16;
// The selected line's name is drawn after this mark, the others after as
// much blank.
constexpr const char* kitSdlPanelSelectedMark = "> ";
constexpr const char* kitSdlPanelPlainMark = "  ";

// Whether a page is shown (the halt at a flip holds while it is).
bool kitSdlPanelShown();
// True once after the page changed, so a halted kit presents it again.
bool kitSdlPanelTakeRedraw();
// Draws the page over the picture (the overlay's part).
void kitSdlPanelDraw(SDL_Renderer* renderer, const SDL_Rect& picture);
// Lets go of the page's font and textures (KitEnd).
void kitSdlPanelEnd();
