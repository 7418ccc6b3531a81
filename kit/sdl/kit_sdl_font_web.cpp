// The face on the web: a page has no font folders, so its build packs the
// Japanese face (only the glyphs the game draws) beside the pictures, and
// the host names it.
#include "kit/kit_host.h"
#include "kit/kit_paths.h"
#include "kit/sdl/kit_sdl_font_find.h"
#include "kit/sdl/kit_sdl_host.h"

#include <string>

const char* const kitSdlJapaneseFontAdvice = "the page's font file is missing; rebuild the page";

bool kitSdlFindJapaneseFace(std::string& file, int& index) {
  const std::string& packed = kitSdlHost().packedFace;
  if (packed.empty()) {
    return false;
  }
  file = kitDataPath(packed.c_str());
  index = 0;
  return true;
}

// The packed face holds every printable ASCII letter too: the pause marker,
// the notices and the panels are drawn with it.
bool kitSdlFindPlainFace(std::string& file, int& index, std::string& family) {
  family = "the page's packed face";
  return kitSdlFindJapaneseFace(file, index);
}
