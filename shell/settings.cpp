// The player's settings file and the one table of settings: key=value
// lines, read once and written whole and atomically whenever a value
// changes; each row says how its value reads, writes, starts and is chosen.
#include "shell/settings.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/kit_number.h"
#include "kit/kit_pad.h"
#include "kit/os/os.h"

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr std::size_t maxSettingsSize = 64 * 1024;

const SettingWord languageWords[] = {{"en", LanguageEnglish}, {"ja", LanguageJapanese}};
// The frame is on or off like a flag, but its line has only ever been read
// as exactly these two words.
const SettingWord frameWords[] = {{"1", 1}, {"0", 0}};
const SettingWord modeWords[] = {{"ranked", 0}, {"daily", 1}};

// --volume: both levels at once, as the one "volume" of older files.
const SettingOption bothLevels = {"volume", "N", 0,
                                  "sound level of music and effects alike, 0 to 100 (default 100)"};

// clang-format off
SettingRow keyRow(SettingId id, const char* name, UiGameKey key, const char* help) {
  return {id, name, SettingTypeKey, 0, 0, uiGameKeyCode[key], nullptr, 0, help,
          UiOptionControls, UiChangePlayerChoices, nullptr, {}, UiTextName};
}

SettingRow padRow(SettingId id, const char* name, UiGameKey key, const char* help) {
  return {id, name, SettingTypePadButton, 0, 0, kitPadDefaultButton[key], nullptr, 0, help,
          UiOptionControls, UiChangePlayerChoices, nullptr, {}, UiTextName};
}

}  // namespace

