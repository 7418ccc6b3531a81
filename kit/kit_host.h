// What the program above the kit (the host) gives it beyond the game's own
// calls, and the primitives it drives it with: where the data folder is,
// how the picture reaches the screen, the keys the game reads for each key
// pressed, the host's hook for every input, notices and a panel drawn over
// the picture from texts the host hands it. The kit decides nothing here:
// which key pauses, what a page says, what a picture is named are the
// host's. The game never calls these, so they never appear in a call log,
// and they change nothing the game plays. Both kits implement them (the
// headless kit honours the data folder and ignores the rest).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_notices.h"
#include "kit/kit_pad.h"

// The folder that paths starting with one of `below` (e.g. "pictures/") are
// read from; empty or null: the working folder (paths are used as given).
// One implementation for both kits, in kit/kit_paths.cpp; the call log
// keeps the game's own names.
void KitSetDataFolder(const char* folder, const std::vector<std::string>& below);

// How the picture reaches the player, as the host chose it; the kit keeps
// no settings of its own.
struct KitPresentation {
  // 1 to 16: the window opens at that whole-number factor; 0: the largest
  // that fits the display.
  int scale = 0;
  // Filtered scaling filling the window; false: sharp whole-number steps.
  bool smooth = false;
  bool fullscreen = false;
  // 0 to 100: the music's level and the effects' level.
  int musicVolume = 100;
  int effectsVolume = 100;
  bool muted = false;
  // The scale was asked for (the command line): the window opens at it even
  // when larger than the display. Otherwise (a remembered scale, sized on a
  // larger display perhaps) no larger than what fits.
  bool scaleAsked = false;
};
// Before KitInit: what the run starts with. After it: fullscreen, volume and
// mute apply at once, scale resizes a window that is not
// fullscreen; smoothing applies from the next start. Values out of range are
// clamped.
void KitSetPresentation(const KitPresentation& presentation);
// What the kit runs with now: as last set, with a fullscreen the system
// refused left as it was and the fullscreen switch and the player's sizing
// of the window since.
KitPresentation KitPresentationNow();
// The window's whole factor now, and the largest one that fits the display
// it is on; 0 outside KitInit..KitEnd.
int KitWindowFactor();
int KitFitFactor();
// Switches between the window and fullscreen, as the window system has it
// now; true when it switched (the result shows in KitPresentationNow).
bool KitToggleFullscreen();
// A thin frame around the picture where bars surround it (fullscreen, a
// sized window); shown unless switched off. At any time.
void KitSetPictureFrame(bool shown);

// Shows `text` across the top of the window for five seconds, over the
// presented picture only (never in the game's picture), on a band whose
// colour tells its kind. May be called before KitInit (shown from the first
// frame on) and at any time after.
void KitShowNotice(const char* text, KitNoticeKind kind = KitNoticeKindProblem);
// The same under its own key: a later notice of that key still on screen
// takes the new text and kind; with `restart` its five seconds start again.
void KitShowKeyedNotice(const char* key, const char* text, bool restart,
                        KitNoticeKind kind = KitNoticeKindProblem);

// Called at every key read with the bytes the game is about to get, which the
// hook may record or replace: from KitGetKeyStates with code -1 and all 256
// bytes (a new pass of the frame loop begins), from KitCheckKey with the
// code and its one byte. Replays record and substitute keys through it; null
// (the default): none. May be set at any time.
using KitKeyReadHook = void (*)(int code, unsigned char* keys);
void KitSetKeyReadHook(KitKeyReadHook hook);

// What the kit hands up, in the order it happens.
enum KitInputKind {
  // A keyboard key (code: its DirectInput code, never 0) went down
  // (repeat: again, held), or up; alt: an Alt key is held.
  KitInputKey = 0,
  // A key the host left to the game, after the kit set the code the game
  // reads for it (code) in the game's keys.
  KitInputGameKey,
  // A pad's event: code the button pressed or let go (KitPadButton's
  // numbers), -1 for a stick, a trigger or a pad come or gone; back: the
  // pad's Back was let go without Start during the hold.
  KitInputPad,
  // Every event handled so far.
  KitInputHandled,
  // The player sized the window: code its whole factor.
  KitInputWindowSized,
  // Every key was let go unseen (another window took the keyboard).
  KitInputKeysLost,
};
struct KitInput {
  KitInputKind kind = KitInputKey;
  int code = 0;
  bool down = false;
  bool repeat = false;
  bool alt = false;
  bool back = false;
};

