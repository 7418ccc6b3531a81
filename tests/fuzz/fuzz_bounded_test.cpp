// The fuzz entry points run on a bounded, seeded stream of generated inputs,
// so every build (any compiler, sanitizers included) exercises them in the
// test run. The generators mix raw bytes with inputs built from the format's
// own pieces, and mutate those, to reach past the first check.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shell/replay/input_script.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

// Each target gets 20000 inputs, and runBounded stops early after five failures.
constexpr int InputsPerTarget = 20000;

using Bytes = std::vector<std::uint8_t>;

// Seeded with a fixed number, so a run's inputs are the same every time. Every random choice the
// input makers take goes through this one engine, in call order.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng(seed) {}

  // Gives 0 to n-1, taken as rng() modulo n; n must be at least 1. For example, below(4) gives 0,
  // 1, 2 or 3.
  int below(int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); }

  Bytes randomBytes(int maxLength) {
    // The length runs from 0 to maxLength inclusive, so randomBytes(64) gives 0 to 64 bytes.
    Bytes b(static_cast<std::size_t>(below(maxLength + 1)));
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
  }

  // Flips, inserts, deletes or repeats a few bytes.
  void mutate(Bytes& b) {
    // One to four edits, each at a fresh position.
    const int edits = 1 + below(4);
    for (int e = 0; e < edits; ++e) {
      // An empty vector gets position 0, where only the insertion case changes anything; the other
      // cases check for empty first.
      const std::size_t at = b.empty() ? 0 : static_cast<std::size_t>(below(static_cast<int>(b.size())));
      switch (below(4)) {
        case 0:
          // Flips one of the eight bits of the byte at that position.
          if (!b.empty()) b[at] = static_cast<std::uint8_t>(b[at] ^ (1u << below(8)));
          break;
        case 1:
          b.insert(b.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng()));
          break;
        case 2:
          if (!b.empty()) b.erase(b.begin() + static_cast<long>(at));
          break;
        default:
          if (!b.empty())
            b.insert(b.begin() + static_cast<long>(at), b.begin(), b.begin() + static_cast<long>(at));
          break;
      }
    }
  }

  // Public, so rankingInput can draw whole 32-bit values directly.
  std::mt19937 rng;
};

// The first eight entries are plain decimal counts, picked three times in four. The last six are
// reached only when scriptLine widens its pick to all 14.
const char* const countWords[] = {
    "0",  "1",   "2",    "60", "999", "000000000000000007", "999999999999999999", "9223372036854775807", "-1",
    "+5", "1e3", "0x10", "",   "١"};
// The first ten are picked most often; the last six only when scriptLine widens its pick to all
// 16.
const char* const keyWords[] = {"Enter", "enter",  "LEFT", "Right", "up",        "DOWN", "z", "C",
                                "space", "Escape", "Esc",  "Shift", "Enter\xff", "Upp",  "#", "left#x"};
// Only the first two, the plain spaces, are used for replay lines. Script lines widen the pick to
// three or six.
const char* const gaps[] = {" ", "  ", "\t", " \t ", "\v", "\f"};
// "\0" reads as an empty C string, just like "". For either one, generatedScript puts in a real
// NUL byte half the time.
const char* const endings[] = {"\n", "\r\n", "\r", "\n\n", "", "\0"};

// Replay lines: header, clock, game over and end, with good and bad values.
const char* const replayWords[] = {"@clock", "@gameover", "@end", "@version", "@build", "@table", "@", "@clocks"};
// Fourteen entries, each picked with below(14).
const char* const replayValues[] = {"0",
                                    "1000",
                                    "-5",
                                    "1765860000",
                                    "9223372036854775807",
                                    "-9223372036854775808",
                                    "99999999999999999999",
                                    "soon",
                                    "1.5",
                                    "release",
                                    "debug",
                                    "1.0.0",
                                    "",
                                    "7 8"};

// Half the lines are well-formed. Clock values land within 100 below to 99 above the base, so they
// run both ways.
std::string replayLine(Generator& g) {
  // Mostly well-formed clock and game-over lines, clocks going both ways.
  switch (g.below(4)) {
    case 0:
      return "@clock " + std::to_string(1765860000 + g.below(200) - 100);
    case 1:
      return "@gameover " + std::to_string(g.below(3000));
    default:
      break;
  }
  // Otherwise any of the eight words, the malformed ones included.
  std::string line = replayWords[g.below(8)];
  // Half of the @table lines get exactly ten values, each from -1000 to 999.
  if (line == "@table" && g.below(2)) {
    for (int i = 0; i < 10; ++i) line += " " + std::to_string(g.below(2000) - 1000);
    return line;
  }
  // Three lines in four get one value. The rest get zero, one or two values, so missing and extra
  // values both occur.
  const int values = g.below(4) == 0 ? g.below(3) : 1;
  for (int i = 0; i < values; ++i) line += std::string(gaps[g.below(2)]) + replayValues[g.below(14)];
  return line;
}

