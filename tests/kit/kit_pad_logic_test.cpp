// The kit's player-side logic without a display: what a pad presses (stick
// dead zone and hysteresis, triggers, Back alone and with Start), the sound
// level, and the notices' times.
#include "kit/kit_display.h"
#include "kit/kit_notices.h"
#include "kit/kit_pad.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

// Any nonzero entry counts as a key held down, so cases compare only which keys are pressed and
// not the value stored for them.
std::set<int> keysOf(const std::array<unsigned char, 256>& keys) {
  std::set<int> down;
  for (int i = 0; i < 256; ++i) {
    if (keys[static_cast<std::size_t>(i)] != 0) {
      down.insert(i);
    }
  }
  return down;
}

// Runs one update with a fresh latch and a cleared key array, so each case is judged with no
// memory of earlier input. The hysteresis and Back tests below keep their own latch instead.
std::set<int> press(const KitPadInput& input) {
  KitPadLatch latch;
  std::array<unsigned char, 256> keys{};
  kitPadUpdate(input, latch, keys.data());
  return keysOf(keys);
}

// Each case sets exactly one button. South and Start both give Enter, while Back, East, North and
// Guide give no key; Back's effect shows up later, as a pause.
TEST(PadMapping, EachButtonPressesItsKey) {
  struct Case {
    KitPadButton button;
    std::set<int> keys;
  };
  const Case cases[] = {
      {KitPadButtonSouth, {KitKeyEnter}},
      {KitPadButtonStart, {KitKeyEnter}},
      {KitPadButtonWest, {KitKeySpace}},
      {KitPadButtonRightShoulder, {KitKeyZ}},
      {KitPadButtonLeftShoulder, {KitKeyC}},
      {KitPadButtonDpadUp, {KitKeyUp}},
      {KitPadButtonDpadDown, {KitKeyDown}},
      {KitPadButtonDpadLeft, {KitKeyLeft}},
      {KitPadButtonDpadRight, {KitKeyRight}},
      {KitPadButtonBack, {}},
      {KitPadButtonEast, {}},
      {KitPadButtonNorth, {}},
      {KitPadButtonGuide, {}},
  };
  for (const Case& c : cases) {
    KitPadInput input;
    input.buttons[c.button] = true;
    EXPECT_EQ(press(input), c.keys) << "button " << c.button;
  }
}

// The thresholds are inclusive. kitPadPressAt - 1 stays in the dead zone and kitPadPressAt
// presses, on either sign. Negative Y is Up, the left trigger is C and the right trigger is Z.
TEST(PadMapping, SticksAndTriggersPressPastAThird) {
  struct Case {
    int leftX, leftY, leftTrigger, rightTrigger;
    std::set<int> keys;
  };
  const Case cases[] = {
      {0, 0, 0, 0, {}},
      {-32768, 0, 0, 0, {KitKeyLeft}},
      {32767, 0, 0, 0, {KitKeyRight}},
      {0, -32768, 0, 0, {KitKeyUp}},
      {0, 32767, 0, 0, {KitKeyDown}},
      {20000, 20000, 0, 0, {KitKeyRight, KitKeyDown}},      // diagonal
      {kitPadPressAt - 1, -(kitPadPressAt - 1), 0, 0, {}},  // inside the dead zone
      {kitPadPressAt, -kitPadPressAt - 1, 0, 0, {KitKeyRight, KitKeyUp}},
      {0, 0, 32767, 0, {KitKeyC}},
      {0, 0, 0, 32767, {KitKeyZ}},
      {0, 0, kitPadPressAt - 1, kitPadPressAt, {KitKeyZ}},
  };
  for (const Case& c : cases) {
    KitPadInput input;
    input.leftX = c.leftX;
    input.leftY = c.leftY;
    input.leftTrigger = c.leftTrigger;
    input.rightTrigger = c.rightTrigger;
    EXPECT_EQ(press(input), c.keys) << c.leftX << "," << c.leftY << " " << c.leftTrigger << "," << c.rightTrigger;
  }
}

// A stick moved past a third and let back to just inside it stays pressed
// until it drops below a quarter: a stick resting at the edge never flickers.
TEST(PadMapping, StickAndTriggerHaveHysteresis) {
  struct Step {
    int value;
    bool down;
  };
  // Trace: the stick presses at kitPadPressAt and stays down at kitPadReleaseBelow. It lets go
  // only one below that, and once up it stays up at kitPadPressAt - 1. Swinging from 32767 to
  // -32768 in one update moves the press straight from Right to Left.
  const Step steps[] = {{0, false},
                        {kitPadPressAt - 1, false},
                        {kitPadPressAt, true},
                        {kitPadPressAt - 1, true},
                        {kitPadReleaseBelow, true},
                        {kitPadReleaseBelow - 1, false},
                        {kitPadPressAt - 1, false},
                        {32767, true},
                        {-32768, true},  // flipped straight to the other side
                        {0, false}};
  // One latch lives across every step, because the hysteresis state is kept in the latch; a fresh
  // latch per step would judge each value as if it were new.
  KitPadLatch latch;
  KitPadInput input;
  for (const Step& s : steps) {
    input.leftX = s.value;
    // The right trigger gets the same value, clamped to 0 since it has no negative side. Its check
    // is skipped for the negative step.
    input.rightTrigger = s.value < 0 ? 0 : s.value;
    std::array<unsigned char, 256> keys{};
    kitPadUpdate(input, latch, keys.data());
    const bool stick = keys[KitKeyRight] != 0 || keys[KitKeyLeft] != 0;
    EXPECT_EQ(stick, s.down) << "stick at " << s.value;
    if (s.value >= 0) {
      EXPECT_EQ(keys[KitKeyZ] != 0, s.down) << "trigger at " << s.value;
    }
    if (s.value == -32768) {
      EXPECT_EQ(keys[KitKeyLeft], 1);
      EXPECT_EQ(keys[KitKeyRight], 0);
    }
  }
}

