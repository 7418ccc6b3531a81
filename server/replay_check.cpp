// The upload check on the game's replay library: parseInputScript reads the
// file as the simulator will (and calls finishReplay), so a file refused here
// names the same line the simulator would.
#include "server/replay_check.h"

#include <utility>

#include "shell/replay/input_script.h"

namespace server {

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
  c.ok = true;
  return c;
}

}  // namespace server
