// Game pads, the pause and the sound level through the real SDL kit: pads
// are SDL virtual game controllers (plugged in and out while the kit runs),
// the pause is driven by posted key events and pad buttons, and the level
// is read back from the mixer and from what SDL's disk audio driver wrote.
#include "kit/kit_host.h"
#include "tests/kit/kit_sdl_fixture.h"
#include "tests/kit/virtual_pad.h"
#include "ui/ui_host.h"
#include "ui/ui_keymap.h"
#include "ui/ui_options_page.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int keyEscape = 0x01;
constexpr int keyEnter = 0x1C;
constexpr int keyZ = 0x2C;
constexpr int keyC = 0x2E;
constexpr int keySpace = 0x39;
constexpr int keyUp = 0xC8;
constexpr int keyLeft = 0xCB;
constexpr int keyRight = 0xCD;
constexpr int keyDown = 0xD0;
constexpr int keyP = 0x19;
constexpr int keyM = 0x32;
constexpr int keyPause = 0xC5;

// A pad plugged in through SDL's virtual joystick API, laid out as a game
// controller (SDL maps its buttons and axes in SDL's own order).
class VirtualPad {
 public:
  VirtualPad() : joystick(attachVirtualPad()) { EXPECT_NE(joystick, nullptr) << SDL_GetError(); }
  ~VirtualPad() { unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  void button(SDL_GameControllerButton which, bool down) {
    SDL_JoystickSetVirtualButton(joystick, which, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void axis(SDL_GameControllerAxis which, int value) {
    SDL_JoystickSetVirtualAxis(joystick, which, static_cast<Sint16>(value));
  }
  void unplug() {
    if (joystick == nullptr) {
      return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        SDL_JoystickDetachVirtual(i);
        break;
      }
    }
  }

 private:
  SDL_Joystick* joystick = nullptr;
};

// Pumps the kit until `done` holds or a second has passed.
template <class Predicate>
bool pumpUntil(Predicate done) {
  const auto begin = Clock::now();
  while (!done()) {
    if (secondsSince(begin) > 1.0 || KitPumpMessages() != 0) {
      return done();
    }
    SDL_Delay(5);
  }
  return true;
}

// Pumps the kit for a while: a state must hold, not merely pass through.
void pumpFor(double seconds) {
  const auto begin = Clock::now();
  while (secondsSince(begin) < seconds && KitPumpMessages() == 0) {
    SDL_Delay(5);
  }
}

std::set<int> keysDown() {
  unsigned char keys[256] = {};
  KitGetKeyStates(keys);
  std::set<int> down;
  for (int i = 0; i < 256; ++i) {
    if (keys[i] != 0) {
      down.insert(i);
    }
  }
  return down;
}

// The keys held settle to `expected` within a second.
void expectKeys(const std::set<int>& expected, const char* what) {
  pumpUntil([&] { return keysDown() == expected; });
  EXPECT_EQ(keysDown(), expected) << what;
  for (int code : expected) {
    EXPECT_EQ(KitCheckKey(code), 1) << what << " " << code;
  }
}

class KitSdlPadTest : public KitSdlTest {
 protected:
  VirtualPad& plug() {
    pads.push_back(std::make_unique<VirtualPad>());
    const std::size_t count = pads.size();
    EXPECT_TRUE(pumpUntil([&] { return KitSdlTestPadCount() == static_cast<int>(count); }));
    return *pads.back();
  }
  std::vector<std::unique_ptr<VirtualPad>> pads;
};

TEST_F(KitSdlPadTest, ButtonsDpadStickAndTriggersPressTheGamesKeys) {
  VirtualPad& pad = plug();
  expectKeys({}, "a resting pad");
  struct Case {
    SDL_GameControllerButton button;
    std::set<int> keys;
  };
  const Case buttons[] = {
      {SDL_CONTROLLER_BUTTON_A, {keyEnter}},          {SDL_CONTROLLER_BUTTON_START, {keyEnter}},
      {SDL_CONTROLLER_BUTTON_X, {keySpace}},          {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {keyZ}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {keyC}},   {SDL_CONTROLLER_BUTTON_DPAD_UP, {keyUp}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {keyDown}},   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {keyLeft}},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {keyRight}}, {SDL_CONTROLLER_BUTTON_B, {}},
  };
  for (const Case& c : buttons) {
    pad.button(c.button, true);
    expectKeys(c.keys, SDL_GameControllerGetStringForButton(c.button));
    pad.button(c.button, false);
    expectKeys({}, "released");
  }
  struct AxisCase {
    SDL_GameControllerAxis axis;
    int value;
    std::set<int> keys;
  };
  const AxisCase axes[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, {keyLeft}},   {SDL_CONTROLLER_AXIS_LEFTX, 32767, {keyRight}},
      {SDL_CONTROLLER_AXIS_LEFTY, -32768, {keyUp}},     {SDL_CONTROLLER_AXIS_LEFTY, 32767, {keyDown}},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {keyC}}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, {keyZ}},
  };
  for (const AxisCase& c : axes) {
    const bool trigger = c.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || c.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    pad.axis(c.axis, c.value);
    expectKeys(c.keys, SDL_GameControllerGetStringForAxis(c.axis));
    pad.axis(c.axis, trigger ? -32768 : 0);
    expectKeys({}, "back to rest");
  }
}

