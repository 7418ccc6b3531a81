// The operating-system seam on Windows (see kit/os/os.h). Every path is
// UTF-8 outside and UTF-16 towards the system (the W functions), so names
// with any letters work whatever the code page; '/' and '\' both separate.
#include <shlobj.h>
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "kit/os/os.h"

namespace {

// Temporary names here are a prefix plus this many letters or digits; temporarySuffix makes them
// and isTemporaryName accepts only that exact length.
constexpr std::size_t TemporarySuffixLength = 6;

// Converts in two passes: the first call only measures the UTF-16 length, the second fills a
// string of that size; input that cannot be converted yields an empty string.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

// The reverse of wide, with the length given in wide characters, so callers can pass a counted
// buffer that has no terminator.
std::string narrow(const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

// The words a POSIX system would use for the usual failures, so messages
// and osReasonIsMissingFile read alike on both.
std::string describe(DWORD error) {
  // Several codes share one text: a missing file, folder, drive or network path all read as "No
  // such file or directory".
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_INVALID_NAME:
      return "Invalid file name";
    default:
      return "Windows error " + std::to_string(error);
  }
}

bool fail(std::string& reason, DWORD error) {
  reason = describe(error);
  return false;
}

// Whole mebibytes read as MiB, anything else as bytes: a limit of 8388608 gives "is larger than 8
// MiB", and 1000 gives "is larger than 1000 bytes".
std::string tooLarge(std::size_t limit) {
  if (limit % (1024u * 1024u) == 0) return "is larger than " + std::to_string(limit / (1024u * 1024u)) + " MiB";
  return "is larger than " + std::to_string(limit) + " bytes";
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string folderPrefixOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What an open handle stands for: a regular file, or why not.
bool regularHandle(HANDLE file, std::string& reason, std::uint64_t* size) {
  // Character devices such as a console, and pipes, are told apart by their type; any other type
  // that is not a disk, or a handle whose information cannot be read, gets the general reason.
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_CHAR) {
    reason = "is a character device, not a regular file";
    return false;
  }
  if (type == FILE_TYPE_PIPE) {
    reason = "is a pipe, not a regular file";
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) {
    reason = "is not a regular file";
    return false;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    reason = "is a directory, not a regular file";
    return false;
  }
  // size may be null when the caller needs only the check; the two 32-bit halves are joined into
  // one 64-bit count.
  if (size != nullptr) *size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

// Opens for reading or writing without waiting and without following into
// a folder's contents; a folder opens too, so that it can be named as one.
HANDLE openExisting(const std::string& path, DWORD access) {
  return CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool writeAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    // WriteFile takes a DWORD count, so a large string goes out in pieces of at most 2^30 bytes; a
    // write of zero bytes counts as failure, so the loop cannot spin.
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// Overwrites the existing file without emptying it first.
DWORD saveInPlace(const std::string& target, const std::string& bytes) {
  HANDLE file = openExisting(target, GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  std::string ignored;
  DWORD error = 0;
  LARGE_INTEGER end;
  // The new bytes are written over the old from the start, and only then is the end set at their
  // length, so a longer old file is cut after the write and an interruption never leaves it empty.
  end.QuadPart = static_cast<LONGLONG>(bytes.size());
  if (!regularHandle(file, ignored, nullptr)) {
    error = ERROR_INVALID_HANDLE;
  } else if (!writeAll(file, bytes) || !SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file) ||
             !FlushFileBuffers(file)) {
    error = GetLastError();
    // A zero-byte write can fail without setting an error code; ERROR_WRITE_FAULT is returned
    // then, because callers read 0 as success.
    if (error == 0) error = ERROR_WRITE_FAULT;
  }
  CloseHandle(file);
  return error;
}

std::string temporarySuffix() {
  // The counter changes on every call, so names asked for within one tick of the performance
  // counter still differ; the process id keeps two processes apart.
  static std::uint64_t counter = 0;
  LARGE_INTEGER ticks;
  QueryPerformanceCounter(&ticks);
  std::uint64_t x = static_cast<std::uint64_t>(ticks.QuadPart) ^
                    (static_cast<std::uint64_t>(GetCurrentProcessId()) << 20) ^
                    (++counter * 0x9E3779B97F4A7C15ull);
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (std::size_t i = 0; i < TemporarySuffixLength; ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    suffix += letters[x % 62];
  }
  return suffix;
}

bool isTemporaryName(const std::string& name, const std::string& prefix) {
  // Both the prefix and the exact length must match: with prefix ".a." the name ".a.Xy3kQ9"
  // passes, but ".a.Xy3kQ9.bak" does not.
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() != prefix.size() + TemporarySuffixLength) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void removeLeftTemporaries(const std::string& dirPrefix, const std::string& prefix, std::size_t upTo) {
  WIN32_FIND_DATAW found;
  // The search pattern narrows only by prefix; isTemporaryName then checks the exact form, so
  // other files that share the prefix stay.
  HANDLE search = FindFirstFileW(wide(dirPrefix + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = narrow(found.cFileName, std::wcslen(found.cFileName));
    const std::uint64_t size = (std::uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    // Folders, links and other reparse points, and files larger than upTo, are skipped; a
    // temporary still open in a running save was created unshared, so deleting it fails and it
    // survives.
    if (isTemporaryName(name, prefix) && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && size <= upTo) {
      DeleteFileW(wide(dirPrefix + name).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string result;
  // KF_FLAG_CREATE makes the folder if it is missing; the returned buffer is freed whether or not
  // the call succeeded.
  if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK && path != nullptr) {
    result = narrow(path, std::wcslen(path));
  }
  CoTaskMemFree(path);
  return result;
}

}  // namespace

bool osReadRegularFile(const std::string& path, std::size_t sizeLimit, std::size_t readLimit,
                       std::vector<unsigned char>& bytes, std::string& reason) {
  bytes.clear();
  HANDLE file = openExisting(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return fail(reason, GetLastError());
  std::uint64_t size = 0;
  bool ok = regularHandle(file, reason, &size);
  if (ok && size > sizeLimit) {
    reason = tooLarge(sizeLimit);
    ok = false;
  }
  if (ok) {
    // When readLimit is above sizeLimit, the caller wants the whole file, capped at sizeLimit
    // bytes; otherwise only the first readLimit bytes are read, and a longer file is no error.
    // With sizeLimit 4 and readLimit 5, cap is 4.
    const bool whole = readLimit > sizeLimit;
    const std::size_t cap = whole ? sizeLimit : readLimit;
    bytes.reserve(size < cap ? static_cast<std::size_t>(size) : cap);
    unsigned char buffer[65536];
    while (bytes.size() < cap) {
      const std::size_t room = cap - bytes.size();
      DWORD got = 0;
      if (!ReadFile(file, buffer, static_cast<DWORD>(room < sizeof buffer ? room : sizeof buffer), &got,
                    nullptr)) {
        ok = fail(reason, GetLastError());
        break;
      }
      if (got == 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // Once the cap is filled, one more byte is tried: a file that grew past the limit after the
    // size check, say to 6 bytes against a cap of 4, is then refused.
    if (ok && whole && bytes.size() == cap) {
      DWORD more = 0;
      if (ReadFile(file, buffer, 1, &more, nullptr) && more > 0) {
        reason = tooLarge(sizeLimit);
        ok = false;
      }
    }
  }
  CloseHandle(file);
  if (!ok) std::vector<unsigned char>().swap(bytes);
  return ok;
}

bool osReasonIsMissingFile(const std::string& reason) { return reason == describe(ERROR_FILE_NOT_FOUND); }

bool osSaveFileAtomically(const std::string& path, const std::string& bytes, const OsSaveRules& rules,
                          std::string& target, std::string& reason) {
  target = path;
  bool exists = false;
  std::uint64_t oldSize = 0;
  const std::wstring wideTarget = wide(target);
  // Only ERROR_FILE_NOT_FOUND means the file is new; any other failure to read the attributes,
  // such as a missing folder, ends the save.
  const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Access 0 opens the existing entry only to learn whether it is a regular file and how long it
    // is; a read-only file is then refused before any temporary is made.
    HANDLE old = openExisting(target, 0);
    if (old == INVALID_HANDLE_VALUE) return fail(reason, GetLastError());
    const bool regular = regularHandle(old, reason, &oldSize);
    CloseHandle(old);
    if (!regular) return false;
    if (attributes & FILE_ATTRIBUTE_READONLY) return fail(reason, ERROR_ACCESS_DENIED);
    exists = true;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return fail(reason, GetLastError());
  }
  // The settings' privacy comes from the folder: %APPDATA% is the user's own.
  const std::string dirPrefix = folderPrefixOf(target);
  // The temporary sits beside its target: C:\s\save.txt gives the prefix .save.txt. and a
  // temporary such as C:\s\.save.txt.Ab3xYz.
  const std::string prefix = "." + target.substr(dirPrefix.size()) + ".";
  if (rules.sweepTemporariesUpTo > 0) removeLeftTemporaries(dirPrefix, prefix, rules.sweepTemporariesUpTo);

  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  // Up to 100 names are tried, but only while each attempt fails because the name is taken; any
  // other error stops the loop at once.
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS; ++attempt) {
    temp = wide(dirPrefix + prefix + temporarySuffix());
    // CREATE_NEW never opens an existing file, and share mode 0 keeps others, another save's sweep
    // included, from opening or deleting it while it is written.
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) error = GetLastError();
  }
  if (file == INVALID_HANDLE_VALUE) {
    if (rules.inPlaceFallback && exists && saveInPlace(target, bytes) == 0) return true;
    return fail(reason, error);
  }
  error = 0;
  if (!writeAll(file, bytes) || !FlushFileBuffers(file)) error = GetLastError();
  // The handle is closed before the swap: opened without sharing, it would block ReplaceFileW and
  // MoveFileExW on the temporary.
  CloseHandle(file);
  if (error == 0) {
    // ReplaceFileW keeps the old file's identity (attributes, security);
    // where it cannot (another volume's temporary, a file system without
    // it), a replacing rename written through to the disk.
    if ((exists && ReplaceFileW(wideTarget.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                nullptr, nullptr)) ||
        MoveFileExW(temp.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    error = GetLastError();
  }
  DeleteFileW(temp.c_str());
  if (error == 0) error = ERROR_WRITE_FAULT;
  // On a full disk, writing in place can still work when the old file is at least as long as the
  // new bytes, because no new space is needed: a 100-byte file takes 80 new bytes this way, not
  // 120.
  if (rules.inPlaceFallback && (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) && exists &&
      oldSize >= bytes.size() && saveInPlace(target, bytes) == 0) {
    return true;
  }
  return fail(reason, error);
}

bool osIsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool osPathExists(const std::string& path) {
  // Attributes are those of a link itself, not followed. Anything but a
  // plain "not there" (a denied or odd path) counts as taken.
  if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool osMakeFolders(const std::string& folder, std::string& failedAt, std::string& reason) {
  if (folder.empty() || osIsFolder(folder)) return true;
  // Past the root: "C:\", "\\server\share\" or a leading separator.
  std::string::size_type start = 0;
  // Root handling: C:\a\b starts past "C:", a UNC path \\srv\sh\d starts past its server and
  // share, and leading separators are skipped below.
  if (folder.size() >= 2 && folder[1] == ':') {
    start = 2;
  } else if (folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1])) {
    // For \\srv\sh\d the first separator after index 2 is at 5 and the next at 8, so start becomes
    // 9 and the first folder made is the whole path.
    start = folder.find_first_of("/\\", 2);
    start = start == std::string::npos ? folder.size() : folder.find_first_of("/\\", start + 1);
    if (start == std::string::npos) start = folder.size();
  }
  while (start < folder.size() && isSeparator(folder[start])) ++start;
  for (std::string::size_type end = folder.find_first_of("/\\", start);;
       end = folder.find_first_of("/\\", end + 1)) {
    const std::string part = end == std::string::npos ? folder : folder.substr(0, end);
    // A part ending in a separator, as doubled separators like a//b produce, is skipped; a part
    // that already exists is fine, since the final check still insists the whole path is a folder.
    if (!part.empty() && !isSeparator(part.back()) && !CreateDirectoryW(wide(part).c_str(), nullptr)) {
      const DWORD error = GetLastError();
      if (error != ERROR_ALREADY_EXISTS) {
        failedAt = part;
        return fail(reason, error);
      }
    }
    if (end == std::string::npos) break;
  }
  if (osIsFolder(folder)) return true;
  failedAt = folder;
  reason = "not a folder";
  return false;
}

bool osMakePrivateTempFolder(const std::string& name, std::string& folder, std::string& reason) {
  wchar_t base[MAX_PATH + 1];
  // GetTempPathW returns the length without the terminator, or the size it would need when the
  // buffer is too small; hence the check against MAX_PATH.
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) return fail(reason, GetLastError());
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
    // The temporary path ends in a separator, so the name follows it directly: the name run gives
    // a folder like <temp>\run-Q7rT2b.
    folder = narrow(base, length) + name + "-" + temporarySuffix();
    if (CreateDirectoryW(wide(folder).c_str(), nullptr)) return true;
    error = GetLastError();
  }
  folder.clear();
  return fail(reason, error);
}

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
    // A result equal to the buffer size means the path was cut off; the buffer doubles from
    // MAX_PATH, and the search gives up once it is at least 32768 characters and still full.
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) return narrow(path.data(), n);
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
}

std::string osWorkingFolder() {
  // Called with no buffer, GetCurrentDirectoryW gives the size needed including the terminator;
  // the second call gives the length without it, so a result not below n means the folder changed
  // in between.
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return ".";
  std::wstring path(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, &path[0]);
  if (got == 0 || got >= n) return ".";
  return narrow(path.data(), got);
}

std::int64_t osWallClockSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string osInstanceLockPath(const std::string& name) {
  // A named mutex in the session's namespace, with the user in its name:
  // one copy per user and session. Backslashes are not allowed in the rest.
  wchar_t user[257];
  DWORD size = 257;
  // The returned size counts the terminator, hence size - 1; when the name cannot be read, "user"
  // is used.
  std::string who = GetUserNameW(user, &size) && size > 0 ? narrow(user, size - 1) : std::string("user");
  std::string result = "Local\\kit-lock-" + who + "-" + name;
  // Starting at index 6 keeps the backslash of the six-character "Local\" prefix and turns every
  // later backslash into '/'.
  for (std::size_t i = 6; i < result.size(); ++i) {
    if (result[i] == '\\') result[i] = '/';
  }
  return result;
}

int osAcquireInstanceLock(const std::string& name, OsInstanceLock& lock, std::string& reason) {
  osReleaseInstanceLock(lock);
  lock.path = osInstanceLockPath(name);
  // CreateMutexW also opens a mutex that already exists, returning a handle and setting
  // ERROR_ALREADY_EXISTS; that case gives 0 (another copy holds the name), success gives 1 and
  // failure -1.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, wide(lock.path).c_str());
  if (mutex == nullptr) {
    reason = "cannot make the lock " + lock.path + " (" + describe(GetLastError()) + ")";
    return -1;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return 0;
  }
  // Stored as an integer in the same handle field the POSIX side fills with a descriptor; -1 there
  // means no lock is held.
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

std::string osSendUnseenErrorsToLog(const std::string& folder) {
  // A GUI program started from a shortcut gets no standard handles; one
  // started from a console or with its output redirected does, and keeps
  // them.
  const HANDLE given = GetStdHandle(STD_ERROR_HANDLE);
  if (given != nullptr && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN) {
    return std::string();
  }
  std::string failedAt, reason;
  // With no folder, or one that cannot be made, errors still go nowhere, and the empty result says
  // no log is in use.
  if (folder.empty() || !osMakeFolders(folder, failedAt, reason)) return std::string();
  const std::string path = folder + (isSeparator(folder.back()) ? "" : "\\") + "zenvalo.log";
  const std::wstring widePath = wide(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A log above 256 KiB is started afresh with mode w; a smaller or missing one is appended to.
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
  std::fprintf(stderr, "--- zenvalo started %s ---\n", stamp);
  return path;
}

std::tm osLocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);  // the C runtime's thread-safe form here
  return local;
}