// What a piece of news from the kit is about.
enum KitNews {
  KitNewsMissingFile = 0,  // a file the game asked for could not be read (detail: its name)
  KitNewsNoSound,          // there is no sound device: sounds are silent
  KitNewsSoundStarted,     // the sound started, with the presentation's levels and mute
  // The platform's keeping of the files the program saves (a page's browser
  // storage); until the program ends they stay in memory either way:
  KitNewsStorageRefused,  // no storage at all (detail: the platform's reason)
  KitNewsStorageShared,   // another running copy keeps them: this one's are not kept
  KitNewsStorageFailed,   // a saved file was not kept (detail: the platform's reason)
};

struct KitHost {
  // Every input; for KitInputKey the answer says whether the host took the
  // key (it then never reaches the game's keys), otherwise it is not used.
  bool (*input)(const KitInput& input) = nullptr;
  // At each read of the whole key table, before the key read hook: the host
  // may change what the game is about to get.
  void (*keysRead)(unsigned char* keys) = nullptr;
  void (*news)(KitNews news, const char* detail) = nullptr;
  // A picture asked for with KitTakePicture is due: the file to write it to,
  // or false with the reason; then what came of it (error empty: saved).
  bool (*picturePath)(std::string& path, std::string& error) = nullptr;
  void (*pictureTaken)(const std::string& path, const std::string& error) = nullptr;
  // Drawn over the picture while paused or while the window is inactive,
  // and a smaller line under it (empty: none). Set again to change them.
  std::string pauseMarker;
  std::string pauseHint;
  // The window's icon: the top-left 32x32 square of this picture (a path
  // in the data folder); empty or unreadable: the system's default.
  std::string iconPicture;
  // The face the program packs for texts (a path in the data folder), used
  // where the system has no fonts of its own (a page).
  std::string packedFace;
};
// May be set at any time; the default does nothing with any input. News
// told before a host hears them (a page's, found before the program began)
// are handed to the first that does.
void KitSetHost(const KitHost& host);

// For each DirectInput code, the code the game reads while that key is
// down; 0: none. 256 bytes, copied; null: every key as itself.
void KitSetKeyTranslation(const unsigned char* table);
// The pad buttons pressing the pad's eight keys.
void KitSetPadButtons(const KitPadButtons& buttons);
// The keys the game's key table holds now and the keys the pads press, 256
// bytes each (outside KitInit..KitEnd: all up).
const unsigned char* KitHeldKeys();
const unsigned char* KitPadKeys();
// Lets go of every key held for the game.
void KitForgetKeys();
// Milliseconds of the kit's clock.
std::uint64_t KitMillis();

// The pause: the game halts at its next flip, the picture shown with the
// pause marker, until the pause ends (or the window is closed).
void KitSetPaused(bool paused);
bool KitPaused();
// While paused: one pass of the game runs and its frame is shown.
void KitStepOnce();
// Ends the program as the window's closing does.
void KitClose();
// While halted: the picture is presented again now (a notice changed).
void KitRedraw();
// Which flips show their frame: every `every`-th one (1: each), each shown
// frame staying `slots` frame slots on screen.
void KitSetFrameShowing(int every, int slots);
// The next present saves the game's picture as a PNG (see KitHost).
void KitTakePicture();

// A page over the picture: a title, lines of a name and a value (the
// selected one stands out), and a hint below them (highlighted: a word of
// refusal). While a page is shown the game halts at its flips as when
// paused, without the marker. No title and no lines: none.
struct KitPanelLine {
  std::string name;
  std::string value;
  bool selected = false;
};
struct KitPanel {
  std::string title;
  std::vector<KitPanelLine> lines;
  std::string hint;
  bool hintHighlighted = false;
};
void KitSetPanel(const KitPanel& panel);
// A label in the picture's bottom-left corner; empty: none.
void KitSetLabel(const char* text);
