// The player's settings file, $XDG_CONFIG_HOME/velsora/settings (by default
// ~/.config/velsora/settings): "key=value" lines, written whole and
// atomically. It holds how the game reaches the player (window, scale, sound)
// and never anything that changes the play. A damaged or unreadable file is
// one warning and the defaults; a folder that cannot be written leaves the
// game as playable as before. No SDL here: the logic is tested on its own.
#pragma once

#include <map>
#include <string>

class KitSettings {
 public:
  // The file read and written; empty: no settings are kept (no home folder).
  std::string path;
  std::map<std::string, std::string> values;
  // Set once a warning has been printed, so a damaged file warns only once.
  bool warned = false;

  // $XDG_CONFIG_HOME/velsora/settings, or $HOME/.config/velsora/settings;
  // empty when neither variable is set to an absolute path.
  static std::string defaultPath();

  // Reads `path`. A missing file is no warning; anything else that is wrong
  // (not a regular file, unreadable, a line that is not key=value) gives one
  // warning on stderr and leaves the defaults (no values).
  void load();
  // The value of `key` as a whole number in min..max; `fallback` when it is
  // absent, and when it is not such a number (with one warning).
  int intValue(const std::string& key, int min, int max, int fallback);
  // Sets `key` and writes the whole file when the value changed. False (with
  // one warning) when the file could not be written.
  bool set(const std::string& key, const std::string& value);
  bool setInt(const std::string& key, int value);

  // One line on stderr, the first time only.
  void warn(const std::string& message);
  // Writes every value to `path`: a temporary file beside it, flushed, then
  // renamed over; the folder is made (mode 0700) when missing.
  bool save(std::string& error) const;
};
