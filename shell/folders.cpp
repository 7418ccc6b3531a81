// The data and save folders (see shell/folders.h).
#include "shell/folders.h"

#include "game/game_files.h"
#include "kit/os/os.h"
#include "shell/options.h"

#ifndef VELSORA_DATA_BESIDE_PROGRAM
#define VELSORA_DATA_BESIDE_PROGRAM "../share/games/velsora"
#endif
#ifndef VELSORA_INSTALLED_DATA_DIR
#define VELSORA_INSTALLED_DATA_DIR "/usr/local/share/games/velsora"
#endif
// The game's folder below the player's data and config folders.
#ifndef VELSORA_USER_FOLDER_NAME
#define VELSORA_USER_FOLDER_NAME "velsora"
#endif
// 1 where programs start from shortcuts (Windows): portable means resource/
// beside the program.
#ifndef VELSORA_PORTABLE_BESIDE_PROGRAM
#define VELSORA_PORTABLE_BESIDE_PROGRAM 0
#endif

namespace {

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A data folder is one that holds resource/.
bool holdsData(const std::string& folder) { return osIsFolder(join(folder, "resource")); }

// A folder counts as a portable copy only when it holds every file the game
// loads (game/game_files.h): a stray resource/ folder in the home folder,
// where desktop menus start programs, must not hide the installed data.
bool holdsGameFiles(const std::string& folder) {
  for (const char* name : gameFiles) {
    if (!osPathExists(join(folder, name))) return false;
  }
  return true;
}

std::string programFolder(const std::string& executable) {
  const std::string::size_type slash = executable.find_last_of("/\\");
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : executable.substr(0, slash);
}

std::string saveFolderFor(const FolderSources& sources) {
  if (sources.userDataFolder.empty()) return std::string();
  return join(sources.userDataFolder, sources.userFolderName);
}

}  // namespace

std::string lexicallyNormal(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? "/" : "") + parts[i];
  return out.empty() ? std::string(".") : out;
}

Folders chooseFolders(const FolderSources& sources) {
  Folders folders;
  // Portable: the game's files in the working folder, else beside the
  // program (an unpacked copy started from elsewhere; where programs start
  // from shortcuts, only there); everything is read and written there.
  // `portableFolder` is empty for the working folder.
  const std::string besideProgram = programFolder(sources.executable);
  const std::string firstLook = sources.portableBesideProgram ? besideProgram : sources.workingFolder;
  std::string portableFolder;
  if (!sources.portableBesideProgram && holdsGameFiles(sources.workingFolder)) {
    folders.portable = true;
  } else if (!besideProgram.empty() && holdsGameFiles(besideProgram)) {
    folders.portable = true;
    portableFolder = besideProgram;
  }
  folders.saveDir = !sources.saveDirOption.empty() ? sources.saveDirOption
                    : folders.portable             ? portableFolder
                                                   : saveFolderFor(sources);
  if (!sources.dataDirOption.empty()) {
    // Named by the player: used even without resource/, so that the kit
    // names the missing files; the message below says why.
    folders.dataDir = sources.dataDirOption;
    folders.tried.push_back(sources.dataDirOption);
    folders.dataFound = holdsData(sources.dataDirOption);
    return folders;
  }
  folders.tried.push_back(firstLook);
  if (folders.portable) {
    folders.dataDir = portableFolder;
    folders.dataFound = true;
    return folders;
  }
  std::vector<std::string> candidates;
  if (!sources.executable.empty() && !sources.dataBesideProgram.empty()) {
    candidates.push_back(lexicallyNormal(join(programFolder(sources.executable), sources.dataBesideProgram)));
  }
  if (!sources.installedDataDir.empty()) candidates.push_back(lexicallyNormal(sources.installedDataDir));
  for (const std::string& candidate : candidates) {
    bool seen = false;
    for (const std::string& t : folders.tried) seen = seen || t == candidate;
    if (seen) continue;
    folders.tried.push_back(candidate);
    if (holdsData(candidate)) {
      folders.dataDir = candidate;
      folders.dataFound = true;
      return folders;
    }
  }
  // Nothing installed: the portable place with resource/ but some of the
  // game's files missing is a damaged portable copy, played as before (the
  // kit names what is missing).
  if (!firstLook.empty() && holdsData(firstLook)) {
    folders.portable = true;
    const std::string kept = sources.portableBesideProgram ? firstLook : std::string();
    folders.saveDir = !sources.saveDirOption.empty() ? sources.saveDirOption : kept;
    folders.dataDir = kept;
    folders.dataFound = true;
  }
  return folders;
}

FolderSources currentFolderSources(const ProgramOptions& options) {
  FolderSources sources;
  sources.dataDirOption = options.dataDir;
  sources.saveDirOption = options.saveDir;
  sources.workingFolder = osWorkingFolder();
  sources.executable = osExecutablePath();
  sources.dataBesideProgram = VELSORA_DATA_BESIDE_PROGRAM;
  sources.installedDataDir = VELSORA_INSTALLED_DATA_DIR;
  sources.userDataFolder = osUserFolder(OsUserFolderData);
  sources.userFolderName = VELSORA_USER_FOLDER_NAME;
  sources.portableBesideProgram = VELSORA_PORTABLE_BESIDE_PROGRAM != 0;
  return sources;
}

std::string missingDataMessage(const Folders& folders) {
  std::string message;
  if (!folders.dataDir.empty()) {
    message = "zenvalo: the data folder " + folders.dataDir + " holds no resource/ folder";
  } else {
    message = "zenvalo: no data folder found; none of these holds resource/:";
    for (const std::string& t : folders.tried) message += " " + t;
  }
  return message + "; starting without pictures, sounds and music (--data-dir DIR names the folder)\n";
}
