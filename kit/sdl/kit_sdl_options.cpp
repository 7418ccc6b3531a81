#include "kit/sdl/kit_sdl_options.h"

#include "kit/kit_controls.h"
#include "kit/kit_display.h"
#include "kit/kit_keys.h"
#include "kit/kit_options_page.h"
#include "kit/kit_shell.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_pad.h"
#include "kit/sdl/kit_sdl_text.h"

#include <SDL_ttf.h>

#include <cstddef>
#include <string>

namespace {

constexpr int codeO = 0x18;
constexpr int linePixels = 16;
const SDL_Color pageBox{16, 20, 48, 255};
const SDL_Color pageEdge{120, 140, 220, 255};
const SDL_Color plainText{255, 255, 255, 255};
const SDL_Color chosenText{255, 220, 60, 255};
const SDL_Color wordText{255, 150, 150, 255};

KitOptionsPage page;
KitPlayerChoices choices;
KitPlayerChoicesHook choicesHook = nullptr;
bool reachable = false;
bool redraw = false;
SDL_Scancode closingKey = SDL_SCANCODE_UNKNOWN;
// A pad's Start on the title page: held this long it opens the page, let go
// sooner it is the Enter it always is (given to the game at the release).
constexpr Uint64 startHoldMillis = 500;
// When Start went down on the title page and is still held (0: it is not).
Uint64 startDownAt = 0;
// Start was let go before the page opened: one key read sees its Enter.
bool startTap = false;
bool startOpened = false;
// The pad's keys at the last look, to act on new presses only.
unsigned char padWas[256] = {};

TTF_Font* font = nullptr;
int fontScale = 0;
bool ttfStarted = false;

// The factor a window opens at for "fit": the largest that fits the
// display the window is on.
int fitFactor() {
  SDL_Rect usable{0, 0, kitPictureWidth, kitPictureHeight};
  SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(kitSdl->window), &usable);
  return kitDisplayFitFactor(usable.w, usable.h);
}

void tellChoices() {
  if (choicesHook != nullptr) choicesHook(choices);
}

// The page's values from what the kit runs with now.
void readValues() {
  KitOptionValues& v = page.values;
  v.scale = kitPresentation.scale < 1 ? 0 : kitSdl->windowFactor;
  v.fullscreen = kitPresentation.fullscreen;
  v.smooth = kitPresentation.smooth;
  v.volume = kitPresentation.musicVolume;
  v.effects = kitPresentation.effectsVolume;
  v.muted = kitPresentation.muted;
  v.language = choices.language;
  v.frame = choices.frame;
  for (int g = 0; g < KitGameKeyCount; ++g) v.keys.key[g] = choices.keys[g];
  for (int g = 0; g < KitGameKeyCount; ++g) v.pads.button[g] = choices.padButtons[g];
}

// A presentation change applied at once and told to the entry, which keeps
// it in the settings.
void present(const KitPresentation& next, KitPresentationChange change) {
  KitSetPresentation(next);
  kitPresentationChanged(change);
}

// One changed entry applied at once.
void apply(int changed) {
  const KitOptionValues& v = page.values;
  KitPresentation next = kitPresentation;
  switch (changed) {
    case KitOptionScale:
      // "Fit" opens at the largest factor that fits and is kept as such.
      next.scale = v.scale < 1 ? fitFactor() : v.scale;
      KitSetPresentation(next);
      kitPresentation.scale = v.scale;
      kitPresentationChanged(KitPresentationChangeScale);
      break;
    case KitOptionFullscreen:
      next.fullscreen = v.fullscreen;
      present(next, KitPresentationChangeFullscreen);
      break;
    case KitOptionSmooth:
      next.smooth = v.smooth;
      present(next, KitPresentationChangeSmooth);
      break;
    case KitOptionVolume:
    case KitOptionEffects:
      next.musicVolume = v.volume;
      next.effectsVolume = v.effects;
      present(next, KitPresentationChangeVolume);
      break;
    case KitOptionMute:
      next.muted = v.muted;
      present(next, KitPresentationChangeMuted);
      break;
    case KitOptionLanguage:
    case KitOptionFrame:
    case KitOptionControls:
      // The bars and the frame are painted again at the next present.
      if (choices.frame != v.frame) kitSdl->barsStale = true;
      choices.language = v.language;
      choices.frame = v.frame;
      for (int g = 0; g < KitGameKeyCount; ++g) choices.keys[g] = v.keys.key[g];
      for (int g = 0; g < KitGameKeyCount; ++g) choices.padButtons[g] = v.pads.button[g];
      // Keys held under the old map would stay down under the new one.
      kitSdl->keysDown.fill(0);
      tellChoices();
      break;
    default:
      break;
  }
}

