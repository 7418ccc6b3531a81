// The game's sound effects and its looping music, synthesised in code.
#pragma once

#include <string>

#include "tools/assetgen/synth.h"

namespace assetgen {

// Lengths in samples at 44.1 kHz. The encoded files carry lame's gapless
// tag, so a decoder that honours it gives back exactly these lengths.
constexpr size_t kCursorFrames = 3087;  // 70 ms
constexpr size_t kStartFrames = 33075;  // 750 ms
constexpr size_t kChimeFrames = 22050;  // 500 ms
// Music: 32 bars of 4/4 at 150 beats a minute, a sixteenth note being
// exactly 4410 samples, so the loop is a whole number of bars: 51.2 s.
constexpr size_t kSixteenthFrames = 4410;
constexpr size_t kMusicBars = 32;
constexpr size_t kMusicFrames = kMusicBars * 16 * kSixteenthFrames;

AudioBuffer makeCursorTick();
AudioBuffer makeStartJingle();
AudioBuffer makeRankingChime();
AudioBuffer makeMusic();

// Renders all four and writes resource/se_sorunami_system44/46/47.mp3 and
// BGM/main.mp3 below `outDir` (which must hold resource/ and BGM/).
bool writeSounds(const std::string& outDir);

}  // namespace assetgen
