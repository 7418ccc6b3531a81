// The options page and the player's key map as logic: what each key does on
// the page, where values stop, the refusals of the controls page, and the
// codes the game reads under a map.
#include <gtest/gtest.h>

#include <string>

#include "kit/kit_keymap.h"
#include "kit/kit_options_page.h"

namespace {

constexpr int codeW = 0x11;
constexpr int codeUp = 0xC8;
constexpr int codeDown = 0xD0;
constexpr int codeEscape = 0x01;
constexpr int codeP = 0x19;
constexpr int codeX = 0x2D;

TEST(KitKeyMap, GameReadsItsOwnCodesUnderTheMap) {
  KitKeyMap map;
  EXPECT_TRUE(map.isDefault());
  EXPECT_EQ(map.gameCode(codeUp), codeUp);
  EXPECT_EQ(map.gameCode(codeW), codeW);
  std::string refusal;
  ASSERT_TRUE(map.assign(KitGameKeyUp, codeW, refusal)) << refusal;
  EXPECT_EQ(map.gameCode(codeW), codeUp) << "W presses the game's Up";
  EXPECT_EQ(map.gameCode(codeUp), 0) << "the old Up key presses nothing";
  EXPECT_EQ(map.gameCode(codeEscape), codeEscape) << "keys of no game key stay as they are";
  // Up given to Down: the Up key is Down's now.
  ASSERT_TRUE(map.assign(KitGameKeyDown, codeUp, refusal)) << refusal;
  EXPECT_EQ(map.gameCode(codeUp), codeDown);
  EXPECT_EQ(map.gameCode(codeDown), 0);
  map.reset();
  EXPECT_TRUE(map.isDefault());
}

TEST(KitKeyMap, RefusesKeysUsedTwiceTheProgramsAndNameless) {
  const struct {
    int gameKey;
    int code;
    const char* refusal;
  } cases[] = {
      {KitGameKeyUp, codeDown, "Down is already Down"},
      {KitGameKeyFast, 0x2E, "C is already Slow"},
      {KitGameKeyEnter, codeEscape, "Escape is the program's own key"},
      {KitGameKeyEnter, codeP, "P is the program's own key"},
      {KitGameKeyEnter, 0x58, "F12 is the program's own key"},
      {KitGameKeyEnter, 0xFE, "that key cannot be used"},
  };
  for (const auto& c : cases) {
    KitKeyMap map;
    std::string refusal;
    EXPECT_FALSE(map.assign(c.gameKey, c.code, refusal)) << c.refusal;
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_TRUE(map.isDefault()) << c.refusal;
  }
}

TEST(KitKeyMap, NamesRoundTripWithoutRegardToCase) {
  for (int code = 0; code < 256; ++code) {
    const std::string name = kitKeyNameText(code);
    if (!name.empty()) {
      EXPECT_EQ(kitKeyCodeNamed(name), code) << name;
    }
  }
  EXPECT_EQ(kitKeyCodeNamed("keypad 8"), 0x48);
  EXPECT_EQ(kitKeyCodeNamed("w"), codeW);
  EXPECT_EQ(kitKeyCodeNamed("NoSuchKey"), 0);
  EXPECT_EQ(kitKeyCodeNamed(""), 0);
}

std::string valueOf(const KitOptionsPage& page, int entry) { return page.lines()[std::size_t(entry)].value; }

TEST(KitOptionsPage, EachEntryChangesItsValueAndStopsAtItsEnds) {
  KitOptionsPage page;
  page.values.scale = 1;
  page.show();
  ASSERT_EQ(page.lines().size(), std::size_t(KitOptionCount));
  const struct {
    int entry;
    KitOptionsInput input;
    int times;
    const char* value;
  } steps[] = {
      {KitOptionScale, KitOptionsInputRight, 1, "2x"},
      {KitOptionScale, KitOptionsInputLeft, 5, "Fit"},
      {KitOptionScale, KitOptionsInputRight, 40, "16x"},
      {KitOptionFullscreen, KitOptionsInputChoose, 1, "On"},
      {KitOptionFullscreen, KitOptionsInputLeft, 1, "Off"},
      {KitOptionSmooth, KitOptionsInputRight, 1, "Smooth"},
      {KitOptionVolume, KitOptionsInputLeft, 3, "70"},
      {KitOptionVolume, KitOptionsInputLeft, 20, "0"},
      {KitOptionVolume, KitOptionsInputRight, 20, "100"},
      {KitOptionEffects, KitOptionsInputLeft, 4, "60"},
      {KitOptionMute, KitOptionsInputChoose, 1, "On"},
      {KitOptionLanguage, KitOptionsInputRight, 1, "English"},
      {KitOptionFrame, KitOptionsInputChoose, 1, "Off"},
  };
  for (const auto& s : steps) {
    while (page.cursor != s.entry) page.press(KitOptionsInputDown);
    KitOptionsChange last;
    for (int i = 0; i < s.times; ++i) last = page.press(s.input);
    EXPECT_EQ(valueOf(page, s.entry), s.value) << "entry " << s.entry;
    EXPECT_FALSE(last.closed);
    EXPECT_TRUE(page.lines()[std::size_t(s.entry)].selected);
  }
  // Choosing on a value that steps (scale, volume) changes nothing.
  while (page.cursor != KitOptionVolume) page.press(KitOptionsInputDown);
  EXPECT_EQ(page.press(KitOptionsInputChoose).changed, -1);
  page.press(KitOptionsInputDown);
  EXPECT_EQ(page.press(KitOptionsInputChoose).changed, -1);
  EXPECT_EQ(valueOf(page, KitOptionVolume), "100") << "the music's level is its own";
  // The cursor wraps; Back and Escape close the page.
  page.press(KitOptionsInputUp);
  while (page.cursor != 0) page.press(KitOptionsInputDown);
  page.press(KitOptionsInputUp);
  EXPECT_EQ(page.cursor, KitOptionBack);
  EXPECT_TRUE(page.press(KitOptionsInputChoose).closed);
  EXPECT_FALSE(page.open);
  page.show();
  EXPECT_TRUE(page.press(KitOptionsInputLeave).closed);
}

TEST(KitOptionsPage, ControlsAssignRefuseCancelAndReset) {
  KitOptionsPage page;
  page.show();
  while (page.cursor != KitOptionControls) page.press(KitOptionsInputDown);
  page.press(KitOptionsInputChoose);
  ASSERT_TRUE(page.controls);
  EXPECT_EQ(page.title(), "CONTROLS");
  // Enter on Up, then W: Up is W.
  page.press(KitOptionsInputChoose);
  EXPECT_TRUE(page.waitingForKey);
  EXPECT_EQ(page.lines()[0].value, "...");
  EXPECT_EQ(page.keyPressed(codeW).changed, KitOptionControls);
  EXPECT_EQ(page.lines()[0].value, "W  pad dpup");
  // Down gets W: refused with a word, nothing changes.
  page.press(KitOptionsInputDown);
  page.press(KitOptionsInputChoose);
  EXPECT_EQ(page.keyPressed(codeW).changed, -1);
  EXPECT_EQ(page.hint(), "W is already Up");
  EXPECT_EQ(page.lines()[1].value, "Down  pad dpdown");
  // Escape cancels the wait; the page stays.
  page.press(KitOptionsInputChoose);
  EXPECT_EQ(page.keyPressed(codeEscape).changed, -1);
  EXPECT_FALSE(page.waitingForKey);
  EXPECT_TRUE(page.open);
  EXPECT_EQ(page.lines()[1].value, "Down  pad dpdown");
  // While waiting, the arrows are keys to give, not moves.
  page.press(KitOptionsInputChoose);
  page.press(KitOptionsInputDown);
  EXPECT_EQ(page.controlsCursor, 1);
  EXPECT_EQ(page.keyPressed(codeX).changed, KitOptionControls);
  EXPECT_EQ(page.values.keys.key[KitGameKeyDown], codeX);
  // Reset to defaults, then Back to the main page.
  while (page.controlsCursor != KitOptionsPage::controlsReset) page.press(KitOptionsInputDown);
  EXPECT_EQ(page.press(KitOptionsInputChoose).changed, KitOptionControls);
  EXPECT_TRUE(page.values.keys.isDefault());
  EXPECT_EQ(page.press(KitOptionsInputChoose).changed, -1) << "already the defaults";
  page.press(KitOptionsInputDown);
  page.press(KitOptionsInputChoose);
  EXPECT_FALSE(page.controls);
  EXPECT_TRUE(page.open);
  // Escape on the controls page goes back to the main page, not out.
  page.press(KitOptionsInputChoose);
  ASSERT_TRUE(page.controls);
  EXPECT_FALSE(page.press(KitOptionsInputLeave).closed);
  EXPECT_FALSE(page.controls);
}

// A game key waiting for its key takes a pad button as well: East for
// Enter; one used twice or the program's own is refused with a word; the
// pad's Back cancels as Escape does; reset gives the pad its defaults too.
TEST(KitOptionsPage, ControlsTakePadButtonsToo) {
  constexpr int padEast = 1;
  constexpr int padStart = 6;
  KitOptionsPage page;
  page.show();
  while (page.cursor != KitOptionControls) page.press(KitOptionsInputDown);
  page.press(KitOptionsInputChoose);
  while (page.controlsCursor != KitGameKeyEnter) page.press(KitOptionsInputDown);
  page.press(KitOptionsInputChoose);
  EXPECT_EQ(page.padButtonPressed(padEast).changed, KitOptionControls);
  EXPECT_EQ(page.values.pads.button[KitGameKeyEnter], padEast);
  EXPECT_EQ(page.lines()[KitGameKeyEnter].value, "Enter  pad b");
  EXPECT_EQ(page.values.keys.key[KitGameKeyEnter], kitGameKeyCode[KitGameKeyEnter]) << "the key stays";
  page.press(KitOptionsInputDown);
  const struct {
    int button;
    const char* word;
  } refused[] = {{padEast, "pad b is already Enter"}, {padStart, "pad start is the program's own button"}};
  for (const auto& r : refused) {
    page.press(KitOptionsInputChoose);
    EXPECT_EQ(page.padButtonPressed(r.button).changed, -1) << r.word;
    EXPECT_EQ(page.hint(), r.word);
    EXPECT_EQ(page.values.pads.button[KitGameKeySpace], kitPadDefaultButton[KitGameKeySpace]);
  }
  page.press(KitOptionsInputChoose);
  EXPECT_EQ(page.keyPressed(codeEscape).changed, -1);
  EXPECT_FALSE(page.waitingForKey);
  EXPECT_EQ(page.padButtonPressed(padEast).changed, -1) << "not waiting: nothing to give";
  while (page.controlsCursor != KitOptionsPage::controlsReset) page.press(KitOptionsInputDown);
  EXPECT_EQ(page.press(KitOptionsInputChoose).changed, KitOptionControls);
  EXPECT_TRUE(page.values.pads.isDefault());
}

}  // namespace
