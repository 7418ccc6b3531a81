// The overlay: PAUSE marker and notices drawn over the presented picture,
// and the message box of a fatal start-up error. Every text is rendered once
// (again only when it or the scale changes). Drawn into the frame's own
// image (the software renderer at 1:1), what it covers is kept and put back
// after the present, so a redraw while halted draws on the same picture.
#include "kit/sdl/kit_sdl_overlay.h"
#include "kit/sdl/kit_sdl_line_face.h"

#include "kit/kit_host.h"
#include "kit/kit_notices.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_panel.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int pictureHeight = kitPictureHeight;
constexpr int noticePixels = kitSdlNoticePixels;
constexpr int markerPixels = kitSdlMarkerPixels;
constexpr std::size_t mostNotices = 3;
const SDL_Color textColour{255, 255, 255, 255};
// A band's colour by the notice's kind: red for a problem, green for done.
const SDL_Color noticeBox[] = {{150, 20, 20, 255}, {20, 110, 40, 255}};
// Half see-through: the field stays visible under the marker.
const SDL_Color markerBox{20, 40, 150, 128};

struct Rendered {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
};

// What the overlay covered in the window's image, to put back.
struct Covered {
  SDL_Rect area{};
  std::vector<Uint32> pixels;
};

struct Overlay {
  KitNoticeBoard board;
  // The corner label the host set.
  std::string label;
  // The faces, and the scale the rendered textures were made for.
  KitSdlLineFace noticeFace;
  KitSdlLineFace markerFace;
  int renderedScale = 0;
  // The host's marker and the line under it, rendered for `markerText`.
  Rendered marker;
  Rendered markerHint;
  std::string markerText;
  // The host's corner label, rendered for `labelText`.
  Rendered labelBox;
  std::string labelText;
  // The notices' texts rendered for `noticesGeneration` of the board, and
  // their kinds.
  std::vector<Rendered> notices;
  std::vector<KitNoticeKind> noticeKinds;
  bool noticesRendered = false;
  unsigned noticesGeneration = 0;
  // The first `coveredCount` entries are in use; the rest keep their
  // buffers for the next frame.
  std::vector<Covered> covered;
  std::size_t coveredCount = 0;
  SDL_Texture* restore = nullptr;  // streaming, the size of the window image
};

Overlay overlay;

void destroy(Rendered& rendered) {
  if (rendered.texture != nullptr) {
    SDL_DestroyTexture(rendered.texture);
  }
  rendered = Rendered();
}

void dropRendered() {
  destroy(overlay.marker);
  destroy(overlay.markerHint);
  overlay.markerText.clear();
  destroy(overlay.labelBox);
  overlay.labelText.clear();
  for (Rendered& notice : overlay.notices) {
    destroy(notice);
  }
  overlay.notices.clear();
  overlay.noticesRendered = false;
}

// The faces for this scale (the texts rendered at another scale dropped);
// false when there is no face at all.
bool fontsFor(int scale) {
  if (scale != overlay.renderedScale) {
    dropRendered();
    overlay.renderedScale = scale;
  }
  return overlay.noticeFace.openFor(noticePixels, scale, TTF_STYLE_NORMAL) &&
         overlay.markerFace.openFor(markerPixels, scale, TTF_STYLE_BOLD);
}

Rendered render(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int wrapWidth) {
  Rendered rendered;
  SDL_Surface* surface = wrapWidth > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), textColour,
                                                                        static_cast<Uint32>(wrapWidth))
                                       : TTF_RenderUTF8_Blended(font, text.c_str(), textColour);
  if (surface == nullptr) {
    return rendered;
  }
  rendered.texture = SDL_CreateTextureFromSurface(renderer, surface);
  rendered.width = surface->w;
  rendered.height = surface->h;
  SDL_FreeSurface(surface);
  if (rendered.texture != nullptr) {
    SDL_SetTextureBlendMode(rendered.texture, SDL_BLENDMODE_BLEND);
  }
  return rendered;
}

// Keeps what `area` holds now when the frame's image is the draw target
// itself, so the restore after the present can put it back.
void cover(SDL_Renderer* renderer, const SDL_Rect& area) {
  if (kitSdl == nullptr || !kitSdl->drawsToWindow) {
    return;
  }
  if (overlay.coveredCount == overlay.covered.size()) {
    overlay.covered.emplace_back();
  }
  Covered& covered = overlay.covered[overlay.coveredCount];
  covered.area = area;
  covered.pixels.resize(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h));
  if (SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, covered.pixels.data(), area.w * 4) == 0) {
    ++overlay.coveredCount;
  }
}

