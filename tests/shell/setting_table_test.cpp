// Every row of the one settings table alike, on real files: a value other
// than the default goes from the pages through the table to the file and
// comes back in the next run; each command-line option chooses its rows for
// the run only and refuses what they cannot take; the options page steps
// through exactly what the file takes and resets to the table's defaults;
// a value the file cannot mean is refused with one warning and the default;
// --help lists every option of the table once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "parse_command_line.h"
#include "shell/options.h"
#include "shell/settings.h"
#include "ui/ui_keymap.h"
#include "ui/ui_options_page.h"

namespace fs = std::filesystem;

namespace {

class SettingTable : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/velsora-setting-table-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
  }
  void TearDown() override { fs::remove_all(root); }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  fs::path root;
};

bool isGameKey(const SettingRow& row) { return row.type == SettingTypeKey || row.type == SettingTypePadButton; }

// A value of the row other than its default, which the file and the page
// can both hold: for the keys and buttons, one no game key has by default.
int otherValue(const SettingRow& row) {
  switch (row.type) {
    case SettingTypeFlag:
      return 1 - row.defaultValue;
    case SettingTypeWhole:
      return row.defaultValue == settingFileMax(row) ? settingFileMin(row) : settingFileMax(row);
    case SettingTypeWord:
      for (int w = 0; w < row.wordCount; ++w) {
        if (row.words[w].value != row.defaultValue) return row.words[w].value;
      }
      break;
    case SettingTypeKey:
      return uiKeyCodeNamed("W");
    case SettingTypePadButton:
      return uiPadButtonNamed("y");
    case SettingTypeText:
      break;  // its text is its value (TextRows below)
  }
  ADD_FAILURE() << row.name << " has no value but its default";
  return row.defaultValue;
}

// Texts the row cannot mean in the file.
std::vector<std::string> badTexts(const SettingRow& row) {
  switch (row.type) {
    case SettingTypeFlag:
    case SettingTypeWhole:
      return {std::to_string(settingFileMin(row) - 1), std::to_string(settingFileMax(row) + 1), "x", "+1", ""};
    case SettingTypeWord:
      return {"fr", std::string(row.words[0].text) + " ", ""};
    case SettingTypeKey:
      return {"NoSuchKey", "Escape", ""};
    case SettingTypePadButton:
      return {"zz", "start", ""};
    case SettingTypeText:
      break;  // TextRows below
  }
  return {};
}

// The page's value of the entry that shows a row (not the controls).
int pageValue(const UiOptionValues& v, int entry) {
  switch (entry) {
    case UiOptionScale:
      return v.scale;
    case UiOptionFullscreen:
      return v.fullscreen ? 1 : 0;
    case UiOptionSmooth:
      return v.smooth ? 1 : 0;
    case UiOptionVolume:
      return v.volume;
    case UiOptionEffects:
      return v.effects;
    case UiOptionMute:
      return v.muted ? 1 : 0;
    case UiOptionLanguage:
      return v.language;
    case UiOptionFrame:
      return v.frame ? 1 : 0;
    case UiOptionMode:
      return v.mode;
    default:
      ADD_FAILURE() << "entry " << entry << " shows no single value";
      return -1;
  }
}

// The file's key=value lines, without comments.
std::vector<std::string> settingLines(const std::string& text) {
  std::vector<std::string> out;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const std::string::size_type end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != '#') out.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

TEST(SettingRows, AreInIdOrderNamedOnceAndTheirDefaultsReadBack) {
  std::set<std::string> names;
  for (const SettingRow& row : settingTable) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(&row - settingTable, row.id) << "rows are in SettingId order";
    EXPECT_TRUE(names.insert(row.name).second) << "one row per key";
    EXPECT_NE(std::string(row.help), "");
    EXPECT_LE(row.min, row.max);
    int back = -1;
    EXPECT_TRUE(settingFromText(row, settingText(row, row.defaultValue), back));
    EXPECT_EQ(back, row.defaultValue);
    if (row.type == SettingTypeWord) {
      for (int value = row.min; value <= row.max; ++value) {
        EXPECT_TRUE(settingFromText(row, settingText(row, value), back)) << value << " has a word";
      }
    }
  }
}

