// The OS seam's files and folders on Windows (see kit/os/os.h): reading a
// regular file, the atomic save, making folders and the private temporary
// folders of replays and checks. Every path is UTF-8 outside and UTF-16
// towards the system, so names with any letters work whatever the code page.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/os/os.h"
#include "kit/os/os_temporary_names.h"
#include "kit/os/os_win32_internal.h"

namespace {

// Whole mebibytes are named in MiB and anything else in bytes: 4194304 gives "is larger than 4
// MiB" and 1000 gives "is larger than 1000 bytes". A limit of 0 also divides evenly and reads "0
// MiB".
std::string tooLarge(std::size_t limit) {
  if (limit % (1024u * 1024u) == 0) return "is larger than " + std::to_string(limit / (1024u * 1024u)) + " MiB";
  return "is larger than " + std::to_string(limit) + " bytes";
}

// The trailing separator is kept so a name can be appended directly. "C:\cfg\a.ini" gives
// "C:\cfg\", and a bare "a.ini" gives an empty prefix, which means the current folder.
std::string folderPrefixOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What an open handle stands for: a regular file, or why not.
bool regularHandle(HANDLE file, std::string& reason, std::uint64_t* size) {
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
  // FILE_TYPE_UNKNOWN, any other type, and a disk handle whose information cannot be read all end
  // up here.
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) {
    reason = "is not a regular file";
    return false;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    reason = "is a directory, not a regular file";
    return false;
  }
  // The size comes in two 32-bit halves, joined high over low.
  if (size != nullptr) *size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

// Opens for reading or writing without waiting and without following into
// a folder's contents; a folder opens too, so that it can be named as one.
HANDLE openExisting(const std::string& path, DWORD access) {
  // All three share flags are passed so that this open does not itself refuse others reading,
  // writing or deleting the file.
  return CreateFileW(osWide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// WriteFile takes a DWORD count, so at most 1 GiB goes per call, and a 3 GiB string takes three
// calls. Short writes loop. A zero-byte write counts as a failure so the loop cannot spin forever.
bool writeAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// Overwrites the existing file without emptying it first.
DWORD saveInPlace(const std::string& target, const std::string& bytes) {
  // Returns 0 on success, otherwise a Windows error code. After the bytes are written, the end of
  // file is set at bytes.size(): with 100 old bytes and 60 new ones, the last 40 old bytes are cut
  // off. The file is flushed before it is closed.
  HANDLE file = openExisting(target, GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  std::string ignored;
  DWORD error = 0;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(bytes.size());
  if (!regularHandle(file, ignored, nullptr)) {
    error = ERROR_INVALID_HANDLE;
  } else if (!writeAll(file, bytes) || !SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file) ||
             !FlushFileBuffers(file)) {
    error = GetLastError();
    // A failed zero-byte write in writeAll may leave no last error; this still reports a failure.
    if (error == 0) error = ERROR_WRITE_FAULT;
  }
  CloseHandle(file);
  return error;
}

// Six letters or digits for a temporary's name, different at every call.
std::string temporarySuffix() {
  // The process id is shifted into higher bits before the XOR, so two processes reading the same
  // counter value still get different inputs.
  LARGE_INTEGER ticks;
  QueryPerformanceCounter(&ticks);
  return osTemporarySuffix(static_cast<std::uint64_t>(ticks.QuadPart) ^
                           (static_cast<std::uint64_t>(GetCurrentProcessId()) << 20));
}

// Deletes files left behind by earlier saves that never finished. It touches only names
// osIsTemporaryName accepts for this prefix, never folders or reparse points, and only files of at
// most upTo bytes. A failed delete is ignored.
void removeLeftTemporaries(const std::string& dirPrefix, const std::string& prefix, std::size_t upTo) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(osWide(dirPrefix + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = osNarrow(found.cFileName, std::wcslen(found.cFileName));
    const std::uint64_t size = (std::uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    if (osIsTemporaryName(name, prefix) && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && size <= upTo) {
      DeleteFileW(osWide(dirPrefix + name).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}
}  // namespace

// When readLimit > sizeLimit, the whole file is read and anything over sizeLimit is refused.
// Otherwise only the first readLimit bytes are kept: with a 1 MiB sizeLimit and a readLimit of
// 4096, a 10 KiB file yields its first 4096 bytes. A file larger than sizeLimit is refused in both
// cases.
bool osReadRegularFile(const std::string& path, std::size_t sizeLimit, std::size_t readLimit,
                       std::vector<unsigned char>& bytes, std::string& reason) {
  bytes.clear();
  HANDLE file = openExisting(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return osFail(reason, GetLastError());
  std::uint64_t size = 0;
  bool ok = regularHandle(file, reason, &size);
  if (ok && size > sizeLimit) {
    reason = tooLarge(sizeLimit);
    ok = false;
  }
  if (ok) {
    const bool whole = readLimit > sizeLimit;
    const std::size_t cap = whole ? sizeLimit : readLimit;
    // Reserves the smaller of the reported size and the cap, so a wrong or huge size cannot force
    // a large allocation.
    bytes.reserve(size < cap ? static_cast<std::size_t>(size) : cap);
    unsigned char buffer[65536];
    while (bytes.size() < cap) {
      const std::size_t room = cap - bytes.size();
      DWORD got = 0;
      if (!ReadFile(file, buffer, static_cast<DWORD>(room < sizeof buffer ? room : sizeof buffer), &got,
                    nullptr)) {
        ok = osFail(reason, GetLastError());
        break;
      }
      if (got == 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // The file may have grown since its size was checked. If the cap is reached and one more byte
    // can still be read, the file is refused as too large.
    if (ok && whole && bytes.size() == cap) {
      DWORD more = 0;
      if (ReadFile(file, buffer, 1, &more, nullptr) && more > 0) {
        reason = tooLarge(sizeLimit);
        ok = false;
      }
    }
  }
  CloseHandle(file);
  // On failure the bytes are dropped and their memory released, so the caller never sees part of a
  // file.
  if (!ok) std::vector<unsigned char>().swap(bytes);
  return ok;
}

// Compares words, not codes. Path-not-found, a bad drive and a bad network path describe the same
// way, so they count as missing too.
bool osReasonIsMissingFile(const std::string& reason) { return reason == osDescribe(ERROR_FILE_NOT_FOUND); }

bool osSaveFileAtomically(const std::string& path, const std::string& bytes, const OsSaveRules& rules,
                          std::string& target, std::string& reason) {
  target = path;
  bool exists = false;
  std::uint64_t oldSize = 0;
  const std::wstring wideTarget = osWide(target);
  const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
  // An existing target must be a regular file without the read-only attribute. A read-only file is
  // reported as "Permission denied".
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    HANDLE old = openExisting(target, 0);
    if (old == INVALID_HANDLE_VALUE) return osFail(reason, GetLastError());
    const bool regular = regularHandle(old, reason, &oldSize);
    CloseHandle(old);
    if (!regular) return false;
    if (attributes & FILE_ATTRIBUTE_READONLY) return osFail(reason, ERROR_ACCESS_DENIED);
    exists = true;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return osFail(reason, GetLastError());
  }
  // The settings' privacy comes from the folder: %APPDATA% is the user's own.
  const std::string dirPrefix = folderPrefixOf(target);
  // For "C:\cfg\set.ini" the temporaries are named "C:\cfg\.set.ini." plus a six-character suffix,
  // next to the target on the same folder.
  const std::string prefix = "." + target.substr(dirPrefix.size()) + ".";
  if (rules.sweepTemporariesUpTo > 0) removeLeftTemporaries(dirPrefix, prefix, rules.sweepTemporariesUpTo);

  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  // CREATE_NEW fails with ERROR_FILE_EXISTS on a name clash, and only that error leads to another
  // suffix. There are up to 100 attempts; any other error stops at once.
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS; ++attempt) {
    temp = osWide(dirPrefix + prefix + temporarySuffix());
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) error = GetLastError();
  }
  if (file == INVALID_HANDLE_VALUE) {
    // When no temporary can be created, an existing file may still be overwritten in place if the
    // rules allow it.
    if (rules.inPlaceFallback && exists && saveInPlace(target, bytes) == 0) return true;
    return osFail(reason, error);
  }
  error = 0;
  if (!writeAll(file, bytes) || !FlushFileBuffers(file)) error = GetLastError();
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
  // Once the temporary exists, every failure path removes it.
  DeleteFileW(temp.c_str());
  if (error == 0) error = ERROR_WRITE_FAULT;
  // On a full disk, overwriting in place is tried only when the old file is at least as large as
  // the new bytes, so no extra space is needed.
  if (rules.inPlaceFallback && (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) && exists &&
      oldSize >= bytes.size() && saveInPlace(target, bytes) == 0) {
    return true;
  }
  return osFail(reason, error);
}

bool osIsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(osWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool osPathExists(const std::string& path) {
  // Attributes are those of a link itself, not followed. Anything but a
  // plain "not there" (a denied or odd path) counts as taken.
  if (GetFileAttributesW(osWide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  // The last error here comes from the failed GetFileAttributesW just above.
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool osRemoveFile(const std::string& path, std::string& reason) {
  if (DeleteFileW(osWide(path).c_str())) return true;
  const DWORD error = GetLastError();
  // A file that is already gone counts as removed, so removing twice succeeds.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  return osFail(reason, error);
}

// Each prefix ending before a separator is created in turn. "C:\a\b" starts past "C:\" and creates
// "C:\a", then "C:\a\b". For "\\srv\share\x" the start lands past "share\", so only
// "\\srv\share\x" is created.
bool osMakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty() || osIsFolder(folder)) return true;
  // Past the root: "C:\", "\\server\share\" or a leading separator.
  std::string::size_type start = 0;
  if (folder.size() >= 2 && folder[1] == ':') {
    start = 2;
  } else if (folder.size() >= 2 && osIsSeparator(folder[0]) && osIsSeparator(folder[1])) {
    start = folder.find_first_of("/\\", 2);
    start = start == std::string::npos ? folder.size() : folder.find_first_of("/\\", start + 1);
    if (start == std::string::npos) start = folder.size();
  }
  while (start < folder.size() && osIsSeparator(folder[start])) ++start;
  for (std::string::size_type end = folder.find_first_of("/\\", start);;
       end = folder.find_first_of("/\\", end + 1)) {
    const std::string part = end == std::string::npos ? folder : folder.substr(0, end);
    // A part ending in a separator, from a doubled separator such as "a\\b", is skipped. "Already
    // exists" is allowed because the part may be a file, which the final check catches.
    if (!part.empty() && !osIsSeparator(part.back()) && !CreateDirectoryW(osWide(part).c_str(), nullptr)) {
      const DWORD code = GetLastError();
      if (code != ERROR_ALREADY_EXISTS) {
        std::string reason;
        osFail(reason, code);
        error = part + ": " + reason;
        return false;
      }
    }
    if (end == std::string::npos) break;
  }
  if (osIsFolder(folder)) return true;
  error = folder + ": not a folder";
  return false;
}

bool osMakePrivateTempFolder(const std::string& name, std::string& folder, std::string& reason) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  // A length over MAX_PATH means the buffer was too small. GetTempPathW's result ends with a
  // backslash, so the name is appended directly.
  if (length == 0 || length > MAX_PATH) return osFail(reason, GetLastError());
  DWORD error = ERROR_ALREADY_EXISTS;
  // Only a name clash gets a new suffix, with up to 100 attempts.
  for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
    folder = osNarrow(base, length) + name + "-" + temporarySuffix();
    if (CreateDirectoryW(osWide(folder).c_str(), nullptr)) return true;
    error = GetLastError();
  }
  // The folder is cleared on failure, so the caller is never left with a name that was not
  // created.
  folder.clear();
  return osFail(reason, error);
}
