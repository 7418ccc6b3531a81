// Sounds through the SDL kit with SDL's dummy audio driver (real-time mixing
// without a sound card), from a 1.5-second MP3 tone: both load modes,
// the waiting play and what ends or pauses it, loops, overlapping plays,
// bad files and handles, and a kit without any audio device.
#include "tests/kit/kit_sdl_fixture.h"

#include <cstdlib>
#include <fstream>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The tone file's length; every timing check below allows a margin around it, since the dummy
// driver mixes in real time.
constexpr double toneSeconds = 1.5;

// Each test runs once per load mode taken from the parameter: 0 and 2, named Decoded and Streamed
// by the instantiation below.
class KitSdlSoundTest : public KitSdlTest, public ::testing::WithParamInterface<int> {
 protected:
  int loadTone() {
    // The mode is set before each load so the load uses it; the 3 passed to KitLoadSound lets up
    // to three plays of the sound overlap.
    EXPECT_EQ(KitSetSoundLoadMode(GetParam()), 0);
    return KitLoadSound(dataFile("tone_1500ms.mp3").c_str(), 3, -1);
  }
};

TEST_P(KitSdlSoundTest, WaitingPlayReturnsWhenTheSoundHasEnded) {
  const int tone = loadTone();
  ASSERT_GE(tone, 0);
  const auto begin = Clock::now();
  // A second argument of 0 plays once and blocks until the tone ends, so afterwards no play of it
  // is left.
  ASSERT_EQ(KitPlaySound(tone, 0, 1), 0);
  const double elapsed = secondsSince(begin);
  EXPECT_GE(elapsed, toneSeconds - 0.1);
  EXPECT_LT(elapsed, toneSeconds + 1.5);
  EXPECT_EQ(KitSdlTestSoundPlaying(tone), 0);
}

TEST_P(KitSdlSoundTest, ACloseRequestEndsTheWait) {
  const int tone = loadTone();
  ASSERT_GE(tone, 0);
  const auto begin = Clock::now();
  {
    // The quit posted after 200 ms cuts the wait short, and it stays pending: the next pump
    // returns -1.
    Later close(milliseconds(200), pushQuit);
    ASSERT_EQ(KitPlaySound(tone, 0, 1), 0);
  }
  EXPECT_LT(secondsSince(begin), toneSeconds - 0.5);
  EXPECT_EQ(KitPumpMessages(), -1);
}

TEST_P(KitSdlSoundTest, TheSoundPausesWhileTheWindowIsInactive) {
  const int tone = loadTone();
  ASSERT_GE(tone, 0);
  const auto begin = Clock::now();
  {
    // Focus is lost at 200 ms and regained at 1200 ms, so the tone stands still for one second;
    // the braces make sure both have fired before the time is read.
    Later lose(milliseconds(200), [] { pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); });
    Later regain(milliseconds(1200), [] { pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); });
    ASSERT_EQ(KitPlaySound(tone, 0, 1), 0);
  }
  // One second in the background, during which the sound stood still.
  EXPECT_GE(secondsSince(begin), toneSeconds + 1.0 - 0.2);
}

TEST_P(KitSdlSoundTest, ALoopPlaysOnUntilStopped) {
  const int tone = loadTone();
  ASSERT_GE(tone, 0);
  const auto begin = Clock::now();
  // Mode 3 loops and returns at once; after pumping past the tone's length it is still playing
  // until KitStopSound ends it.
  ASSERT_EQ(KitPlaySound(tone, 3, 1), 0);
  EXPECT_LT(secondsSince(begin), 0.5);  // returns at once
  while (secondsSince(begin) < toneSeconds + 0.5) {
    ASSERT_EQ(KitPumpMessages(), 0);
    SDL_Delay(20);
  }
  EXPECT_EQ(KitSdlTestSoundPlaying(tone), 1);
  ASSERT_EQ(KitStopSound(tone), 0);
  EXPECT_EQ(KitSdlTestSoundPlaying(tone), 0);
}

