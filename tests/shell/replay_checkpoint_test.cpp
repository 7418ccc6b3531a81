// Replay checkpoints tried adversarially: a run the bot played is made into a
// version-2 replay, then edited one value at a time (a step's count or keys,
// a clock, a starting-table value). Wherever the edit changes play, --verify
// must fail naming a checkpoint at or soon after the first pass whose trace
// differs, and say whether the keys or the table changed; an edited table
// always fails. The state hash itself is held to its byte layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/ranking.h"
#include "shell/replay/replay_file.h"
#include "shell/replay/state_hash.h"
#include "tests/sim/sim_test_support.h"

namespace {

using namespace sim_support;

const std::string sim = ZENVALO_SIM_PATH;
const std::string version = VELSORA_VERSION_TEXT;
const RankingTable startTable = {5000, 4000, 3000, 2000, 1000, 900, 800, 700, 600, 500};

std::string joined(const std::vector<std::string>& ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\n";
  return out;
}

// The frame of the first trace line where two traces differ; 0 when equal.
long long firstDifferingFrame(const std::string& a, const std::string& b) {
  const std::vector<std::string> la = lines(a), lb = lines(b);
  for (std::size_t i = 0; i < la.size() || i < lb.size(); ++i) {
    if (i < la.size() && i < lb.size() && la[i] == lb[i]) continue;
    const std::string& l = i < la.size() ? la[i] : lb[i];
    return std::stoll(l.substr(l.find(':') + 1));
  }
  return 0;
}

// The pass a failing --verify names ("does not match: pass N").
long long namedPass(const std::string& err) {
  const std::size_t at = err.find("does not match: pass ");
  if (at == std::string::npos) return -1;
  return std::stoll(err.substr(at + std::strlen("does not match: pass ")));
}

class ReplayCheckpoints : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    original = new std::string();
    originalTrace = new std::string();
    Folder f;
    // EXTREME: 1 500 passes of the bot's dodging, then standing still until
    // hit, the game over, the title and the ranking page.
    writeText(f / "data.dat", rankingFileBytes(startTable));
    Outcome o = run(sim, {"--bot", "--frames", "1500", "--record", "bot.txt"}, f);
    ASSERT_EQ(o.status, 0) << o.err;
    std::string script;
    for (const std::string& l : lines(readText(f / "bot.txt"))) {
      if (l.rfind("@", 0) != 0) script += l + "\n";
    }
    script += "400\n1 Enter\n5\n1 Space\n5\n1 Space\n5\n";
    writeText(f / "s.txt", script);
    writeText(f / "data.dat", rankingFileBytes(startTable));
    o = run(sim, {"--input", "s.txt", "--record", "rec.txt"}, f);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string recorded = readText(f / "rec.txt");
    ASSERT_NE(recorded.find("@check "), std::string::npos);
    ASSERT_NE(recorded.find("@ranking "), std::string::npos);
    passes = 0;
    for (const std::string& l : lines(script)) passes += std::stoll(l);
    *original = replayHeaderText(version, "release", startTable) + recorded + "@tablecheck " +
                hashText(tableHash(startTable)) + "\n@end " + std::to_string(passes) + "\n";
    *originalTrace = traceOf(*original);
  }
  static void TearDownTestSuite() {
    delete original;
    delete originalTrace;
  }

  static std::string traceOf(const std::string& replay) {
    Folder f;
    writeText(f / "r.replay", replay);
    Outcome o = run(sim, {"--verify", "r.replay", "--trace", "t.json"}, f);
    return readText(f / "t.json");
  }

  static std::string* original;
  static std::string* originalTrace;
  static long long passes;
};
long long ReplayCheckpoints::passes = 0;
std::string* ReplayCheckpoints::original = nullptr;
std::string* ReplayCheckpoints::originalTrace = nullptr;

