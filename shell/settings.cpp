// The player's settings file: key=value lines, read once and written whole
// and atomically whenever a value changes.
#include "shell/settings.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/kit_number.h"
#include "kit/os/os.h"

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr std::size_t maxSettingsSize = 64 * 1024;
// The one level of music and effects that files kept before there were two.
const char* const oneLevelKey = "volume";

bool isLevel(SettingId id) { return id == SettingIdMusicVolume || id == SettingIdEffectsVolume; }

// The lines of a file's text, without their line ends.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The key of a "key=value" line; empty for a comment, a blank line or a
// line that is not one.
std::string keyOfLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty() || line[0] == '#') return std::string();
  const std::string::size_type eq = line.find('=');
  for (unsigned char c : line) {
    if (c < 0x20 || c == 0x7f) return std::string();
  }
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

}  // namespace

const SettingRow settingTable[SettingIdCount] = {
    {SettingIdScale, "scale", SettingTypeWhole, 1, 16, 0,
     "the window's size as a whole multiple of the picture; 0: the largest that fits"},
    {SettingIdSmooth, "smooth", SettingTypeFlag, 0, 1, 0,
     "1: filtered scaling filling the window; 0: sharp pixels"},
    {SettingIdFullscreen, "fullscreen", SettingTypeFlag, 0, 1, 0, "1: fullscreen; 0: a window"},
    {SettingIdMusicVolume, "music-volume", SettingTypeWhole, 0, 100, 100, "sound level of the music"},
    {SettingIdMute, "mute", SettingTypeFlag, 0, 1, 0, "1: music and effects muted"},
    {SettingIdEffectsVolume, "effects-volume", SettingTypeWhole, 0, 100, 100, "sound level of the effects"},
};

#ifndef VELSORA_USER_FOLDER_NAME
#define VELSORA_USER_FOLDER_NAME "velsora"
#endif

std::string Settings::defaultPath() {
  const std::string base = osUserFolder(OsUserFolderConfig);
  return base.empty() ? std::string() : base + "/" VELSORA_USER_FOLDER_NAME "/settings";
}

void Settings::warn(const std::string& message) {
  if (warned) return;
  warned = true;
  std::fprintf(stderr, "zenvalo: settings: %s\n", message.c_str());
}

void Settings::load() {
  values.clear();
  lines.clear();
  if (path.empty()) return;
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!osReadRegularFile(path, maxSettingsSize, OsReadWhole, bytes, reason)) {
    if (!osReasonIsMissingFile(reason)) warn(path + ": " + reason + "; using the defaults");
    return;
  }
  std::string text(bytes.begin(), bytes.end());
  // A UTF-8 byte-order mark that an editor put before the first line is no
  // part of its key.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  lines = splitLines(text);
  std::map<std::string, std::string> read;
  int lineNumber = 0;
  for (std::string line : lines) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string key = keyOfLine(line);
    if (key.empty()) {
      warn(path + ": line " + std::to_string(lineNumber) + " is not key=value; using the defaults");
      return;
    }
    read[key] = line.substr(key.size() + 1);
  }
  values = read;
}

int Settings::intValue(const std::string& key, int min, int max, int fallback) {
  auto found = values.find(key);
  if (found == values.end()) return fallback;
  const std::string& text = found->second;
  std::int64_t v = 0;
  if (kitParseWhole(text, min, max, v) != KitNumber::Ok) {
    warn(path + ": " + key + "=" + text + " is not a whole number from " + std::to_string(min) + " to " +
         std::to_string(max) + "; using the default");
    return fallback;
  }
  return static_cast<int>(v);
}

bool Settings::set(const std::string& key, const std::string& value) {
  auto found = values.find(key);
  if (found != values.end() && found->second == value) return true;
  values[key] = value;
  std::string error;
  if (save(error)) return true;
  if (saveFailuresTold.insert(error).second) {
    warned = true;
    std::fprintf(stderr, "zenvalo: settings: cannot save the settings: %s\n", error.c_str());
  }
  return false;
}

bool Settings::setInt(const std::string& key, int value) { return set(key, std::to_string(value)); }

bool Settings::save(std::string& error) const {
  if (path.empty()) {
    error = "no home folder";
    return false;
  }
  std::string::size_type slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (!osMakeFolders(path.substr(0, slash), error)) return false;
  }
  std::string text;
  std::set<std::string> written;
  if (lines.empty()) text = "# Velsora settings, rewritten by the game when they change\n";
  for (const std::string& line : lines) {
    const std::string key = keyOfLine(line);
    const auto found = key.empty() ? values.end() : values.find(key);
    if (found == values.end()) {
      text += line + "\n";
    } else {
      text += key + "=" + found->second + "\n";
      written.insert(key);
    }
  }
  for (const auto& entry : values) {
    if (written.count(entry.first) == 0) text += entry.first + "=" + entry.second + "\n";
  }
  OsSaveRules rules;
  rules.privateFile = true;
  rules.sweepTemporariesUpTo = maxSettingsSize;
  std::string target, reason;
  if (osSaveFileAtomically(path, text, rules, target, reason)) return true;
  error = target + ": " + reason;
  return false;
}

int Settings::value(SettingId id) {
  const SettingRow& row = settingTable[id];
  int fallback = row.defaultValue;
  if (isLevel(id) && values.count(row.name) == 0)
    fallback = intValue(oneLevelKey, row.min, row.max, row.defaultValue);
  return intValue(row.name, settingFileMin(row), settingFileMax(row), fallback);
}

KitPresentation Settings::choose(const SettingChoices& options) {
  int chosen[SettingIdCount];
  for (const SettingRow& row : settingTable) {
    const int option = options.value[row.id];
    chosen[row.id] = option >= row.min && option <= row.max ? option : value(row.id);
  }
  KitPresentation presentation;
  presentation.scale = chosen[SettingIdScale];
  const SettingRow& scale = settingTable[SettingIdScale];
  presentation.scaleAsked =
      options.value[SettingIdScale] >= scale.min && options.value[SettingIdScale] <= scale.max;
  presentation.smooth = chosen[SettingIdSmooth] != 0;
  presentation.fullscreen = chosen[SettingIdFullscreen] != 0;
  presentation.musicVolume = chosen[SettingIdMusicVolume];
  presentation.effectsVolume = chosen[SettingIdEffectsVolume];
  presentation.muted = chosen[SettingIdMute] != 0;
  return presentation;
}

void Settings::remember(UiChange change, const KitPresentation& now) {
  switch (change) {
    case UiChangeFullscreen:
      setInt(settingTable[SettingIdFullscreen].name, now.fullscreen ? 1 : 0);
      break;
    case UiChangeMuted:
      setInt(settingTable[SettingIdMute].name, now.muted ? 1 : 0);
      break;
    case UiChangeScale:
      setInt(settingTable[SettingIdScale].name, now.scale);
      break;
    case UiChangeSmooth:
      setInt(settingTable[SettingIdSmooth].name, now.smooth ? 1 : 0);
      break;
    case UiChangeVolume:
      setInt(settingTable[SettingIdMusicVolume].name, now.musicVolume);
      setInt(settingTable[SettingIdEffectsVolume].name, now.effectsVolume);
      break;
    case UiChangePlayerChoices:
      break;
  }
}
