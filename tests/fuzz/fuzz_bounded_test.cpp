// The fuzz entry points run on a bounded, seeded stream of generated inputs,
// so every build (any compiler, sanitizers included) exercises them in the
// test run. The generators mix raw bytes with inputs built from the format's
// own pieces, and mutate those, to reach past the first check.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"

namespace {

constexpr int InputsPerTarget = 20000;

using Bytes = std::vector<std::uint8_t>;

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng(seed) {}

  int below(int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); }

  Bytes randomBytes(int maxLength) {
    Bytes b(static_cast<std::size_t>(below(maxLength + 1)));
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
  }

  // Flips, inserts, deletes or repeats a few bytes.
  void mutate(Bytes& b) {
    const int edits = 1 + below(4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = b.empty() ? 0 : static_cast<std::size_t>(below(static_cast<int>(b.size())));
      switch (below(4)) {
        case 0:
          if (!b.empty()) b[at] = static_cast<std::uint8_t>(b[at] ^ (1u << below(8)));
          break;
        case 1:
          b.insert(b.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng()));
          break;
        case 2:
          if (!b.empty()) b.erase(b.begin() + static_cast<long>(at));
          break;
        default:
          if (!b.empty()) b.insert(b.begin() + static_cast<long>(at), b.begin(), b.begin() + static_cast<long>(at));
          break;
      }
    }
  }

  std::mt19937 rng;
};

const char* const countWords[] = {"0", "1", "2", "60", "999", "000000000000000007", "999999999999999999",
                                  "9223372036854775807", "-1", "+5", "1e3", "0x10", "", "١"};
const char* const keyWords[] = {"Enter", "enter", "LEFT", "Right", "up", "DOWN", "z", "C", "space", "Escape",
                                "Esc", "Shift", "Enter\xff", "Upp", "#", "left#x"};
const char* const gaps[] = {" ", "  ", "\t", " \t ", "\v", "\f"};
const char* const endings[] = {"\n", "\r\n", "\r", "\n\n", "", "\0"};

std::string scriptLine(Generator& g) {
  std::string line;
  switch (g.below(10)) {
    case 0:
      return "# a comment " + std::to_string(g.below(100));
    case 1:
      return g.below(2) ? "" : "   \t";
    default:
      break;
  }
  if (g.below(4) == 0) line += gaps[g.below(6)];
  line += countWords[g.below(g.below(4) == 0 ? 14 : 8)];
  const int keys = g.below(4);
  for (int k = 0; k < keys; ++k) {
    line += gaps[g.below(g.below(8) == 0 ? 6 : 2)];
    line += keyWords[g.below(g.below(6) == 0 ? 16 : 10)];
  }
  if (g.below(6) == 0) line += gaps[g.below(3)];
  return line;
}

Bytes generatedScript(Generator& g) {
  std::string text;
  const int lines = g.below(12);
  for (int i = 0; i < lines; ++i) {
    text += scriptLine(g);
    const char* end = endings[g.below(g.below(5) == 0 ? 6 : 2)];
    text += end[0] == '\0' && g.below(2) ? std::string(1, '\0') : std::string(end);
  }
  return Bytes(text.begin(), text.end());
}

Bytes scriptInput(Generator& g) {
  switch (g.below(8)) {
    case 0:
      return g.randomBytes(64);
    case 1:
    case 2: {
      Bytes b = generatedScript(g);
      g.mutate(b);
      return b;
    }
    default:
      return generatedScript(g);
  }
}

// Save files: short ones of every length round 40 most, with values near the
// edges of the int range as well as random bytes.
Bytes rankingInput(Generator& g) {
  int length;
  switch (g.below(4)) {
    case 0:
      length = g.below(41);
      break;
    case 1:
      length = 36 + g.below(9);
      break;
    case 2:
      length = g.below(200);
      break;
    default:
      length = 40;
      break;
  }
  Bytes b(static_cast<std::size_t>(length));
  for (std::size_t i = 0; i < b.size(); i += 4) {
    const std::uint32_t pick = static_cast<std::uint32_t>(g.below(6));
    const std::uint32_t values[] = {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 1u, static_cast<std::uint32_t>(g.rng())};
    const std::uint32_t v = g.below(3) == 0 ? values[pick] : static_cast<std::uint32_t>(g.rng());
    for (std::size_t k = 0; k < 4 && i + k < b.size(); ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  return b;
}

template <typename Make, typename Check>
void runBounded(std::uint32_t seed, Make make, Check check) {
  Generator g(seed);
  int failures = 0;
  for (int i = 0; i < InputsPerTarget && failures < 5; ++i) {
    const Bytes input = make(g);
    std::string failure;
    if (!check(input.data(), input.size(), failure)) {
      ++failures;
      ADD_FAILURE() << "input " << i << " (seed " << seed << ", " << input.size() << " bytes): " << failure
                    << "\n  bytes: " << ::testing::PrintToString(std::string(input.begin(), input.end()));
    }
  }
}

TEST(BoundedFuzz, InputScriptReaderHoldsItsRulesOnGeneratedScripts) {
  runBounded(20260101u, scriptInput, fuzzInputScript);
}

TEST(BoundedFuzz, RankingLoadTakesOnlyTheFilesBytesWhateverItsLength) {
  PrivateDirectory dir;
  ASSERT_TRUE(dir.ok());
  runBounded(20260102u, rankingInput, fuzzRankingFile);
}

}  // namespace
