// Text masks through SDL2_ttf: the alpha of a blended render is the coverage.
#include "tools/assetgen/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace assetgen {

const char* const kLogoFont = "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf";
const char* const kDigitFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// SDL_ttf is initialised on the first call. The font is opened and closed on every call, and any
// failure along the way yields an empty Mask.
Mask renderText(const char* fontPath, int pointSize, const std::string& text, int pad) {
  if (!TTF_WasInit() && TTF_Init() != 0) return Mask();
  TTF_Font* font = TTF_OpenFont(fontPath, pointSize);
  if (!font) return Mask();
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  TTF_CloseFont(font);
  if (!rendered) return Mask();
  // Converting to RGBA32 puts alpha at byte 3 of every 4-byte pixel. Rows are stepped by pitch
  // because they may be longer than w * 4 bytes.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (!s) return Mask();
  // The mask is 2 * pad wider and taller than the render, and glyph coverage is copied in offset
  // by pad on both axes.
  Mask m(s->w + 2 * pad, s->h + 2 * pad);
  const auto* bytes = static_cast<const Uint8*>(s->pixels);
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) {
      Uint8 a = bytes[y * s->pitch + x * 4 + 3];
      m.ref(x + pad, y + pad) = static_cast<float>(a) / 255.0f;
    }
  }
  SDL_FreeSurface(s);
  return m;
}

}  // namespace assetgen
