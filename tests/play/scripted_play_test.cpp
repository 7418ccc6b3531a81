// Long scripted play on both simulator builds and every difficulty: title,
// menu, play with a repeating pattern of arrow holds, game over, a new game,
// over and over. The run must end normally; its trace is read on the fly for
// the scene, difficulty, score and object count of every frame.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

#ifdef PLAY_RUNS_SANITIZED
constexpr int RunFrames = 50000;
#else
constexpr int RunFrames = 100000;
#endif

struct RunCase {
  const char* name;
  const char* program;
  bool debugBuild;
  int difficulty;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Moves through the whole field. Every Right hold is matched by a Left hold
// and the pattern ends with no key down, so when it runs on the title page
// (the player died between the two Enters of a cycle) it leaves the menu
// cursor where it was.
const char* const PlayPattern[] = {
    "40 Left",   "30 Up",    "50 Right Z",    "20 Down",         "35 Up C",    "45 Up Right", "25 Down Left",
    "60",        "30 Right", "30 Left",       "40 Down Right Z", "40 Up Left", "20 Right C",  "20 Down",
    "20 Left C", "20 Up",    "70 Down Right", "70 Up Left",      "10",
};

void menuPresses(std::string& s, int difficulty) {
  for (int i = 0; i < difficulty; ++i) s += "1 Right\n4\n";
}

std::string makeScript(const RunCase& c) {
  std::string s = "# wait for the title, choose the difficulty, start\n10\n";
  menuPresses(s, c.difficulty);
  s += "1 Enter\n4\n";
  // Each cycle: play, then Enter for the game-over page and Enter to start
  // again. The release build keeps the menu cursor across games; the debug
  // build puts it back on EASY, so it is moved again there.
  std::string cycle;
  for (int round = 0; round < 3; ++round) {
    for (const char* step : PlayPattern) {
      cycle += step;
      cycle += '\n';
    }
  }
  cycle += "1 Enter\n4\n";
  if (c.debugBuild) menuPresses(cycle, c.difficulty);
  cycle += "1 Enter\n4\n";
  for (int i = 0; i < 200; ++i) s += cycle;
  return s;
}

long fieldAfter(const char* line, const char* key) {
  const char* p = std::strstr(line, key);
  return p ? std::strtol(p + std::strlen(key), nullptr, 10) : -1;
}

struct RunStats {
  long frames = 0;
  long games = 0;
  long bestScore = 0;
  long largestObjectCount = 0;
  long playFrames = 0;
  long playFramesOnDifficulty = 0;
};

class ScriptedPlay : public testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velsora-play-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

TEST_P(ScriptedPlay, RunsToTheEndWithoutAFault) {
  const RunCase& c = GetParam();
  {
    std::ofstream script(dir + "/play.script", std::ios::binary);
    script << makeScript(c);
  }
  // Its own working directory: the run writes its ranking file there.
  const std::string command = "cd '" + dir + "' && '" + c.program + "' --input play.script --frames " +
                              std::to_string(RunFrames) + " --clock 1700000000 --trace -";
  std::FILE* trace = popen(command.c_str(), "r");
  ASSERT_NE(trace, nullptr);

  RunStats st;
  long lastScene = -1;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (getline(&line, &capacity, trace) > 0) {
    ++st.frames;
    const long scene = fieldAfter(line, "\"scene\":");
    const long difficulty = fieldAfter(line, "\"difficulty\":");
    const long score = fieldAfter(line, "\"score\":");
    long objects = 0;
    if (const char* list = std::strstr(line, "\"objects\":[")) {
      for (const char* p = list + std::strlen("\"objects\":["); *p; ++p) objects += *p == '[';
    }
    if (scene == 1) {
      ++st.playFrames;
      if (difficulty == c.difficulty) ++st.playFramesOnDifficulty;
      if (lastScene != 1) ++st.games;
    }
    if (score > st.bestScore) st.bestScore = score;
    if (objects > st.largestObjectCount) st.largestObjectCount = objects;
    lastScene = scene;
  }
  std::free(line);
  const int status = pclose(trace);

  ASSERT_TRUE(WIFEXITED(status)) << "the simulator was killed by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Passes one and two load and prepare; every later pass is traced.
  EXPECT_EQ(st.frames, RunFrames - 2);
  EXPECT_GE(st.games, 5);
  EXPECT_GE(st.playFramesOnDifficulty * 10, st.playFrames * 9) << "the script lost its place in the menu";
  EXPECT_GT(st.bestScore, 0) << "no graze in the whole run";
  EXPECT_GE(st.largestObjectCount, 3);

  std::printf(
      "[ play run ] %s: %ld frames, %ld games, %ld play frames, best score %ld, "
      "largest object count %ld\n",
      c.name, st.frames, st.games, st.playFrames, st.bestScore, st.largestObjectCount);
  RecordProperty("best_score", static_cast<int>(st.bestScore));
  RecordProperty("largest_object_count", static_cast<int>(st.largestObjectCount));
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, ScriptedPlay,
                         testing::Values(RunCase{"release_EASY", VELSORA_SIM_RELEASE, false, 0},
                                         RunCase{"release_NORMAL", VELSORA_SIM_RELEASE, false, 1},
                                         RunCase{"release_HARD", VELSORA_SIM_RELEASE, false, 2},
                                         RunCase{"release_EXTREME", VELSORA_SIM_RELEASE, false, 3},
                                         RunCase{"debug_EASY", VELSORA_SIM_DEBUG, true, 0},
                                         RunCase{"debug_NORMAL", VELSORA_SIM_DEBUG, true, 1},
                                         RunCase{"debug_HARD", VELSORA_SIM_DEBUG, true, 2},
                                         RunCase{"debug_EXTREME", VELSORA_SIM_DEBUG, true, 3}),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
