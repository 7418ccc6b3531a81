// Where the game's files are: the data folder (resource/ and BGM/) and the
// save folder (data.dat). Portable, as a source or unpacked copy is played:
// the working folder (else the program's own folder) holds the game's files
// in resource/ and BGM/, and everything is read and written there; a
// resource/ folder without them counts only when nothing is installed.
// Installed: the data folder is found beside the program
// (<prefix>/games/zenvalo reads <prefix>/share/games/velsora, so a moved or
// DESTDIR install works) or at the compiled-in install path, and data.dat is
// kept in $XDG_DATA_HOME/velsora (~/.local/share/velsora).
// On Windows a program is started from shortcuts and Explorer, whose working
// folder means nothing: portable there is resource\ beside the program, and
// everything is kept beside it; installed keeps data.dat in %APPDATA%\Velsora.
// No SDL and no system calls but the OS seam's, so the choice is tested on
// real folders.
#pragma once

#include <string>
#include <vector>

struct ProgramOptions;

// Everything the choice depends on, gathered once at start.
struct FolderSources {
  std::string dataDirOption;               // --data-dir; empty: not given
  std::string saveDirOption;               // --save-dir; empty: not given
  std::string workingFolder = ".";         // looked at for resource/
  std::string executable;                  // the running program's absolute path; empty: unknown
  std::string dataBesideProgram;           // data folder relative to the program's folder
  std::string installedDataDir;            // the compiled-in install path
  std::string userDataFolder;              // the player's data files (osUserFolder); empty: unknown
  std::string userFolderName = "velsora";  // the game's own folder below userDataFolder
  bool portableBesideProgram = false;  // resource/ beside the program, not the working folder, makes it portable
};

struct Folders {
  std::string dataDir;  // empty: the working folder
  std::string saveDir;  // empty: the working folder
  bool portable = false;
  bool dataFound = false;
  // The data folders looked at, in order, as shown to the player.
  std::vector<std::string> tried;
};

Folders chooseFolders(const FolderSources& sources);

// The sources of this process: the options, the OS seam (working folder,
// the program's own file, the player's data folder) and the paths the build
// compiled in.
FolderSources currentFolderSources(const ProgramOptions& options);

// What to tell the player when no data folder was found (ends with a
// newline).
std::string missingDataMessage(const Folders& folders);

// "/usr/games/../share/x" -> "/usr/share/x": "." and ".." taken out by name,
// which is right for a path whose links are already resolved (as
// /proc/self/exe gives it).
std::string lexicallyNormal(const std::string& path);