void fillBox(SDL_Renderer* renderer, const SDL_Rect& area, SDL_Color colour) {
  cover(renderer, area);
  SDL_SetRenderDrawBlendMode(renderer, colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
  SDL_RenderFillRect(renderer, &area);
}

// The newest notices, one band each from the top. Their texts are rendered
// again only when the board changed (a notice came, changed or went).
void drawNotices(SDL_Renderer* renderer, const SDL_Rect& picture, int scale) {
  const int margin = kitSdlNoticeMargin * scale;
  const auto& board = overlay.board.notices;
  if (!overlay.noticesRendered || overlay.noticesGeneration != overlay.board.generation) {
    for (Rendered& notice : overlay.notices) {
      destroy(notice);
    }
    overlay.notices.clear();
    overlay.noticeKinds.clear();
    const std::size_t first = board.size() > mostNotices ? board.size() - mostNotices : 0;
    for (std::size_t i = first; i < board.size(); ++i) {
      overlay.notices.push_back(render(renderer, overlay.noticeFace.font, board[i].text, picture.w - 2 * margin));
      overlay.noticeKinds.push_back(board[i].kind);
    }
    overlay.noticesRendered = true;
    overlay.noticesGeneration = overlay.board.generation;
  }
  int y = picture.y;
  for (std::size_t i = 0; i < overlay.notices.size(); ++i) {
    const Rendered& notice = overlay.notices[i];
    if (notice.texture == nullptr) {
      continue;
    }
    const SDL_Rect band{picture.x, y, picture.w, notice.height + 2 * margin};
    fillBox(renderer, band, noticeBox[overlay.noticeKinds[i] == KitNoticeKindDone ? 1 : 0]);
    const SDL_Rect text{picture.x + margin, y + margin, notice.width, notice.height};
    SDL_RenderCopy(renderer, notice.texture, nullptr, &text);
    y += band.h;
  }
}

// The host's marker, and its hint line under it in the notices' size, both
// centred in one box; rendered again only when the host changes them (the
// player chose another language).
void drawMarker(SDL_Renderer* renderer, const SDL_Rect& picture, int scale) {
  const KitHost& host = kitSdlHost();
  const std::string text = host.pauseMarker + '\n' + host.pauseHint;
  if (overlay.marker.texture == nullptr || text != overlay.markerText) {
    destroy(overlay.marker);
    destroy(overlay.markerHint);
    overlay.markerText = text;
    overlay.marker = render(renderer, overlay.markerFace.font, host.pauseMarker, 0);
    if (!host.pauseHint.empty()) {
      overlay.markerHint = render(renderer, overlay.noticeFace.font, host.pauseHint, 0);
    }
    if (overlay.marker.texture == nullptr) {
      return;
    }
  }
  const int padX = kitSdlMarkerPadX * scale;
  const int padY = 8 * scale;
  const Rendered& hint = overlay.markerHint;
  const int hintGap = hint.texture != nullptr ? 4 * scale : 0;
  const int width = std::max(overlay.marker.width, hint.width) + 2 * padX;
  const int height = overlay.marker.height + hintGap + hint.height + 2 * padY;
  // In the upper quarter rather than the middle, where the craft starts
  // and mostly stays.
  const SDL_Rect box{picture.x + (picture.w - width) / 2, picture.y + picture.h / 4 - height / 2, width, height};
  fillBox(renderer, box, markerBox);
  const SDL_Rect marker{box.x + (width - overlay.marker.width) / 2, box.y + padY, overlay.marker.width,
                        overlay.marker.height};
  SDL_RenderCopy(renderer, overlay.marker.texture, nullptr, &marker);
  if (hint.texture != nullptr) {
    const SDL_Rect line{box.x + (width - hint.width) / 2, marker.y + marker.h + hintGap, hint.width, hint.height};
    SDL_RenderCopy(renderer, hint.texture, nullptr, &line);
  }
}

// The host's label in the picture's bottom-left corner, rendered again
// only when its text changes (a watched replay's: about once a second, or at
// a new speed).
void drawLabel(SDL_Renderer* renderer, const SDL_Rect& picture, int scale, const std::string& label) {
  if (overlay.labelBox.texture == nullptr || label != overlay.labelText) {
    destroy(overlay.labelBox);
    overlay.labelBox = render(renderer, overlay.noticeFace.font, label, 0);
    overlay.labelText = label;
    if (overlay.labelBox.texture == nullptr) {
      return;
    }
  }
  const int pad = 4 * scale;
  const int width = overlay.labelBox.width + 2 * pad;
  const int height = overlay.labelBox.height + 2 * pad;
  const SDL_Rect box{picture.x + pad, picture.y + picture.h - height - pad, width, height};
  fillBox(renderer, box, markerBox);
  const SDL_Rect text{box.x + pad, box.y + pad, overlay.labelBox.width, overlay.labelBox.height};
  SDL_RenderCopy(renderer, overlay.labelBox.texture, nullptr, &text);
}

// Whether the program runs where a message box can show: a display, and
// not one of SDL's drivers that draw nowhere.
bool displayForBox() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool display = (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool nowhere = driver != nullptr &&
                       (std::strstr(driver, "offscreen") != nullptr || std::strstr(driver, "dummy") != nullptr);
  return display && !nowhere;
}

}  // namespace

