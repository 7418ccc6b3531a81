// The command line of zenvalo: one table of options, parsed with getopt_long.
// Every option changes how the game reaches the player (folders, window, sound,
// recording); none changes what it plays.
#pragma once

#include <cstdio>
#include <string>

struct ProgramOptions {
  // Folder holding resource/ and BGM/; empty: found as usual.
  std::string dataDir;
  // Folder holding data.dat (and last-game.replay); empty: found as usual.
  std::string saveDir;
  // Whole-number scale of the 640x480 picture, 1 to 16; 0: as remembered or
  // the largest that fits the display.
  int scale = 0;
  // -1: as remembered; 0 or 1: set for this run.
  int smooth = -1;
  int fullscreen = -1;
  int mute = -1;
  // 0 to 100; -1: as remembered.
  int volume = -1;
  // Replay file to write the session to, or to play back; empty: none.
  std::string recordFile;
  std::string replayFile;
  // The words on the pages; -1: as remembered (Japanese by default).
  int language = -1;
};

enum Language { LanguageJapanese = 0, LanguageEnglish = 1 };

enum OptionsResult {
  OptionsResultRun = 0,     // start the game with these options
  OptionsResultDone = 1,    // --help or --version printed: exit 0
  OptionsResultInvalid = 2  // message printed on stderr: exit 2
};

// Parses argv. --help and --version print to `out`; a fault prints one line
// naming it and "Try 'zenvalo --help'" to `err`. Never opens a window.
OptionsResult parseProgramOptions(int argc, char** argv, ProgramOptions& options, std::FILE* out, std::FILE* err);

// The version, as the build gives it.
const char* programVersion();
