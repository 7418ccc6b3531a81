#include "play/random.h"

void RandomGenerator::seed(std::uint32_t seed) {
  if (seed == 0) seed = 1;
  // The seed word is read as a signed 32-bit value: seeds of 2^31 and more
  // start from a negative word, and the division below truncates toward 0.
  std::int32_t word = static_cast<std::int32_t>(seed);
  state[0] = seed;
  for (int i = 1; i < Degree; ++i) {
    // word = 16807 * word mod (2^31 - 1), kept inside 32 bits.
    const std::int64_t hi = word / 127773;
    const std::int64_t lo = word % 127773;
    std::int64_t w = 16807 * lo - 2836 * hi;
    if (w < 0) w += 2147483647;
    word = static_cast<std::int32_t>(w);
    state[i] = static_cast<std::uint32_t>(word);
  }
  front = Separation;
  rear = 0;
  for (int i = 0; i < Degree * 10; ++i) next();
}

int RandomGenerator::next() {
  const std::uint32_t value = state[front] + state[rear];  // wraps, as intended
  state[front] = value;
  if (++front >= Degree) front = 0;
  if (++rear >= Degree) rear = 0;
  return static_cast<int>(value >> 1);
}

namespace {
RandomGenerator generator = [] {
  RandomGenerator g;
  g.seed(1);  // as the C library starts before any seeding
  return g;
}();
}  // namespace

void seedGameRandom(std::uint32_t seed) { generator.seed(seed); }

int gameRandom() { return generator.next(); }