// From the pages (the change the row names) to the file, and back in the
// next run: the line written is the row's own, under its key, and nothing
// else is written but what shares its change.
TEST_F(SettingTable, EveryRowTravelsFromThePagesToTheFileAndBack) {
  for (const SettingRow& row : settingTable) {
    if (row.type == SettingTypeText) continue;
    SCOPED_TRACE(row.name);
    const fs::path file = root / row.name / "settings";
    Settings settings;
    settings.path = file.string();
    settings.load();
    std::string notice;
    testing::internal::CaptureStderr();
    const UiChoices start = settings.choose(SettingChoices{}, notice);
    EXPECT_EQ(settingValues(start)[row.id], row.defaultValue) << "absent: the default";
    SettingValues changed = settingValues(start);
    const int value = otherValue(row);
    changed[row.id] = value;
    settings.remember(row.change, settingChoices(changed));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(notice, "");

    const std::string text = read(file);
    const std::string line = std::string(row.name) + "=" + settingText(row, value);
    const std::vector<std::string> lines = settingLines(text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << text;
    for (const std::string& written : lines) {
      const std::string key = written.substr(0, written.find('='));
      const auto other = std::find_if(std::begin(settingTable), std::end(settingTable),
                                      [&](const SettingRow& r) { return key == r.name; });
      ASSERT_NE(other, std::end(settingTable)) << written;
      EXPECT_EQ(other->change, row.change) << written << " written with " << row.name;
      if (other->id != row.id) {
        EXPECT_NE(other->change, UiChangePlayerChoices) << written;
      }
    }

    Settings next;
    next.path = file.string();
    next.load();
    testing::internal::CaptureStderr();
    const UiChoices again = next.choose(SettingChoices{}, notice);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(notice, "");
    EXPECT_EQ(settingValues(again)[row.id], value);
  }
}

// Each option of a row chooses it for the run, as the same value in the
// file would, without writing the file; a value the row cannot take is
// refused with one line naming what it needs.
TEST_F(SettingTable, EveryOptionChoosesItsRowsForTheRunOnly) {
  ProgramOptions none;
  std::string noErr;
  ASSERT_EQ(parse({}, none, noErr), OptionsResultRun);
  for (const SettingRow& row : settingTable) {
    EXPECT_EQ(none.settings.value[row.id], -1) << row.name << ": not given, the file decides";
  }
  for (const SettingRow& row : settingTable) {
    if (row.type == SettingTypeText) continue;
    for (const SettingOption& option : row.options) {
      if (option.name == nullptr) continue;
      SCOPED_TRACE(std::string(row.name) + " --" + option.name);
      const std::string flag = std::string("--") + option.name;
      std::vector<std::pair<std::string, int>> given;  // the value's text (none: empty), the value
      if (option.argument == nullptr) {
        given.emplace_back("", option.value);
      } else if (row.type == SettingTypeWord) {
        for (int w = 0; w < row.wordCount; ++w) given.emplace_back(row.words[w].text, row.words[w].value);
      } else {
        given.emplace_back(std::to_string(row.min), row.min);
        given.emplace_back(std::to_string(row.max), row.max);
      }
      for (const auto& [word, value] : given) {
        std::vector<std::string> words = {flag};
        if (!word.empty()) words.push_back(word);
        ProgramOptions options;
        std::string err;
        ASSERT_EQ(parse(words, options, err), OptionsResultRun) << err;
        EXPECT_EQ(options.settings.value[row.id], value);

        // For the run: over another value in the file, which stays as it was.
        const fs::path file = root / option.name / "settings";
        const std::string kept =
            "# mine\n" + std::string(row.name) + "=" + settingText(row, otherValue(row)) + "\n";
        write(file, value == otherValue(row) ? "# mine\n" : kept);
        const std::string before = read(file);
        Settings settings;
        settings.path = file.string();
        settings.load();
        std::string notice;
        const SettingValues byOption = settingValues(settings.choose(options.settings, notice));
        EXPECT_EQ(byOption[row.id], value);
        EXPECT_EQ(read(file), before);
        // The same value in the file makes the same run.
        Settings byFile;
        byFile.values[row.name] = settingText(row, value);
        EXPECT_EQ(settingValues(byFile.choose(SettingChoices{}, notice))[row.id], value);
      }
      if (option.argument == nullptr) continue;
      std::vector<std::string> refused = {"fr", ""};
      if (row.type == SettingTypeWhole) refused = {std::to_string(row.min - 1), std::to_string(row.max + 1), "x"};
      for (const std::string& word : refused) {
        ProgramOptions options;
        std::string err;
        EXPECT_EQ(parse({flag, word}, options, err), OptionsResultInvalid) << word;
        EXPECT_EQ(err, "zenvalo: " + flag + " needs " + settingExpected(row, row.min, row.max) + ", got '" + word +
                           "'\nTry 'zenvalo --help' for more information.\n");
      }
    }
  }
}

// The page steps each entry through values the file takes, from its least
// to its largest; its controls take a key or button for every key row and
// give back the table's defaults.
TEST(SettingPage, StepsThroughWhatTheFileTakesAndResetsToTheTablesDefaults) {
  const UiOptionLimits limits = settingPageLimits();
  SettingValues defaults{};
  for (const SettingRow& row : settingTable) defaults[row.id] = row.defaultValue;
  for (const SettingRow& row : settingTable) {
    if (isGameKey(row) || row.type == SettingTypeText) continue;
    SCOPED_TRACE(row.name);
    UiOptionsPage page;
    page.limits = limits;
    const UiChoices choices = settingChoices(defaults);
    page.values.scale = choices.presentation.scale;
    page.values.fullscreen = choices.presentation.fullscreen;
    page.values.smooth = choices.presentation.smooth;
    page.values.volume = choices.presentation.musicVolume;
    page.values.effects = choices.presentation.effectsVolume;
    page.values.muted = choices.presentation.muted;
    page.values.language = choices.language;
    page.values.frame = choices.frame;
    page.values.mode = choices.mode;
    page.show();
    while (page.cursor != row.pageEntry) page.press(UiOptionsInputDown);
    EXPECT_EQ(pageValue(page.values, row.pageEntry), row.defaultValue) << "the page shows the default";
    std::set<int> seen;
    for (const UiOptionsInput input : {UiOptionsInputLeft, UiOptionsInputRight}) {
      for (int i = 0; i < 40; ++i) {
        page.press(input);
        seen.insert(pageValue(page.values, row.pageEntry));
      }
    }
    EXPECT_EQ(*seen.begin(), settingFileMin(row));
    EXPECT_EQ(*seen.rbegin(), settingFileMax(row));
    for (int value : seen) {
      int back = -1;
      EXPECT_TRUE(settingFromText(row, settingText(row, value), back) && back == value) << value;
    }
  }
  // The controls: a key or button other than the defaults for each game key,
  // then "Reset to defaults".
  UiOptionsPage page;
  page.limits = limits;
  page.show();
  while (page.cursor != UiOptionControls) page.press(UiOptionsInputDown);
  page.press(UiOptionsInputChoose);
  for (const SettingRow& row : settingTable) {
    if (!isGameKey(row)) continue;
    SCOPED_TRACE(row.name);
    page.controlsCursor = row.type == SettingTypeKey ? row.id - SettingIdKeyUp : row.id - SettingIdPadUp;
    page.press(UiOptionsInputChoose);
    const int value = otherValue(row);
    const UiOptionsChange change =
        row.type == SettingTypeKey ? page.keyPressed(value) : page.padButtonPressed(value);
    EXPECT_EQ(change.changed, UiOptionControls) << page.hint();
    UiChoices now;
    now.keys = page.values.keys;
    now.pads = page.values.pads;
    EXPECT_EQ(settingValues(now)[row.id], value);
    // Given back, so the next row may take the same one.
    page.press(UiOptionsInputChoose);
    row.type == SettingTypeKey ? page.keyPressed(row.defaultValue) : page.padButtonPressed(row.defaultValue);
  }
  page.controlsCursor = UiGameKeyUp;
  page.press(UiOptionsInputChoose);
  ASSERT_EQ(page.keyPressed(uiKeyCodeNamed("W")).changed, UiOptionControls);
  page.controlsCursor = UiOptionsPage::controlsReset;
  EXPECT_EQ(page.press(UiOptionsInputChoose).changed, UiOptionControls);
  UiChoices reset;
  reset.keys = page.values.keys;
  reset.pads = page.values.pads;
  for (const SettingRow& row : settingTable) {
    if (isGameKey(row)) {
      EXPECT_EQ(settingValues(reset)[row.id], row.defaultValue) << row.name;
    }
  }
}

// A value the row cannot mean: the row's default for the run, one warning
// (for the presentation on stderr, for the pages' choices the one notice
// the entry prints and shows) naming the line, and the file left alone.
TEST_F(SettingTable, EveryRowRefusesWhatItCannotMeanWithOneWarning) {
  struct Case {
    std::string name;
    std::string line;
    SettingId id;
  };
  std::vector<Case> cases;
  for (const SettingRow& row : settingTable) {
    for (const std::string& text : badTexts(row)) {
      cases.push_back({std::string(row.name) + " '" + text + "'", std::string(row.name) + "=" + text, row.id});
    }
    if (row.olderName != nullptr) cases.push_back({row.olderName, std::string(row.olderName) + "=x", row.id});
  }
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingRow& row = settingTable[c.id];
    const fs::path file = root / std::to_string(index++) / "settings";
    write(file, "# mine\n" + c.line + "\n");
    Settings settings;
    settings.path = file.string();
    settings.load();
    std::string notice;
    testing::internal::CaptureStderr();
    const SettingValues run = settingValues(settings.choose(SettingChoices{}, notice));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run[row.id], row.defaultValue);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n') + (notice.empty() ? 0 : 1), 1) << err << notice;
    const std::string told = err + notice;
    EXPECT_NE(told.find(c.line), std::string::npos) << told;
    EXPECT_EQ(read(file), "# mine\n" + c.line + "\n");
  }
}

