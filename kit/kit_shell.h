// What the program's entry tells the kit beyond the game's own calls: where
// the data folder is, how the picture reaches the screen, the sound level,
// and notices for the player. The game never calls these, so they never
// appear in a call log, and they change nothing the game plays. Both kits
// implement them (the headless kit honours the data folder and ignores the
// rest). Call them before KitInit unless a comment says otherwise.
#pragma once

// Folder that "resource/..." and "BGM/..." paths are read from; empty or null:
// the working folder (paths are used as given). One implementation for both
// kits, in kit/kit_paths.cpp; the call log keeps the game's own names.
void KitSetDataFolder(const char* folder);
// How the picture reaches the player, as the shell chose it (from its
// settings and the command line); the kit keeps no settings of its own.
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
// Before KitInit: what the run starts with. After it (the player changed a
// choice while the game runs): fullscreen, volume and mute apply at once,
// scale resizes a window that is not fullscreen; smoothing applies from the
// next start. Values out of range are clamped.
void KitSetPresentation(const KitPresentation& presentation);
// What the player changed through the kit's own keys and the window.
enum KitPresentationChange {
  KitPresentationChangeFullscreen = 0,  // F11, Alt+Enter
  KitPresentationChangeMuted,           // M
  KitPresentationChangeScale,           // a window the player sized, as its factor
  KitPresentationChangeSmooth,          // the options page
  KitPresentationChangeVolume,          // the options page: either level
};
// Called with the change and the whole presentation after it, so the shell
// can keep it; null (the default): changes are not reported. May be set at
// any time. Never called for what KitSetPresentation set.
using KitPresentationHook = void (*)(KitPresentationChange change, const KitPresentation& now);
void KitSetPresentationHook(KitPresentationHook hook);
// Shows `text` across the top of the window for five seconds, over the
// presented picture only (never in the game's picture). May be called before
// KitInit (shown from the first frame on) and at any time after; the caller
// says it on stderr as well where that matters.
void KitShowNotice(const char* text);
// Called at every key read with the bytes the game is about to get, which the
// hook may record or replace: from KitGetKeyStates with code -1 and all 256
// bytes (a new pass of the frame loop begins), from KitCheckKey with the
// code and its one byte. Replays record and substitute keys through it; null
// (the default): none. May be set at any time.
using KitKeyReadHook = void (*)(int code, unsigned char* keys);
void KitSetKeyReadHook(KitKeyReadHook hook);
// Folder the screenshot key (F12) saves the game's picture to, made when
// first needed; empty or null: there is none, and the key says so in a
// notice. May be set at any time.
void KitSetScreenshotFolder(const char* folder);
// While a replay is watched, the pass it plays and its number of passes
// (called at each pass; total 0: none is watched). The kit then shows
// "REPLAY" with the progress over the picture, and its own keys set the
// watching speed: Right faster (x2, x4), Left slower (x1/2, x1/4), and while
// paused Space or Enter (a pad's South) steps one frame.
void KitSetReplayProgress(long long pass, long long total);
// The player's choices the options page changes beyond how the picture
// reaches the screen: the words on the pages (0 Japanese, 1 English), a
// thin frame around the field where bars surround it (fullscreen, a sized
// window; on unless switched off), and the keyboard key pressing each
// game key (DirectInput codes in the order of kit/kit_keymap.h's
// KitGameKey; the game still reads its own codes). Set before KitInit or
// at any time; the hook hears every change the player made on the page.
struct KitPlayerChoices {
  int language = 0;
  bool frame = true;
  int keys[8] = {0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x39, 0x2C, 0x2E};
  // The pad button pressing each game key, in SDL's numbering of game
  // controller buttons (D-pad, South, West, right and left shoulders).
  int padButtons[8] = {11, 12, 13, 14, 0, 2, 10, 9};
};
void KitSetPlayerChoices(const KitPlayerChoices& choices);
using KitPlayerChoicesHook = void (*)(const KitPlayerChoices& now);
void KitSetPlayerChoicesHook(KitPlayerChoicesHook hook);
// Whether the game shows its title page now, where O opens the options page
// (it opens from the pause too). The frame loop says so at every pass.
void KitSetOptionsReachable(int reachable);