// Each row: its id, key in the file, type, min, max, default, words (and
// how many), help; the page's entry, the change that writes it, the key of
// older files; its command-line options.
const SettingRow settingTable[SettingIdCount] = {
    {SettingIdScale, "scale", SettingTypeWhole, 1, 16, 0, nullptr, 0,
     "the window's size as a whole multiple of the picture; 0: the largest that fits",
     UiOptionScale, UiChangeScale, nullptr,
     {{"scale", "N", 0, "show the picture N times its size (1 to 16)"}}, UiTextName},
    {SettingIdSmooth, "smooth", SettingTypeFlag, 0, 1, 0, nullptr, 0,
     "1: filtered scaling filling the window; 0: sharp pixels",
     UiOptionSmooth, UiChangeSmooth, nullptr,
     {{"smooth", nullptr, 1, "fill the window with filtered scaling"},
      {"sharp", nullptr, 0, "whole-number scaling with sharp pixels (the default)"}}, UiTextName},
    {SettingIdFullscreen, "fullscreen", SettingTypeFlag, 0, 1, 0, nullptr, 0,
     "1: fullscreen; 0: a window",
     UiOptionFullscreen, UiChangeFullscreen, nullptr,
     {{"fullscreen", nullptr, 1, "start in fullscreen"},
      {"window", nullptr, 0, "start in a window"}}, UiTextName},
    {SettingIdMusicVolume, "music-volume", SettingTypeWhole, 0, 100, 100, nullptr, 0,
     "sound level of the music",
     UiOptionVolume, UiChangeVolume, "volume",
     {{"music-volume", "N", 0, "sound level of the music, 0 to 100"}, bothLevels}, UiTextName},
    {SettingIdMute, "mute", SettingTypeFlag, 0, 1, 0, nullptr, 0,
     "1: music and effects muted",
     UiOptionMute, UiChangeMuted, nullptr,
     {{"mute", nullptr, 1, "start with music and effects muted"}}, UiTextName},
    {SettingIdEffectsVolume, "effects-volume", SettingTypeWhole, 0, 100, 100, nullptr, 0,
     "sound level of the effects",
     UiOptionEffects, UiChangeVolume, "volume",
     {{"effects-volume", "N", 0, "sound level of the effects, 0 to 100"}, bothLevels}, UiTextName},
    {SettingIdLanguage, "language", SettingTypeWord, LanguageJapanese, LanguageEnglish, LanguageJapanese,
     languageWords, 2,
     "the words on the pages: en English, ja Japanese",
     UiOptionLanguage, UiChangePlayerChoices, nullptr,
     {{"lang", "LANG", 0, "words on the pages: en (English) or ja (Japanese)"}}, UiTextName},
    {SettingIdFrame, "frame", SettingTypeWord, 0, 1, 1, frameWords, 2,
     "1: a thin frame around the field where bars surround it; 0: none",
     UiOptionFrame, UiChangePlayerChoices, nullptr,
     {}, UiTextName},
    keyRow(SettingIdKeyUp,    "key-up",    UiGameKeyUp,    "the keyboard key pressing Up"),
    keyRow(SettingIdKeyDown,  "key-down",  UiGameKeyDown,  "the keyboard key pressing Down"),
    keyRow(SettingIdKeyLeft,  "key-left",  UiGameKeyLeft,  "the keyboard key pressing Left"),
    keyRow(SettingIdKeyRight, "key-right", UiGameKeyRight, "the keyboard key pressing Right"),
    keyRow(SettingIdKeyEnter, "key-enter", UiGameKeyEnter, "the keyboard key pressing Enter"),
    keyRow(SettingIdKeySpace, "key-space", UiGameKeySpace, "the keyboard key pressing Space"),
    keyRow(SettingIdKeyFast,  "key-fast",  UiGameKeyFast,  "the keyboard key pressing Fast (Z)"),
    keyRow(SettingIdKeySlow,  "key-slow",  UiGameKeySlow,  "the keyboard key pressing Slow (C)"),
    padRow(SettingIdPadUp,    "pad-up",    UiGameKeyUp,    "the pad button pressing Up"),
    padRow(SettingIdPadDown,  "pad-down",  UiGameKeyDown,  "the pad button pressing Down"),
    padRow(SettingIdPadLeft,  "pad-left",  UiGameKeyLeft,  "the pad button pressing Left"),
    padRow(SettingIdPadRight, "pad-right", UiGameKeyRight, "the pad button pressing Right"),
    padRow(SettingIdPadEnter, "pad-enter", UiGameKeyEnter, "the pad button pressing Enter"),
    padRow(SettingIdPadSpace, "pad-space", UiGameKeySpace, "the pad button pressing Space"),
    padRow(SettingIdPadFast,  "pad-fast",  UiGameKeyFast,  "the pad button pressing Fast (Z)"),
    padRow(SettingIdPadSlow,  "pad-slow",  UiGameKeySlow,  "the pad button pressing Slow (C)"),
    {SettingIdScoreboardServer, "scoreboard-server", SettingTypeText, 0, UiTextLongest[UiTextServer], 0, nullptr, 0,
     "the scoreboard's address for ranked games (http:// or https://); none: ranked play off",
     UiOptionServer, UiChangeScoreboard, nullptr,
     {{"server", "URL", 0, "the scoreboard's server for ranked games (R on the title page) this run"}},
     UiTextServer},
    {SettingIdPlayerName, "player-name", SettingTypeText, 0, UiTextLongest[UiTextName], 0, nullptr, 0,
     "the player's name on the scoreboard (3 to 16 characters)",
     UiOptionName, UiChangeScoreboard, nullptr,
     {{"name", "NAME", 0, "the player's name on the scoreboard this run"}},
     UiTextName},
    {SettingIdScoreboardMode, "scoreboard-mode", SettingTypeWord, 0, 1, 0, modeWords, 2,
     "ranked: a new game on each ticket; daily: the day's game, the same for every player",
     UiOptionMode, UiChangeScoreboard, nullptr,
     {}, UiTextName},
};
// clang-format on

