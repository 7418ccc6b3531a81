// Where the game keeps its own files ("data.dat", and a recording of the last
// game): the working folder unless the entry names another folder (an
// installed game keeps them in the player's data folder). Only the folder
// changes, never the file names or their contents. The simulator never sets
// it.
#pragma once

#include <string>

// Empty or null: the working folder (names used as given).
void setSaveFolder(const char* folder);
const std::string& saveFolder();

// The path of a file of the save folder, e.g. savePath("data.dat").
std::string savePath(const char* name);

// Makes the save folder, and any missing folder above it, with mode 0700
// (private to the player). True when it is a folder afterwards; always true
// for the working folder; else false with `error` naming the folder that
// could not be made and why.
bool makeSaveFolder(std::string& error);
