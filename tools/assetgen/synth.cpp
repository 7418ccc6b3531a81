// Oscillators, envelopes and the filter.
#include "tools/assetgen/synth.h"

#include <cmath>

namespace assetgen {

namespace {

// Correction for one edge of a wrapped phase t in [0,1) with per-sample increment dt; it is
// nonzero only within dt of the wrap. Just after the wrap, t/dt maps to 0..1 and 2t - t² - 1 goes
// from -1 to 0. Just before the wrap, the mapped t runs from -1 to 0 and t² + 2t + 1 goes from 0
// to 1. For example, dt = 0.01 and t = 0.005 give -0.25.
double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

// Without wrap, writes past the end are dropped; with wrap they fold back by modulo. Mono buffers
// ignore pan. For stereo, pan -1..1 maps to an angle of 0..π/2. The √2 factor makes pan 0 put the
// full sample in each channel, since cos π/4 · √2 = 1.
void AudioBuffer::add(size_t i, float v, float pan) {
  if (i >= frames()) {
    if (!wrap) return;
    i %= frames();
  }
  if (mono) {
    left[i] += v;
    return;
  }
  double angle = (static_cast<double>(pan) + 1.0) * 0.25 * 3.141592653589793;
  left[i] += static_cast<float>(v * std::cos(angle) * 1.41421356);
  right[i] += static_cast<float>(v * std::sin(angle) * 1.41421356);
}

float AudioBuffer::peak() const {
  float p = 0.0f;
  for (float v : left) p = std::max(p, std::fabs(v));
  for (float v : right) p = std::max(p, std::fabs(v));
  return p;
}

void AudioBuffer::scale(float k) {
  for (float& v : left) v *= k;
  for (float& v : right) v *= k;
}

// The naive saw 2t - 1 drops from +1 to -1 at the wrap, and the polyBLEP residual softens that
// drop.
float sawBlep(double phase, double inc) {
  double t = phase - std::floor(phase);
  return static_cast<float>(2.0 * t - 1.0 - polyBlep(t, inc));
}

// There are two edges: a rising one at t = 0 and a falling one at t = width. t2 shifts the phase
// so that the falling edge also sits at 0.
float squareBlep(double phase, double inc, double width) {
  double t = phase - std::floor(phase);
  double v = t < width ? 1.0 : -1.0;
  v += polyBlep(t, inc);
  double t2 = t - width;
  t2 -= std::floor(t2);
  v -= polyBlep(t2, inc);
  return static_cast<float>(v);
}

// Release starts from the held level at the gate, so a note cut short during its attack fades from
// where it was. With r = 0.5 it is at a quarter of that level.
float adsr(double t, double attack, double decay, float sustain, double release, double gate) {
  if (t < 0.0) return 0.0f;
  auto held = [&](double u) -> double {
    if (u < attack) return u / attack;
    u -= attack;
    if (u < decay) return 1.0 - (1.0 - sustain) * (u / decay);
    return sustain;
  };
  if (t < gate) return static_cast<float>(held(t));
  double level = held(gate);
  double r = (t - gate) / release;
  if (r >= 1.0) return 0.0f;
  // Exponential-looking fall that still ends exactly at zero.
  double shape = (1.0 - r) * (1.0 - r);
  return static_cast<float>(level * shape);
}

// Clamping the cutoff to 0.45 of the sample rate (19845 Hz) keeps the tan argument below π/2. k =
// 1/q is the damping.
void Svf::set(double cutoffHz, double q) {
  double fc = std::min(cutoffHz, 0.45 * kSampleRate);
  g = std::tan(3.141592653589793 * fc / kSampleRate);
  k = 1.0 / q;
  a1 = 1.0 / (1.0 + g * (g + k));
  a2 = g * a1;
  a3 = g * a2;
}

// ic1 and ic2 carry the two integrator states between calls, so one Svf must process consecutive
// samples of a single signal. The high output is the input minus the damped band and the low
// output.
float Svf::process(float x) {
  double v3 = x - ic2;
  double v1 = a1 * ic1 + a2 * v3;
  double v2 = ic2 + a2 * ic1 + a3 * v3;
  ic1 = 2.0 * v1 - ic1;
  ic2 = 2.0 * v2 - ic2;
  low = static_cast<float>(v2);
  band = static_cast<float>(v1);
  high = static_cast<float>(x - k * v1 - v2);
  return low;
}

// Note 69 is 440 Hz and each 12 semitones doubles it, so 81 gives 880 Hz.
double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

}  // namespace assetgen
