// The data folder prefix shared by both kits (see kit/kit_paths.h).
#include "kit/kit_paths.h"

#include <cstring>
#include <vector>

#include "kit/kit_host.h"

namespace {

// Empty: the working folder, paths used as given.
std::string dataFolder;
// The path beginnings that are read from it.
std::vector<std::string> dataBelow;

bool inDataFolder(const char* path) {
  for (const std::string& prefix : dataBelow) {
    if (!prefix.empty() && std::strncmp(path, prefix.c_str(), prefix.size()) == 0) return true;
  }
  return false;
}

}  // namespace

void KitSetDataFolder(const char* folder, const std::vector<std::string>& below) {
  dataFolder = folder == nullptr ? std::string() : std::string(folder);
  dataBelow = below;
  // "DIR/" and "DIR" name the same folder; keep one slash between.
  while (dataFolder.size() > 1 && dataFolder.back() == '/') dataFolder.pop_back();
}

std::string kitDataPath(const char* path) {
  if (path == nullptr) return std::string();
  if (dataFolder.empty() || !inDataFolder(path)) return path;
  if (dataFolder == "/") return "/" + std::string(path);
  return dataFolder + "/" + path;
}
