// Text as a coverage mask, rendered with SDL2_ttf from a packaged font, so
// the logo and the score digits can be glowed and outlined like any shape.
#pragma once

#include <string>

#include "tools/assetgen/canvas.h"

namespace assetgen {

// Font files the pictures are drawn with (from Debian font packages).
extern const char* const kLogoFont;   // fonts-urw-base35: URW Gothic Demi
extern const char* const kDigitFont;  // fonts-dejavu-core: DejaVu Sans Bold

// Renders UTF-8 text at the given pixel size into a tight mask with `pad`
// empty pixels on every side. Returns an empty mask (w == 0) on failure.
Mask renderText(const char* fontPath, int pointSize, const std::string& text, int pad);

}  // namespace assetgen
