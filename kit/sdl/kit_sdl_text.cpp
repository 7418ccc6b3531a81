// Text drawing: the Japanese face (found by kit_sdl_font_*.cpp), formatting,
// and the cache of rendered strings (least recently drawn evicted first).
#include "kit/sdl/kit_sdl_text.h"

#include "kit/kit_display.h"
#include "kit/sdl/kit_sdl_font_find.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>

namespace {

// Glyphs narrower than this are not expected: the characters past
// (visible width / this) cannot reach the screen and are not rendered, which
// keeps an endless line from asking for an oversized texture.
constexpr int narrowestGlyph = 2;
constexpr int screenWidth = kitPictureWidth;

}  // namespace

bool KitSdlText::open() {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    std::fprintf(stderr, "kit: text disabled, SDL_ttf did not start: %s\n", TTF_GetError());
    return false;
  }
  std::string file;
  int index = 0;
  if (!kitSdlFindJapaneseFace(file, index)) {
    std::string family;
    if (!kitSdlFindPlainFace(file, index, family)) {
      std::fprintf(stderr, "kit: no font found (%s); texts will not be drawn\n", kitSdlJapaneseFontAdvice);
      fontWarned = true;
      return false;
    }
    // The game goes on with what can be drawn; the player learns what
    // brings the rest.
    fallbackNotice =
        std::string("no Japanese font: ") + kitSdlJapaneseFontAdvice + " (texts drawn with " + family + ")";
    std::fprintf(stderr, "kit: %s\n", fallbackNotice.c_str());
  }
  font = TTF_OpenFontIndex(file.c_str(), pixelSize, index);
  if (font == nullptr) {
    std::fprintf(stderr, "kit: cannot open font %s: %s; texts will not be drawn\n", file.c_str(), TTF_GetError());
    fontWarned = true;
    return false;
  }
  // The texts are drawn without anti-aliasing; monochrome hinting snaps the
  // outlines to whole pixels for that. The face has no weight 600 (semi-bold):
  // SDL_ttf's synthetic bold is the nearer look, thickening strokes by a
  // pixel while widening a line by at most one pixel, so the fixed text
  // positions (laid out for such a face) still hold.
  TTF_SetFontHinting(font, TTF_HINTING_MONO);
  TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  return true;
}

void KitSdlText::close() {
  for (CachedText& entry : recent) {
    SDL_DestroyTexture(entry.texture);
  }
  byKey.clear();
  recent.clear();
  if (font != nullptr) {
    TTF_CloseFont(font);
    font = nullptr;
  }
  if (TTF_WasInit() != 0) {
    TTF_Quit();
  }
}

int KitSdlText::format(const char* formatText, va_list args) {
  if (formatted.size() < 256) {
    formatted.resize(256);
  }
  va_list attempt;
  va_copy(attempt, args);
  const int length = std::vsnprintf(formatted.data(), formatted.size(), formatText, attempt);
  va_end(attempt);
  if (length < 0) {
    return -1;
  }
  if (static_cast<std::size_t>(length) >= formatted.size()) {
    formatted.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(formatted.data(), formatted.size(), formatText, args);
  }
  return length;
}

int KitSdlText::draw(SDL_Renderer* renderer, int x, int y, KitColour colour, int length, Uint8 alpha) {
  if (font == nullptr) {
    if (!fontWarned) {
      std::fprintf(stderr, "kit: no font, texts are not drawn\n");
      fontWarned = true;
    }
    return -1;
  }
  if (length <= 0 || x >= screenWidth) {
    return 0;
  }
  // Cut the text after the last character that could still be on screen.
  const long visibleWidth = static_cast<long>(screenWidth) - x;
  const long maxCharacters = visibleWidth / narrowestGlyph + 1;
  long characters = 0;
  int end = 0;
  for (; end < length; ++end) {
    const unsigned char byte = static_cast<unsigned char>(formatted[static_cast<std::size_t>(end)]);
    if ((byte & 0xC0) != 0x80 && ++characters > maxCharacters) {
      break;
    }
  }
  formatted[static_cast<std::size_t>(end)] = '\0';

  lookupKey.assign(formatted.data(), static_cast<std::size_t>(end));
  for (int shift = 0; shift < 32; shift += 8) {
    lookupKey.push_back(static_cast<char>((colour >> shift) & 0xFF));
  }
  auto found = byKey.find(std::string_view(lookupKey));
  if (found != byKey.end()) {
    recent.splice(recent.begin(), recent, found->second);
  } else {
    const SDL_Color fg{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                       static_cast<Uint8>(colour), 255};
    SDL_Surface* surface = TTF_RenderUTF8_Solid(font, formatted.data(), fg);
    if (surface == nullptr) {
      return -1;  // nothing drawable, or not UTF-8
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    const int width = surface->w;
    const int height = surface->h;
    SDL_FreeSurface(surface);
    if (texture == nullptr) {
      return -1;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    ++rasterisations;
    recent.push_front(CachedText{lookupKey, texture, width, height});
    byKey.emplace(std::string_view(recent.front().key), recent.begin());
    if (recent.size() > cacheCapacity) {
      CachedText& oldest = recent.back();
      byKey.erase(std::string_view(oldest.key));
      SDL_DestroyTexture(oldest.texture);
      recent.pop_back();
    }
  }
  const CachedText& entry = recent.front();
  SDL_SetTextureAlphaMod(entry.texture, alpha);
  const SDL_Rect target{x, y, entry.width, entry.height};
  return SDL_RenderCopy(renderer, entry.texture, nullptr, &target) == 0 ? 0 : -1;
}

bool kitSdlFindAnyFace(std::string& file, int& index) {
  if (kitSdlFindJapaneseFace(file, index)) return true;
  std::string family;
  return kitSdlFindPlainFace(file, index, family);
}
