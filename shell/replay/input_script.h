// Input scripts of the simulator: one line per step, "COUNT KEY...", holding
// those keys during the next COUNT passes. Blank lines and lines starting
// with '#' are ignored; key names are case-insensitive. A replay adds a
// header and '@' lines (shell/replay/replay_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/replay/replay_file.h"
#include "shell/replay/script_keys.h"

struct ScriptStep {
  std::int64_t count;
  ScriptKeys keys;
};

// Steps are stored compactly, since a script may run to millions of lines:
// a count and a key set each, in two arrays. Steps of no passes are dropped
// and neighbours holding the same keys are joined (their counts added, up to
// the largest count a line may give), which replays the same.
struct InputScript {
  std::vector<std::int64_t> counts;
  std::vector<ScriptKeys> keySets;
  std::int64_t totalPasses = 0;  // sum of the counts (saturating)
  ReplayInfo replay;             // header, clock and game-over lines

  std::size_t stepCount() const { return counts.size(); }
  ScriptStep step(std::size_t i) const { return ScriptStep{counts[i], keySets[i]}; }

  // Keys held in the given pass (1 for the first) as scan codes; null after
  // the last step. Passes must be asked for in rising order. The vector
  // stays valid until the next call.
  const std::vector<int>* keysForPass(std::int64_t pass);

  std::size_t cursor = 0;
  std::int64_t cursorEnd = 0;  // last pass covered by step `cursor`
  bool started = false;
  std::vector<int> held;  // the scan codes of keySets[cursor]
  std::size_t heldStep = SIZE_MAX;
};

// Parses a whole script. On failure returns false and sets error to a message
// naming the line number; input quoted in it has non-printable bytes escaped.
// A UTF-8 byte-order mark at the start is skipped.
bool parseInputScript(const std::string& text, InputScript& script, std::string& error);

// Reads a script or replay file whole through the OS seam: a regular file
// (links followed) of at most MaxScriptFileBytes; a FIFO, device or folder
// is refused without waiting. On failure returns false with `reason` set
// ("is a FIFO, not a regular file", "is larger than 128 MiB", ...).
bool readScriptFile(const std::string& path, std::string& text, std::string& reason);

// The largest pass count a script line may give.
constexpr std::int64_t MaxScriptCount = 999999999999999999LL;

// Text quoted for a message: kitQuoted (kit/kit_quote.h), printable ASCII as
// it is, a backslash and a quote escaped, any other byte as \xHH, cut after
// `limit` bytes with "...".
std::string quotedForMessage(const std::string& text, std::size_t limit = 40);