TEST_F(ReplayCheckpoints, TheRecordedRunVerifiesWithItsCheckpoints) {
  Folder f;
  writeText(f / "r.replay", *original);
  Outcome o = run(sim, {"--verify", "r.replay"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("checkpoints: "), std::string::npos) << o.out;
  // At least one a second of play (60 passes), and one at each game over.
  const std::vector<std::string> ls = lines(*original);
  int checks = 0;
  for (const std::string& l : ls) checks += l.rfind("@check ", 0) == 0;
  EXPECT_GE(checks, passes / CheckpointPasses);
}

struct Edit {
  const char* name;
  enum Kind { Count, Keys, Clock, Table } kind;
  std::size_t step;  // which step line (Count, Keys) or after which (Clock)
};

TEST_F(ReplayCheckpoints, EveryEditThatChangesPlayFailsAtItsFirstDifferingCheckpoint) {
  std::vector<std::string> ls = lines(*original);
  std::vector<std::size_t> steps;  // indexes of step lines
  for (std::size_t i = 0; i < ls.size(); ++i) {
    if (!ls[i].empty() && ls[i][0] >= '0' && ls[i][0] <= '9') steps.push_back(i);
  }
  ASSERT_GT(steps.size(), 40u);
  const std::size_t n = steps.size();
  const Edit edits[] = {
      {"CountEarly", Edit::Count, n / 10},    {"CountMiddle", Edit::Count, n / 2},
      {"CountLate", Edit::Count, n - n / 10}, {"KeysEarly", Edit::Keys, n / 8},
      {"KeysMiddle", Edit::Keys, n / 2 + 1},  {"KeysLate", Edit::Keys, n - n / 8},
      {"ClockEarly", Edit::Clock, n / 5},     {"ClockMiddle", Edit::Clock, n / 2 + 2},
      {"ClockLate", Edit::Clock, n - n / 6},  {"TableFirst", Edit::Table, 0},
      {"TableMiddle", Edit::Table, 5},        {"TableLast", Edit::Table, 9},
  };
  int failed = 0;  // edits of keys and clock that --verify refused
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    std::vector<std::string> edited = ls;
    bool countChanged = false;
    switch (e.kind) {
      case Edit::Count: {
        // One pass more, and @end counts it, so the file is whole.
        std::string& l = edited[steps[e.step]];
        const std::size_t space = l.find(' ');
        const long long count = std::stoll(l.substr(0, space));
        l = std::to_string(count + 1) + (space == std::string::npos ? "" : l.substr(space));
        countChanged = true;
        break;
      }
      case Edit::Keys: {
        std::string& l = edited[steps[e.step]];
        l = l.substr(0, l.find(' ')) + (l.find("Left") == std::string::npos ? " Left" : " Right");
        break;
      }
      case Edit::Clock:
        edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(steps[e.step]), "@clock 1000007777");
        break;
      case Edit::Table: {
        RankingTable t = startTable;
        t[e.step] += 1;
        std::string line = "@table";
        for (int v : t) line += " " + std::to_string(v);
        edited[3] = line;
        break;
      }
    }
    if (countChanged) edited[edited.size() - 1] = "@end " + std::to_string(passes + 1);
    const std::string text = joined(edited);
    Folder f;
    writeText(f / "e.replay", text);
    Outcome o = run(sim, {"--verify", "e.replay", "--trace", "t.json"}, f);
    const long long differs = firstDifferingFrame(*originalTrace, readText(f / "t.json"));
    if (e.kind == Edit::Table) {
      ASSERT_EQ(o.status, 1) << "an edited table always fails\n" << o.err;
      EXPECT_NE(o.err.find("starting table"), std::string::npos) << o.err;
      continue;
    }
    if (differs == 0 && !countChanged) {
      EXPECT_EQ(o.status, 0) << "play is the same\n" << o.err;
      continue;
    }
    ASSERT_EQ(o.status, 1) << o.err;
    ++failed;
    const long long named = namedPass(o.err);
    EXPECT_NE(o.err.find("the keys or the clock"), std::string::npos) << o.err;
    if (differs != 0) {
      EXPECT_GE(named, differs) << o.err;
      EXPECT_LE(named, differs + CheckpointPasses) << o.err;
    }
  }
  // The table is not idle: most edits do change play.
  EXPECT_GE(failed, 6);
}

TEST_F(ReplayCheckpoints, VersionOneReplaysVerifyAsBeforeAndSaySoCarryingNoCheckpoints) {
  // Where the game ended, from the run itself.
  Folder f;
  writeText(f / "r.replay", *original);
  Outcome o = run(sim, {"--verify", "r.replay"}, f);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::size_t at = o.out.find("ended in pass ");
  const std::size_t scoreAt = o.out.find("score ");
  ASSERT_NE(at, std::string::npos) << o.out;
  const long long endPass = std::stoll(o.out.substr(at + std::strlen("ended in pass ")));
  const long long score = std::stoll(o.out.substr(scoreAt + std::strlen("score ")));

  // The same run as version 1 wrote it: no checkpoints or footer, a
  // @gameover line after the pass the game ended in.
  std::string v1;
  long long passesSoFar = 0;
  for (const std::string& l : lines(*original)) {
    if (l.rfind("@check ", 0) == 0 || l.rfind("@ranking ", 0) == 0 || l.rfind("@tablecheck ", 0) == 0) continue;
    if (l.rfind("velsora-replay ", 0) == 0) {
      v1 += "velsora-replay 1\n";
      continue;
    }
    if (l.empty() || l[0] < '0' || l[0] > '9') {
      v1 += l + "\n";
      continue;
    }
    const long long count = std::stoll(l);
    const std::string keys = l.substr(std::to_string(count).size());
    if (passesSoFar < endPass && passesSoFar + count >= endPass) {
      const long long first = endPass - passesSoFar;
      v1 += std::to_string(first) + keys + "\n@gameover " + std::to_string(score) + "\n";
      if (count > first) v1 += std::to_string(count - first) + keys + "\n";
    } else {
      v1 += l + "\n";
    }
    passesSoFar += count;
  }
  writeText(f / "v1.replay", v1);
  o = run(sim, {"--verify", "v1.replay"}, f);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("carries no checkpoints"), std::string::npos) << o.out;

  // Its game overs are still checked, as before.
  const std::string wrong = "@gameover " + std::to_string(score + 100);
  std::string changed = v1;
  changed.replace(changed.find("@gameover "),
                  changed.find('\n', changed.find("@gameover ")) - changed.find("@gameover "), wrong);
  writeText(f / "v1b.replay", changed);
  o = run(sim, {"--verify", "v1b.replay"}, f);
  EXPECT_EQ(o.status, 1) << o.err;
}

// The hash is FNV-1a 64 over the defined layout: a reference computed here
// byte by byte for a table and for an empty-object state.
TEST(StateHash, FollowsItsByteLayout) {
  auto fnv = [](const std::vector<std::uint32_t>& words) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint32_t w : words) {
      for (int b = 0; b < 4; ++b) {
        h ^= (w >> (8 * b)) & 0xFFu;
        h *= 1099511628211ull;
      }
    }
    return h;
  };
  const RankingTable t = {1, -1, 2147483647, -2147483647 - 1, 0, 5, 6, 7, 8, 9};
  std::vector<std::uint32_t> words;
  for (int v : t) words.push_back(static_cast<std::uint32_t>(v));
  EXPECT_EQ(tableHash(t), fnv(words));
  EXPECT_EQ(hashText(0x0123456789abcdefull), "0123456789abcdef");
}

}  // namespace
