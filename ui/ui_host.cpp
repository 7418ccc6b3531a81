#include "ui/ui_host.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/game_files.h"
#include "kit/kit_keys.h"
#include "kit/os/os.h"
#include "ui/ui_notices.h"
#include "ui/ui_options_page.h"
#include "ui/ui_own_keys.h"
#include "ui/ui_replay_view.h"
#include "ui/ui_screenshot.h"

namespace {

constexpr int codeO = 0x18;
constexpr int codeF11 = 0x57;
constexpr int codeF12 = 0x58;
// Shift, for capitals while a name or an address is typed.
constexpr int codeLeftShift = 0x2A;
constexpr int codeRightShift = 0x36;

UiChoices choices;
UiChangeHook changeHook = nullptr;
// What the kit was given as its host; set again when its words change.
KitHost kitHost;
std::string screenshotFolder;
std::vector<std::string> missingFiles;

// The options page and what drives it.
UiOptionsPage page;
bool reachable = false;
// The key that closed the page (0: none) is the page's until let go.
int closingKey = 0;
// A pad's Start on the title page: held this long it opens the page, let go
// sooner it is the Enter it always is (given to the game at the release).
constexpr std::uint64_t startHoldMillis = 500;
// When Start went down on the title page and is still held (0: it is not).
std::uint64_t startDownAt = 0;
// Start was let go before the page opened: one key read sees its Enter.
bool startTap = false;
// Enter for the game at the next key read, and the hook of R on the title.
bool enterOnce = false;
UiRankedHook rankedHook = nullptr;
bool startOpened = false;
// The pad's keys at the last look, to act on new presses only.
unsigned char padWas[256] = {};

// Set while an Enter pressed with Alt is held: it switched fullscreen, so
// its repeats and its release are not the game's either.
bool enterHeldForFullscreen = false;

// The replay being watched and what its keys were at the last look.
UiReplayView view;
bool wasDown[4] = {};
constexpr int watchingKeys[4] = {KitKeyRight, KitKeyLeft, KitKeySpace, KitKeyEnter};

void tell(UiChange change) {
  choices.presentation = KitPresentationNow();
  if (changeHook != nullptr) changeHook(change, choices);
}

void useKeys() {
  unsigned char table[256];
  choices.keys.translation(table);
  KitSetKeyTranslation(table);
  KitSetPadButtons(choices.pads.kitButtons());
}

void togglePause() { KitSetPaused(!KitPaused()); }

// The kit's host with the pause marker's words in the player's language.
void setHost() {
  kitHost.pauseMarker = uiText(uiPauseMarker, choices.language);
  kitHost.pauseHint = uiText(uiPauseHint, choices.language);
  KitSetHost(kitHost);
}

// Escape quits while paused too: the halt ends as the window's closing.
void escapeWhilePaused() {
  if (KitPaused() && (KitHeldKeys()[KitKeyEscape] != 0 || KitPadKeys()[KitKeyEscape] != 0)) KitClose();
}

// --- the options page

void showPage() {
  KitPanel panel;
  if (page.open) {
    panel.title = page.title();
    for (const UiOptionsLine& line : page.lines()) panel.lines.push_back({line.name, line.value, line.selected});
    panel.hint = page.hint();
    panel.hintHighlighted = !page.word.empty();
  }
  KitSetPanel(panel);
}

// The page's values from what the kit runs with now.
void readValues() {
  const KitPresentation now = KitPresentationNow();
  UiOptionValues& v = page.values;
  v.scale = now.scale < 1 ? 0 : KitWindowFactor();
  v.fullscreen = now.fullscreen;
  v.smooth = now.smooth;
  v.volume = now.musicVolume;
  v.effects = now.effectsVolume;
  v.muted = now.muted;
  v.language = choices.language;
  v.frame = choices.frame;
  v.server = choices.server;
  v.name = choices.name;
  v.mode = choices.mode;
  v.keys = choices.keys;
  v.pads = choices.pads;
}

// A presentation change applied at once and told.
void present(const KitPresentation& next, UiChange change) {
  KitSetPresentation(next);
  tell(change);
}

// One changed entry applied at once.
void apply(int changed) {
  const UiOptionValues& v = page.values;
  KitPresentation next = KitPresentationNow();
  switch (changed) {
    case UiOptionScale:
      // "Fit" opens at the largest factor that fits and is kept as such.
      next.scale = v.scale < 1 ? KitFitFactor() : v.scale;
      KitSetPresentation(next);
      next = KitPresentationNow();
      next.scale = v.scale;
      KitSetPresentation(next);
      tell(UiChangeScale);
      break;
    case UiOptionFullscreen:
      next.fullscreen = v.fullscreen;
      present(next, UiChangeFullscreen);
      break;
    case UiOptionSmooth:
      next.smooth = v.smooth;
      present(next, UiChangeSmooth);
      break;
    case UiOptionVolume:
    case UiOptionEffects:
      next.musicVolume = v.volume;
      next.effectsVolume = v.effects;
      present(next, UiChangeVolume);
      break;
    case UiOptionMute:
      next.muted = v.muted;
      present(next, UiChangeMuted);
      break;
    case UiOptionLanguage:
    case UiOptionFrame:
    case UiOptionControls:
      KitSetPictureFrame(v.frame);
      choices.language = v.language;
      setHost();
      choices.frame = v.frame;
      choices.keys = v.keys;
      choices.pads = v.pads;
      useKeys();
      // Keys held under the old map would stay down under the new one.
      KitForgetKeys();
      tell(UiChangePlayerChoices);
      break;
    case UiOptionServer:
    case UiOptionName:
    case UiOptionMode:
      choices.server = v.server;
      choices.name = v.name;
      choices.mode = v.mode;
      tell(UiChangeScoreboard);
      break;
    default:
      break;
  }
}

void handle(const UiOptionsChange& change, int key = 0) {
  if (change.changed >= 0) apply(change.changed);
  if (change.closed) closingKey = key;
  showPage();
}

void openPage() {
  readValues();
  page.show();
  // Whatever was held is let go for the game: the page takes every key.
  KitForgetKeys();
  showPage();
}

// A key while the page is open (all of them are the page's), or O where it
// opens the page. True when the key was the page's.
bool pageKey(const KitInput& key) {
  // The key that closed the page is the page's until let go: its repeats
  // must not quit a paused game (Escape) or start one (Enter).
  if (closingKey != 0 && key.code == closingKey) {
    if (!key.down) closingKey = 0;
    return true;
  }
  if (!page.open) {
    if (key.code != codeO || !(reachable || KitPaused())) return false;
    if (key.down && !key.repeat) openPage();
    return true;
  }
  // A key held down acts once: the page's steps are counted presses.
  if (!key.down || key.repeat) return true;
  if (page.waitingForKey) {
    handle(page.keyPressed(key.code));
    return true;
  }
  if (page.entry.editing) {
    const unsigned char* held = KitHeldKeys();
    handle(page.textKeyPressed(key.code, held[codeLeftShift] != 0 || held[codeRightShift] != 0));
    return true;
  }
  switch (key.code) {
    case KitKeyUp:
      handle(page.press(UiOptionsInputUp));
      break;
    case KitKeyDown:
      handle(page.press(UiOptionsInputDown));
      break;
    case KitKeyLeft:
      handle(page.press(UiOptionsInputLeft));
      break;
    case KitKeyRight:
      handle(page.press(UiOptionsInputRight));
      break;
    case KitKeyEnter:
    case KitKeyKeypadEnter:
      handle(page.press(UiOptionsInputChoose), key.code);
      break;
    case KitKeyEscape:
      handle(page.press(UiOptionsInputLeave), key.code);
      break;
    default:
      break;
  }
  return true;
}

// After a pad's event: its new presses move on the page; `back` (the pad's
// Back let go) leaves it. Start held on the title page opens the page (see
// padStart). True when the page is open and took them.
bool pagePad(const KitInput& pad) {
  if (pad.code == KitPadButtonStart && !pad.down) {
    startTap = startDownAt != 0;
    startDownAt = 0;
    startOpened = false;
  }
  if (pad.code == KitPadButtonStart && pad.down && !page.open && reachable && !KitPaused() &&
      KitPadKeys()[KitKeyEscape] == 0) {
    const std::uint64_t now = KitMillis();
    startDownAt = now != 0 ? now : 1;
  }
  const unsigned char* pads = KitPadKeys();
  const bool open = page.open;
  struct PadMove {
    int code;
    UiOptionsInput input;
  };
  const PadMove moves[] = {{KitKeyUp, UiOptionsInputUp},
                           {KitKeyDown, UiOptionsInputDown},
                           {KitKeyLeft, UiOptionsInputLeft},
                           {KitKeyRight, UiOptionsInputRight},
                           {KitKeyEnter, UiOptionsInputChoose}};
  // Waiting for a game key's new button: the next button pressed (Back
  // cancels at its release, below) is the page's, never also a move.
  if (open && page.waitingForKey && pad.code >= 0 && pad.down && pad.code != KitPadButtonBack) {
    handle(page.padButtonPressed(pad.code));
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
  if (pad.back) {
    if (page.waitingForKey) {
      handle(page.keyPressed(KitKeyEscape));
    } else if (page.entry.editing) {
      handle(page.textKeyPressed(KitKeyEscape, false));
    } else {
      handle(page.press(UiOptionsInputLeave));
    }
  }
  return true;
}

// At each key read, the pad's Start on the title page: held half a second
// it opens the page, and until then (and while the Start that opened it is
// held) its Enter is taken out of `keys`; let go sooner, the read after
// sees Enter once, so a press still starts a game.
void padStart(unsigned char* keys) {
  // Back came with it: the chord is Escape, never the page nor an Enter.
  if (KitPadKeys()[KitKeyEscape] != 0) startDownAt = 0;
  if (startDownAt != 0 && KitMillis() - startDownAt >= startHoldMillis) {
    startDownAt = 0;
    if (!page.open && reachable && !KitPaused()) {
      openPage();
      startOpened = true;
      // Start's Enter is down already: it must not count as a press on the page.
      padWas[KitKeyEnter] = 1;
    }
  }
  // While Start may still become the page's, and while the Start that
  // opened it is held, its Enter is not the game's.
  if (startDownAt != 0 || startOpened) keys[KitKeyEnter] = KitHeldKeys()[KitKeyEnter];
  if (startTap) {
    startTap = false;
    if (reachable && !page.open) keys[KitKeyEnter] = 1;
  }
  // A game the host starts for the player (a ranked game's ticket came).
  if (enterOnce) {
    enterOnce = false;
    if (reachable && !page.open) keys[KitKeyEnter] = 1;
  }
}

// R on the title page asks the host for a ranked game, unless a game key
// is on R. True when it was taken.
bool rankedKey(const KitInput& key) {
  if (rankedHook == nullptr || key.code != uiRankedKey || !reachable || page.open || KitPaused()) return false;
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (choices.keys.key[g] == uiRankedKey) return false;
  }
  if (key.down && !key.repeat) rankedHook();
  return true;
}

// --- the program's own keys

// F11 and Alt+Enter switch between the window and fullscreen: true when the
// key was one of them, which then never reaches the game (Enter with Alt
// must not start a game).
bool fullscreenKey(const KitInput& key) {
  const bool enter = key.code == KitKeyEnter || key.code == KitKeyKeypadEnter;
  if (key.code != codeF11 && !enter) return false;
  if (!key.down) {
    if (!enter) return true;
    const bool held = enterHeldForFullscreen;
    enterHeldForFullscreen = false;
    return held;
  }
  if (enter) {
    if (enterHeldForFullscreen) return true;
    if (!key.alt) return false;
    enterHeldForFullscreen = true;
  }
  if (!key.repeat && KitToggleFullscreen()) tell(UiChangeFullscreen);
  return true;
}

void toggleMute() {
  KitPresentation next = KitPresentationNow();
  next.muted = !next.muted;
  KitSetPresentation(next);
  tell(UiChangeMuted);
  KitShowKeyedNotice("mute", uiMuteNotice(next.muted, choices.language).c_str(), true);
  // Halted, nothing presents by itself: show the mute's notice now.
  KitRedraw();
}

// P, Pause and M are the program's and never reach the game's key table: P
// and Pause toggle the pause, M the mute. True when the key was one.
bool ownKey(const KitInput& key) {
  const UiOwnKey own = uiOwnKey(key.code);
  if (own == UiOwnKeyNone) return false;
  if (key.down && !key.repeat) {
    if (own == UiOwnKeyPause) {
      togglePause();
    } else {
      toggleMute();
    }
  }
  return true;
}

// --- watching a replay

// After each event: a new press of Right or Left (keyboard or pad) changes
// the speed, of Space or Enter while paused asks for one step.
void watchKeys() {
  if (!view.watching()) return;
  const unsigned char* held = KitHeldKeys();
  const unsigned char* pads = KitPadKeys();
  bool speedChanged = false;
  for (int i = 0; i < 4; ++i) {
    const auto code = static_cast<std::size_t>(watchingKeys[i]);
    const bool down = (held[code] | pads[code]) != 0;
    const bool pressed = down && !wasDown[i];
    wasDown[i] = down;
    if (!pressed) continue;
    if (i == 0) {
      view.faster();
      speedChanged = true;
    } else if (i == 1) {
      view.slower();
      speedChanged = true;
    } else if (KitPaused()) {
      KitStepOnce();
    }
  }
  if (speedChanged) {
    KitSetFrameShowing(view.showEvery(), view.slotsPerFrame());
    KitSetLabel(view.label(choices.language).c_str());
  }
}

// --- the kit's hooks

bool input(const KitInput& in) {
  switch (in.kind) {
    case KitInputKey:
      if (fullscreenKey(in)) return true;
      // F12 is the program's and never the game's; its press asks for a picture.
      if (in.code == codeF12) {
        if (in.down && !in.repeat) KitTakePicture();
        return true;
      }
      if (pageKey(in)) return true;
      if (rankedKey(in)) return true;
      return ownKey(in);
    case KitInputGameKey:
      escapeWhilePaused();
      return false;
    case KitInputPad:
      if (pagePad(in)) return true;
      // A pad's Back let go alone toggles the pause.
      if (in.back) togglePause();
      escapeWhilePaused();
      return true;
    case KitInputHandled:
      watchKeys();
      return false;
    case KitInputWindowSized:
      tell(UiChangeScale);
      return false;
    case KitInputKeysLost:
      enterHeldForFullscreen = false;
      return false;
  }
  return false;
}

void news(KitNews what, const char* detail) {
  switch (what) {
    case KitNewsMissingFile:
      if (std::find(missingFiles.begin(), missingFiles.end(), detail) == missingFiles.end()) {
        missingFiles.emplace_back(detail);
      }
      KitShowKeyedNotice("missing", uiMissingFilesNotice(missingFiles, 78, choices.language).c_str(), false);
      break;
    case KitNewsNoSound:
      uiShowNotice(uiNoSoundNotice);
      break;
    case KitNewsSoundStarted:
      // A start with the remembered mute must not look like an unmuted one.
      if (KitPresentationNow().muted) {
        KitShowKeyedNotice("mute", uiMuteNotice(true, choices.language).c_str(), true);
      }
      break;
    case KitNewsStorageRefused:
    case KitNewsStorageShared:
    case KitNewsStorageFailed: {
      const std::string text = uiStorageNotice(what, detail, choices.language);
      std::fprintf(stderr, "zenvalo: %s\n", text.c_str());
      KitShowKeyedNotice("storage", text.c_str(), true);
      break;
    }
  }
}

// A picture that could not be saved: said on stderr in English, as every
// message there, and in the window in the player's language.
void pictureRefused(const std::string& reason) {
  std::fprintf(stderr, "zenvalo: %s\n", uiScreenshotRefusedNotice(reason, UiLanguageEnglish).c_str());
  KitShowNotice(uiScreenshotRefusedNotice(reason, choices.language).c_str(), KitNoticeKindProblem);
}

bool picturePath(std::string& path, std::string& error) {
  path = uiScreenshotPath(screenshotFolder, osLocalTimeNow(), error);
  if (path.empty()) {
    pictureRefused(error);
    error = uiScreenshotRefusedNotice(error, UiLanguageEnglish);
    return false;
  }
  return true;
}

void pictureTaken(const std::string& path, const std::string& error) {
  if (path.empty()) return;  // told already
  if (!error.empty()) {
    pictureRefused(error);
    return;
  }
  KitShowNotice(uiScreenshotSavedNotice(path, choices.language).c_str(), KitNoticeKindDone);
}

}  // namespace

