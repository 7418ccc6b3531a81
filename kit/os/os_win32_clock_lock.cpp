// The clock, the instance lock and the process's error stream on Windows
// (see kit/os/os.h).
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <ctime>

#include "kit/os/os.h"
#include "kit/os/os_win32_internal.h"

std::int64_t osWallClockSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string osInstanceLockPath(const std::string& name) {
  // A named mutex in the session's namespace, with the user in its name:
  // one copy per user and session. Backslashes are not allowed in the rest.
  wchar_t user[257];
  DWORD size = 257;
  std::string who = GetUserNameW(user, &size) && size > 0 ? osNarrow(user, size - 1) : std::string("user");
  std::string result = "Local\\kit-lock-" + who + "-" + name;
  for (std::size_t i = 6; i < result.size(); ++i) {
    if (result[i] == '\\') result[i] = '/';
  }
  return result;
}

int osAcquireInstanceLock(const std::string& name, OsInstanceLock& lock, std::string& reason) {
  osReleaseInstanceLock(lock);
  lock.path = osInstanceLockPath(name);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, osWide(lock.path).c_str());
  if (mutex == nullptr) {
    reason = "cannot make the lock " + lock.path + " (" + osDescribe(GetLastError()) + ")";
    return -1;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return 0;
  }
  lock.handle = reinterpret_cast<std::intptr_t>(mutex);
  return 1;
}

void osReleaseInstanceLock(OsInstanceLock& lock) {
  if (lock.handle != -1) {
    // The mutex goes with its last handle (and with the process).
    CloseHandle(reinterpret_cast<HANDLE>(lock.handle));
    lock.handle = -1;
  }
}

bool osGraphicsDevicePresent() { return true; }

std::string osSendUnseenErrorsToLog(const std::string& folder, const std::string& program) {
  // A GUI program started from a shortcut gets no standard handles; one
  // started from a console or with its output redirected does, and keeps
  // them.
  const HANDLE given = GetStdHandle(STD_ERROR_HANDLE);
  if (given != nullptr && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN) {
    return std::string();
  }
  std::string error;
  if (folder.empty() || !osMakeFolders(folder, error)) return std::string();
  const std::string path = folder + (osIsSeparator(folder.back()) ? "" : "\\") + program + ".log";
  const std::wstring widePath = osWide(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  const bool large = GetFileAttributesExW(widePath.c_str(), GetFileExInfoStandard, &data) != 0 &&
                     (data.nFileSizeHigh != 0 || data.nFileSizeLow > 256u * 1024u);
  const wchar_t* mode = large ? L"w" : L"a";
#ifndef _UCRT
  // msvcrt marks the stream of a missing handle with descriptor -2 and will
  // not reopen it: descriptor 2 is made real first (on the log itself) and
  // the stream pointed at it, then reopened as usual.
  if (_fileno(stderr) < 0) {
    std::FILE* log = _wfopen(widePath.c_str(), mode);
    if (log == nullptr) return std::string();
    const int moved = _dup2(_fileno(log), 2);
    std::fclose(log);
    if (moved != 0) return std::string();
    stderr->_file = 2;
  }
#endif
  if (_wfreopen(widePath.c_str(), mode, stderr) == nullptr) return std::string();
  // Each message reaches the file as it is written, even if the program
  // then dies.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char stamp[32] = "";
  if (gmtime_s(&utc, &now) == 0) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", &utc);
  std::fprintf(stderr, "--- %s started %s ---\n", program.c_str(), stamp);
  return path;
}

std::tm osLocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);  // the C runtime's thread-safe form here
  return local;
}
