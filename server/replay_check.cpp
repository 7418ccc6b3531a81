// The upload check on the game's replay library: parseInputScript reads the
// file as the simulator will (and calls finishReplay), so a file refused here
// names the same line the simulator would.
#include "server/replay_check.h"

#include <limits>
#include <utility>

#include "server/crypto.h"
#include "shell/replay/input_script.h"

namespace server {

namespace {

// The played content in one canonical text: a line per run of passes
// holding the same keys ("COUNT KEY..." with the keys in the key table's
// order and under their own names; the reader keeps two steps apart where
// an '@' line stood between them, so they are joined here), then a line
// per pass from which the clock reads a new value ("@clock AFTER
// SECONDS"), up to the last pass played.
std::string hashOfPlay(const InputScript& script) {
  std::string text = "velsora-play 1\n";
  for (std::size_t i = 0; i < script.stepCount();) {
    std::int64_t count = 0;
    const ScriptKeys keys = script.keySets[i];
    for (; i < script.stepCount() && script.keySets[i] == keys; ++i) {
      // Saturating, as the reader's own total: a file need not be a run's.
      count = script.counts[i] > std::numeric_limits<std::int64_t>::max() - count
                  ? std::numeric_limits<std::int64_t>::max()
                  : count + script.counts[i];
    }
    text += std::to_string(count);
    for (int code : keyCodesOf(keys)) text += std::string(" ") + keyNameForCode(code);
    text += "\n";
  }
  bool read = false;
  std::int64_t last = 0;
  for (const ReplayClock& clock : script.replay.clocks) {
    if (clock.afterPasses >= script.totalPasses) break;  // after the last pass: never read
    if (read && clock.seconds == last) continue;
    text += "@clock " + std::to_string(clock.afterPasses) + " " + std::to_string(clock.seconds) + "\n";
    read = true;
    last = clock.seconds;
  }
  return sha256Hex(text);
}

}  // namespace

bool playHashOf(const std::string& bytes, std::string& hash) {
  InputScript script;
  std::string error;
  if (!parseInputScript(bytes, script, error)) return false;
  hash = hashOfPlay(script);
  return true;
}

UploadCheck checkUpload(const std::string& bytes, std::uint32_t ticketClock) {
  UploadCheck c;
  InputScript script;
  std::string error;
  if (!parseInputScript(bytes, script, error)) {
    c.reason = error;
    return c;
  }
  const ReplayInfo& info = script.replay;
  if (!info.header.present) {
    c.reason = "line 1: not a replay file (it must start with \"velsora-replay\")";
    return c;
  }
  c.passes = script.totalPasses;
  c.version = info.header.gameVersion;
  c.build = info.header.build;
  if (c.passes > MaxRunPasses) {
    c.reason = "line " + std::to_string(info.endLine) + ": the replay holds " + std::to_string(c.passes) +
               " passes; a run may hold at most " + std::to_string(MaxRunPasses) + " (an hour)";
    return c;
  }
  if (c.build != "release") {
    c.reason = "line " + std::to_string(info.header.buildLine) + ": a " + c.build +
               " build's replay cannot rank; only the release build's";
    return c;
  }
  // Each @clock line holds from the pass after it on; in a ranked game that
  // pass's clock is the ticket's clock plus whole seconds at 60 a second.
  // Every line counts, as the simulator holds them: of several lines before
  // one pass the reader keeps the last, the first and the first that differs
  // from the first, and a file whose last line alone is right is still off
  // the ticket's clock.
  for (const ReplayClock& clock : info.clocks) {
    const std::int64_t want = rankedClockAt(ticketClock, clock.afterPasses + 1);
    const std::pair<int, std::int64_t> lines[] = {
        {clock.firstLine, clock.firstSeconds}, {clock.strayLine, clock.straySeconds}, {clock.line, clock.seconds}};
    for (const auto& [line, seconds] : lines) {
      if (line == 0 || seconds == want) continue;
      c.reason = "line " + std::to_string(line) + ": the @clock line after pass " +
                 std::to_string(clock.afterPasses) + " reads " + std::to_string(seconds) +
                 "; the ticket's clock gives " + std::to_string(want);
      return c;
    }
  }
  c.playHash = hashOfPlay(script);
  c.ok = true;
  return c;
}

}  // namespace server
