// The face the kit draws its own lines in (the overlay's notices and marker,
// the host's panel): the Japanese face the game's own texts use (on a page
// the packed one), so the host's lines may be Japanese and look alike in
// both languages, else any face with Latin letters; looked up once per run
// and opened at a size that follows the window's scale, so the lines stay
// sharp at every factor.
#pragma once

#include <SDL_ttf.h>

#include <string>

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
  // The same with a face file of the caller's choosing (its face `index`).
  bool openFileFor(const std::string& file, int index, int pixels, int newScale, int style);
  void close();
};
