// SpriteImage creation rules.
#include "sprites/sprite_image.h"

#include <cstdint>

namespace {

// |a - (a + size)| in 32-bit integer arithmetic, evaluated wide so that no
// intermediate overflows; the result wraps back to 32 bits as the int
// arithmetic would.
int spanOf(int a, int size) {
  std::int64_t d = static_cast<std::int64_t>(a) - (static_cast<std::int64_t>(a) + size);
  if (d < 0) d = -d;
  return static_cast<int>(static_cast<std::uint32_t>(d));
}

}  // namespace

SpriteImage::SpriteImage(int image, int srcX, int srcY, int width, int height, int frameCount, int frameTicks,
                         bool loop)
    : image(image),
      srcX(srcX),
      srcY(srcY),
      width(width),
      height(height),
      frameTicks(frameTicks == 0 ? 1 : frameTicks),
      frameCount(frameCount),
      loop(loop),
      cellWidth(spanOf(srcX, width)),
      cellHeight(spanOf(srcY, height)) {}