// The text rows (the scoreboard's address, the player's name): from the
// page to the file and back; their options for the run only, never written
// when the page changes something else; what they cannot hold refused, from
// the file with one warning and none for the run, from the command line
// with the reason.
TEST_F(SettingTable, TextRowsTravelAndTheirOptionsAreForTheRunOnly) {
  const fs::path file = root / "texts" / "settings";
  Settings settings;
  settings.path = file.string();
  settings.load();
  std::string notice;
  UiChoices now = settings.choose(SettingChoices{}, notice);
  EXPECT_EQ(now.server, "");
  EXPECT_EQ(now.name, "");
  now.server = "http://127.0.0.1:8080";
  now.name = "Zen Player";
  settings.remember(UiChangeScoreboard, now);
  std::vector<std::string> lines = settingLines(read(file));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"scoreboard-server=http://127.0.0.1:8080", "player-name=Zen Player"}));
  Settings next;
  next.path = file.string();
  next.load();
  const UiChoices again = next.choose(SettingChoices{}, notice);
  EXPECT_EQ(again.server, "http://127.0.0.1:8080");
  EXPECT_EQ(again.name, "Zen Player");

  // --server and --name win for the run; the page's mode is written, they are not.
  ProgramOptions options;
  std::string err;
  ASSERT_EQ(parse({"--server", "https://scores.example.org/", "--name", "Visitor"}, options, err),
            OptionsResultRun)
      << err;
  Settings byOption;
  byOption.path = file.string();
  byOption.load();
  UiChoices run = byOption.choose(options.settings, notice);
  EXPECT_EQ(run.server, "https://scores.example.org/");
  EXPECT_EQ(run.name, "Visitor");
  run.mode = 1;
  byOption.remember(UiChangeScoreboard, run);
  lines = settingLines(read(file));
  EXPECT_EQ(lines, (std::vector<std::string>{"scoreboard-server=http://127.0.0.1:8080", "player-name=Zen Player",
                                             "scoreboard-mode=daily"}));
  run.name = "Renamed";
  byOption.remember(UiChangeScoreboard, run);
  lines = settingLines(read(file));
  EXPECT_EQ(lines, (std::vector<std::string>{"scoreboard-server=http://127.0.0.1:8080", "player-name=Renamed",
                                             "scoreboard-mode=daily"}));

  struct Bad {
    const char* key;
    const char* text;
    const char* reason;
  };
  const Bad bads[] = {
      {"player-name", "ab", "3 to 16 characters"},
      {"player-name", " Zen", "starts nor ends with a space"},
      {"player-name", "Zen\xE2\x80\x8BX", "plain spaces only"},
      {"player-name", "\xFF\xFEname", "not UTF-8"},
      {"scoreboard-server", "ftp://scores", "http:// or https://"},
      {"scoreboard-server", "http://a b", "a space"},
  };
  int index = 0;
  for (const Bad& bad : bads) {
    SCOPED_TRACE(std::string(bad.key) + "=" + bad.text);
    const fs::path damaged = root / ("bad" + std::to_string(index++)) / "settings";
    write(damaged, std::string(bad.key) + "=" + bad.text + "\n");
    Settings s;
    s.path = damaged.string();
    s.load();
    testing::internal::CaptureStderr();
    const UiChoices c = s.choose(SettingChoices{}, notice);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.server, "");
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find(bad.reason), std::string::npos) << told;
    ProgramOptions refused;
    const std::string flag = std::string("--") + (bad.key[0] == 'p' ? "name" : "server");
    EXPECT_EQ(parse({flag, bad.text}, refused, err), OptionsResultInvalid);
    EXPECT_NE(err.find(bad.reason), std::string::npos) << err;
  }
}

