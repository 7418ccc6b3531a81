// The key names of scripts and replays (see the header).
#include "shell/replay/script_keys.h"

#include "game/keys.h"

namespace {

// The game's keys with the kit's names (game/keys.h, kit/kit_keys.h).
constexpr std::size_t keyNameCount = gameKeyCount;
// keySetForName and keySetOf shift 1u by a table index into the 16-bit ScriptKeys, so each index
// must stay below 16.
static_assert(keyNameCount <= 16, "a key set has one bit per key name");

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares exactly `length` bytes of `a`, which need not end in a null, and requires `b` to end
// right there, so "Up" does not match "Upper".
bool sameIgnoringCase(const char* a, std::size_t length, const char* b) {
  std::size_t i = 0;
  for (; i < length && b[i]; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == length && b[i] == '\0';
}

// Index in gameKeys of the first key whose kit name matches in any case, or -1.
int keyIndexForName(const char* name, std::size_t length) {
  for (std::size_t i = 0; i < keyNameCount; ++i) {
    if (sameIgnoringCase(name, length, kitKeyName(gameKeys[i]))) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

ScriptKeys keySetForName(const char* name, std::size_t length) {
  const int i = keyIndexForName(name, length);
  return i < 0 ? 0 : static_cast<ScriptKeys>(1u << i);
}

int keyCodeForName(const std::string& name) {
  int i = keyIndexForName(name.data(), name.size());
  return i < 0 ? -1 : gameKeys[i];
}

// Only codes in the game's key table get a name; the membership test goes through keySetOf.
const char* keyNameForCode(int code) { return keySetOf(code) != 0 ? kitKeyName(code) : nullptr; }

// Codes come out by bit position: bits 0 and 2 give gameKeys[0], then gameKeys[2]; bits at or
// above keyNameCount are ignored.
std::vector<int> keyCodesOf(ScriptKeys keys) {
  std::vector<int> codes;
  for (std::size_t i = 0; i < keyNameCount; ++i) {
    if (keys & (1u << i)) codes.push_back(gameKeys[i]);
  }
  return codes;
}

ScriptKeys keySetOf(int code) {
  for (std::size_t i = 0; i < keyNameCount; ++i) {
    if (gameKeys[i] == code) return static_cast<ScriptKeys>(1u << i);
  }
  return 0;
}