void handle(const KitOptionsChange& change, SDL_Scancode key = SDL_SCANCODE_UNKNOWN) {
  if (change.changed >= 0) apply(change.changed);
  if (change.closed) closingKey = key;
  redraw = true;
}

void openPage() {
  readValues();
  page.show();
  // Whatever was held is let go for the game: the page takes every key.
  kitSdl->keysDown.fill(0);
  redraw = true;
}

bool fontFor(int scale) {
  if (font != nullptr && fontScale == scale) return true;
  if (font != nullptr) {
    TTF_CloseFont(font);
    font = nullptr;
  }
  if (!ttfStarted) {
    if (TTF_Init() != 0) return false;
    ttfStarted = true;
  }
  std::string file;
  int index = 0;
  if (!kitSdlFindAnyFace(file, index)) return false;
  font = TTF_OpenFontIndex(file.c_str(), linePixels * scale, index);
  fontScale = scale;
  return font != nullptr;
}

// Draws one text with its top-left corner at (x, y), or its top-right
// corner there when `right`; its width.
int text(SDL_Renderer* renderer, const std::string& words, int x, int y, SDL_Color colour, bool right) {
  if (words.empty()) return 0;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, words.c_str(), colour);
  if (surface == nullptr) return 0;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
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

void KitSetPlayerChoices(const KitPlayerChoices& chosen) {
  if (kitSdl != nullptr && chosen.frame != choices.frame) kitSdl->barsStale = true;
  choices = chosen;
}

bool kitSdlFieldFrameShown() { return choices.frame; }

void KitSetPlayerChoicesHook(KitPlayerChoicesHook hook) { choicesHook = hook; }

void KitSetOptionsReachable(int on) { reachable = on != 0; }

int kitSdlGameKeyCode(int code) {
  KitKeyMap map;
  for (int g = 0; g < KitGameKeyCount; ++g) map.key[g] = choices.keys[g];
  return map.gameCode(code);
}

bool kitSdlOptionsOpen() { return page.open; }

KitPadButtonMap kitSdlPadButtonMap() {
  KitPadButtonMap map;
  for (int g = 0; g < KitGameKeyCount; ++g) map.button[g] = choices.padButtons[g];
  return map;
}

bool kitSdlOptionsTakeRedraw() {
  const bool again = redraw;
  redraw = false;
  return again;
}

bool kitSdlOptionsKey(const SDL_KeyboardEvent& key, int code) {
  if (kitSdl == nullptr) return false;
  const bool down = key.type == SDL_KEYDOWN;
  // The key that closed the page is the page's until let go: its repeats
  // must not quit a paused game (Escape) or start one (Enter).
  if (key.keysym.scancode == closingKey) {
    if (!down) closingKey = SDL_SCANCODE_UNKNOWN;
    return true;
  }
  if (!page.open) {
    if (code != codeO || !(reachable || kitSdl->paused)) return false;
    if (down && key.repeat == 0) openPage();
    return true;
  }
  // A key held down acts once: the page's steps are counted presses.
  if (!down || key.repeat != 0) return true;
  if (page.waitingForKey) {
    if (code != 0) handle(page.keyPressed(code));
    return true;
  }
  switch (key.keysym.scancode) {
    case SDL_SCANCODE_UP:
      handle(page.press(KitOptionsInputUp));
      break;
    case SDL_SCANCODE_DOWN:
      handle(page.press(KitOptionsInputDown));
      break;
    case SDL_SCANCODE_LEFT:
      handle(page.press(KitOptionsInputLeft));
      break;
    case SDL_SCANCODE_RIGHT:
      handle(page.press(KitOptionsInputRight));
      break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      handle(page.press(KitOptionsInputChoose), key.keysym.scancode);
      break;
    case SDL_SCANCODE_ESCAPE:
      handle(page.press(KitOptionsInputLeave), key.keysym.scancode);
      break;
    default:
      break;
  }
  return true;
}

void kitSdlOptionsPadStart(unsigned char* keys) {
  // Back came with it: the chord is Escape, never the page nor an Enter.
  if (kitSdlPadKeys()[KitKeyEscape] != 0) startDownAt = 0;
  if (startDownAt != 0 && SDL_GetTicks64() - startDownAt >= startHoldMillis) {
    startDownAt = 0;
    if (!page.open && reachable && !kitSdl->paused) {
      openPage();
      startOpened = true;
      // Start's Enter is down already: it must not count as a press on the page.
      padWas[KitKeyEnter] = 1;
    }
  }
  // While Start may still become the page's, and while the Start that
  // opened it is held, its Enter is not the game's.
  if (startDownAt != 0 || startOpened) keys[KitKeyEnter] = kitSdl->keysDown[KitKeyEnter];
  if (startTap) {
    startTap = false;
    if (reachable && !page.open) keys[KitKeyEnter] = 1;
  }
}

