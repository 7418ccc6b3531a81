#include "shell/screenshot_folder.h"

#include <vector>

#include "kit/os/os.h"

#include <cstdio>
#include <cstdlib>

#include "shell/folders.h"

namespace {

// XDG_PICTURES_DIR="$HOME/Bilder" as xdg-user-dirs writes it: a quoted
// absolute path or one starting with $HOME/. Anything else is ignored, as
// the format says.
std::string picturesFromUserDirs(const std::string& text, const std::string& home) {
  const std::string key = "XDG_PICTURES_DIR=\"";
  std::string found;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.compare(0, key.size(), key) != 0) continue;
    const std::string::size_type close = line.find('"', key.size());
    if (close == std::string::npos) continue;
    std::string value = line.substr(key.size(), close - key.size());
    if (value.compare(0, 6, "$HOME/") == 0 && !home.empty()) {
      value = home + value.substr(5);
    } else if (value == "$HOME" && !home.empty()) {
      value = home;
    }
    if (!value.empty() && value[0] == '/') found = value;
  }
  return found;
}

}  // namespace

std::string chooseScreenshotFolder(const Folders& folders, const PictureSources& sources) {
  if (folders.portable) {
    if (!folders.saveDir.empty()) return folders.saveDir;
    return sources.workingFolder.empty() ? std::string(".") : sources.workingFolder;
  }
  std::string pictures;
  if (!sources.xdgPicturesDir.empty() && sources.xdgPicturesDir[0] == '/') {
    pictures = sources.xdgPicturesDir;
  } else {
    pictures = picturesFromUserDirs(sources.userDirsFile, sources.home);
  }
  if (pictures.empty() && !sources.home.empty()) pictures = sources.home + "/Pictures";
  if (pictures.empty()) return std::string();
  while (pictures.size() > 1 && pictures.back() == '/') pictures.pop_back();
  return (pictures == "/" ? std::string() : pictures) + "/Velsora";
}

PictureSources currentPictureSources(const std::string& home, const std::string& workingFolder) {
  PictureSources sources;
  sources.home = home;
  sources.workingFolder = workingFolder;
  if (const char* pictures = std::getenv("XDG_PICTURES_DIR")) sources.xdgPicturesDir = pictures;
  const std::string config = osUserFolder(OsUserFolderConfig);
  if (config.empty()) return sources;
  // A few lines; anything past 64 KiB is not such a file. Only a regular
  // file is read, so a FIFO named like it cannot hold up the start.
  std::vector<unsigned char> bytes;
  std::string reason;
  if (osReadRegularFile(config + "/user-dirs.dirs", 65536, 65536, bytes, reason)) {
    sources.userDirsFile.assign(bytes.begin(), bytes.end());
  }
  return sources;
}
