// The player's settings file, $XDG_CONFIG_HOME/velsora/settings (by default
// ~/.config/velsora/settings): "key=value" lines, written whole and
// atomically. It holds how the game reaches the player (window, scale,
// sound, the pages' language and frame, the keys and pad buttons) and never
// anything that changes the play. A damaged or unreadable file is one
// warning and the defaults; a folder that cannot be written leaves the game
// as playable as before. No SDL here: the logic is tested on its own.
//
// One table names every setting: its key in the file, its type, range or
// words, default, help, the options page's entry that shows it and the
// command-line options that choose it. The command line
// (shell/options.cpp), the file and the options page (the limits it steps
// within) all read it. The run starts with the pages' choices made from it
// (UiChoices); what the player changes on the pages (F11, M, a resized
// window, the options page) comes back through the pages' one hook and is
// written here, row by row.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/ui_host.h"
#include "ui/ui_keymap.h"
#include "ui/ui_options_page.h"
#include "ui/ui_text_entry.h"

enum SettingId {
  SettingIdScale = 0,
  SettingIdSmooth,
  SettingIdFullscreen,
  SettingIdMusicVolume,
  SettingIdMute,
  SettingIdEffectsVolume,
  SettingIdLanguage,
  SettingIdFrame,
  // The keyboard key of each game key, in UiGameKey's order,
  SettingIdKeyUp,
  SettingIdKeyDown,
  SettingIdKeyLeft,
  SettingIdKeyRight,
  SettingIdKeyEnter,
  SettingIdKeySpace,
  SettingIdKeyFast,
  SettingIdKeySlow,
  // then its pad button.
  SettingIdPadUp,
  SettingIdPadDown,
  SettingIdPadLeft,
  SettingIdPadRight,
  SettingIdPadEnter,
  SettingIdPadSpace,
  SettingIdPadFast,
  SettingIdPadSlow,
  // The scoreboard: its address, the player's name, ranked or daily.
  SettingIdScoreboardServer,
  SettingIdPlayerName,
  SettingIdScoreboardMode,
  SettingIdCount
};
static_assert(SettingIdKeySlow - SettingIdKeyUp + 1 == UiGameKeyCount, "a key row per game key");
static_assert(SettingIdPadSlow - SettingIdPadUp + 1 == UiGameKeyCount, "a pad row per game key");

// What a row's value is, and how the file writes it. Every value but a
// text is kept as a whole number.
enum SettingType {
  SettingTypeFlag = 0,   // 0 or 1
  SettingTypeWhole,      // a whole number from min to max
  SettingTypeWord,       // one of the row's words, kept as its value
  SettingTypeKey,        // a keyboard key by its name in the key table ("W", "Keypad 8"), kept as its code
  SettingTypePadButton,  // a pad button by SDL's name ("a", "dpup"), kept as KitPadButton's number
  SettingTypeText,       // a line of text the row's textKind accepts (empty: none), kept as it is
                         // among the texts (SettingTexts); its whole number is unused (0)
};

// The values of the language row.
enum Language { LanguageJapanese = 0, LanguageEnglish = 1 };

struct SettingWord {
  const char* text;
  int value;
};

// A command-line option choosing a setting for the run.
struct SettingOption {
  // The long option without "--"; null: none.
  const char* name;
  // The name of its value in --help ("N"); null: it takes none and chooses
  // `value`.
  const char* argument;
  int value;
  const char* help;
};