void uiInstall(const UiChoices& chosen, UiChangeHook hook) {
  choices = chosen;
  changeHook = hook;
  KitSetPresentation(choices.presentation);
  KitSetPictureFrame(choices.frame);
  useKeys();
  kitHost = KitHost();
  kitHost.input = input;
  kitHost.keysRead = padStart;
  kitHost.news = news;
  kitHost.picturePath = picturePath;
  kitHost.pictureTaken = pictureTaken;
  kitHost.iconPicture = gameFile::chara;  // the player's craft is its first cell
  kitHost.packedFace = gameFile::packedFace;
  setHost();
}

void uiShowNotice(const UiText& text) { KitShowNotice(uiText(text, choices.language)); }

const UiChoices& uiChoices() { return choices; }

void uiSetOptionLimits(const UiOptionLimits& limits) { page.limits = limits; }

void uiSetScreenshotFolder(const std::string& folder) { screenshotFolder = folder; }

void uiSetOptionsReachable(bool on) { reachable = on; }

void uiSetRankedHook(UiRankedHook hook) { rankedHook = hook; }

void uiPressEnterOnce() { enterOnce = true; }

bool uiNameRefused(const std::string& reason) {
  if (!page.open) return false;
  page.refuseName(reason);
  showPage();
  return true;
}

void uiSetReplayProgress(long long pass, long long total) {
  view.pass = pass;
  view.total = total;
  KitSetLabel(view.label(choices.language).c_str());
}