// A stick pushed just inside a third of its range presses nothing; past it,
// the key goes down and stays down when the stick eases back a little, until
// it falls below a quarter.
TEST_F(KitSdlPadTest, StickHasADeadZoneWithHysteresis) {
  VirtualPad& pad = plug();
  const int third = 32767 / 3;
  const int quarter = 32767 / 4;
  struct Step {
    int value;
    std::set<int> keys;
  };
  const Step steps[] = {
      {third - 300, {}},   {third + 300, {keyRight}},   {third - 300, {keyRight}},     {quarter + 300, {keyRight}},
      {quarter - 300, {}}, {-(third + 300), {keyLeft}}, {-(quarter + 300), {keyLeft}}, {0, {}}};
  for (const Step& step : steps) {
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, step.value);
    pumpFor(0.25);
    EXPECT_EQ(keysDown(), step.keys) << "stick at " << step.value;
  }
}

TEST_F(KitSdlPadTest, TwoPadsAndTheKeyboardCombine) {
  VirtualPad& first = plug();
  VirtualPad& second = plug();
  first.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  second.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  pushKey(SDL_SCANCODE_Z, true);
  expectKeys({keyUp, keyRight, keyZ}, "two pads and the keyboard");
  // The same key from two sources stays down until both let go.
  second.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  first.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  expectKeys({keyUp, keyRight, keyZ}, "up still held by the second pad");
  second.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  pushKey(SDL_SCANCODE_Z, false);
  expectKeys({keyRight}, "only the stick");
}

TEST_F(KitSdlPadTest, APadUnpluggedWhileHeldLetsItsKeysGo) {
  VirtualPad& pad = plug();
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  expectKeys({keyLeft, keyZ}, "held");
  pad.unplug();
  EXPECT_TRUE(pumpUntil([] { return KitSdlTestPadCount() == 0; }));
  expectKeys({}, "unplugged");
  // Plugged in again, it works again.
  pads.clear();
  VirtualPad& again = plug();
  again.button(SDL_CONTROLLER_BUTTON_A, true);
  expectKeys({keyEnter}, "plugged in again");
}

TEST_F(KitSdlPadTest, BackWithStartIsEscapeAndNeverPauses) {
  VirtualPad& pad = plug();
  pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
  expectKeys({}, "Back alone presses nothing");
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  expectKeys({keyEscape}, "Back+Start");
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
  expectKeys({}, "both let go");
  EXPECT_FALSE(KitSdlTestPaused());
  EXPECT_EQ(KitFlip(), 0);
}

