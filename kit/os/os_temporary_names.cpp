// The temporaries' names (see the header).
#include "kit/os/os_temporary_names.h"

std::string osTemporarySuffix(std::uint64_t entropy) {
  static std::uint64_t counter = 0;
  // Folding in a counter that changes on every call makes two calls with equal entropy still
  // differ; each round then stirs x and takes x % 62 as an index into the 62 letters and digits.
  std::uint64_t x = entropy ^ (++counter * 0x9E3779B97F4A7C15ull);
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (std::size_t i = 0; i < OsTemporarySuffixLength; ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    suffix += letters[x % 62];
  }
  return suffix;
}

bool osIsTemporaryName(const std::string& name, const std::string& prefix) {
  // A name passes only if it starts with prefix and is exactly six characters longer than it.
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() != prefix.size() + OsTemporarySuffixLength) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}
