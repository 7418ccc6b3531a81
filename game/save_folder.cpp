// The save folder (see game/save_folder.h).
#include "game/save_folder.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

std::string folderName;

bool isFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void setSaveFolder(const char* folder) {
  folderName = folder == nullptr ? std::string() : std::string(folder);
  while (folderName.size() > 1 && folderName.back() == '/') folderName.pop_back();
}

const std::string& saveFolder() { return folderName; }

std::string savePath(const char* name) {
  if (folderName.empty()) return name;
  if (folderName == "/") return "/" + std::string(name);
  return folderName + "/" + name;
}

bool makeSaveFolder() {
  if (folderName.empty() || isFolder(folderName)) return true;
  // Each missing folder from the top down; one made meanwhile by another
  // program (EEXIST) is fine as long as it is a folder.
  for (std::string::size_type slash = folderName.find('/', 1);; slash = folderName.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? folderName : folderName.substr(0, slash);
    if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return isFolder(folderName);
}
