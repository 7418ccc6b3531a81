// The game's random numbers. The play rules draw from one additive-feedback
// generator (degree 31, separation 3, seeded by the minimal-standard
// multiplier and warmed up by 310 discarded draws), the same sequence the GNU
// C library's srand and rand give. It is the game's own so that every build,
// whatever C library it links, plays the same game from the same keys and
// clock, and a replay recorded on one platform verifies on all of them.
#pragma once

#include <cstdint>

class RandomGenerator {
 public:
  static constexpr int Degree = 31;
  static constexpr int Separation = 3;

  std::uint32_t state[Degree] = {};
  int front = Separation;
  int rear = 0;

  // Starts the sequence for `seed`; 0 acts as 1.
  void seed(std::uint32_t seed);
  // The next value, 0 to 2^31 - 1.
  int next();
};

// The one generator the game draws from, seeded as the play rules say
// (play/wall_clock.h).
void seedGameRandom(std::uint32_t seed);
int gameRandom();
