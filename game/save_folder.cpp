// The save-folder seam (see the header).
#include "game/save_folder.h"

namespace {
std::string saveFolder;
}

void setSaveFolder(const char* folder) { saveFolder = folder != nullptr ? folder : ""; }

std::string savePath(const char* fileName) {
  if (saveFolder.empty()) return fileName;
  if (saveFolder.back() == '/') return saveFolder + fileName;
  return saveFolder + "/" + fileName;
}