namespace {

// The rows the pages keep beyond the presentation: they share one change,
// and a value the file cannot mean is named in the notice.
bool isPageChoice(const SettingRow& row) { return row.change == UiChangePlayerChoices; }

// Whether the command line chose `option` for the row: only a row with an
// option can be, with a value in its range.
bool settingGiven(const SettingRow& row, int option) {
  return row.options[0].name != nullptr && option >= row.min && option <= row.max;
}

// The game key a key or pad row is for.
int gameKeyOf(const SettingRow& row) {
  return row.id - (row.type == SettingTypeKey ? SettingIdKeyUp : SettingIdPadUp);
}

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

std::string withoutCarriageReturn(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool isCommentOrBlank(const std::string& line) {
  const std::string bare = withoutCarriageReturn(line);
  return bare.empty() || bare[0] == '#';
}

// The key of a "key=value" line; empty for a comment, a blank line or a
// line that is not one.
std::string keyOfLine(std::string line) {
  line = withoutCarriageReturn(line);
  if (line.empty() || line[0] == '#') return std::string();
  const std::string::size_type eq = line.find('=');
  for (unsigned char c : line) {
    if (c < 0x20 || c == 0x7f) return std::string();
  }
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

void addFault(std::string& faults, const std::string& fault) { faults += (faults.empty() ? "" : ", ") + fault; }

bool isGameKey(const SettingRow& row) { return row.type == SettingTypeKey || row.type == SettingTypePadButton; }

// The keyboard's keys and the pad's buttons of the game keys, filled from
// their rows in the table's order: each key (or button) presses one game
// key at most.
struct GameKeyMaps {
  UiKeyMap keys;
  UiPadButtonMap pads;
  bool named[SettingIdCount] = {};

  GameKeyMaps() {
    for (int g = 0; g < UiGameKeyCount; ++g) {
      keys.key[g] = 0;
      pads.button[g] = -1;
    }
  }
  // Gives the row's game key `value` as the file named it; false when
  // another has it already or it cannot be a game key's.
  bool name(const SettingRow& row, int value) {
    if (!assign(row, value)) return false;
    named[row.id] = true;
    return true;
  }
  // After the last row of `type`: the defaults where the file named none,
  // and when a default is taken by one the file named, the defaults whole;
  // then every row of the type takes its value.
  void finish(SettingType type, SettingValues& values, std::string& faults) {
    bool clash = false;
    for (const SettingRow& row : settingTable) {
      if (row.type == type && !named[row.id] && !assign(row, row.defaultValue)) clash = true;
    }
    if (clash) {
      addFault(faults, type == SettingTypeKey ? "the keys overlap" : "the pad buttons overlap");
      type == SettingTypeKey ? keys.reset() : pads.reset();
    }
    for (const SettingRow& row : settingTable) {
      if (row.type == type)
        values[row.id] = row.type == SettingTypeKey ? keys.key[gameKeyOf(row)] : pads.button[gameKeyOf(row)];
    }
  }
  bool assign(const SettingRow& row, int value) {
    std::string refusal;
    return row.type == SettingTypeKey ? keys.assign(gameKeyOf(row), value, refusal)
                                      : pads.assign(gameKeyOf(row), value, refusal);
  }
};

// The file's value of one of the pages' choices: its default when absent,
// and when the file cannot mean it, which is added to `faults`.
int pageChoice(const std::map<std::string, std::string>& values, const SettingRow& row, GameKeyMaps& maps,
               std::string& faults) {
  const auto found = values.find(row.name);
  if (found == values.end()) return row.defaultValue;
  int value = 0;
  if (settingFromText(row, found->second, value) && (!isGameKey(row) || maps.name(row, value))) return value;
  addFault(faults, std::string(row.name) + "=" + found->second);
  return row.defaultValue;
}

}  // namespace

bool settingFromText(const SettingRow& row, const std::string& text, int& value) {
  switch (row.type) {
    case SettingTypeFlag:
    case SettingTypeWhole: {
      std::int64_t v = 0;
      if (kitParseWhole(text, settingFileMin(row), settingFileMax(row), v) != KitNumber::Ok) return false;
      value = static_cast<int>(v);
      return true;
    }
    case SettingTypeWord:
      for (int w = 0; w < row.wordCount; ++w) {
        if (text == row.words[w].text) {
          value = row.words[w].value;
          return true;
        }
      }
      return false;
    case SettingTypeKey: {
      const int code = uiKeyCodeNamed(text);
      if (code == 0) return false;
      value = code;
      return true;
    }
    case SettingTypePadButton: {
      const int button = uiPadButtonNamed(text);
      if (button < 0) return false;
      value = button;
      return true;
    }
    case SettingTypeText:
      value = 0;
      return uiTextProblem(row.textKind, text).empty();
  }
  return false;
}

std::string settingText(const SettingRow& row, int value) {
  switch (row.type) {
    case SettingTypeFlag:
    case SettingTypeWhole:
      return std::to_string(value);
    case SettingTypeWord:
      for (int w = 0; w < row.wordCount; ++w) {
        if (row.words[w].value == value) return row.words[w].text;
      }
      return std::string();
    case SettingTypeKey:
      return uiKeyNameText(value);
    case SettingTypePadButton:
      return uiPadButtonName(value);
    case SettingTypeText:
      break;  // a text is its own (SettingTexts)
  }
  return std::string();
}

std::string settingExpected(const SettingRow& row, int min, int max) {
  switch (row.type) {
    case SettingTypeFlag:
    case SettingTypeWhole:
      return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    case SettingTypeWord: {
      std::string words;
      for (int w = 0; w < row.wordCount; ++w) {
        words += std::string(w == 0 ? "" : (w + 1 == row.wordCount ? " or " : ", ")) + row.words[w].text;
      }
      return words;
    }
    case SettingTypeKey:
      return "the name of a key";
    case SettingTypePadButton:
      return "the name of a pad button";
    case SettingTypeText:
      return row.textKind == UiTextServer ? "an address starting with http:// or https://"
                                          : "a name of 3 to 16 characters";
  }
  return std::string();
}

UiChoices settingChoices(const SettingValues& values, const SettingTexts& texts) {
  UiChoices choices;
  KitPresentation& p = choices.presentation;
  p.scale = values[SettingIdScale];
  p.smooth = values[SettingIdSmooth] != 0;
  p.fullscreen = values[SettingIdFullscreen] != 0;
  p.musicVolume = values[SettingIdMusicVolume];
  p.effectsVolume = values[SettingIdEffectsVolume];
  p.muted = values[SettingIdMute] != 0;
  choices.language = values[SettingIdLanguage];
  choices.frame = values[SettingIdFrame] != 0;
  for (int g = 0; g < UiGameKeyCount; ++g) {
    choices.keys.key[g] = values[SettingIdKeyUp + g];
    choices.pads.button[g] = values[SettingIdPadUp + g];
  }
  choices.server = texts[SettingIdScoreboardServer];
  choices.name = texts[SettingIdPlayerName];
  choices.mode = values[SettingIdScoreboardMode];
  return choices;
}

SettingTexts settingTexts(const UiChoices& choices) {
  SettingTexts texts;
  texts[SettingIdScoreboardServer] = choices.server;
  texts[SettingIdPlayerName] = choices.name;
  return texts;
}

SettingValues settingValues(const UiChoices& choices) {
  SettingValues values{};
  const KitPresentation& p = choices.presentation;
  values[SettingIdScale] = p.scale;
  values[SettingIdSmooth] = p.smooth ? 1 : 0;
  values[SettingIdFullscreen] = p.fullscreen ? 1 : 0;
  values[SettingIdMusicVolume] = p.musicVolume;
  values[SettingIdEffectsVolume] = p.effectsVolume;
  values[SettingIdMute] = p.muted ? 1 : 0;
  values[SettingIdLanguage] = choices.language;
  values[SettingIdFrame] = choices.frame ? 1 : 0;
  for (int g = 0; g < UiGameKeyCount; ++g) {
    values[SettingIdKeyUp + g] = choices.keys.key[g];
    values[SettingIdPadUp + g] = choices.pads.button[g];
  }
  values[SettingIdScoreboardMode] = choices.mode;
  return values;
}

UiOptionLimits settingPageLimits() {
  UiOptionLimits limits;
  for (const SettingRow& row : settingTable) {
    if (row.type == SettingTypeKey || row.type == SettingTypePadButton || row.type == SettingTypeText) continue;
    limits.entry[row.pageEntry] = {settingFileMin(row), settingFileMax(row)};
  }
  return limits;
}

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
  skippedLines.clear();
  if (path.empty()) return;
  std::string reason;
  if (!readLines(lines, reason)) {
    if (!osReasonIsMissingFile(reason)) warn(path + ": " + reason + "; using the defaults");
    return;
  }
  int lineNumber = 0;
  for (const std::string& line : lines) {
    ++lineNumber;
    if (isCommentOrBlank(line)) continue;
    const std::string key = keyOfLine(line);
    // A line the game cannot read costs only itself: the others are used,
    // and it stays in the file as it is.
    if (key.empty()) {
      skippedLines.push_back(lineNumber);
      continue;
    }
    values[key] = withoutCarriageReturn(line).substr(key.size() + 1);
  }
}

bool Settings::readLines(std::vector<std::string>& into, std::string& reason) const {
  std::vector<unsigned char> bytes;
  if (!osReadRegularFile(path, maxSettingsSize, OsReadWhole, bytes, reason)) return false;
  std::string text(bytes.begin(), bytes.end());
  // A UTF-8 byte-order mark that an editor put before the first line is no
  // part of its key.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  into = splitLines(text);
  return true;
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
  if (save(key, value, error)) return true;
  if (saveFailuresTold.insert(error).second) {
    warned = true;
    std::fprintf(stderr, "zenvalo: settings: cannot save the settings: %s\n", error.c_str());
  }
  return false;
}

bool Settings::setInt(const std::string& key, int value) { return set(key, std::to_string(value)); }

bool Settings::save(const std::string& key, const std::string& value, std::string& error) {
  if (path.empty()) {
    error = "no home folder";
    return false;
  }
  std::string::size_type slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (!osMakeFolders(path.substr(0, slash), error)) return false;
  }
  // The change goes onto the file as it is now, not as this run read it:
  // another copy of the game may have written its own changes since. When
  // it cannot be read now, the lines read at the start stand in for it.
  std::vector<std::string> now;
  std::string reason;
  if (readLines(now, reason)) {
    lines = now;
  } else if (osReasonIsMissingFile(reason)) {
    lines.clear();
  }
  std::string text;
  bool written = false;
  if (lines.empty()) text = "# Velsora settings, rewritten by the game when they change\n";
  for (std::string& line : lines) {
    if (keyOfLine(line) == key) {
      // The line keeps its own line end.
      line = key + "=" + value + (!line.empty() && line.back() == '\r' ? "\r" : "");
      written = true;
    }
    text += line + "\n";
  }
  if (!written) {
    if (lines.empty()) lines.push_back("# Velsora settings, rewritten by the game when they change");
    lines.push_back(key + "=" + value);
    text += lines.back() + "\n";
  }
  OsSaveRules rules;
  rules.privateFile = true;
  rules.sweepTemporariesUpTo = maxSettingsSize;
  std::string target;
  if (osSaveFileAtomically(path, text, rules, target, reason)) return true;
  error = target + ": " + reason;
  return false;
}

