// Where the save files live ("data.dat" and "last-game.replay"): the working
// folder unless the entry points them elsewhere, for example at a private
// folder while a replay is watched, so the player's own files never change.
#pragma once

#include <string>

// Empty or null: the working folder.
void setSaveFolder(const char* folder);

// The path of a save file with that name in the save folder.
std::string savePath(const char* fileName);