bool kitSdlOptionsPad(const SDL_Event& event, bool back) {
  if (event.type == SDL_CONTROLLERBUTTONUP && event.cbutton.button == SDL_CONTROLLER_BUTTON_START) {
    startTap = startDownAt != 0;
    startDownAt = 0;
    startOpened = false;
  }
  if (event.type == SDL_CONTROLLERBUTTONDOWN && event.cbutton.button == SDL_CONTROLLER_BUTTON_START &&
      !page.open && reachable && !kitSdl->paused && kitSdlPadKeys()[KitKeyEscape] == 0) {
    const Uint64 now = SDL_GetTicks64();
    startDownAt = now != 0 ? now : 1;
  }
  const auto& pads = kitSdlPadKeys();
  const bool open = page.open;
  struct PadMove {
    int code;
    KitOptionsInput input;
  };
  const PadMove moves[] = {{KitKeyUp, KitOptionsInputUp},
                           {KitKeyDown, KitOptionsInputDown},
                           {KitKeyLeft, KitOptionsInputLeft},
                           {KitKeyRight, KitOptionsInputRight},
                           {KitKeyEnter, KitOptionsInputChoose}};
  // Waiting for a game key's new button: the next button pressed (Back
  // cancels at its release, below) is the page's, never also a move.
  if (open && page.waitingForKey && event.type == SDL_CONTROLLERBUTTONDOWN &&
      event.cbutton.button != SDL_CONTROLLER_BUTTON_BACK) {
    handle(page.padButtonPressed(event.cbutton.button));
    for (const PadMove& move : moves) padWas[move.code] = pads[static_cast<std::size_t>(move.code)];
    return true;
  }
  for (const PadMove& move : moves) {
    const auto at = static_cast<std::size_t>(move.code);
    const bool pressed = pads[at] != 0 && padWas[at] == 0;
    padWas[at] = pads[at];
    if (open && pressed && !page.waitingForKey) handle(page.press(move.input));
  }
  if (!open) return false;
  if (back) handle(page.waitingForKey ? page.keyPressed(0x01) : page.press(KitOptionsInputLeave));
  return true;
}

void kitSdlOptionsDraw(SDL_Renderer* renderer, const SDL_Rect& picture) {
  if (!page.open || picture.h <= 0) return;
  const int scale = picture.h / kitPictureHeight > 1 ? picture.h / kitPictureHeight : 1;
  if (!fontFor(scale)) return;
  const std::vector<KitOptionsLine> lines = page.lines();
  const int step = 22 * scale;
  const int width = 500 * scale;
  const int height = (static_cast<int>(lines.size()) + 4) * step;
  const SDL_Rect box{picture.x + (picture.w - width) / 2, picture.y + (picture.h - height) / 2, width, height};
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, pageEdge.r, pageEdge.g, pageEdge.b, 255);
  SDL_RenderFillRect(renderer, &box);
  const SDL_Rect inside{box.x + 2 * scale, box.y + 2 * scale, box.w - 4 * scale, box.h - 4 * scale};
  SDL_SetRenderDrawColor(renderer, pageBox.r, pageBox.g, pageBox.b, 255);
  SDL_RenderFillRect(renderer, &inside);
  const int left = box.x + 20 * scale;
  const int right = box.x + box.w - 20 * scale;
  int y = box.y + step / 2;
  text(renderer, page.title(), left, y, plainText, false);
  y += step * 3 / 2;
  for (const KitOptionsLine& line : lines) {
    const SDL_Color colour = line.selected ? chosenText : plainText;
    text(renderer, (line.selected ? "> " : "  ") + line.name, left, y, colour, false);
    text(renderer, line.value, right, y, colour, true);
    y += step;
  }
  text(renderer, page.hint(), left, y + step / 2, page.word.empty() ? plainText : wordText, false);
}

void kitSdlOptionsEnd() {
  if (font != nullptr) TTF_CloseFont(font);
  font = nullptr;
  fontScale = 0;
  if (ttfStarted) TTF_Quit();
  ttfStarted = false;
  page = KitOptionsPage();
  reachable = false;
  redraw = false;
  closingKey = SDL_SCANCODE_UNKNOWN;
  startDownAt = 0;
  startTap = false;
  startOpened = false;
}
