// The save folder (see game/save_folder.h).
#include "game/save_folder.h"

#include "kit/os/os.h"

namespace {

std::string folderName;

}  // namespace

// Trailing slashes are dropped but a lone "/" stays, so "saves//" becomes "saves" and savePath can
// add exactly one slash.
void setSaveFolder(const char* folder) {
  folderName = folder == nullptr ? std::string() : std::string(folder);
  while (folderName.size() > 1 && folderName.back() == '/') folderName.pop_back();
}

const std::string& saveFolder() { return folderName; }

std::string savePath(const char* name) {
  if (folderName.empty()) return name;
  // The root folder gives "/data.dat", not "//data.dat".
  if (folderName == "/") return "/" + std::string(name);
  return folderName + "/" + name;
}

// For the working folder nothing is made and `error` is left untouched.
bool makeSaveFolder(std::string& error) { return folderName.empty() || osMakeFolders(folderName, error); }
