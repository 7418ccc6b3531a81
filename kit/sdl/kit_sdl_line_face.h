// The face the kit draws its own lines in (the overlay's notices and marker,
// the host's panel): any face with Latin letters, looked up once per run and
// opened at a size that follows the window's scale, so the lines stay sharp
// at every factor. The game's own texts use KitSdlText's Japanese face.
#pragma once

#include <SDL_ttf.h>

class KitSdlLineFace {
 public:
  TTF_Font* font = nullptr;
  // The scale the face is open for; 0: not open.
  int scale = 0;
  // Whether this face started SDL_ttf (and so stops it again).
  bool ttfStarted = false;

  // The face at pixels * scale, opened afresh only when the scale changed;
  // false when there is no face (said once on stderr).
  bool openFor(int pixels, int newScale, int style);
  void close();
};
