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
// How the picture reaches the screen for this run: scale 1 to 16 opens the
// window at that whole-number factor (0: as remembered, else the largest
// that fits the display); smooth 1 fills the window with filtered scaling,
// 0 keeps sharp whole-number steps; fullscreen 1 starts in fullscreen, 0 in
// a window (-1 for either: as remembered). Values given here win over the
// settings file for the run and are not written to it.
void KitSetDisplayOptions(int scale, int smooth, int fullscreen);

// Sound for this run: mute 1 or 0 and volume 0 to 100; -1 for either: as
// remembered in the settings file (by default unmuted, 100). A volume given
// here is remembered for later runs; mute is for this run only (the M key
// toggles it during a run, and that is remembered).
void KitSetSoundOptions(int mute, int volume);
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
// frame around the field in fullscreen, and the keyboard key pressing each
// game key (DirectInput codes in the order of kit/kit_keymap.h's
// KitGameKey; the game still reads its own codes). Set before KitInit or
// at any time; the hook hears every change the player made on the page.
struct KitPlayerChoices {
  int language = 0;
  bool frame = false;
  int keys[8] = {0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x39, 0x2C, 0x2E};
};
void KitSetPlayerChoices(const KitPlayerChoices& choices);
using KitPlayerChoicesHook = void (*)(const KitPlayerChoices& now);
void KitSetPlayerChoicesHook(KitPlayerChoicesHook hook);
// Whether the game shows its title page now, where O opens the options page
// (it opens from the pause too). The frame loop says so at every pass.
void KitSetOptionsReachable(int reachable);
