// The player's settings file: key=value lines, read once and written whole
// and atomically whenever a value changes.
#include "shell/settings.h"

#include "kit/kit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr off_t maxSettingsSize = 64 * 1024;

bool absoluteVariable(const char* name, std::string& out) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return false;
  out = value;
  return true;
}

// mkdir -p with mode 0700 for the folders it makes.
bool makeFolders(const std::string& folder, std::string& error) {
  for (std::string::size_type at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder + ": not a folder";
    return false;
  }
  return true;
}

}  // namespace

const SettingRow settingTable[SettingIdCount] = {
    {SettingIdScale, "scale", SettingTypeWhole, 1, 16, 0,
     "the window's size as a whole multiple of the picture; 0: the largest that fits"},
    {SettingIdSmooth, "smooth", SettingTypeFlag, 0, 1, 0,
     "1: filtered scaling filling the window; 0: sharp pixels"},
    {SettingIdFullscreen, "fullscreen", SettingTypeFlag, 0, 1, 0, "1: fullscreen; 0: a window"},
    {SettingIdVolume, "volume", SettingTypeWhole, 0, 100, 100, "sound level of music and effects"},
    {SettingIdMute, "mute", SettingTypeFlag, 0, 1, 0, "1: music and effects muted"},
};

std::string Settings::defaultPath() {
  std::string base;
  if (absoluteVariable("XDG_CONFIG_HOME", base)) return base + "/velsora/settings";
  if (absoluteVariable("HOME", base)) return base + "/.config/velsora/settings";
  return std::string();
}

void Settings::warn(const std::string& message) {
  if (warned) return;
  warned = true;
  std::fprintf(stderr, "zenvalo: settings: %s\n", message.c_str());
}

void Settings::load() {
  values.clear();
  if (path.empty()) return;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) warn(path + ": " + std::strerror(errno) + "; using the defaults");
    return;
  }
  struct stat st;
  std::string text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxSettingsSize;
  if (!ok) {
    close(fd);
    warn(path + ": not a settings file; using the defaults");
    return;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  if (!ok) {
    warn(path + ": cannot be read; using the defaults");
    return;
  }
  std::map<std::string, std::string> read;
  std::string::size_type start = 0;
  int lineNumber = 0;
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
    for (unsigned char c : line) printable = printable && c >= 0x20 && c != 0x7f;
    if (eq == std::string::npos || eq == 0 || !printable) {
      warn(path + ": line " + std::to_string(lineNumber) + " is not key=value; using the defaults");
      return;
    }
    read[line.substr(0, eq)] = line.substr(eq + 1);
  }
  values = read;
}

int Settings::intValue(const std::string& key, int min, int max, int fallback) {
  auto found = values.find(key);
  if (found == values.end()) return fallback;
  const std::string& text = found->second;
  char* end = nullptr;
  errno = 0;
  long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || *end != '\0' || v < min || v > max) {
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
  warn("cannot save the settings: " + error);
  return false;
}

bool Settings::setInt(const std::string& key, int value) { return set(key, std::to_string(value)); }

bool Settings::save(std::string& error) const {
  if (path.empty()) {
    error = "no home folder";
    return false;
  }
  std::string::size_type slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  if (!folder.empty() && !makeFolders(folder, error)) return false;
  std::string text = "# Velsora settings, rewritten by the game when they change\n";
  for (const auto& entry : values) text += entry.first + "=" + entry.second + "\n";
  std::string temp = folder + "/.settings.XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  bool ok = fchmod(fd, 0600) == 0 && kitWriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
  if (ok) saved = errno;
  unlink(temp.c_str());
  error = path + ": " + std::strerror(saved);
  return false;
}

int Settings::value(SettingId id) {
  const SettingRow& row = settingTable[id];
  return intValue(row.name, settingFileMin(row), settingFileMax(row), row.defaultValue);
}

KitPresentation Settings::choose(const SettingChoices& options) {
  int chosen[SettingIdCount];
  for (const SettingRow& row : settingTable) {
    const int option = options.value[row.id];
    chosen[row.id] = option >= row.min && option <= row.max ? option : value(row.id);
  }
  const int volume = options.value[SettingIdVolume];
  if (volume >= settingTable[SettingIdVolume].min && volume <= settingTable[SettingIdVolume].max) {
    setInt(settingTable[SettingIdVolume].name, volume);
  }
  KitPresentation presentation;
  presentation.scale = chosen[SettingIdScale];
  const SettingRow& scale = settingTable[SettingIdScale];
  presentation.scaleAsked =
      options.value[SettingIdScale] >= scale.min && options.value[SettingIdScale] <= scale.max;
  presentation.smooth = chosen[SettingIdSmooth] != 0;
  presentation.fullscreen = chosen[SettingIdFullscreen] != 0;
  presentation.volume = chosen[SettingIdVolume];
  presentation.muted = chosen[SettingIdMute] != 0;
  return presentation;
}

void Settings::remember(KitPresentationChange change, const KitPresentation& now) {
  switch (change) {
    case KitPresentationChangeFullscreen:
      setInt(settingTable[SettingIdFullscreen].name, now.fullscreen ? 1 : 0);
      break;
    case KitPresentationChangeMuted:
      setInt(settingTable[SettingIdMute].name, now.muted ? 1 : 0);
      break;
    case KitPresentationChangeScale:
      setInt(settingTable[SettingIdScale].name, now.scale);
      break;
  }
}
