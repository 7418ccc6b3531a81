// The committed sounds, decoded through SDL2_mixer as the game's kit does:
// each decodes to its exact length (the files carry the encoder's gapless
// tag), is short enough for the waiting menu sounds, is audible, peaks
// below -1 dBFS without clipping, and the music's end runs into its start
// without a click.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

// Interleaved stereo 16-bit samples of a decoded file.
struct Decoded {
  std::vector<int16_t> samples;
  size_t frames() const { return samples.size() / 2; }
  int16_t at(size_t frame, int channel) const { return samples[frame * 2 + static_cast<size_t>(channel)]; }
};

class SoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No sound card is needed to decode; keep a set value if there is one.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    ASSERT_EQ(rate, kRate);
    ASSERT_EQ(format, AUDIO_S16SYS);
    ASSERT_EQ(channels, 2);
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    SDL_Quit();
  }

  static Decoded decode(const char* relative) {
    Decoded d;
    std::string path = std::string(VELSORA_SOURCE_DIR) + "/" + relative;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
      ADD_FAILURE() << "cannot decode " << path << ": " << Mix_GetError();
      return d;
    }
    const auto* p = reinterpret_cast<const int16_t*>(chunk->abuf);
    d.samples.assign(p, p + chunk->alen / sizeof(int16_t));
    Mix_FreeChunk(chunk);
    return d;
  }
};

struct SoundCase {
  const char* path;
  size_t frames;      // the length the generator synthesised
  double maxSeconds;  // what the game can afford to wait or loop
  double minSeconds;
};

// Menu sounds block the program while they play, so they are short; the
// music loops for a while before repeating.
const SoundCase kSounds[] = {
    {"resource/se_sorunami_system44.mp3", 3087, 0.2, 0.02},  // cursor tick, 70 ms
    {"resource/se_sorunami_system46.mp3", 33075, 1.0, 0.2},  // start jingle, 750 ms
    {"resource/se_sorunami_system47.mp3", 22050, 0.6, 0.2},  // ranking chime, 500 ms
    {"BGM/main.mp3", 32 * 16 * 4410, 90.0, 30.0},            // 32 bars at 150 bpm
};

TEST_F(SoundTest, DecodesToItsLengthAudibleAndUnclipped) {
  for (const SoundCase& c : kSounds) {
    SCOPED_TRACE(c.path);
    Decoded d = decode(c.path);
    ASSERT_FALSE(d.samples.empty());
    EXPECT_EQ(d.frames(), c.frames);
    double seconds = static_cast<double>(d.frames()) / kRate;
    EXPECT_LT(seconds, c.maxSeconds);
    EXPECT_GT(seconds, c.minSeconds);

    int peak = 0;
    double sumSquares = 0.0;
    for (int16_t s : d.samples) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
      sumSquares += static_cast<double>(s) * s;
    }
    double rmsDb = 10.0 * std::log10(sumSquares / static_cast<double>(d.samples.size()) / (32768.0 * 32768.0));
    double peakDb = 20.0 * std::log10(peak / 32768.0);
    // Audible: an average level above -30 dBFS; headroom: the peak below
    // -1 dBFS, so no sample comes near full scale (no clipping).
    EXPECT_GT(rmsDb, -30.0);
    EXPECT_LT(peakDb, -1.0);
  }
}

TEST_F(SoundTest, MusicLoopHasNoSeam) {
  Decoded d = decode("BGM/main.mp3");
  ASSERT_GT(d.frames(), 1000u);
  const size_t n = d.frames();
  for (int ch = 0; ch < 2; ++ch) {
    // The step from the last sample to the first, as the loop plays it.
    int join = std::abs(d.at(0, ch) - d.at(n - 1, ch));
    // Compared with the music just before the seam: in the last 10 ms the
    // waveform already moves by this much from one sample to the next, so a
    // join no larger than that adds no edge of its own. A click would be a
    // step far beyond the local motion.
    int localMax = 0;
    for (size_t i = n - 441; i + 1 < n; ++i)
      localMax = std::max(localMax, std::abs(d.at(i + 1, ch) - d.at(i, ch)));
    EXPECT_LE(join, localMax) << "channel " << ch;
    // And absolutely: below 5 % of full scale, where a single-sample step
    // in a quiet passage starts to be heard as a tick.
    EXPECT_LT(join, 1638) << "channel " << ch;
  }
  // The loop also keeps its level across the seam: the 50 ms on either
  // side are both sounding music, neither silence nor an encoder gap.
  auto rms = [&](size_t from, size_t count) {
    double s = 0.0;
    for (size_t i = from; i < from + count; ++i) s += static_cast<double>(d.at(i, 0)) * d.at(i, 0);
    return std::sqrt(s / static_cast<double>(count));
  };
  EXPECT_GT(rms(n - 2205, 2205), 300.0);
  EXPECT_GT(rms(0, 2205), 300.0);
}

}  // namespace
