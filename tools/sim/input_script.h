// Input scripts of the simulator: one line per step, "COUNT KEY...", holding
// those keys during the next COUNT passes. Blank lines and lines starting
// with '#' are ignored; key names are case-insensitive. A replay adds a
// header and '@' lines (shell/replay_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/replay_file.h"

struct ScriptStep {
  std::int64_t count;
  std::vector<int> keys;  // scan codes
};

struct InputScript {
  std::vector<ScriptStep> steps;
  std::int64_t totalPasses = 0;  // sum of the counts (saturating)
  ReplayInfo replay;             // header, clock and game-over lines

  // Keys held in the given pass (1 for the first); none after the last step.
  // Passes must be asked for in rising order.
  const std::vector<int>* keysForPass(std::int64_t pass);

  std::size_t cursor = 0;
  std::int64_t cursorEnd = 0;  // last pass covered by steps[cursor]
  bool started = false;
};

// Parses a whole script. On failure returns false and sets error to a message
// naming the line number.
bool parseInputScript(const std::string& text, InputScript& script, std::string& error);

// The scan code for a key name, or -1.
int keyCodeForName(const std::string& name);
// The script name of a scan code, or null.
const char* keyNameForCode(int code);
