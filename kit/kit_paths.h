// Where the kit reads the game's pictures, sounds and music from. The game
// names them by paths in a few folders of its own; the host may say, through
// KitSetDataFolder (kit/kit_host.h), that these folders live elsewhere (an
// installed data folder). Both kits resolve paths here, so the name the game
// passed (and the call log) never changes, only the file that is opened.
// No SDL here.
#pragma once

#include <string>

// The file to open for a path the game passed: the path itself, or, when a
// data folder is set and the path starts with one of the host's folders,
// that path below the data folder. Other paths are used as given.
std::string kitDataPath(const char* path);
