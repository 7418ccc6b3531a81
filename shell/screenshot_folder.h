// Where the screenshot key saves pictures: the player's pictures folder
// ($XDG_PICTURES_DIR, as the environment or ~/.config/user-dirs.dirs names
// it, else ~/Pictures) with a Velsora folder in it; a portable copy keeps
// them in its save folder, beside data.dat. No SDL: tested on its own.
#pragma once

#include <string>

struct Folders;

struct PictureSources {
  std::string xdgPicturesDir;  // $XDG_PICTURES_DIR as set; empty: not set
  std::string userDirsFile;    // the text of user-dirs.dirs; empty: none
  std::string home;            // the player's home folder; empty: unknown
  std::string workingFolder;   // absolute; the save folder of a portable copy
};

// The folder, or empty when there is none to be had (no home folder): the
// key then says so in a notice.
std::string chooseScreenshotFolder(const Folders& folders, const PictureSources& sources);

// The sources of this process: the environment and the user-dirs file in
// $XDG_CONFIG_HOME (or ~/.config).
PictureSources currentPictureSources(const std::string& home, const std::string& workingFolder);