// The pad's Start on the title page: a press is Enter (given once, after it
// is let go), held half a second it opens the options page without an
// Enter; there the D-pad moves and changes (the music's level, read back
// from the mixer), South chooses and Back leaves.
TEST_F(KitSdlPadTest, StartHeldOnTheTitleOpensTheOptionsPageAPressIsEnter) {
  uiSetOptionsReachable(true);
  VirtualPad& pad = plug();
  const auto press = [&](SDL_GameControllerButton which) {
    pad.button(which, true);
    pumpFor(0.05);
    pad.button(which, false);
    pumpFor(0.05);
  };
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  pumpFor(0.1);
  EXPECT_EQ(keysDown(), std::set<int>{}) << "Start's Enter waits while it may become the page's";
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_TRUE(pumpUntil([] { return keysDown() == std::set<int>{keyEnter}; })) << "a press is Enter";
  EXPECT_EQ(keysDown(), std::set<int>{}) << "once";
  EXPECT_FALSE(KitSdlTestPanelShown());

  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  const auto begin = Clock::now();
  std::set<int> seen;
  while (!KitSdlTestPanelShown() && secondsSince(begin) < 2.0 && KitPumpMessages() == 0) {
    for (int code : keysDown()) seen.insert(code);
    SDL_Delay(5);
  }
  EXPECT_TRUE(KitSdlTestPanelShown()) << "held, Start opens the page";
  EXPECT_GE(secondsSince(begin), 0.45) << "not before it was held";
  EXPECT_EQ(seen, std::set<int>{}) << "the game never saw the held Start's Enter";
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  pumpFor(0.1);
  EXPECT_EQ(keysDown(), std::set<int>{}) << "no Enter when the Start that opened the page is let go";
  EXPECT_TRUE(KitSdlTestPanelShown());

  // Down to the music's level, two steps lower: 80 is the mixer's 102.
  for (int i = 0; i < 3; ++i) press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_EQ(KitSdlTestMixerVolume(true), 102) << "the music's level, as the mixer has it";
  press(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_FALSE(KitSdlTestPanelShown()) << "Back leaves the page";
  EXPECT_FALSE(KitSdlTestPaused()) << "and does not pause";
  KitSetPresentation(KitPresentation{});
  uiSetOptionsReachable(false);
}

// The pad's buttons go by SDL's names in the settings file.
TEST(KitPadButtonNames, AreSdlsNames) {
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1; ++b) {
    const char* sdl = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
    ASSERT_NE(sdl, nullptr) << b;
    EXPECT_EQ(uiPadButtonName(b), sdl) << b;
    EXPECT_EQ(uiPadButtonNamed(sdl), b) << sdl;
  }
}

// A game key given a pad button on the options page's controls, with the pad
// alone: East becomes Enter (South then presses nothing), the game reads
// its own code, and the choice reaches the entry's hook; the player's
// choices set by the entry map the same way.
UiChoices heardChoices;
bool choicesHeard = false;
void hearChoices(UiChange change, const UiChoices& now) {
  if (change != UiChangePlayerChoices) return;
  heardChoices = now;
  choicesHeard = true;
}

TEST_F(KitSdlPadTest, APadButtonGivenOnTheControlsPageIsTheGameKey) {
  uiSetOptionsReachable(true);
  uiInstall(UiChoices{}, hearChoices);
  choicesHeard = false;
  VirtualPad& pad = plug();
  const auto press = [&](SDL_GameControllerButton which) {
    pad.button(which, true);
    pumpFor(0.05);
    pad.button(which, false);
    pumpFor(0.05);
  };
  pushKey(SDL_SCANCODE_O, true);
  pushKey(SDL_SCANCODE_O, false);
  ASSERT_TRUE(pumpUntil([] { return KitSdlTestPanelShown(); }));
  for (int i = 0; i < UiOptionControls; ++i) press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // down to Controls
  press(SDL_CONTROLLER_BUTTON_A);
  for (int i = 0; i < 4; ++i) press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // Enter
  press(SDL_CONTROLLER_BUTTON_A);
  press(SDL_CONTROLLER_BUTTON_B);
  ASSERT_TRUE(choicesHeard) << "the page gave Enter no button";
  EXPECT_EQ(heardChoices.pads.button[4], int{SDL_CONTROLLER_BUTTON_B});
  // The pad's Back leaves the controls, then the page.
  press(SDL_CONTROLLER_BUTTON_BACK);
  press(SDL_CONTROLLER_BUTTON_BACK);
  ASSERT_FALSE(KitSdlTestPanelShown());
  EXPECT_FALSE(KitSdlTestPaused());
  pad.button(SDL_CONTROLLER_BUTTON_B, true);
  expectKeys({keyEnter}, "East is Enter");
  pad.button(SDL_CONTROLLER_BUTTON_B, false);
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  expectKeys({}, "South presses nothing now");
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  // Set by the entry (a settings file): West is Up.
  UiChoices chosen;
  chosen.pads.button[0] = SDL_CONTROLLER_BUTTON_X;
  chosen.pads.button[5] = SDL_CONTROLLER_BUTTON_Y;
  uiInstall(chosen, hearChoices);
  pad.button(SDL_CONTROLLER_BUTTON_X, true);
  expectKeys({keyUp}, "West is Up");
  pad.button(SDL_CONTROLLER_BUTTON_X, false);
  expectKeys({}, "let go");
  uiInstall(UiChoices{}, nullptr);
  uiSetOptionsReachable(false);
}

