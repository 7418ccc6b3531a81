// Fuzz entry point for the simulator's input-script reader: any text either
// parses into steps (and replay lines: header, clock, game overs, end) that
// replay exactly as written, or fails with a message naming a line that
// exists.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/replay/input_script.h"
#include "shell/replay/replay_file.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

bool fail(std::string& failure, const std::string& why) {
  failure = why;
  return false;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) { return a > LLONG_MAX - b ? LLONG_MAX : a + b; }

// The script written back as text, one line per step, as the simulator's
// recorder writes it, with the replay's header and its '@' lines where they
// stood between the steps.
std::string writeBack(const InputScript& script) {
  const ReplayInfo& replay = script.replay;
  std::string text;
  if (replay.header.present) {
    text = replayHeaderText(replay.header.gameVersion, replay.header.build, replay.header.table);
  }
  std::size_t clock = 0;
  std::size_t over = 0;
  std::int64_t passes = 0;
  // Every '@' line that stood after `passes` passes.
  auto linesUpTo = [&](std::int64_t upTo) {
    while (over < replay.gameOvers.size() && replay.gameOvers[over].pass <= upTo) {
      text += "@gameover " + std::to_string(replay.gameOvers[over++].score) + "\n";
    }
    while (clock < replay.clocks.size() && replay.clocks[clock].afterPasses <= upTo) {
      text += "@clock " + std::to_string(replay.clocks[clock++].seconds) + "\n";
    }
  };
  for (std::size_t i = 0; i < script.stepCount(); ++i) {
    const ScriptStep step = script.step(i);
    linesUpTo(passes);
    passes = saturatingAdd(passes, step.count);
    text += std::to_string(step.count);
    for (int code : keyCodesOf(step.keys)) {
      text += ' ';
      text += keyNameForCode(code);
    }
    text += '\n';
  }
  linesUpTo(LLONG_MAX);
  if (replay.ended) text += "@end " + std::to_string(replay.endPasses) + "\n";
  return text;
}

bool sameReplay(const ReplayInfo& a, const ReplayInfo& b) {
  if (a.header.present != b.header.present || a.header.gameVersion != b.header.gameVersion ||
      a.header.build != b.header.build || a.header.table != b.header.table || a.ended != b.ended ||
      a.endPasses != b.endPasses || a.clocks.size() != b.clocks.size() ||
      a.gameOvers.size() != b.gameOvers.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.clocks.size(); ++i) {
    if (a.clocks[i].afterPasses != b.clocks[i].afterPasses || a.clocks[i].seconds != b.clocks[i].seconds)
      return false;
  }
  for (std::size_t i = 0; i < a.gameOvers.size(); ++i) {
    if (a.gameOvers[i].pass != b.gameOvers[i].pass || a.gameOvers[i].score != b.gameOvers[i].score) return false;
  }
  return true;
}

// The recorded clock of a pass is that of the last @clock line before it.
bool checkClocks(const ReplayInfo& replay, std::string& failure) {
  std::int64_t last = -1;
  for (std::size_t i = 0; i < replay.clocks.size() && i < 64; ++i) {
    const ReplayClock& c = replay.clocks[i];
    if (c.afterPasses <= last) return fail(failure, "clock lines out of order");
    last = c.afterPasses;
    if (c.afterPasses == LLONG_MAX) break;
    std::int64_t seconds = 0;
    if (!replay.clockForPass(c.afterPasses + 1, seconds) || seconds != c.seconds) {
      return fail(failure, "clockForPass(" + std::to_string(c.afterPasses + 1) + ") misses its @clock line");
    }
    if (c.afterPasses > 0 && i == 0 && replay.clockForPass(c.afterPasses, seconds)) {
      return fail(failure, "a clock before the first @clock line");
    }
  }
  return true;
}

bool sameSteps(const InputScript& a, const InputScript& b) {
  return a.counts == b.counts && a.keySets == b.keySets && a.totalPasses == b.totalPasses;
}