// A text row's default for the run (the scoreboard's address of a page its
// scoreboard serves): taken only where the file names nothing, never
// written; a value of the file wins, even an empty one (the player chose
// none), and so does the command line.
TEST_F(SettingTable, ATextDefaultStandsOnlyWhereTheFileNamesNone) {
  const std::string page = "http://127.0.0.1:8080";
  struct Case {
    const char* name;
    const char* file;    // null: no file
    const char* option;  // null: none given
    const char* server;
  };
  const Case cases[] = {
      {"no file", nullptr, nullptr, "http://127.0.0.1:8080"},
      {"a file without the row", "player-name=Zen Player\n", nullptr, "http://127.0.0.1:8080"},
      {"the file's own address", "scoreboard-server=https://scores.example.org\n", nullptr,
       "https://scores.example.org"},
      {"the file's none", "scoreboard-server=\n", nullptr, ""},
      {"a damaged address is none", "scoreboard-server=ftp://x\n", nullptr, ""},
      {"the command line's", nullptr, "https://other.example.org", "https://other.example.org"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root / ("default" + std::to_string(index++)) / "settings";
    if (c.file != nullptr) write(file, c.file);
    Settings settings;
    settings.path = file.string();
    settings.load();
    SettingChoices options;
    options.textDefault[SettingIdScoreboardServer] = page;
    if (c.option != nullptr) {
      options.text[SettingIdScoreboardServer] = c.option;
      options.textGiven[SettingIdScoreboardServer] = true;
    }
    std::string notice;
    testing::internal::CaptureStderr();
    UiChoices now = settings.choose(options, notice);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(now.server, c.server);
    // A change of the name writes the name alone: the default stays out of
    // the file.
    now.name = "Renamed";
    settings.remember(UiChangeScoreboard, now);
    EXPECT_EQ(read(file).find(page), std::string::npos) << read(file);
    EXPECT_NE(read(file).find("player-name=Renamed"), std::string::npos) << read(file);
  }
}

// --help lists each option of the table once, and a whole number's help
// names the range the table gives it.
TEST(SettingOptions, HelpListsEveryOptionOnceWithItsRange) {
  ProgramOptions options;
  std::string err, help;
  ASSERT_EQ(parse({"--help"}, options, err, &help), OptionsResultDone);
  for (const SettingRow& row : settingTable) {
    for (const SettingOption& option : row.options) {
      if (option.name == nullptr) continue;
      SCOPED_TRACE(option.name);
      const std::string start = std::string("\n  --") + option.name +
                                (option.argument != nullptr ? std::string(" ") + option.argument : "");
      std::size_t count = 0;
      for (std::size_t at = help.find(start); at != std::string::npos; at = help.find(start, at + 1)) {
        if (help[at + start.size()] == ' ') ++count;
      }
      EXPECT_EQ(count, 1u) << help;
      const std::size_t at = help.find(start) + 1;
      const std::string line = help.substr(at, help.find('\n', at) - at);
      EXPECT_NE(line.find(option.help), std::string::npos) << line;
      if (option.argument != nullptr && row.type == SettingTypeWhole) {
        EXPECT_NE(line.find(std::to_string(row.min) + " to " + std::to_string(row.max)), std::string::npos)
            << line;
      }
    }
  }
}

}  // namespace
