// The options page's choices as the settings file keeps them: read back
// as written, and every value the file cannot mean falling back to its
// default with one notice for the whole file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/settings.h"
#include "ui/ui_keymap.h"

namespace {

using Values = std::map<std::string, std::string>;

// The run's choices from a file holding `values`, with no command line.
UiChoices playerChoicesFrom(const Values& values, std::string& notice) {
  Settings settings;
  settings.values = values;
  return settings.choose(SettingChoices{}, notice);
}

// The file's key=value pairs for the options page's choices.
Values playerChoiceValues(const UiChoices& choices) {
  const SettingValues values = settingValues(choices);
  Values file;
  for (const SettingRow& row : settingTable) {
    if (row.change == UiChangePlayerChoices) file[row.name] = settingText(row, values[row.id]);
  }
  return file;
}

TEST(PlayerChoices, WrittenValuesReadBackAndDefaultsNeedNoLine) {
  std::string notice;
  const UiChoices none = playerChoicesFrom(Values{}, notice);
  EXPECT_EQ(notice, "");
  EXPECT_EQ(none.language, 0);
  EXPECT_TRUE(none.frame);
  for (int g = 0; g < UiGameKeyCount; ++g) EXPECT_EQ(none.keys.key[g], uiGameKeyCode[g]);

  UiChoices chosen;
  chosen.language = 1;
  chosen.frame = false;
  chosen.keys.key[UiGameKeyUp] = uiKeyCodeNamed("W");
  chosen.keys.key[UiGameKeyEnter] = uiKeyCodeNamed("Up");  // a direction's default, given away
  chosen.keys.key[UiGameKeyFast] = uiKeyCodeNamed("Keypad 8");
  Values file;
  for (const auto& pair : playerChoiceValues(chosen)) file[pair.first] = pair.second;
  EXPECT_EQ(file["key-up"], "W");
  EXPECT_EQ(file["pad-enter"], "a") << "pad buttons by SDL's names";
  EXPECT_EQ(file["language"], "en");
  const UiChoices back = playerChoicesFrom(file, notice);
  EXPECT_EQ(notice, "");
  EXPECT_EQ(back.language, 1);
  EXPECT_FALSE(back.frame);
  for (int g = 0; g < UiGameKeyCount; ++g) EXPECT_EQ(back.keys.key[g], chosen.keys.key[g]) << g;
}

TEST(PlayerChoices, WhatTheFileCannotMeanFallsBackWithOneNotice) {
  const struct {
    Values file;
    int upKey;
    int downKey;
    const char* notice;
  } cases[] = {
      {{{"key-up", "NoSuchKey"}, {"key-down", "S"}},
       0xC8,
       0x1F,
       "settings: key-up=NoSuchKey not understood; using the defaults for them"},
      {{{"key-up", "Escape"}, {"language", "fr"}, {"frame", "yes"}},
       0xC8,
       0xD0,
       "settings: language=fr, frame=yes, key-up=Escape not understood; using the defaults for them"},
      {{{"key-up", "W"}, {"key-down", "w"}},
       0x11,
       0xD0,
       "settings: key-down=w not understood; using the defaults for them"},
      {{{"key-up", "Down"}}, 0xC8, 0xD0, "settings: the keys overlap not understood; using the defaults for them"},
  };
  for (const auto& c : cases) {
    std::string notice;
    const UiChoices choices = playerChoicesFrom(c.file, notice);
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(choices.keys.key[UiGameKeyUp], c.upKey) << c.notice;
    EXPECT_EQ(choices.keys.key[UiGameKeyDown], c.downKey) << c.notice;
    EXPECT_EQ(choices.language, 0) << c.notice;
  }
}

// Pad buttons kept by SDL's names (any case); an unknown name, one of the
// program's buttons or one used twice falls back to its default with the
// one notice.
TEST(PlayerChoices, PadButtonsByNameFallBackWhenNotUnderstood) {
  const struct {
    Values file;
    int enter;
    int space;
    const char* notice;
  } cases[] = {
      {{{"pad-enter", "B"}, {"pad-space", "y"}}, 1, 3, ""},
      {{{"pad-enter", "zz"}}, 0, 2, "settings: pad-enter=zz not understood; using the defaults for them"},
      {{{"pad-enter", "start"}}, 0, 2, "settings: pad-enter=start not understood; using the defaults for them"},
      {{{"pad-enter", "x"}},
       0,
       2,
       "settings: the pad buttons overlap not understood; using the defaults for them"},
  };
  for (const auto& c : cases) {
    std::string notice;
    const UiChoices choices = playerChoicesFrom(c.file, notice);
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(choices.pads.button[UiGameKeyEnter], c.enter) << c.notice;
    EXPECT_EQ(choices.pads.button[UiGameKeySpace], c.space) << c.notice;
    for (int g = 0; g < UiGameKeyCount; ++g) EXPECT_EQ(choices.keys.key[g], uiGameKeyCode[g]) << "keys untouched";
  }
  UiChoices chosen;
  chosen.pads.button[UiGameKeyFast] = 3;
  chosen.pads.button[UiGameKeyUp] = 7;
  Values file;
  for (const auto& pair : playerChoiceValues(chosen)) file[pair.first] = pair.second;
  EXPECT_EQ(file["pad-fast"], "y");
  std::string notice;
  const UiChoices back = playerChoicesFrom(file, notice);
  EXPECT_EQ(notice, "");
  for (int g = 0; g < UiGameKeyCount; ++g) EXPECT_EQ(back.pads.button[g], chosen.pads.button[g]) << g;
}

}  // namespace