// Back alone pauses when let go; Back with Start (in either order) is
// Escape, gives no Enter, and never pauses.
TEST(PadMapping, BackPausesAloneAndQuitsWithStart) {
  struct Step {
    bool back;
    bool start;
    bool pause;
    std::set<int> keys;
  };
  // Back pressed then released pauses on the release. In the second sequence, once Start joins,
  // releasing Back gives neither Escape nor a pause. In the third, Start with Back gives Escape
  // instead of Enter, and a later lone Back press pauses again, so the combination does not stick
  // in the latch.
  const std::vector<std::vector<Step>> sequences = {
      {{true, false, false, {}}, {false, false, true, {}}},
      {{true, false, false, {}},
       {true, true, false, {KitKeyEscape}},
       {true, false, false, {}},
       {false, false, false, {}}},
      {{false, true, false, {KitKeyEnter}},
       {true, true, false, {KitKeyEscape}},
       {false, true, false, {KitKeyEnter}},
       {false, false, false, {}},
       {true, false, false, {}},
       {false, false, true, {}}},
  };
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    KitPadLatch latch;
    KitPadInput input;
    for (std::size_t i = 0; i < sequences[s].size(); ++i) {
      const Step& step = sequences[s][i];
      input.buttons[KitPadButtonBack] = step.back;
      input.buttons[KitPadButtonStart] = step.start;
      std::array<unsigned char, 256> keys{};
      // kitPadUpdate's return value is the pause signal for that update.
      EXPECT_EQ(kitPadUpdate(input, latch, keys.data()), step.pause) << s << ":" << i;
      EXPECT_EQ(keysOf(keys), step.keys) << s << ":" << i;
    }
  }
}

// Two pads with their own latches write into one array that already holds a keyboard key. The
// result is the union of all three.
TEST(PadMapping, PadsAddToKeysAlreadyDown) {
  std::array<unsigned char, 256> keys{};
  keys[KitKeyZ] = 1;  // the keyboard's
  KitPadInput first;
  first.buttons[KitPadButtonDpadUp] = true;
  KitPadInput second;
  second.leftX = 32767;
  KitPadLatch latchFirst;
  KitPadLatch latchSecond;
  kitPadUpdate(first, latchFirst, keys.data());
  kitPadUpdate(second, latchSecond, keys.data());
  EXPECT_EQ(keysOf(keys), (std::set<int>{KitKeyZ, KitKeyUp, KitKeyRight}));
}

// Levels 0 to 100 map onto 0 to 128: 50 gives 64, and 1 still gives 1. Values outside that range
// are clamped, so -5 gives 0 and 150 gives 128. Mute gives 0 at any level.
TEST(SoundLevel, MixerVolumeFollowsLevelAndMute) {
  struct Case {
    int volume;
    bool muted;
    int mixer;
  };
  const Case cases[] = {{100, false, 128}, {50, false, 64}, {1, false, 1},    {0, false, 0},
                        {100, true, 0},    {-5, false, 0},  {150, false, 128}};
  for (const Case& c : cases) {
    EXPECT_EQ(kitMixerVolume(c.volume, c.muted), c.mixer) << c.volume << " " << c.muted;
  }
}

TEST(Notices, ShownForFiveSecondsAndUpdatedInPlace) {
  constexpr std::int64_t second = 1'000'000'000;
  KitNoticeBoard board;
  // The "missing" notice is posted at 0 and re-posted at 2 s under the same key. The text is
  // replaced in place, and the notice keeps its first time, so at 5 s it is gone while "save",
  // posted at 3 s, still shows.
  board.post("missing", "1 file missing: a", 0);
  board.post("missing", "2 files missing: a, b", 2 * second);
  board.post("save", "score not saved: disk full", 3 * second);
  auto shown = board.visible(4 * second);
  // At 4 s both notices show, in the order they were first posted.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->text, "2 files missing: a, b");
  // The missing files' notice keeps the time of the first file.
  shown = board.visible(5 * second);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->key, "save");
  EXPECT_TRUE(board.visible(8 * second).empty());
  // A later failure shows again for its own five seconds.
  const unsigned before = board.generation;
  board.post("save", "score not saved: disk full", 20 * second);
  EXPECT_GT(board.generation, before);
  EXPECT_EQ(board.visible(24 * second).size(), 1u);
  // expire removes timed-out notices from the list itself, not just from what visible returns.
  board.expire(26 * second);
  EXPECT_TRUE(board.notices.empty());
}

}  // namespace
