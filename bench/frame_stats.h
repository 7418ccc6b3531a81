// Per-frame CPU time (the process's CPU clock, so every thread counts and a
// sleep costs nothing) and the summary line both SDL frame benchmarks print,
// plus a hash of a frame's pixels to show both drew the same picture.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

inline double processCpuMicros() {
  timespec t{};
#ifdef __EMSCRIPTEN__
  // A page has no CPU clock; its one thread does nothing else between two
  // reads of this within a frame, so the time that passed is its CPU time.
  clock_gettime(CLOCK_MONOTONIC, &t);
#else
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
#endif
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

inline std::int64_t monotonicNanos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// FNV-1a over the pixels' colour bytes (alpha ignored: targets differ in it).
inline std::uint64_t pictureHash(const std::vector<std::uint32_t>& pixels) {
  std::uint64_t hash = 1469598103934665603ull;
  for (std::uint32_t p : pixels) {
    for (int shift = 0; shift < 24; shift += 8) {
      hash = (hash ^ ((p >> shift) & 0xFFu)) * 1099511628211ull;
    }
  }
  return hash;
}

// One line of key=value pairs: mean, median and 90th percentile in µs.
inline void printFrameStats(const char* name, std::vector<double> micros) {
  if (micros.empty()) return;
  double sum = 0;
  for (double m : micros) sum += m;
  std::sort(micros.begin(), micros.end());
  std::printf("%s_mean_us=%.1f %s_median_us=%.1f %s_p90_us=%.1f\n", name, sum / static_cast<double>(micros.size()),
              name, micros[micros.size() / 2], name, micros[micros.size() * 9 / 10]);
}
