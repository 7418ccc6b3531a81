/*
 * Names a screenshot by its local time and finds a free path for it, making the folder first and
 * adding -2 up to -99 while a name is taken.
 */
#include "ui/ui_screenshot.h"

#include <cstdio>

#include "kit/os/os.h"

std::string uiScreenshotName(const std::tm& local, int attempt) {
  char name[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  std::snprintf(name, sizeof name, "Velsora-%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string result = name;
  if (attempt >= 2) result += "-" + std::to_string(attempt);
  return result + ".png";
}

bool uiMakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "no folder for pictures (no home folder)";
    return false;
  }
  return osMakeFolders(folder, error);
}

std::string uiScreenshotPath(const std::string& folder, const std::tm& local, std::string& error) {
  if (!uiMakeFolders(folder, error)) return std::string();
  // Attempt 1 has no suffix; once 99 names are taken, the search gives up.
  for (int attempt = 1; attempt <= 99; ++attempt) {
    const std::string path = folder + "/" + uiScreenshotName(local, attempt);
    if (!osPathExists(path)) return path;
  }
  error = folder + ": too many pictures taken this second";
  return std::string();
}
