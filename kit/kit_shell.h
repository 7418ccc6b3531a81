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