TEST_P(KitSdlSoundTest, BadFilesAndHandlesFail) {
  const std::string notMp3 = dir.file("noise.mp3");
  std::ofstream(notMp3) << "this is no sound at all";
  ASSERT_EQ(KitSetSoundLoadMode(GetParam()), 0);
  EXPECT_EQ(KitLoadSound(dir.file("missing.mp3").c_str(), 3, -1), -1);
  EXPECT_EQ(KitLoadSound(notMp3.c_str(), 3, -1), -1);
  EXPECT_EQ(KitLoadSound(nullptr, 3, -1), -1);
  EXPECT_EQ(KitLoadSound(dataFile("tone_1500ms.mp3").c_str(), 3, 0), -1);  // no sharing
  // No sound is loaded yet, so every handle fails, and quickly rather than after a wait.
  for (int bad : {-1, 0, 5}) {
    const auto begin = Clock::now();
    EXPECT_EQ(KitPlaySound(bad, 0, 1), -1);
    EXPECT_LT(secondsSince(begin), 0.2);
    EXPECT_EQ(KitStopSound(bad), -1);
  }
  const int tone = loadTone();
  // The first load in a fresh kit gets handle 0; a mode of 7 is then rejected on a good handle.
  EXPECT_EQ(tone, 0);
  EXPECT_EQ(KitPlaySound(tone, 7, 1), -1);
}

INSTANTIATE_TEST_SUITE_P(LoadModes, KitSdlSoundTest, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("Decoded") : std::string("Streamed");
                         });

TEST_F(KitSdlTest, ASoundPlaysUpToThreeTimesAtOnce) {
  const int tone = KitLoadSound(dataFile("tone_1500ms.mp3").c_str(), 3, -1);
  const int other = KitLoadSound(dataFile("tone_1500ms.mp3").c_str(), 3, -1);
  ASSERT_GE(tone, 0);
  ASSERT_GE(other, 0);
  // The fourth play of a sound allowed three at once leaves the count at three.
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(KitPlaySound(tone, 3, 1), 0);
    EXPECT_EQ(KitSdlTestSoundPlaying(tone), std::min(i, 3));
  }
  // fromStart 0 lets a play that is going on continue.
  ASSERT_EQ(KitPlaySound(other, 3, 1), 0);
  // With fromStart 0 the play already running continues, so the count stays at one.
  ASSERT_EQ(KitPlaySound(other, 3, 0), 0);
  EXPECT_EQ(KitSdlTestSoundPlaying(other), 1);
  EXPECT_EQ(KitSdlTestSoundPlaying(tone), 3);  // each sound has buffers of its own
  ASSERT_EQ(KitStopSound(tone), 0);
  EXPECT_EQ(KitSdlTestSoundPlaying(tone), 0);
  EXPECT_EQ(KitSdlTestSoundPlaying(other), 1);
}

class KitSdlWithoutAudioTest : public KitSdlTest {
 protected:
  // An unknown driver name keeps SDL from opening any audio device; an unset variable is saved as
  // an empty string and restored that way in TearDown.
  void beforeInit() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    savedDriver = driver != nullptr ? driver : "";
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
  }
  void TearDown() override {
    KitSdlTest::TearDown();
    setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
  }
  std::string savedDriver;
};

// Without a device both load modes still give handles, a waiting play returns at once, and only a
// missing file still fails.
TEST_F(KitSdlWithoutAudioTest, TheKitRunsAndSoundsAreSilent) {
  EXPECT_EQ(KitFlip(), 0);
  for (int mode : {0, 2}) {
    ASSERT_EQ(KitSetSoundLoadMode(mode), 0);
    const int tone = KitLoadSound(dataFile("tone_1500ms.mp3").c_str(), 3, -1);
    ASSERT_GE(tone, 0);
    const auto begin = Clock::now();
    EXPECT_EQ(KitPlaySound(tone, 0, 1), 0);
    EXPECT_LT(secondsSince(begin), 0.5);  // nothing to wait for
    EXPECT_EQ(KitPlaySound(tone, 3, 1), 0);
    EXPECT_EQ(KitStopSound(tone), 0);
    EXPECT_EQ(KitLoadSound(dir.file("missing.mp3").c_str(), 3, -1), -1);
  }
}

}  // namespace
