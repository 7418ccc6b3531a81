// The simulator's report on a replay and the server's verdict on a run: a
// pure function of the report, the run and its ticket, so every rule that
// decides whether a score counts sits in one place and is tested as a table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/store.h"

namespace server {

struct SimGame {
  std::string difficulty;  // "EASY" ... "EXTREME"
  std::int64_t score = 0;
  std::int64_t pass = 0;
};

// One line of `zenvalo-sim --verify FILE --json --ranked-clock BASE`.
struct SimReport {
  bool matched = false;
  std::string reason;
  std::string error;  // set when the simulator refused the file (exit 2)
  std::string version;
  std::string build;
  std::int64_t passes = 0;
  std::vector<SimGame> games;
  std::int64_t checkpoints = 0;
  std::int64_t keyChanges = 0;
  bool hasRankedClock = false;
  std::int64_t rankedBase = 0;
  bool follows = false;
  std::int64_t firstDiffering = 0;
};

// Reads the report; false with `why` when the line is no such report.
bool parseSimReport(const std::string& line, SimReport& report, std::string& why);

// How a simulator's child process ended.
struct SimOutcome {
  bool started = false;  // the process ran at all
  bool exited = false;   // it exited (not killed by a signal)
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;  // killed after the wall-time limit
  bool reported = false;  // its output held a report
  SimReport report;
  std::string problem;  // what went wrong, when not reported
};

// A verifier counts this many starts before a run ends as an error.
constexpr int MaxVerifyAttempts = 3;
// More key changes a second than a person makes over a whole game.
constexpr std::int64_t HumanKeyChangesPerSecond = 12;

struct Verdict {
  RunState state = RunState::Error;  // Verified, Rejected, Error; Queued: try again
  std::int64_t score = 0;
  std::string reason;
  std::string flags;
};

const char* difficultyName(Difficulty d);

Verdict judgeRun(const SimOutcome& outcome, const Run& run, const Ticket& ticket);

}  // namespace server