// The pause: a flip halts until the pause ends, the kit's own keys never
// reach the game's key table, and Escape ends a paused game.
VirtualPad* padForLater = nullptr;

void pressKey(SDL_Scancode key) {
  pushKey(key, true);
  pushKey(key, false);
}

TEST_F(KitSdlPadTest, PAndPauseHaltTheFlipUntilPressedAgain) {
  for (const SDL_Scancode key : {SDL_SCANCODE_P, SDL_SCANCODE_PAUSE}) {
    pressKey(key);
    ASSERT_TRUE(pumpUntil([] { return KitSdlTestPaused(); }));
    EXPECT_EQ(KitCheckKey(keyP), 0);
    EXPECT_EQ(KitCheckKey(keyPause), 0);
    // Pumps and key reads go on while paused; only the flip halts.
    EXPECT_EQ(KitPumpMessages(), 0);
    const auto begin = Clock::now();
    {
      Later resume(
          milliseconds(600),
          key == SDL_SCANCODE_P ? +[] { pressKey(SDL_SCANCODE_P); } : +[] { pressKey(SDL_SCANCODE_PAUSE); });
      EXPECT_EQ(KitFlip(), 0);
    }
    EXPECT_GE(secondsSince(begin), 0.55);
    EXPECT_FALSE(KitSdlTestPaused());
    const auto after = Clock::now();
    EXPECT_EQ(KitFlip(), 0);
    EXPECT_LT(secondsSince(after), 0.2);
  }
}

TEST_F(KitSdlPadTest, PadBackPausesAndResumes) {
  VirtualPad& pad = plug();
  pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
  pumpFor(0.25);
  EXPECT_FALSE(KitSdlTestPaused()) << "Back acts when let go";
  pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
  ASSERT_TRUE(pumpUntil([] { return KitSdlTestPaused(); }));
  padForLater = &pad;
  const auto begin = Clock::now();
  {
    Later resume(milliseconds(600), [] {
      padForLater->button(SDL_CONTROLLER_BUTTON_BACK, true);
      SDL_Delay(50);
      padForLater->button(SDL_CONTROLLER_BUTTON_BACK, false);
    });
    EXPECT_EQ(KitFlip(), 0);
  }
  padForLater = nullptr;
  EXPECT_GE(secondsSince(begin), 0.55);
  EXPECT_FALSE(KitSdlTestPaused());
}

TEST_F(KitSdlPadTest, EscapeEndsAPausedGameByKeyAndByPad) {
  for (bool byPad : {false, true}) {
    if (!started) {
      ASSERT_EQ(KitInit(), 0);
      started = true;
    }
    VirtualPad* pad = byPad ? &plug() : nullptr;
    pressKey(SDL_SCANCODE_P);
    ASSERT_TRUE(pumpUntil([] { return KitSdlTestPaused(); }));
    padForLater = pad;
    const auto begin = Clock::now();
    {
      Later escape(milliseconds(400), byPad ? +[] {
        padForLater->button(SDL_CONTROLLER_BUTTON_BACK, true);
        padForLater->button(SDL_CONTROLLER_BUTTON_START, true);
      }
                                            : +[] { pushKey(SDL_SCANCODE_ESCAPE, true); });
      EXPECT_EQ(KitFlip(), -1) << (byPad ? "pad" : "key");
    }
    padForLater = nullptr;
    EXPECT_LT(secondsSince(begin), 3.0);
    pads.clear();
    EXPECT_EQ(KitEnd(), 0);
    started = false;
  }
}

