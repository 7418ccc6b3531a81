// The panel: the page the host hands the kit, drawn over the picture in a
// framed box, its lines with the selected one standing out, and the hint.
#include "kit/sdl/kit_sdl_panel.h"

#include "kit/kit_display.h"
#include "kit/kit_host.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_line_face.h"

#include <SDL_ttf.h>

#include <string>

namespace {

constexpr int linePixels = kitSdlPanelLinePixels;
const SDL_Color pageBox{16, 20, 48, 255};
const SDL_Color pageEdge{120, 140, 220, 255};
const SDL_Color plainText{255, 255, 255, 255};
const SDL_Color chosenText{255, 220, 60, 255};
const SDL_Color wordText{255, 150, 150, 255};

// The page last handed over; `redraw` is set by each KitSetPanel and cleared by
// kitSdlPanelTakeRedraw, so one change is reported once.
KitPanel panel;
bool redraw = false;

// Opened in kitSdlPanelDraw for the line size and the current scale; closed only by
// kitSdlPanelEnd.
KitSdlLineFace face;

// Draws one text with its top-left corner at (x, y), or its top-right
// corner there when `right`; its width.
int text(SDL_Renderer* renderer, const std::string& words, int x, int y, SDL_Color colour, bool right) {
  if (words.empty()) return 0;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(face.font, words.c_str(), colour);
  if (surface == nullptr) return 0;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  // The width is read before the surface is freed, since the caller gets it back.
  const int width = surface->w;
  const SDL_Rect where{right ? x - surface->w : x, y, surface->w, surface->h};
  SDL_FreeSurface(surface);
  if (texture != nullptr) {
    SDL_RenderCopy(renderer, texture, nullptr, &where);
    SDL_DestroyTexture(texture);
  }
  return width;
}

}  // namespace

void KitSetPanel(const KitPanel& next) {
  panel = next;
  redraw = true;
}

// An empty KitPanel (no title, no lines) hides the page.
bool kitSdlPanelShown() { return !panel.title.empty() || !panel.lines.empty(); }

bool kitSdlPanelTakeRedraw() {
  const bool again = redraw;
  redraw = false;
  return again;
}

void kitSdlPanelDraw(SDL_Renderer* renderer, const SDL_Rect& picture) {
  if (!kitSdlPanelShown() || picture.h <= 0) return;
  // Whole-number scale from the picture's height, never below 1: 1440 rows give 3, 700 rows give
  // 1.
  const int scale = picture.h / kitPictureHeight > 1 ? picture.h / kitPictureHeight : 1;
  if (!face.openFor(linePixels, scale, TTF_STYLE_NORMAL)) return;
  const std::vector<KitPanelLine>& lines = panel.lines;
  const int step = 22 * scale;
  const int width = kitSdlPanelWidth * scale;
  // Room for the lines plus four steps: half a step above the title, the title and a half-step
  // gap, and the hint. With 3 lines at scale 1: height 154; title at 11, lines at 44, 66 and 88,
  // hint at 121.
  const int height = (static_cast<int>(lines.size()) + 4) * step;
  const SDL_Rect box{picture.x + (picture.w - width) / 2, picture.y + (picture.h - height) / 2, width, height};
  // No blending, so the box fully covers the picture beneath it.
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, pageEdge.r, pageEdge.g, pageEdge.b, 255);
  SDL_RenderFillRect(renderer, &box);
  // Inset by 2*scale on each side, leaving the edge colour as a frame around the fill.
  const SDL_Rect inside{box.x + 2 * scale, box.y + 2 * scale, box.w - 4 * scale, box.h - 4 * scale};
  SDL_SetRenderDrawColor(renderer, pageBox.r, pageBox.g, pageBox.b, 255);
  SDL_RenderFillRect(renderer, &inside);
  const int left = box.x + kitSdlPanelMargin * scale;
  const int right = box.x + box.w - kitSdlPanelMargin * scale;
  int y = box.y + step / 2;
  text(renderer, panel.title, left, y, plainText, false);
  y += step * 3 / 2;
  for (const KitPanelLine& line : lines) {
    const SDL_Color colour = line.selected ? chosenText : plainText;
    text(renderer, std::string(line.selected ? kitSdlPanelSelectedMark : kitSdlPanelPlainMark) + line.name, left,
         y, colour, false);
    // The value is aligned by its right end at the right margin.
    text(renderer, line.value, right, y, colour, true);
    y += step;
  }
  text(renderer, panel.hint, left, y + step / 2, panel.hintHighlighted ? wordText : plainText, false);
}

void kitSdlPanelEnd() {
  face.close();
  // Clears the page, so kitSdlPanelShown is false after the end.
  panel = KitPanel();
  redraw = false;
}
