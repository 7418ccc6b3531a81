// The game's generator against the C library it replaces: on this platform's
// C library (glibc) srand/rand is the sequence every build must reproduce, so
// traces and replays recorded before the generator was the game's own still
// hold, and the sequence is the same wherever the game is built.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "play/random.h"

namespace {

#if defined(__GLIBC__)
// Seeds at the edges of the seed word (0 acts as 1; 2^31 and more start from a
// negative word) and wall-clock seconds as the game meets them.
TEST(RandomGenerator, MatchesTheCLibraryForEverySeedInTheTable) {
  std::vector<std::uint32_t> seeds = {0u,          1u,          2u,          3u,          127773u,     2147483646u,
                                      2147483647u, 2147483648u, 2147483649u, 4294967294u, 4294967295u, 1000000000u,
                                      1765860003u, 1797424717u, 2000000000u, 3000000000u};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto nowSeconds =
      static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  for (std::uint32_t i = 0; i < 16; ++i) seeds.push_back(nowSeconds + i * 3607u);

  RandomGenerator ours;
  for (const std::uint32_t seed : seeds) {
    std::srand(seed);
    ours.seed(seed);
    // Well past the 310 draws of warm-up and several turns of the 31-word state.
    for (int n = 0; n < 2000; ++n) {
      const int expected = std::rand();
      ASSERT_EQ(ours.next(), expected) << "seed " << seed << ", draw " << n + 1;
    }
  }
}
#endif

// Known values from the issue that brought the generator in: what glibc gives
// for this seed, independent of the C library this test is built against.
TEST(RandomGenerator, KnownSequence) {
  RandomGenerator g;
  g.seed(1797424717u);
  EXPECT_EQ(g.next(), 1314772565);
  EXPECT_EQ(g.next(), 1362575806);
}

TEST(RandomGenerator, ReseedingRestartsTheSequence) {
  RandomGenerator g;
  g.seed(42);
  const int first = g.next();
  g.next();
  g.seed(42);
  EXPECT_EQ(g.next(), first);
}

}  // namespace