TEST_F(KitSdlPadTest, MTogglesTheMuteAndNeverReachesTheGame) {
  const int tone = KitLoadSound(dataFile("tone_1500ms.mp3").c_str(), 1, -1);
  ASSERT_GE(tone, 0);
  EXPECT_EQ(KitSdlTestMixerVolume(false), 128);
  pushKey(SDL_SCANCODE_M, true);
  ASSERT_TRUE(pumpUntil([] { return KitSdlTestMixerVolume(false) == 0; }));
  EXPECT_EQ(KitSdlTestMixerVolume(true), 0);
  EXPECT_EQ(KitCheckKey(keyM), 0);
  pushKey(SDL_SCANCODE_M, false);
  pressKey(SDL_SCANCODE_M);
  ASSERT_TRUE(pumpUntil([] { return KitSdlTestMixerVolume(false) == 128; }));
  EXPECT_EQ(KitSdlTestMixerVolume(true), 128);
}

// The changes the pages reported to the shell's hook, with the mute after each.
std::vector<std::pair<UiChange, bool>> reportedChanges;

void recordChange(UiChange change, const UiChoices& now) {
  reportedChanges.emplace_back(change, now.presentation.muted);
}

// The real mixer writing into a file through SDL's disk audio driver: the
// level and mute the shell chose are what comes out, a muted play the game
// waits for lasts as long as an audible one, and only the player's changes
// (M) are reported for the shell to keep.
class KitSdlLevelTest : public KitSdlTest {
 protected:
  void beforeInit() override {
    output = dir.file("audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    KitPresentation presentation;
    if (mute >= 0) presentation.muted = mute != 0;
    if (volume >= 0) presentation.musicVolume = presentation.effectsVolume = volume;
    UiChoices choices;
    choices.presentation = presentation;
    reportedChanges.clear();
    uiInstall(choices, recordChange);
  }
  void TearDown() override {
    KitSdlTest::TearDown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    uiInstall(UiChoices{}, nullptr);
  }
  // Plays the tone to its end; the largest sample written meanwhile and
  // how long the play took.
  std::pair<int, double> playTone() {
    const int tone = KitLoadSound(dataFile("tone_1500ms.mp3").c_str(), 1, -1);
    EXPECT_GE(tone, 0);
    const std::size_t before = fileSize();
    const auto begin = Clock::now();
    EXPECT_EQ(KitPlaySound(tone, 0, 1), 0);
    const double seconds = secondsSince(begin);
    std::ifstream file(output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int peak = 0;
    for (std::size_t i = before; i + 1 < bytes.size(); i += 2) {
      const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
      peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return {peak, seconds};
  }
  std::size_t fileSize() {
    std::ifstream file(output, std::ios::binary | std::ios::ate);
    return file ? static_cast<std::size_t>(file.tellg()) : 0;
  }
  std::string output;
  int mute = -1;
  int volume = -1;
};

class KitSdlHalfLevelTest : public KitSdlLevelTest {
 protected:
  void beforeInit() override {
    volume = 50;
    KitSdlLevelTest::beforeInit();
  }
};

class KitSdlMutedTest : public KitSdlLevelTest {
 protected:
  void beforeInit() override {
    mute = 1;
    KitSdlLevelTest::beforeInit();
  }
};

TEST_F(KitSdlLevelTest, FullLevelByDefaultAndNothingReported) {
  const auto [peak, seconds] = playTone();
  EXPECT_EQ(KitSdlTestMixerVolume(false), 128);
  EXPECT_EQ(KitSdlTestMixerVolume(true), 128);
  EXPECT_GT(peak, 4000);
  EXPECT_GE(seconds, 1.4);
  EXPECT_TRUE(reportedChanges.empty());
}

TEST_F(KitSdlHalfLevelTest, HalfLevelHalvesWhatIsPlayedAndChangesWhileRunning) {
  const auto [half, seconds] = playTone();
  EXPECT_EQ(KitSdlTestMixerVolume(false), 64);
  EXPECT_EQ(KitSdlTestMixerVolume(true), 64);
  EXPECT_GE(seconds, 1.4);
  // The shell changes the level while the kit runs: it applies at once.
  KitPresentation louder;
  louder.musicVolume = 100;
  louder.effectsVolume = 100;
  KitSetPresentation(louder);
  EXPECT_EQ(KitSdlTestMixerVolume(false), 128);
  EXPECT_EQ(KitSdlTestMixerVolume(true), 128);
  louder.muted = true;
  KitSetPresentation(louder);
  EXPECT_EQ(KitSdlTestMixerVolume(false), 0);
  louder.muted = false;
  // The music and the effects each at their own level.
  louder.effectsVolume = 25;
  KitSetPresentation(louder);
  EXPECT_EQ(KitSdlTestMixerVolume(false), 32);
  EXPECT_EQ(KitSdlTestMixerVolume(true), 128);
  louder.musicVolume = 0;
  louder.effectsVolume = 100;
  KitSetPresentation(louder);
  EXPECT_EQ(KitSdlTestMixerVolume(false), 128);
  EXPECT_EQ(KitSdlTestMixerVolume(true), 0);
  louder.musicVolume = 100;
  KitSetPresentation(louder);
  EXPECT_TRUE(reportedChanges.empty()) << "the shell's own changes are not reported back";
  // The full level is twice as loud.
  const auto [full, fullSeconds] = playTone();
  EXPECT_GT(full, 4000);
  EXPECT_NEAR(half, full / 2, full / 10) << "full " << full;
  // A new start takes what the shell set last.
  ASSERT_EQ(KitEnd(), 0);
  ASSERT_EQ(KitInit(), 0);
  // No channel yet: the effects' level waits for the first (SDL_mixer would
  // divide by their number), and changing it then is safe.
  EXPECT_EQ(KitSdlTestMixerVolume(false), -1);
  louder.effectsVolume = 50;
  KitSetPresentation(louder);
  louder.effectsVolume = 100;
  KitSetPresentation(louder);
  ASSERT_GE(KitLoadSound(dataFile("tone_1500ms.mp3").c_str(), 1, -1), 0);
  EXPECT_EQ(KitSdlTestMixerVolume(false), 128);
}

TEST_F(KitSdlMutedTest, MutedPlaysWriteSilenceButTakeTheirTime) {
  const auto [peak, seconds] = playTone();
  EXPECT_EQ(KitSdlTestMixerVolume(false), 0);
  EXPECT_EQ(peak, 0);
  EXPECT_GE(seconds, 1.4);
  // The shell's mute is not reported; each M is, with the mute after it.
  EXPECT_TRUE(reportedChanges.empty());
  pressKey(SDL_SCANCODE_M);
  ASSERT_TRUE(pumpUntil([] { return KitSdlTestMixerVolume(false) == 128; }));
  pressKey(SDL_SCANCODE_M);
  ASSERT_TRUE(pumpUntil([] { return KitSdlTestMixerVolume(false) == 0; }));
  using Report = std::pair<UiChange, bool>;
  EXPECT_EQ(reportedChanges, (std::vector<Report>{{UiChangeMuted, false}, {UiChangeMuted, true}}));
}

}  // namespace

namespace {

// The notices and the PAUSE marker are drawn over the presented picture
// only: the frame the game drew reads back unchanged after flips with a
// notice on screen and after a pause (whose marker is drawn at its start).
TEST_F(KitSdlTest, NoticesAndTheMarkerNeverEnterTheGamesPicture) {
  const auto everyPixelIs = [](std::uint32_t colour) {
    for (std::uint32_t pixel : readBackScreen()) {
      if ((pixel & 0xFFFFFF) != colour) return false;
    }
    return true;
  };
  ASSERT_EQ(KitDrawBox(0, 0, 640, 480, KitColor(0, 200, 0)), 0);
  KitShowNotice("1 file missing: resource/chara.png");
  KitShowNotice("score not saved: data.dat: Permission denied");
  EXPECT_EQ(KitSdlTestNoticeCount(), 2);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(KitFlip(), 0);
    EXPECT_TRUE(everyPixelIs(0x00C800)) << "after flip " << i;
  }
  pushKey(SDL_SCANCODE_P, true);
  pushKey(SDL_SCANCODE_P, false);
  {
    Later resume(std::chrono::milliseconds(400), [] {
      pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);  // a redraw while paused
      SDL_Delay(100);
      pushKey(SDL_SCANCODE_P, true);
      pushKey(SDL_SCANCODE_P, false);
    });
    ASSERT_EQ(KitFlip(), 0);
  }
  EXPECT_FALSE(KitSdlTestPaused());
  EXPECT_TRUE(everyPixelIs(0x00C800)) << "after the pause";
}

}  // namespace
