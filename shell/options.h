// The command line of zenvalo, parsed with getopt_long: the program's own
// options and the settings' (their rows in the settings table). Every option
// changes how the game reaches the player (folders, window, sound, words,
// recording); none changes what it plays.
#pragma once

#include <cstdio>
#include <string>

#include "shell/settings.h"

struct ProgramOptions {
  // Folder holding resource/ and BGM/; empty: found as usual.
  std::string dataDir;
  // Folder holding data.dat (and last-game.replay); empty: found as usual.
  std::string saveDir;
  // The settings chosen for this run (window, scaling, sound, the pages'
  // language), each in its row's range of the settings table; -1: as
  // remembered.
  SettingChoices settings;
  // Replay file to write the session to, or to play back; empty: none.
  std::string recordFile;
  std::string replayFile;
  // The scoreboard's server and the player's name for this run (--server,
  // --name; an empty server switches ranked play off); not given: as the
  // settings file says.
  std::string server;
  bool serverGiven = false;
  std::string name;
  bool nameGiven = false;
};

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
