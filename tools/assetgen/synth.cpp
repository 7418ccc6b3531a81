// Oscillators, envelopes, filter, WAV writing and the lame call.
#include "tools/assetgen/synth.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>

extern char** environ;

namespace assetgen {

namespace {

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

void putLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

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

float sawBlep(double phase, double inc) {
  double t = phase - std::floor(phase);
  return static_cast<float>(2.0 * t - 1.0 - polyBlep(t, inc));
}

float squareBlep(double phase, double inc, double width) {
  double t = phase - std::floor(phase);
  double v = t < width ? 1.0 : -1.0;
  v += polyBlep(t, inc);
  double t2 = t - width;
  t2 -= std::floor(t2);
  v -= polyBlep(t2, inc);
  return static_cast<float>(v);
}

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

void Svf::set(double cutoffHz, double q) {
  double fc = std::min(cutoffHz, 0.45 * kSampleRate);
  g = std::tan(3.141592653589793 * fc / kSampleRate);
  k = 1.0 / q;
  a1 = 1.0 / (1.0 + g * (g + k));
  a2 = g * a1;
  a3 = g * a2;
}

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

double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

bool writeWav(const std::string& path, const AudioBuffer& buffer) {
  const uint32_t channels = buffer.mono ? 1u : 2u;
  const uint32_t frames = static_cast<uint32_t>(buffer.frames());
  const uint32_t dataBytes = frames * channels * 2u;
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  for (char ch : std::string("RIFF")) out.push_back(static_cast<uint8_t>(ch));
  putLe(out, 36u + dataBytes, 4);
  for (char ch : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(ch));
  putLe(out, 16u, 4);
  putLe(out, 1u, 2);  // PCM
  putLe(out, channels, 2);
  putLe(out, static_cast<uint32_t>(kSampleRate), 4);
  putLe(out, static_cast<uint32_t>(kSampleRate) * channels * 2u, 4);
  putLe(out, channels * 2u, 2);
  putLe(out, 16u, 2);
  for (char ch : std::string("data")) out.push_back(static_cast<uint8_t>(ch));
  putLe(out, dataBytes, 4);
  auto toPcm = [](float v) {
    long s = std::lround(static_cast<double>(v) * 32767.0);
    if (s > 32767) s = 32767;
    if (s < -32768) s = -32768;
    return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(s)));
  };
  for (uint32_t i = 0; i < frames; ++i) {
    putLe(out, toPcm(buffer.left[i]), 2);
    if (!buffer.mono) putLe(out, toPcm(buffer.right[i]), 2);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

bool encodeMp3(const std::string& wavPath, const std::string& mp3Path, int kbps, bool mono) {
  std::string rate = std::to_string(kbps);
  std::vector<std::string> args = {"lame", "--quiet", "--noreplaygain", "--cbr", "-b", rate, "-q", "2",
                                   "-m", mono ? "m" : "j", wavPath, mp3Path};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "assetgen: cannot run lame (install the Debian package lame)\n");
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace assetgen
