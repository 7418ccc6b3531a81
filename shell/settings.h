// The player's settings file, $XDG_CONFIG_HOME/velsora/settings (by default
// ~/.config/velsora/settings): "key=value" lines, written whole and
// atomically. It holds how the game reaches the player (window, scale, sound)
// and never anything that changes the play. A damaged or unreadable file is
// one warning and the defaults; a folder that cannot be written leaves the
// game as playable as before. No SDL here: the logic is tested on its own.
//
// One table names every setting with its range, default and help; the
// command line (shell/options.cpp) and the file both read it. The kit gets
// the run's choices as a KitPresentation; the pages (ui/) report what the
// player changes (F11, M, a resized window, the options page) through their
// hook, which writes them here.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/kit_host.h"
#include "ui/ui_host.h"

enum SettingId {
  SettingIdScale = 0,
  SettingIdSmooth,
  SettingIdFullscreen,
  SettingIdMusicVolume,
  SettingIdMute,
  SettingIdEffectsVolume,
  SettingIdCount
};

enum SettingType {
  SettingTypeFlag = 0,  // 0 or 1
  SettingTypeWhole,     // a whole number from min to max
};

struct SettingRow {
  SettingId id;
  // The key in the file.
  const char* name;
  SettingType type;
  // What the command line accepts.
  int min;
  int max;
  // The file accepts it too when outside min..max: the scale's 0, "the
  // largest that fits", which the command line does not take.
  int defaultValue;
  const char* help;
};

// The range the file accepts: min..max widened to hold the default.
inline int settingFileMin(const SettingRow& row) {
  return row.defaultValue < row.min ? row.defaultValue : row.min;
}
inline int settingFileMax(const SettingRow& row) {
  return row.defaultValue > row.max ? row.defaultValue : row.max;
}

// Every setting, in SettingId order.
extern const SettingRow settingTable[SettingIdCount];

// A choice per setting; -1: none (not given on the command line).
struct SettingChoices {
  int value[SettingIdCount] = {-1, -1, -1, -1, -1, -1};
};

class Settings {
 public:
  // The file read and written; empty: no settings are kept (no home folder).
  std::string path;
  std::map<std::string, std::string> values;
  // The file's lines as read (comments, lines that cannot be read, values
  // of settings not used this run), kept as they are when the file is
  // rewritten: only the lines of the values that changed are replaced.
  std::vector<std::string> lines;
  // Set once a warning has been printed, so a damaged file warns only once.
  bool warned = false;
  // The save failures already told: each different one is told once, and
  // a warning about reading never hides a later failed save.
  std::set<std::string> saveFailuresTold;

  // $XDG_CONFIG_HOME/velsora/settings, or $HOME/.config/velsora/settings;
  // empty when neither variable is set to an absolute path.
  static std::string defaultPath();

  // Reads `path`. A missing file is no warning; anything else that is wrong
  // (not a regular file, unreadable, a line that is not key=value) gives one
  // warning on stderr and leaves the defaults (no values) for this run; the
  // file's lines are kept for the next rewrite all the same.
  void load();
  // The value of `key` as a whole number in min..max; `fallback` when it is
  // absent, and when it is not such a number (with one warning).
  int intValue(const std::string& key, int min, int max, int fallback);
  // Sets `key` and writes the whole file when the value changed. False (with
  // one warning) when the file could not be written.
  bool set(const std::string& key, const std::string& value);
  bool setInt(const std::string& key, int value);
  // The file's value of a setting, checked against its row; the default when
  // absent or out of range (with one warning).
  int value(SettingId id);

  // The run's presentation: what the command line chose wins, else the
  // file's. The command line's choices are for this run only and never
  // written to the file (a replay watched with --volume leaves the
  // player's settings as they were). A file from before the two levels has
  // one "volume", which both start from.
  KitPresentation choose(const SettingChoices& options);
  // Writes what the player changed in the presentation during the run.
  void remember(UiChange change, const KitPresentation& now);

  // One line on stderr, the first time only.
  void warn(const std::string& message);
  // Writes the file's lines with every value in them, and the values not in
  // them at the end, to `path`: a temporary file beside it, flushed, then
  // renamed over; the folder is made (mode 0700) when missing.
  bool save(std::string& error) const;
};
