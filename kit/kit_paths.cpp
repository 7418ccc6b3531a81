// The data folder prefix shared by both kits (see kit/kit_paths.h).
#include "kit/kit_paths.h"

#include <cstring>

#include "kit/kit_host.h"

namespace {

// Empty: the working folder, paths used as given.
std::string dataFolder;

bool startsWith(const char* path, const char* prefix) {
  return std::strncmp(path, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void KitSetDataFolder(const char* folder) {
  dataFolder = folder == nullptr ? std::string() : std::string(folder);
  // "DIR/" and "DIR" name the same folder; keep one slash between.
  while (dataFolder.size() > 1 && dataFolder.back() == '/') dataFolder.pop_back();
}

std::string kitDataPath(const char* path) {
  if (path == nullptr) return std::string();
  if (dataFolder.empty() || !(startsWith(path, "resource/") || startsWith(path, "BGM/"))) return path;
  if (dataFolder == "/") return "/" + std::string(path);
  return dataFolder + "/" + path;
}
