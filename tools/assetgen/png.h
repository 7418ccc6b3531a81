// PNG output of a canvas through libpng, with every encoder setting fixed so
// the same canvas always gives the same bytes.
#pragma once

#include <string>

#include "tools/assetgen/canvas.h"

namespace assetgen {

// Writes the canvas as an 8-bit RGBA PNG (straight alpha; fully transparent
// pixels are stored as 0,0,0,0). False, with the reason on stderr, when the
// file cannot be written.
bool writePng(const std::string& path, const Canvas& canvas);

}  // namespace assetgen
