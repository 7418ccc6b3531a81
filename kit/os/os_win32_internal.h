// What the Windows files of the OS seam share: names between UTF-8 (the
// seam's) and UTF-16 (the system's W functions), and the words for the
// usual failures. No system headers: error codes are DWORD values.
#pragma once

#include <cstddef>
#include <string>

std::wstring osWide(const std::string& utf8);
std::string osNarrow(const wchar_t* text, std::size_t length);
// The words a POSIX system would use for the usual failures, so messages
// and osReasonIsMissingFile read alike on both.
std::string osDescribe(unsigned long error);
// Sets `reason` from the error code; false.
bool osFail(std::string& reason, unsigned long error);
// '/' and '\' both separate.
inline bool osIsSeparator(char c) { return c == '/' || c == '\\'; }
