/*
 * Finds the path for a new screenshot: kitScreenshotPath creates the folder chain, then tries
 * names from the local time, adding -2 up to -99 when a name is already taken this second.
 */
#include "kit/kit_screenshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string kitScreenshotName(const std::tm& local, int attempt) {
  char name[64];
  std::snprintf(name, sizeof name, "Velsora-%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string result = name;
  if (attempt >= 2) result += "-" + std::to_string(attempt);
  return result + ".png";
}

bool kitMakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "no folder for pictures (no home folder)";
    return false;
  }
  // Creates each prefix ending before a slash, then the whole path; starting at 1 skips the empty
  // prefix of an absolute path.
  for (std::string::size_type at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  // EEXIST also covers a plain file by that name, so the result must be checked to be a folder.
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder + ": not a folder";
    return false;
  }
  return true;
}

std::string kitScreenshotPath(const std::string& folder, const std::tm& local, std::string& error) {
  if (!kitMakeFolders(folder, error)) return std::string();
  for (int attempt = 1; attempt <= 99; ++attempt) {
    const std::string path = folder + "/" + kitScreenshotName(local, attempt);
    struct stat st;
    // Only ENOENT means the name is free; lstat counts a dangling link as taken.
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return path;
  }
  error = folder + ": too many pictures taken this second";
  return std::string();
}
