// SpriteImage: a strip of equal animation cells cut from a loaded picture.
#pragma once

class SpriteImage {
 public:
  // Parameters give frameCount before frameTicks; the record holds frameTicks
  // first. frameTicks 0 is stored as 1 so the cell division is always defined.
  SpriteImage(int image, int srcX, int srcY, int width, int height, int frameCount, int frameTicks, bool loop);

  int image;  // kit picture handle (a copy of one of the Game's)
  int srcX;   // source rectangle: left, top, width, height
  int srcY;
  int width;
  int height;
  int frameTicks;  // frames each cell is shown; never 0
  int frameCount;  // cells laid side by side
  bool loop;
  int cellWidth;   // |srcX - (srcX + width)|
  int cellHeight;  // |srcY - (srcY + height)|
};
