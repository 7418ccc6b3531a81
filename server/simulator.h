// Running a release simulator on one replay, in a child process the server
// can afford to lose: CPU and memory limits, a wall-time kill, no inherited
// descriptors but standard input (/dev/null), output (a pipe) and error
// (/dev/null), the replay in a private temporary folder that is also its
// working folder.
#pragma once

#include <cstdint>
#include <string>

#include "server/verdict.h"

namespace server {

struct SimLimits {
  int cpuSeconds = 60;
  std::uint64_t memoryBytes = std::uint64_t{1} << 30;
  int wallSeconds = 120;
  std::size_t maxOutputBytes = 1 << 20;
  // How much nicer than its worker the simulator runs: a run waits in a
  // queue anyway, while a request waits on the CPU, so on a machine that
  // both serves and verifies the requests go first.
  int niceness = 10;
};

// `zenvalo-sim --verify FILE --json --ranked-clock CLOCK`.
SimOutcome runVerifier(const std::string& simulator, const std::string& replay, std::uint32_t clock,
                       const SimLimits& limits);

}  // namespace server
