// The options page's choices as the settings file keeps them: read back
// as written, and every value the file cannot mean falling back to its
// default with one notice for the whole file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kit/kit_keymap.h"
#include "shell/player_choices.h"

namespace {

using Values = std::map<std::string, std::string>;

// With no lines at all every choice takes its default and no notice is given; the default keys are
// exactly the kitGameKeyCode table.
TEST(PlayerChoices, WrittenValuesReadBackAndDefaultsNeedNoLine) {
  std::string notice;
  const KitPlayerChoices none = playerChoicesFrom(Values{}, notice);
  EXPECT_EQ(notice, "");
  EXPECT_EQ(none.language, 0);
  EXPECT_TRUE(none.frame);
  for (int g = 0; g < KitGameKeyCount; ++g) EXPECT_EQ(none.keys[g], kitGameKeyCode[g]);

  KitPlayerChoices chosen;
  chosen.language = 1;
  chosen.frame = false;
  chosen.keys[KitGameKeyUp] = kitKeyCodeNamed("W");
  chosen.keys[KitGameKeyEnter] = kitKeyCodeNamed("Up");  // a direction's default, given away
  chosen.keys[KitGameKeyFast] = kitKeyCodeNamed("Keypad 8");
  Values file;
  // The written pairs are copied into a map as a settings file would be read back.
  for (const auto& pair : playerChoiceValues(chosen)) file[pair.first] = pair.second;
  EXPECT_EQ(file["key-up"], "W");
  // Pad buttons never touched here are written too, by name rather than number, and language 1 is
  // written as en.
  EXPECT_EQ(file["pad-enter"], "a") << "pad buttons by SDL's names";
  EXPECT_EQ(file["language"], "en");
  const KitPlayerChoices back = playerChoicesFrom(file, notice);
  EXPECT_EQ(notice, "");
  EXPECT_EQ(back.language, 1);
  EXPECT_FALSE(back.frame);
  // Enter may hold Up's default because Up itself moved to W, so no two actions share a key and
  // every key comes back.
  for (int g = 0; g < KitGameKeyCount; ++g) EXPECT_EQ(back.keys[g], chosen.keys[g]) << g;
}

TEST(PlayerChoices, WhatTheFileCannotMeanFallsBackWithOneNotice) {
  // Only values that cannot be read fall back: S stays on key-down while the unknown up name
  // returns to 0xC8. W is read but w is not, Escape is refused as a game key, all faults share one
  // notice with language and frame before keys, and an up key equal to down's default is reported
  // as an overlap.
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
    const KitPlayerChoices choices = playerChoicesFrom(c.file, notice);
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(choices.keys[KitGameKeyUp], c.upKey) << c.notice;
    EXPECT_EQ(choices.keys[KitGameKeyDown], c.downKey) << c.notice;
    // Language is absent or unreadable in every case, so it stays at its default 0.
    EXPECT_EQ(choices.language, 0) << c.notice;
  }
}

// Pad buttons kept by SDL's names (any case); an unknown name, one of the
// program's buttons or one used twice falls back to its default with the
// one notice.
TEST(PlayerChoices, PadButtonsByNameFallBackWhenNotUnderstood) {
  // Defaults are 0 for Enter and 2 for Space, and upper-case B reads as 1. start names a real
  // button yet is refused, and x on Enter collides with another action's button, so the notice
  // reports an overlap rather than the value.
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
    const KitPlayerChoices choices = playerChoicesFrom(c.file, notice);
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(choices.padButtons[KitGameKeyEnter], c.enter) << c.notice;
    EXPECT_EQ(choices.padButtons[KitGameKeySpace], c.space) << c.notice;
    // Pad faults never move a keyboard key.
    for (int g = 0; g < KitGameKeyCount; ++g) EXPECT_EQ(choices.keys[g], kitGameKeyCode[g]) << "keys untouched";
  }
  KitPlayerChoices chosen;
  // Button 3 is written as y, the same name the first case reads back as 3.
  chosen.padButtons[KitGameKeyFast] = 3;
  chosen.padButtons[KitGameKeyUp] = 7;
  Values file;
  for (const auto& pair : playerChoiceValues(chosen)) file[pair.first] = pair.second;
  EXPECT_EQ(file["pad-fast"], "y");
  std::string notice;
  const KitPlayerChoices back = playerChoicesFrom(file, notice);
  EXPECT_EQ(notice, "");
  for (int g = 0; g < KitGameKeyCount; ++g) EXPECT_EQ(back.padButtons[g], chosen.padButtons[g]) << g;
}

}  // namespace