struct SettingRow {
  SettingId id;
  // The key in the file.
  const char* name;
  SettingType type;
  // Flag, whole number: what the command line accepts; a word: the values
  // of its words.
  int min;
  int max;
  // The file accepts it too when outside min..max: the scale's 0, "the
  // largest that fits", which the command line does not take.
  int defaultValue;
  // A word: the words, in the order a message lists them.
  const SettingWord* words;
  int wordCount;
  const char* help;
  // The options page's entry showing it (UiOptionControls: the keys and
  // buttons) and the change the pages report when the player changed it.
  UiOption pageEntry;
  UiChange change;
  // The key an older file kept it under, read while its own is absent:
  // "volume", both levels before there were two. Never written.
  const char* olderName;
  // The options choosing it; an option two rows list (--volume) chooses
  // both. A text's option takes the text.
  SettingOption options[2];
  // A text: what it may hold (ui/ui_text_entry.h); unused for the others.
  UiTextKind textKind;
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

// A value for every row (see SettingType), and the text of every text row
// (empty for the others).
using SettingValues = std::array<int, SettingIdCount>;
using SettingTexts = std::array<std::string, SettingIdCount>;

// The value `text` means in the file for `row` (a whole number in the
// file's range, one of its words, a key's or a button's name); false when
// it means none.
bool settingFromText(const SettingRow& row, const std::string& text, int& value);
// The text the file keeps for `value`.
std::string settingText(const SettingRow& row, int value);
// What a value of `row` must be, for messages: "a whole number from 1 to
// 16", "en or ja".
std::string settingExpected(const SettingRow& row, int min, int max);

// The pages' choices from a value for every row (and the texts), and back.
UiChoices settingChoices(const SettingValues& values, const SettingTexts& texts = SettingTexts{});
SettingValues settingValues(const UiChoices& choices);
SettingTexts settingTexts(const UiChoices& choices);
// The values each entry of the options page steps through, from the rows
// it shows.
UiOptionLimits settingPageLimits();

// The choices of the command line, for this run only; -1: none (the file
// decides).
struct SettingChoices {
  std::array<int, SettingIdCount> value;
  // A text row's option: its text, when textGiven.
  SettingTexts text;
  std::array<bool, SettingIdCount> textGiven{};
  // A text row's default, where neither the command line nor the file
  // names one (a file's empty value is a choice: none); empty but for the
  // scoreboard's address of a page the scoreboard serves itself.
  SettingTexts textDefault;
  SettingChoices() { value.fill(-1); }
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
  // The numbers (from 1) of the lines that are not key=value: skipped when
  // read, told in the notice of `choose`, kept in the file as they are.
  std::vector<int> skippedLines;
  // Set once a warning has been printed, so a damaged file warns only once.
  bool warned = false;
  // The save failures already told: each different one is told once, and
  // a warning about reading never hides a later failed save.
  std::set<std::string> saveFailuresTold;
  // Every row's value in this run: as chosen at its start, then as the
  // player changed it.
  SettingValues run{};
  SettingTexts runTexts;

  // $XDG_CONFIG_HOME/velsora/settings, or $HOME/.config/velsora/settings;
  // empty when neither variable is set to an absolute path.
  static std::string defaultPath();

  // Reads `path`. A missing file is no warning; a file that cannot be read
  // (not a regular file, unreadable) gives one warning on stderr and leaves
  // the defaults (no values) for this run. A line that is not key=value is
  // skipped (see `skippedLines`); every other line is used.
  void load();
  // The value of `key` as a whole number in min..max; `fallback` when it is
  // absent, and when it is not such a number (with one warning).
  int intValue(const std::string& key, int min, int max, int fallback);
  // Sets `key` and writes it to the file when the value changed. False (with
  // one warning) when the file could not be written.
  bool set(const std::string& key, const std::string& value);
  bool setInt(const std::string& key, int value);

  // The run's choices, row by row: what the command line chose wins, else
  // the file's, else the default. The command line's choices are for this
  // run only and never written to the file (a replay watched with --volume
  // leaves the player's settings as they were). A value the file cannot
  // mean falls back to its row's default: for the presentation (window,
  // scale, sound) with one warning on stderr for the whole file; for the
  // pages' other choices (language, frame, keys, buttons) named in
  // `notice`, one text for them all (empty when none fell back), which the
  // entry shows in the window too: a key that quietly went back to its
  // default would play differently. A file from before the two levels has
  // one "volume", which both start from.
  UiChoices choose(const SettingChoices& options, std::string& notice);
  // Writes what the player changed: the rows of `change` take their value
  // from `now` (the file's line is left alone when it already says so).
  // The language, frame, keys and buttons share one change; of those only
  // the rows it moved are written, so a --lang for this run stays out of the
  // file.
  void remember(UiChange change, const UiChoices& now);

  // One line on stderr, the first time only.
  void warn(const std::string& message);
  // Writes `key`=`value` onto the file as it is now (re-read, so what
  // another running copy wrote stays), replacing that key's lines or adding
  // one at the end, every other line as it stands: a temporary file beside
  // it, flushed, then renamed over; the folder is made (mode 0700) when
  // missing.
  bool save(const std::string& key, const std::string& value, std::string& error);
  // The file's lines, without a leading byte-order mark; false with the
  // reason when it cannot be read.
  bool readLines(std::vector<std::string>& into, std::string& reason) const;
  // The file's value of a row of the presentation: the default when absent
  // (or the older key's value) and when the file cannot mean it, with one
  // warning.
  int fileValue(const SettingRow& row);
  // The file's text of a text row: `fallback` when absent, none when the
  // row cannot hold it, with one warning.
  std::string fileText(const SettingRow& row, const std::string& fallback);
};