void kitSdlOverlayStart() {
  if (kitSdl != nullptr) {
    kitSdl->overlay = kitSdlOverlayDraw;
  }
}

void kitSdlOverlayEnd() {
  dropRendered();
  overlay.noticeFace.close();
  overlay.markerFace.close();
  if (overlay.restore != nullptr) {
    SDL_DestroyTexture(overlay.restore);
  }
  overlay = Overlay();
}

void kitSdlOverlayDraw(SDL_Renderer* renderer, const SDL_Rect& picture) {
  overlay.coveredCount = 0;
  if (kitSdl == nullptr || picture.h <= 0) {
    return;
  }
  // What is left on the board after this is on screen now.
  overlay.board.expire(kitSdlNow());
  const bool notices = !overlay.board.notices.empty();
  const bool marker = kitSdl->paused || !kitSdl->active;
  if (!notices && overlay.noticesRendered) {
    for (Rendered& notice : overlay.notices) {
      destroy(notice);
    }
    overlay.notices.clear();
    overlay.noticesRendered = false;
  }
  const std::string& label = overlay.label;
  const bool panel = kitSdlPanelShown();
  if (!notices && !marker && label.empty() && !panel) {
    return;
  }
  const int scale = std::max(1, picture.h / pictureHeight);
  if (!fontsFor(scale)) {
    return;
  }
  if (!label.empty()) {
    drawLabel(renderer, picture, scale, label);
  }
  // The panel (the options page) stands over the marker it was opened from; notices
  // stay readable above both.
  if (marker && !panel) {
    drawMarker(renderer, picture, scale);
  }
  if (panel) {
    // The page covers most of the picture: all of it is kept and put back,
    // so the page never stays in the window's image once it is closed.
    cover(renderer, picture);
  }
  kitSdlPanelDraw(renderer, picture);
  if (notices) {
    drawNotices(renderer, picture, scale);
  }
}

void kitSdlOverlayRestore(SDL_Renderer* renderer) {
  if (overlay.coveredCount == 0) {
    return;
  }
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  if (overlay.restore == nullptr) {
    overlay.restore =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (overlay.restore == nullptr) {
      overlay.coveredCount = 0;
      return;
    }
    SDL_SetTextureBlendMode(overlay.restore, SDL_BLENDMODE_NONE);
  }
  // Put back in the reverse order, so overlapping boxes end as they began.
  for (std::size_t i = overlay.coveredCount; i-- > 0;) {
    const Covered& covered = overlay.covered[i];
    const SDL_Rect source{0, 0, covered.area.w, covered.area.h};
    if (SDL_UpdateTexture(overlay.restore, &source, covered.pixels.data(), covered.area.w * 4) == 0) {
      SDL_RenderCopy(renderer, overlay.restore, &source, &covered.area);
    }
  }
  overlay.coveredCount = 0;
}

void kitSdlNoteMissingFile(const char* path) {
  if (path != nullptr) {
    kitSdlTellNews(KitNewsMissingFile, path);
  }
}

void KitSetLabel(const char* text) { overlay.label = text != nullptr ? text : ""; }

void KitShowNotice(const char* text, KitNoticeKind kind) {
  if (text == nullptr || text[0] == '\0') {
    return;
  }
  overlay.board.post(text, text, kitSdlNow(), false, kind);
}

void KitShowKeyedNotice(const char* key, const char* text, bool restart, KitNoticeKind kind) {
  if (key == nullptr || text == nullptr) {
    return;
  }
  overlay.board.post(key, text, kitSdlNow(), restart, kind);
}

void kitSdlFatalPlain(const char* title, const char* plain, const char* details) {
  std::fprintf(stderr, "%s\n", details);
  if (displayForBox()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, plain, nullptr);
  }
}

void kitSdlFatal(const char* title, const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", message);
  if (displayForBox()) {
    // Shown without a parent window: the error may come before there is one.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, nullptr);
  }
}

int kitSdlOverlayNoticeCount() { return static_cast<int>(overlay.board.visible(kitSdlNow()).size()); }