// Asks keysForPass for the first and last pass of every step (at most the
// first 256 steps) and one past the end, in rising order, and compares with
// the step found by a plain search of the running totals.
bool checkReplay(InputScript script, std::string& failure) {
  const std::size_t steps = script.stepCount() < 256 ? script.stepCount() : 256;
  std::vector<std::int64_t> ends;
  std::int64_t end = 0;
  for (std::int64_t count : script.counts) {
    end = saturatingAdd(end, count);
    ends.push_back(end);
  }
  // The key set of the step holding the pass, or -1 after the last one.
  auto expected = [&](std::int64_t pass) -> int {
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (pass <= ends[i]) return script.keySets[i];
    }
    return -1;
  };
  std::vector<std::int64_t> passes;
  std::int64_t last = 0;
  auto ask = [&](std::int64_t pass) {
    if (pass > last) {
      passes.push_back(pass);
      last = pass;
    }
  };
  for (std::size_t i = 0; i < steps; ++i) {
    if (script.counts[i] == 0) continue;
    const std::int64_t before = i == 0 ? 0 : ends[i - 1];
    if (before == LLONG_MAX) break;
    ask(before + 1);
    ask(ends[i]);
  }
  if (steps == script.stepCount() && end < LLONG_MAX) ask(end + 1);
  for (std::int64_t pass : passes) {
    const int want = expected(pass);
    const std::vector<int>* got = script.keysForPass(pass);
    if ((want < 0) != (got == nullptr) || (got != nullptr && *got != keyCodesOf(static_cast<ScriptKeys>(want)))) {
      return fail(failure, "keysForPass(" + std::to_string(pass) + ") gives the keys of the wrong step");
    }
  }
  return true;
}

}  // namespace

bool fuzzInputScript(const std::uint8_t* data, std::size_t size, std::string& failure) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  InputScript script;
  std::string error;
  const bool ok = parseInputScript(text, script, error);

  std::size_t lines = 1;
  for (char ch : text) lines += ch == '\n';

  if (!ok) {
    // "line N: ..." with N a line of the text.
    if (error.compare(0, 5, "line ") != 0) return fail(failure, "error without a line number: " + error);
    std::size_t i = 5;
    std::size_t n = 0;
    while (i < error.size() && error[i] >= '0' && error[i] <= '9' && n <= lines) n = n * 10 + (error[i++] - '0');
    if (i == 5 || n == 0 || n > lines || error.compare(i, 2, ": ") != 0) {
      return fail(failure, "error names no line of the text: " + error);
    }
    return true;
  }

  if (script.stepCount() > lines) return fail(failure, "more steps than lines");
  if (script.keySets.size() != script.counts.size()) return fail(failure, "counts and key sets differ in number");
  std::int64_t total = 0;
  for (std::size_t i = 0; i < script.stepCount(); ++i) {
    const ScriptStep step = script.step(i);
    if (step.count <= 0) return fail(failure, "a stored step of no passes");
    if (step.count > MaxScriptCount) return fail(failure, "a stored count no line may give");
    // Neighbours with the same keys are joined, unless a replay's '@' line
    // stood between them.
    const bool replayLines = !script.replay.clocks.empty() || !script.replay.gameOvers.empty();
    if (!replayLines && i > 0 && step.keys == script.keySets[i - 1] &&
        script.counts[i - 1] <= MaxScriptCount - step.count) {
      return fail(failure, "neighbouring steps hold the same keys");
    }
    for (int code : keyCodesOf(step.keys)) {
      if (keyNameForCode(code) == nullptr) return fail(failure, "step holds a key without a name");
    }
    total = saturatingAdd(total, step.count);
  }
  if (total != script.totalPasses) return fail(failure, "totalPasses is not the sum of the counts");

  // Written back and read again, the script is the same.
  InputScript again;
  if (!parseInputScript(writeBack(script), again, error))
    return fail(failure, "written-back script fails: " + error);
  if (!sameSteps(script, again)) return fail(failure, "written-back script reads differently");
  if (!sameReplay(script.replay, again.replay)) return fail(failure, "written-back replay lines read differently");
  if (!checkClocks(script.replay, failure)) return false;

  return checkReplay(script, failure);
}
