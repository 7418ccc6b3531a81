// The shipped sounds played through the real SDL kit with SDL's disk audio
// driver (real-time mixing into a file, no sound card): every sound loads,
// each effect blocks the program for as long as it lasts, and the music loops
// in the background until stopped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "kit/kit.h"
#include "kit/sdl/kit_sdl_testing.h"

namespace {

struct Effect {
  const char* file;
  double seconds;  // decoded length of the shipped file
};

class ShippedSoundsThroughTheKit : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    ASSERT_EQ(chdir(VELSORA_SOURCE_DIR), 0);
    const std::string caption = "Velsora sound check " + std::to_string(getpid());
    KitSetWindowTitle(caption.c_str());
    ASSERT_EQ(KitInit(), 0);
  }
  void TearDown() override { KitEnd(); }
};

TEST_F(ShippedSoundsThroughTheKit, EffectsWaitForTheirLengthAndTheMusicLoops) {
  const Effect effects[] = {
      {"resource/se_sorunami_system44.mp3", 0.070},
      {"resource/se_sorunami_system46.mp3", 0.750},
      {"resource/se_sorunami_system47.mp3", 0.500},
  };
  for (const Effect& e : effects) {
    const int sound = KitLoadSound(e.file, 3, -1);
    ASSERT_GE(sound, 0) << e.file;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KitPlaySound(sound, 0, 1), 0);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The wait ends when the mixer has played the whole sound; the device's
    // buffer can add a little on top, never take it away.
    EXPECT_GE(waited, e.seconds * 0.9) << e.file;
    EXPECT_LT(waited, e.seconds + 0.5) << e.file;
  }

  KitSetSoundLoadMode(2);
  const int music = KitLoadSound("BGM/main.mp3", 3, -1);
  ASSERT_GE(music, 0);
  EXPECT_EQ(KitPlaySound(music, 3, 1), 0);
  KitFlip();
  EXPECT_EQ(KitSdlTestSoundPlaying(music), 1);
  EXPECT_EQ(KitStopSound(music), 0);
  EXPECT_EQ(KitSdlTestSoundPlaying(music), 0);
}

}  // namespace
