// The player's folders on POSIX systems and the web (see kit/os/os.h): the
// home, data and config folders, the program's own path, the working folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "kit/os/os.h"

namespace {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  // No usable $HOME (a service or a stripped environment): the password
  // database knows the home folder.
  struct passwd entry;
  struct passwd* found = nullptr;
  std::string buffer(16384, '\0');
  if (getpwuid_r(getuid(), &entry, &buffer[0], buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return std::string();
}

}  // namespace

std::string osUserFolder(OsUserFolder which) {
  if (which == OsUserFolderHome) return homeFolder();
  const char* variable = which == OsUserFolderData ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME";
  const char* underHome = which == OsUserFolderData ? "/.local/share" : "/.config";
  // A relative value is invalid and is ignored, as the base directory rules
  // say.
  const char* xdg = std::getenv(variable);
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const std::string home = homeFolder();
  if (home.empty()) return std::string();
  return (home == "/" ? std::string() : home) + underHome;
}

std::string osExecutablePath() {
  std::string exe(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", &exe[0], exe.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= exe.size()) return std::string();
  exe.resize(static_cast<std::size_t>(n));
  return exe;
}

std::string osWorkingFolder() {
  std::string cwd(4096, '\0');
  if (getcwd(&cwd[0], cwd.size()) == nullptr) return ".";
  return cwd.c_str();
}
