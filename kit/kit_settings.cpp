// The player's settings file: key=value lines, read once and written whole
// and atomically whenever a value changes.
#include "kit/kit_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kit/os/os.h"

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr std::size_t maxSettingsSize = 64 * 1024;

}  // namespace

// Empty when the system gives no config folder; then load reads nothing and every save fails with
// "no home folder".
std::string KitSettings::defaultPath() {
  const std::string base = osUserFolder(OsUserFolderConfig);
  return base.empty() ? std::string() : base + "/velsora/settings";
}

// Only the first warning of this object is printed, so a broken file or a string of failed saves
// gives a single message.
void KitSettings::warn(const std::string& message) {
  if (warned) return;
  warned = true;
  std::fprintf(stderr, "zenvalo: settings: %s\n", message.c_str());
}

// The values are cleared first, so an unreadable or malformed file leaves the defaults; a missing
// file is the normal first run and stays quiet.
void KitSettings::load() {
  values.clear();
  if (path.empty()) return;
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!osReadRegularFile(path, maxSettingsSize, OsReadWhole, bytes, reason)) {
    if (!osReasonIsMissingFile(reason)) warn(path + ": " + reason + "; using the defaults");
    return;
  }
  const std::string text(bytes.begin(), bytes.end());
  std::map<std::string, std::string> read;
  std::string::size_type start = 0;
  int lineNumber = 0;
  // A last line without a newline is still read: end becomes text.size() and start passes it,
  // ending the loop.
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string::size_type eq = line.find('=');
    bool printable = true;
    // Any control byte or DEL rejects the line; bytes from 0x80 up pass, so UTF-8 values load.
    for (unsigned char c : line) printable = printable && c >= 0x20 && c != 0x7f;
    // One bad line discards the whole file. The key must be non-empty; the value may be empty or
    // hold '=', e.g. "a=b=c" gives key "a", value "b=c".
    if (eq == std::string::npos || eq == 0 || !printable) {
      warn(path + ": line " + std::to_string(lineNumber) + " is not key=value; using the defaults");
      return;
    }
    // A repeated key keeps its last value.
    read[line.substr(0, eq)] = line.substr(eq + 1);
  }
  values = read;
}

int KitSettings::intValue(const std::string& key, int min, int max, int fallback) {
  auto found = values.find(key);
  if (found == values.end()) return fallback;
  const std::string& text = found->second;
  char* end = nullptr;
  errno = 0;
  // Empty text is caught before strtol, which would otherwise read "" as 0. "150" with a range of
  // 0 to 100 gives the fallback.
  long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || *end != '\0' || v < min || v > max) {
    warn(path + ": " + key + "=" + text + " is not a whole number from " + std::to_string(min) + " to " +
         std::to_string(max) + "; using the default");
    return fallback;
  }
  return static_cast<int>(v);
}

bool KitSettings::set(const std::string& key, const std::string& value) {
  auto found = values.find(key);
  // An unchanged value writes nothing. A changed one stays in memory even when the save fails.
  if (found != values.end() && found->second == value) return true;
  values[key] = value;
  std::string error;
  if (save(error)) return true;
  warn("cannot save the settings: " + error);
  return false;
}

bool KitSettings::setInt(const std::string& key, int value) { return set(key, std::to_string(value)); }

bool KitSettings::save(std::string& error) const {
  if (path.empty()) {
    error = "no home folder";
    return false;
  }
  std::string::size_type slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string failedAt, reason;
    if (!osMakeFolders(path.substr(0, slash), failedAt, reason)) {
      error = failedAt + ": " + reason;
      return false;
    }
  }
  // The header starts with '#', so load skips it; entries follow in key order.
  std::string text = "# Velsora settings, rewritten by the game when they change\n";
  for (const auto& entry : values) text += entry.first + "=" + entry.second + "\n";
  OsSaveRules rules;
  rules.privateFile = true;
  std::string target, reason;
  if (osSaveFileAtomically(path, text, rules, target, reason)) return true;
  error = target + ": " + reason;
  return false;
}
