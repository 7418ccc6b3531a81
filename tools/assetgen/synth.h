// Building blocks of the sound synthesis: oscillators, envelopes, a state
// variable filter and a stereo buffer that wraps around (for seamless loops).
// mp3.h turns a buffer into a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;
constexpr double kTau = 6.283185307179586;

// A stereo (or mono, when `mono`) buffer of float samples. With `wrap`
// set, writes past the end land at the start again: a note that rings over
// the end of a music loop continues at its beginning, as it will when the
// loop repeats.
struct AudioBuffer {
  bool mono = false;
  bool wrap = false;
  std::vector<float> left;
  std::vector<float> right;

  AudioBuffer(size_t frames, bool isMono, bool wrapAround)
      : mono(isMono), wrap(wrapAround), left(frames, 0.0f), right(isMono ? 0 : frames, 0.0f) {}
  size_t frames() const { return left.size(); }
  // Adds a sample at frame index i with an equal-power pan (-1 left .. 1 right).
  void add(size_t i, float v, float pan = 0.0f);
  float peak() const;
  void scale(float k);
};

// Band-limited oscillators (polyBLEP removes most aliasing of the edges).
float sawBlep(double phase, double inc);
float squareBlep(double phase, double inc, double width);

// Attack-decay-sustain-release envelope; `gate` is how long the key is held.
// Reaches exactly 0 at gate + release and stays there.
float adsr(double t, double attack, double decay, float sustain, double release, double gate);

// Topology-preserving state variable filter (stable at any setting).
class Svf {
 public:
  void set(double cutoffHz, double q);
  // Returns the low-pass output; band and high are kept for the caller.
  float process(float x);
  float low = 0.0f;
  float band = 0.0f;
  float high = 0.0f;

 private:
  double g = 0.0;
  double k = 1.0;
  double a1 = 0.0, a2 = 0.0, a3 = 0.0;
  double ic1 = 0.0, ic2 = 0.0;
};

// Deterministic white noise in -1..1.
class Noise {
 public:
  explicit Noise(uint32_t seed) : s(seed ? seed : 1u) {}
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
  }

 private:
  uint32_t s;
};

double midiToHz(double note);

}  // namespace assetgen
