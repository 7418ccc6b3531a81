#include "kit/sdl/kit_sdl_line_face.h"

#include "kit/sdl/kit_sdl_text.h"

#include <cstdio>
#include <string>

namespace {

// The face's file and index, looked up once: the search asks fontconfig or
// walks a folder, far too slow to repeat at every change of scale.
struct FoundFace {
  bool looked = false;
  bool found = false;
  std::string file;
  int index = 0;
};

FoundFace& foundFace() {
  static FoundFace face;
  if (!face.looked) {
    face.looked = true;
    face.found = kitSdlFindAnyFace(face.file, face.index);
    if (!face.found) {
      std::fprintf(stderr, "kit: no font for the pause marker, notices and panels\n");
    }
  }
  return face;
}

}  // namespace

bool KitSdlLineFace::openFor(int pixels, int newScale, int style) {
  // A face that failed to open for this scale is not tried again each frame.
  if (scale == newScale) {
    return font != nullptr;
  }
  const FoundFace& face = foundFace();
  if (!face.found) {
    if (font != nullptr) {
      TTF_CloseFont(font);
      font = nullptr;
    }
    scale = newScale;
    return false;
  }
  return openFileFor(face.file, face.index, pixels, newScale, style);
}

bool KitSdlLineFace::openFileFor(const std::string& file, int index, int pixels, int newScale, int style) {
  if (font != nullptr) {
    TTF_CloseFont(font);
    font = nullptr;
    scale = 0;
  }
  if (!ttfStarted) {
    if (TTF_Init() != 0) {
      return false;
    }
    ttfStarted = true;
  }
  scale = newScale;
  font = TTF_OpenFontIndex(file.c_str(), pixels * newScale, index);
  if (font == nullptr) {
    return false;
  }
  TTF_SetFontStyle(font, style);
  return true;
}

void KitSdlLineFace::close() {
  if (font != nullptr) {
    TTF_CloseFont(font);
    font = nullptr;
  }
  scale = 0;
  if (ttfStarted) {
    TTF_Quit();
    ttfStarted = false;
  }
}
