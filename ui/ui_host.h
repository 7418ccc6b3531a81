// The program's pages and keys, installed as the kit's host: the program's
// own keys (P and Pause, M, F11 and Alt+Enter, F12, Escape while paused,
// a pad's Back), the options page (O on the title page or from the pause, a
// pad's Start held there) and what it changes, the player's key map, the
// replay being watched (its label, speeds and steps), screenshot names and
// the notices' texts. The kit hands up neutral events; the words and the
// policy are here. No SDL: the whole of it runs on the kit's interface.
#pragma once

#include <string>

#include "kit/kit_host.h"
#include "ui/ui_keymap.h"
#include "ui/ui_language.h"
#include "ui/ui_options_page.h"

// What the player can change while the game runs.
struct UiChoices {
  KitPresentation presentation;
  // The words on the pages: 0 Japanese, 1 English.
  int language = 0;
  // A thin frame around the field where bars surround it.
  bool frame = true;
  UiKeyMap keys;
  UiPadButtonMap pads;
  // The scoreboard: its address (empty: ranked play off), the player's
  // name, and ranked (0) or daily (1) games.
  std::string server;
  std::string name;
  int mode = 0;
};

// What a change was about.
enum UiChange {
  UiChangeFullscreen = 0,  // F11, Alt+Enter, the options page
  UiChangeMuted,           // M, the options page
  UiChangeScale,           // a window the player sized, as its factor; the page
  UiChangeSmooth,          // the options page
  UiChangeVolume,          // the options page: either level
  UiChangePlayerChoices,   // the options page: the language, the frame, the keys
  UiChangeScoreboard,      // the options page: the scoreboard's address, the name, the mode
};
// Called with the change and all the choices after it; the presentation is
// the kit's as it runs now.
using UiChangeHook = void (*)(UiChange change, const UiChoices& now);

// Before KitInit: the run's choices go to the kit, and the program's pages
// and keys become the kit's host; `hook` hears every change the player made.
void uiInstall(const UiChoices& choices, UiChangeHook hook);
// The choices as they are now.
const UiChoices& uiChoices();
// Shows a notice of a problem in the player's language (as chosen now).
void uiShowNotice(const UiText& text);
// The values the options page's entries step through (the host's settings
// table has them); until given, the entries that step keep their values.
void uiSetOptionLimits(const UiOptionLimits& limits);
// Folder the screenshot key (F12) saves the game's picture to, made when
// first needed; empty: there is none, and the key says so in a notice.
void uiSetScreenshotFolder(const std::string& folder);
// Whether the game shows its title page now, where O opens the options page
// (it opens from the pause too). The frame loop says so at every pass.
void uiSetOptionsReachable(bool reachable);
// R on the title page (where O opens the options page) calls `hook`, unless
// a game key is on R; null (the default): R is as any other key.
using UiRankedHook = void (*)();
void uiSetRankedHook(UiRankedHook hook);
// The scoreboard refused the player's name: while the options page is
// open, it shows `reason` with the name open for typing again (true);
// else nothing is shown (false) and the caller tells it otherwise.
bool uiNameRefused(const std::string& reason);
// The game reads Enter at its next key read, if the title page is still
// shown: a game the host starts for the player.
void uiPressEnterOnce();
// While a replay is watched, the pass it plays and its number of passes
// (called at each pass; total 0: none is watched). The label shows the
// progress over the picture, and the watching keys set the speed: Right
// faster (x2, x4), Left slower (x1/2, x1/4), and while paused Space or Enter
// (a pad's South) steps one frame.
void uiSetReplayProgress(long long pass, long long total);
