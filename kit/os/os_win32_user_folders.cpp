// The player's folders on Windows (see kit/os/os.h): the profile and the
// roaming application data, the program's own path, the working folder.
#include <shlobj.h>
#include <windows.h>

#include "kit/os/os.h"
#include "kit/os/os_win32_internal.h"

namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string result;
  if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK && path != nullptr) {
    result = osNarrow(path, std::wcslen(path));
  }
  CoTaskMemFree(path);
  return result;
}
}  // namespace

std::string osUserFolder(OsUserFolder which) {
  // The player's own folder (%USERPROFILE%), where the pictures folder is.
  if (which == OsUserFolderHome) return knownFolder(FOLDERID_Profile);
  // Saved games and settings alike live in the roaming application data
  // (%APPDATA%), which follows the player between machines of a domain.
  return knownFolder(FOLDERID_RoamingAppData);
}

std::string osExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) return osNarrow(path.data(), n);
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
}

std::string osWorkingFolder() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return ".";
  std::wstring path(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, &path[0]);
  if (got == 0 || got >= n) return ".";
  return osNarrow(path.data(), got);
}
