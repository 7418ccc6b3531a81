// Where the screenshot key saves: the player's pictures folder as the
// environment or user-dirs.dirs names it, ~/Pictures, or a portable copy's
// save folder.
#include <gtest/gtest.h>

#include <string>

#include "shell/folders.h"
#include "shell/screenshot_folder.h"

namespace {

// Empty strings stand for an unset source; an empty expected means no folder could be chosen.
struct Case {
  const char* what;
  bool portable;
  const char* saveDir;
  const char* xdgPictures;
  const char* userDirs;
  const char* home;
  const char* expected;
};

// Portable copies take the save folder or else the working folder and ignore every pictures
// source; otherwise an absolute XDG_PICTURES_DIR wins with its trailing slash dropped, then a
// user-dirs line with $HOME expanded or absolute, then home's Pictures, each with Velsora added;
// relative or unterminated values are skipped.
const Case cases[] = {
    {"environment", false, "/h/.local/share/velsora", "/pics", "", "/h", "/pics/Velsora"},
    {"environment wins over the file", false, "", "/pics/", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/h",
     "/pics/Velsora"},
    {"relative environment is ignored", false, "", "pics", "", "/h", "/h/Pictures/Velsora"},
    {"user-dirs with $HOME", false, "", "", "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/h",
     "/h/Bilder/Velsora"},
    {"user-dirs absolute", false, "", "", "XDG_MUSIC_DIR=\"/m\"\nXDG_PICTURES_DIR=\"/srv/p\"\n", "/h",
     "/srv/p/Velsora"},
    {"user-dirs relative is ignored", false, "", "", "XDG_PICTURES_DIR=\"Bilder\"\n", "/h", "/h/Pictures/Velsora"},
    {"user-dirs unterminated is ignored", false, "", "", "XDG_PICTURES_DIR=\"/p\n", "/h", "/h/Pictures/Velsora"},
    {"home only", false, "", "", "", "/h", "/h/Pictures/Velsora"},
    {"no home at all", false, "", "", "", "", ""},
    {"portable: the working folder", true, "", "/pics", "", "/h", "/work"},
    {"portable with --save-dir", true, "/saves", "/pics", "", "/h", "/saves"},
};

TEST(ScreenshotFolder, ChosenForEachSource) {
  for (const Case& c : cases) {
    Folders folders;
    folders.portable = c.portable;
    folders.saveDir = c.saveDir;
    PictureSources sources;
    sources.xdgPicturesDir = c.xdgPictures;
    sources.userDirsFile = c.userDirs;
    sources.home = c.home;
    // Every case shares /work as the working folder, which a portable copy without a save folder
    // uses.
    sources.workingFolder = "/work";
    EXPECT_EQ(chooseScreenshotFolder(folders, sources), c.expected) << c.what;
  }
}

}  // namespace
