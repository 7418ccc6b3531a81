// The options page and the player's key map as logic: what each key does on
// the page, where values stop, the refusals of the controls page, and the
// codes the game reads under a map.
#include <gtest/gtest.h>

#include <string>

#include "ui/ui_keymap.h"
#include "ui/ui_options_page.h"

namespace {

constexpr int codeW = 0x11;
constexpr int codeUp = 0xC8;
constexpr int codeDown = 0xD0;
constexpr int codeEscape = 0x01;
constexpr int codeP = 0x19;
constexpr int codeX = 0x2D;

TEST(UiKeyMap, GameReadsItsOwnCodesUnderTheMap) {
  UiKeyMap map;
  EXPECT_TRUE(map.isDefault());
  EXPECT_EQ(map.gameCode(codeUp), codeUp);
  EXPECT_EQ(map.gameCode(codeW), codeW);
  std::string refusal;
  ASSERT_TRUE(map.assign(UiGameKeyUp, codeW, refusal)) << refusal;
  EXPECT_EQ(map.gameCode(codeW), codeUp) << "W presses the game's Up";
  EXPECT_EQ(map.gameCode(codeUp), 0) << "the old Up key presses nothing";
  EXPECT_EQ(map.gameCode(codeEscape), codeEscape) << "keys of no game key stay as they are";
  // Up given to Down: the Up key is Down's now.
  ASSERT_TRUE(map.assign(UiGameKeyDown, codeUp, refusal)) << refusal;
  EXPECT_EQ(map.gameCode(codeUp), codeDown);
  EXPECT_EQ(map.gameCode(codeDown), 0);
  map.reset();
  EXPECT_TRUE(map.isDefault());
}

TEST(UiKeyMap, RefusesKeysUsedTwiceTheProgramsAndNameless) {
  const struct {
    int gameKey;
    int code;
    const char* refusal;
  } cases[] = {
      {UiGameKeyUp, codeDown, "Down is already Down"},
      {UiGameKeyFast, 0x2E, "C is already Slow"},
      {UiGameKeyEnter, codeEscape, "Escape is the program's own key"},
      {UiGameKeyEnter, codeP, "P is the program's own key"},
      {UiGameKeyEnter, 0x58, "F12 is the program's own key"},
      {UiGameKeyEnter, 0xFE, "that key cannot be used"},
  };
  for (const auto& c : cases) {
    UiKeyMap map;
    std::string refusal;
    EXPECT_FALSE(map.assign(c.gameKey, c.code, refusal)) << c.refusal;
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_TRUE(map.isDefault()) << c.refusal;
  }
}

TEST(UiKeyMap, NamesRoundTripWithoutRegardToCase) {
  for (int code = 0; code < 256; ++code) {
    const std::string name = uiKeyNameText(code);
    if (!name.empty()) {
      EXPECT_EQ(uiKeyCodeNamed(name), code) << name;
    }
  }
  EXPECT_EQ(uiKeyCodeNamed("keypad 8"), 0x48);
  EXPECT_EQ(uiKeyCodeNamed("w"), codeW);
  EXPECT_EQ(uiKeyCodeNamed("NoSuchKey"), 0);
  EXPECT_EQ(uiKeyCodeNamed(""), 0);
}

std::string valueOf(const UiOptionsPage& page, int entry) { return page.lines()[std::size_t(entry)].value; }

// The limits the program hands the page from its settings table.
UiOptionLimits programLimits() {
  UiOptionLimits limits;
  limits.entry[UiOptionScale] = {0, 16};
  limits.entry[UiOptionVolume] = {0, 100};
  limits.entry[UiOptionEffects] = {0, 100};
  limits.entry[UiOptionLanguage] = {0, 1};
  return limits;
}

TEST(UiOptionsPage, EachEntryChangesItsValueAndStopsAtItsEnds) {
  UiOptionsPage page;
  page.limits = programLimits();
  page.values.scale = 1;
  page.values.language = UiLanguageEnglish;
  page.show();
  ASSERT_EQ(page.lines().size(), std::size_t(UiOptionCount));
  const struct {
    int entry;
    UiOptionsInput input;
    int times;
    const char* value;
  } steps[] = {
      {UiOptionScale, UiOptionsInputRight, 1, "2x"},
      {UiOptionScale, UiOptionsInputLeft, 5, "Fit"},
      {UiOptionScale, UiOptionsInputRight, 40, "16x"},
      {UiOptionFullscreen, UiOptionsInputChoose, 1, "On"},
      {UiOptionFullscreen, UiOptionsInputLeft, 1, "Off"},
      {UiOptionSmooth, UiOptionsInputRight, 1, "Smooth"},
      {UiOptionVolume, UiOptionsInputLeft, 3, "70"},
      {UiOptionVolume, UiOptionsInputLeft, 20, "0"},
      {UiOptionVolume, UiOptionsInputRight, 20, "100"},
      {UiOptionEffects, UiOptionsInputLeft, 4, "60"},
      {UiOptionMute, UiOptionsInputChoose, 1, "On"},
      {UiOptionFrame, UiOptionsInputChoose, 1, "Off"},
      // The page speaks the language it switches to at once.
      {UiOptionLanguage, UiOptionsInputRight, 1, "日本語"},
      {UiOptionLanguage, UiOptionsInputLeft, 1, "English"},
  };
  for (const auto& s : steps) {
    while (page.cursor != s.entry) page.press(UiOptionsInputDown);
    UiOptionsChange last;
    for (int i = 0; i < s.times; ++i) last = page.press(s.input);
    EXPECT_EQ(valueOf(page, s.entry), s.value) << "entry " << s.entry;
    EXPECT_FALSE(last.closed);
    EXPECT_TRUE(page.lines()[std::size_t(s.entry)].selected);
  }
  // Choosing on a value that steps (scale, volume) changes nothing.
  while (page.cursor != UiOptionVolume) page.press(UiOptionsInputDown);
  EXPECT_EQ(page.press(UiOptionsInputChoose).changed, -1);
  page.press(UiOptionsInputDown);
  EXPECT_EQ(page.press(UiOptionsInputChoose).changed, -1);
  EXPECT_EQ(valueOf(page, UiOptionVolume), "100") << "the music's level is its own";
  // The cursor wraps; Back and Escape close the page.
  page.press(UiOptionsInputUp);
  while (page.cursor != 0) page.press(UiOptionsInputDown);
  page.press(UiOptionsInputUp);
  EXPECT_EQ(page.cursor, UiOptionBack);
  EXPECT_TRUE(page.press(UiOptionsInputChoose).closed);
  EXPECT_FALSE(page.open);
  page.show();
  EXPECT_TRUE(page.press(UiOptionsInputLeave).closed);
}

// The ends are the limits the page was given, whatever they are; an entry
// given none stays where it is.
TEST(UiOptionsPage, SteppedEntriesStopAtTheLimitsGiven) {
  const struct {
    int entry;
    UiOptionRange range;
    UiOptionsInput input;
    const char* value;
  } cases[] = {
      {UiOptionScale, {0, 3}, UiOptionsInputRight, "3x"},
      {UiOptionScale, {0, 3}, UiOptionsInputLeft, "Fit"},
      {UiOptionVolume, {20, 60}, UiOptionsInputRight, "60"},
      {UiOptionEffects, {20, 60}, UiOptionsInputLeft, "20"},
      {UiOptionScale, {}, UiOptionsInputRight, "2x"},
      {UiOptionVolume, {}, UiOptionsInputLeft, "40"},
      {UiOptionLanguage, {}, UiOptionsInputRight, "English"},
  };
  for (const auto& c : cases) {
    UiOptionsPage page;
    page.limits.entry[c.entry] = c.range;
    page.values.scale = 2;
    page.values.language = 1;
    page.values.volume = page.values.effects = 40;
    page.show();
    while (page.cursor != c.entry) page.press(UiOptionsInputDown);
    for (int i = 0; i < 30; ++i) page.press(c.input);
    EXPECT_EQ(valueOf(page, c.entry), c.value) << "entry " << c.entry;
  }
}

TEST(UiOptionsPage, ControlsAssignRefuseCancelAndReset) {
  UiOptionsPage page;
  page.values.language = UiLanguageEnglish;
  page.show();
  while (page.cursor != UiOptionControls) page.press(UiOptionsInputDown);
  page.press(UiOptionsInputChoose);
  ASSERT_TRUE(page.controls);
  EXPECT_EQ(page.title(), "CONTROLS");
  // Enter on Up, then W: Up is W.
  page.press(UiOptionsInputChoose);
  EXPECT_TRUE(page.waitingForKey);
  EXPECT_EQ(page.lines()[0].value, "...");
  EXPECT_EQ(page.keyPressed(codeW).changed, UiOptionControls);
  EXPECT_EQ(page.lines()[0].value, "W  D-pad Up");
  // Down gets W: refused with a word, nothing changes.
  page.press(UiOptionsInputDown);
  page.press(UiOptionsInputChoose);
  EXPECT_EQ(page.keyPressed(codeW).changed, -1);
  EXPECT_EQ(page.hint(), "W is already Up");
  EXPECT_EQ(page.lines()[1].value, "Down  D-pad Down");
  // Escape cancels the wait; the page stays.
  page.press(UiOptionsInputChoose);
  EXPECT_EQ(page.keyPressed(codeEscape).changed, -1);
  EXPECT_FALSE(page.waitingForKey);
  EXPECT_TRUE(page.open);
  EXPECT_EQ(page.lines()[1].value, "Down  D-pad Down");
  // While waiting, the arrows are keys to give, not moves.
  page.press(UiOptionsInputChoose);
  page.press(UiOptionsInputDown);
  EXPECT_EQ(page.controlsCursor, 1);
  EXPECT_EQ(page.keyPressed(codeX).changed, UiOptionControls);
  EXPECT_EQ(page.values.keys.key[UiGameKeyDown], codeX);
  // Reset to defaults, then Back to the main page.
  while (page.controlsCursor != UiOptionsPage::controlsReset) page.press(UiOptionsInputDown);
  EXPECT_EQ(page.press(UiOptionsInputChoose).changed, UiOptionControls);
  EXPECT_TRUE(page.values.keys.isDefault());
  EXPECT_EQ(page.press(UiOptionsInputChoose).changed, -1) << "already the defaults";
  page.press(UiOptionsInputDown);
  page.press(UiOptionsInputChoose);
  EXPECT_FALSE(page.controls);
  EXPECT_TRUE(page.open);
  // Escape on the controls page goes back to the main page, not out.
  page.press(UiOptionsInputChoose);
  ASSERT_TRUE(page.controls);
  EXPECT_FALSE(page.press(UiOptionsInputLeave).closed);
  EXPECT_FALSE(page.controls);
}

// A game key waiting for its key takes a pad button as well: East for
// Enter; one used twice or the program's own is refused with a word; the
// pad's Back cancels as Escape does; reset gives the pad its defaults too.
TEST(UiOptionsPage, ControlsTakePadButtonsToo) {
  constexpr int padEast = 1;
  constexpr int padStart = 6;
  UiOptionsPage page;
  page.values.language = UiLanguageEnglish;
  page.show();
  while (page.cursor != UiOptionControls) page.press(UiOptionsInputDown);
  page.press(UiOptionsInputChoose);
  while (page.controlsCursor != UiGameKeyEnter) page.press(UiOptionsInputDown);
  page.press(UiOptionsInputChoose);
  EXPECT_EQ(page.padButtonPressed(padEast).changed, UiOptionControls);
  EXPECT_EQ(page.values.pads.button[UiGameKeyEnter], padEast);
  EXPECT_EQ(page.lines()[UiGameKeyEnter].value, "Enter  pad B");
  EXPECT_EQ(page.values.keys.key[UiGameKeyEnter], uiGameKeyCode[UiGameKeyEnter]) << "the key stays";
  page.press(UiOptionsInputDown);
  const struct {
    int button;
    const char* word;
  } refused[] = {{padEast, "pad B is already Enter"}, {padStart, "pad Start is the program's own button"}};
  for (const auto& r : refused) {
    page.press(UiOptionsInputChoose);
    EXPECT_EQ(page.padButtonPressed(r.button).changed, -1) << r.word;
    EXPECT_EQ(page.hint(), r.word);
    EXPECT_EQ(page.values.pads.button[UiGameKeySpace], kitPadDefaultButton[UiGameKeySpace]);
  }
  page.press(UiOptionsInputChoose);
  EXPECT_EQ(page.keyPressed(codeEscape).changed, -1);
  EXPECT_FALSE(page.waitingForKey);
  EXPECT_EQ(page.padButtonPressed(padEast).changed, -1) << "not waiting: nothing to give";
  while (page.controlsCursor != UiOptionsPage::controlsReset) page.press(UiOptionsInputDown);
  EXPECT_EQ(page.press(UiOptionsInputChoose).changed, UiOptionControls);
  EXPECT_TRUE(page.values.pads.isDefault());
}

// The scoreboard's name typed on the page: letters (Shift for capitals),
// Backspace, Enter accepting only what the scoreboard can take (the reason
// shown otherwise, the entry still open), Escape leaving the name as it
// was; a name the server refused comes back open with its reason.
TEST(UiOptionsPage, TheNameIsTypedAcceptedOnlyWhenItCanBeOneAndReopenedWhenRefused) {
  constexpr int codeZ = 0x2C, codeE = 0x12, codeN = 0x31, codeBackspace = 0x0E, codeEnter = 0x1C, codeSpace = 0x39;
  UiOptionsPage page;
  page.values.language = UiLanguageEnglish;
  page.values.name = "Old";
  page.show();
  while (page.cursor != UiOptionName) page.press(UiOptionsInputDown);
  page.press(UiOptionsInputChoose);
  ASSERT_TRUE(page.entry.editing);
  for (int i = 0; i < 3; ++i) page.textKeyPressed(codeBackspace, false);
  EXPECT_EQ(page.textKeyPressed(codeZ, true).changed, -1);
  page.textKeyPressed(codeE, false);
  EXPECT_EQ(page.textKeyPressed(codeEnter, false).changed, -1) << "two letters are no name";
  EXPECT_NE(page.hint().find("3 to 16"), std::string::npos) << page.hint();
  EXPECT_TRUE(page.entry.editing);
  page.textKeyPressed(codeN, false);
  page.textKeyPressed(codeSpace, false);
  EXPECT_EQ(page.lines()[UiOptionName].value, "Zen _");
  EXPECT_EQ(page.textKeyPressed(codeEnter, false).changed, -1) << "a name ends with no space";
  page.textKeyPressed(codeBackspace, false);
  EXPECT_EQ(page.textKeyPressed(codeEnter, false).changed, UiOptionName);
  EXPECT_FALSE(page.entry.editing);
  EXPECT_EQ(page.values.name, "Zen");
  // Escape keeps the name; the arrows and Escape are the page's again.
  page.press(UiOptionsInputChoose);
  page.textKeyPressed(codeBackspace, false);
  EXPECT_EQ(page.textKeyPressed(codeEscape, false).changed, -1);
  EXPECT_EQ(page.values.name, "Zen");
  EXPECT_TRUE(page.open);

  page.refuseName("the name is taken");
  EXPECT_TRUE(page.entry.editing);
  EXPECT_EQ(page.cursor, UiOptionName);
  EXPECT_NE(page.hint().find("the name is taken"), std::string::npos) << page.hint();

  // The address: no spaces, http:// or https:// only.
  UiOptionsPage server;
  server.values.language = UiLanguageEnglish;
  server.show();
  while (server.cursor != UiOptionServer) server.press(UiOptionsInputDown);
  server.press(UiOptionsInputChoose);
  server.entry.text = "ftp://x";
  EXPECT_EQ(server.textKeyPressed(codeEnter, false).changed, -1);
  server.entry.text = "http://127.0.0.1:8080/";
  EXPECT_EQ(server.textKeyPressed(codeEnter, false).changed, UiOptionServer);
  EXPECT_EQ(server.values.server, "http://127.0.0.1:8080");
}

// Both pages in each language, switched at once by the language entry; the
// English words are the ones the docs and the end-to-end tests read.
TEST(UiOptionsPage, SpeaksThePlayersLanguageAndSwitchesAtOnce) {
  const struct {
    int language;
    const char* title;
    const char* firstName;
    const char* languageValue;
    const char* hint;
    const char* controlsTitle;
    const char* upLine;
    const char* waiting;
    const char* refusal;
  } cases[] = {
      {UiLanguageJapanese, "オプション", "画面の倍率", "日本語", "矢印：選ぶ・変える　Enter：決定　Escape：戻る",
       "操作設定", "上|Up  十字キー上", "「高速」のキーかパッドのボタンを押す（Escape か Back で取り消し）",
       "Up はもう「上」のキーです"},
      {UiLanguageEnglish, "OPTIONS", "Window scale", "English",
       "Arrows: move, change   Enter: choose   Escape: back", "CONTROLS", "Up|Up  D-pad Up",
       "Press the key or pad button for Fast (Escape or Back cancels)", "Up is already Up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    UiOptionsPage page;
    page.limits = programLimits();
    page.values.language = c.language;
    page.show();
    EXPECT_EQ(page.title(), c.title);
    EXPECT_EQ(page.lines()[0].name, c.firstName);
    EXPECT_EQ(valueOf(page, UiOptionLanguage), c.languageValue);
    EXPECT_EQ(page.hint(), c.hint);
    while (page.cursor != UiOptionControls) page.press(UiOptionsInputDown);
    page.press(UiOptionsInputChoose);
    EXPECT_EQ(page.title(), c.controlsTitle);
    EXPECT_EQ(page.lines()[0].name + "|" + page.lines()[0].value, c.upLine);
    while (page.controlsCursor != UiGameKeyFast) page.press(UiOptionsInputDown);
    page.press(UiOptionsInputChoose);
    EXPECT_EQ(page.hint(), c.waiting);
    EXPECT_EQ(page.keyPressed(codeUp).changed, -1);
    EXPECT_EQ(page.hint(), c.refusal);
    // Back on the main page, the language entry turns the page over.
    page.press(UiOptionsInputLeave);
    while (page.cursor != UiOptionLanguage) page.press(UiOptionsInputDown);
    EXPECT_EQ(page.press(UiOptionsInputRight).changed, UiOptionLanguage);
    EXPECT_EQ(page.title(), c.language == UiLanguageEnglish ? "オプション" : "OPTIONS");
  }
  // The English page's entries, word for word.
  UiOptionsPage english;
  english.values.language = UiLanguageEnglish;
  std::string names;
  for (const UiOptionsLine& line : english.lines()) names += line.name + "|";
  EXPECT_EQ(names,
            "Window scale|Fullscreen|Scaling|Music volume|Effects volume|Mute|Language|Frame around "
            "field|Scoreboard|Player name|Ranked games|"
            "Controls|Back|");
}

// What the player reads for each pad button, while the settings file keeps
// SDL's names.
TEST(UiPadButtons, ShownByThePadsOwnNamesStoredBySdls) {
  const struct {
    int button;
    const char* stored;
    const char* english;
    const char* japanese;
  } cases[] = {
      {KitPadButtonSouth, "a", "pad A", "パッド A"},
      {KitPadButtonNorth, "y", "pad Y", "パッド Y"},
      {KitPadButtonBack, "back", "pad Back", "パッド Back"},
      {KitPadButtonLeftStick, "leftstick", "pad L3", "パッド L3"},
      {KitPadButtonRightShoulder, "rightshoulder", "pad RB", "パッド RB"},
      {KitPadButtonDpadUp, "dpup", "D-pad Up", "十字キー上"},
      {KitPadButtonDpadRight, "dpright", "D-pad Right", "十字キー右"},
      {KitPadButtonCount, "", "", ""},
      {-1, "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uiPadButtonName(c.button), c.stored) << c.button;
    EXPECT_EQ(uiPadButtonLabel(c.button, UiLanguageEnglish), c.english) << c.button;
    EXPECT_EQ(uiPadButtonLabel(c.button, UiLanguageJapanese), c.japanese) << c.button;
  }
}

}  // namespace
