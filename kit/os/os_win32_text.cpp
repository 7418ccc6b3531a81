// Names and failure words of the Windows seam (see os_win32_internal.h).
#include <windows.h>

#include "kit/os/os_win32_internal.h"

// Two passes: the first measures the UTF-16 length and the second converts into a string of
// exactly that size. If the measuring pass fails, n is 0 and the result is empty.
std::wstring osWide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

// This mirrors osWide in the other direction. `length` counts wide characters without a
// terminator, and a failed measurement gives an empty string.
std::string osNarrow(const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

// Several codes map to one shared phrase, so callers can compare reasons as text. Any other code
// gives "Windows error " followed by its decimal value.
std::string osDescribe(unsigned long error) {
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

// Returning false lets a caller fail with the single statement `return osFail(reason, code);`.
bool osFail(std::string& reason, unsigned long error) {
  reason = osDescribe(error);
  return false;
}
