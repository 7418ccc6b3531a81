// What the program's entry tells the kit beyond the game's own calls: where
// the data folder is, how the picture reaches the screen, the sound level,
// and notices for the player. The game never calls these, so they never
// appear in a call log, and they change nothing the game plays. Both kits
// implement them (the headless kit honours the data folder and ignores the
// rest). Call them before KitInit unless a comment says otherwise.
#pragma once

// Folder that "resource/..." and "BGM/..." paths are read from; empty or null:
// the working folder (paths are used as given).
void KitSetDataFolder(const char* folder);
// How the picture reaches the screen for this run: scale 1 to 16 opens the
// window at that whole-number factor (0: as remembered, else the largest
// that fits the display); smooth 1 fills the window with filtered scaling,
// 0 keeps sharp whole-number steps; fullscreen 1 starts in fullscreen, 0 in
// a window (-1 for either: as remembered). Values given here win over the
// settings file for the run and are not written to it.
void KitSetDisplayOptions(int scale, int smooth, int fullscreen);
