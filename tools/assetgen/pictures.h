// The game's four pictures, each drawn from code onto a canvas.
#pragma once

#include "tools/assetgen/canvas.h"

namespace assetgen {

// Player craft (three cells at y 0) and enemy turret (three cells at y 128).
Canvas makeCharaSheet();
// Plain, bouncing and homing bullets, 8x8 each.
Canvas makeBulletSheet();
// Score popups 100, 200, 300, 500, 1000 at y 64 to 320; band y 0..63 empty.
Canvas makeEffectSheet();
// The 640x480 title screen with the logo; the menu text zones kept dark.
Canvas makeTitle();
// Single cells of the sheets, for the icons: the player's craft
// (frame 0 to 2) and a bullet (0 plain, 1 bouncing, 2 homing; 8x8).
Canvas makePlayerCell(int frame);
Canvas makeBulletCell(int kind);

// Rectangles of the title page where the game prints its menu texts; the
// backdrop stays dark and calm there.
struct Zone {
  int x0, y0, x1, y1;
};
extern const Zone kTitleTextZones[2];

}  // namespace assetgen