// Of twelve cases: one comment line, one empty or blank line, two replay lines and eight step
// lines.
std::string scriptLine(Generator& g) {
  std::string line;
  switch (g.below(12)) {
    case 0:
      return "# a comment " + std::to_string(g.below(100));
    case 1:
      return g.below(2) ? "" : "   \t";
    case 2:
    case 3:
      return replayLine(g);
    default:
      break;
  }
  if (g.below(4) == 0) line += gaps[g.below(6)];
  // The count word comes from the full list one time in four, and otherwise from the first eight.
  line += countWords[g.below(g.below(4) == 0 ? 14 : 8)];
  // Zero to three keys, each after its own gap.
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
  // Half of them replays: the format line and a header, mostly whole.
  const bool replay = g.below(2) == 0;
  if (replay) {
    // One replay in eight claims format 2, which the reader may reject.
    text += g.below(8) == 0 ? "velsora-replay 2\n" : "velsora-replay 1\n";
    // Each header line is kept five times in six, so some headers are incomplete.
    if (g.below(6) != 0) text += "@version 1.0.0\n";
    if (g.below(6) != 0) text += g.below(2) ? "@build release\n" : "@build debug\n";
    if (g.below(6) != 0) text += "@table 9 8 7 6 5 4 3 2 1 0\n";
    if (g.below(2) == 0) text += "@clock " + std::to_string(1765860000 + g.below(10)) + "\n";
  }
  // Zero to eleven body lines.
  const int lines = g.below(12);
  for (int i = 0; i < lines; ++i) {
    text += scriptLine(g);
    const char* end = endings[g.below(g.below(5) == 0 ? 6 : 2)];
    // end[0] is '\0' for both "" and "\0", so a missing ending and a real NUL byte are both
    // produced.
    text += end[0] == '\0' && g.below(2) ? std::string(1, '\0') : std::string(end);
  }
  // Most replays get the '@end' line they need, counting their passes, so
  // that they get past the last check.
  if (replay && g.below(3) != 0) {
    // The text is parsed as it stands. Only a failure whose message names '@end' leads to the line
    // being added. Texts that already parse, or that fail for another reason, are kept as they
    // are.
    InputScript script;
    std::string error;
    if (!parseInputScript(text, script, error) && error.find("'@end'") != std::string::npos) {
      text += "@end " + std::to_string(script.totalPasses) + "\n";
    }
  }
  return Bytes(text.begin(), text.end());
}

// One input in eight is raw bytes, two are mutated generated scripts, and five are generated
// scripts as they stand.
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
  // The length is 0 to 40, 36 to 44, 0 to 199, or exactly 40, each a quarter of the time.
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
  // Filled four bytes at a time, low byte first. A length that is not a multiple of four gets a
  // partial last word: at length 38, the word at 36 writes only its two low bytes.
  for (std::size_t i = 0; i < b.size(); i += 4) {
    const std::uint32_t pick = static_cast<std::uint32_t>(g.below(6));
    // One word in three comes from these edge values; the last entry is random anyway.
    const std::uint32_t values[] = {0u,          0x7FFFFFFFu, 0x80000000u,
                                    0xFFFFFFFFu, 1u,          static_cast<std::uint32_t>(g.rng())};
    const std::uint32_t v = g.below(3) == 0 ? values[pick] : static_cast<std::uint32_t>(g.rng());
    for (std::size_t k = 0; k < 4 && i + k < b.size(); ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  return b;
}

// Calls make(g) and then check(data, size, failure) for each input. Each failure reports its
// index, the seed and the bytes, so it can be reproduced with the same seed.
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
  // A fixed seed, so the same 20000 scripts are checked in every run.
  runBounded(20260101u, scriptInput, fuzzInputScript);
}

TEST(BoundedFuzz, RankingLoadTakesOnlyTheFilesBytesWhateverItsLength) {
  // fuzzRankingFile writes data.dat in the current directory and counts that directory's entries.
  // The test therefore runs in a fresh, empty directory that is removed afterwards.
  PrivateDirectory dir;
  ASSERT_TRUE(dir.ok());
  runBounded(20260102u, rankingInput, fuzzRankingFile);
}

}  // namespace