int Settings::fileValue(const SettingRow& row) {
  const auto found = values.find(row.name);
  if (found == values.end()) {
    return row.olderName != nullptr ? intValue(row.olderName, row.min, row.max, row.defaultValue)
                                    : row.defaultValue;
  }
  int value = 0;
  if (settingFromText(row, found->second, value)) return value;
  warn(path + ": " + row.name + "=" + found->second + " is not " +
       settingExpected(row, settingFileMin(row), settingFileMax(row)) + "; using the default");
  return row.defaultValue;
}

UiChoices Settings::choose(const SettingChoices& options, std::string& notice) {
  SettingValues chosen{};
  SettingTexts texts;
  std::string faults;
  GameKeyMaps maps;
  for (const SettingRow& row : settingTable) {
    const int option = options.value[row.id];
    const bool given = settingGiven(row, option);
    if (row.type == SettingTypeText) {
      // The command line's text for this run, else the file's.
      texts[row.id] =
          options.textGiven[row.id] ? options.text[row.id] : fileText(row, options.textDefault[row.id]);
      chosen[row.id] = 0;
    } else if (isPageChoice(row)) {
      // Read even when the command line chose: its faults are the file's.
      chosen[row.id] = pageChoice(values, row, maps, faults);
      if (given) chosen[row.id] = option;
    } else {
      // The file is read only where the command line left the choice to it.
      chosen[row.id] = given ? option : fileValue(row);
    }
    const bool lastOfItsKind =
        isGameKey(row) && (row.id + 1 == SettingIdCount || settingTable[row.id + 1].type != row.type);
    if (lastOfItsKind) maps.finish(row.type, chosen, faults);
  }
  std::string said;
  if (!skippedLines.empty()) {
    said = skippedLines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < skippedLines.size(); ++i) {
      said += (i == 0 ? "" : ", ") + std::to_string(skippedLines[i]);
    }
    said += " not key=value, skipped";
  }
  if (!faults.empty())
    said += (said.empty() ? "" : "; ") + faults + " not understood; using the defaults for them";
  notice = said.empty() ? std::string() : "settings: " + said;
  run = chosen;
  runTexts = texts;
  UiChoices choices = settingChoices(chosen, texts);
  choices.presentation.scaleAsked = settingGiven(settingTable[SettingIdScale], options.value[SettingIdScale]);
  return choices;
}

void Settings::remember(UiChange change, const UiChoices& now) {
  const SettingValues after = settingValues(now);
  const SettingTexts afterTexts = settingTexts(now);
  for (const SettingRow& row : settingTable) {
    if (row.change != change) continue;
    // Rows that share a change are written only when it moved them, so a
    // command line's choice for the run stays out of the file.
    const bool shared = isPageChoice(row) || row.change == UiChangeScoreboard;
    if (row.type == SettingTypeText) {
      if (afterTexts[row.id] != runTexts[row.id]) set(row.name, afterTexts[row.id]);
      continue;
    }
    if (shared && after[row.id] == run[row.id]) continue;
    set(row.name, settingText(row, after[row.id]));
  }
  run = after;
  runTexts = afterTexts;
}

std::string Settings::fileText(const SettingRow& row, const std::string& fallback) {
  const auto found = values.find(row.name);
  if (found == values.end()) return fallback;
  const std::string problem = uiTextProblem(row.textKind, found->second);
  if (problem.empty()) return found->second;
  warn(path + ": " + row.name + "=" + found->second + " is not " +
       settingExpected(row, settingFileMin(row), settingFileMax(row)) + " (" + problem + "); using none");
  return std::string();
}
