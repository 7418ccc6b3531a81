// Input-script parsing for the simulator.
#include "tools/sim/input_script.h"

#include <cctype>
#include <climits>
#include <sstream>

#include "shell/keys.h"
#include "shell/replay_file.h"

namespace {

struct KeyName {
  const char* name;
  int code;
};

// Both lookups search this table linearly and take the first match.
const KeyName keyNames[] = {
    {"Escape", KeyEscape}, {"Enter", KeyEnter}, {"Z", KeyZ},       {"C", KeyC},         {"Space", KeySpace},
    {"Up", KeyUp},         {"Left", KeyLeft},   {"Right", KeyRight}, {"Down", KeyDown},
};

// Both strings must end together, so a prefix does not match: "Ent" differs from "Enter", while
// "enter" matches it.
bool sameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

// Returns -1 for a name not in the table, which parseInputScript reports as an unknown key.
int keyCodeForName(const std::string& name) {
  for (const KeyName& k : keyNames) {
    if (sameIgnoringCase(name, k.name)) return k.code;
  }
  return -1;
}

// Returns nullptr for a code that has no entry in the table.
const char* keyNameForCode(int code) {
  for (const KeyName& k : keyNames) {
    if (k.code == code) return k.name;
  }
  return nullptr;
}

// The script is reset first. Blank lines and lines starting with '#' are skipped, and a trailing
// CR is stripped. Every other line is either a replay line or "count key...". The first bad line
// stops parsing, and error names its line number.
bool parseInputScript(const std::string& text, InputScript& script, std::string& error) {
  script = InputScript();
  std::istringstream in(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // A replay's format line, header and '@' lines.
    if (isReplayLine(line)) {
      if (!parseReplayLine(line, lineNumber, script.totalPasses, script.replay, error)) return false;
      continue;
    }

    std::istringstream words(line);
    std::string countWord;
    words >> countWord;
    // A limit of 18 digits keeps the count below 10^18, so stoll cannot overflow. A count of 0 is
    // accepted.
    bool digits = !countWord.empty() && countWord.size() <= 18;
    for (char ch : countWord) digits = digits && std::isdigit(static_cast<unsigned char>(ch));
    if (!digits) {
      error = "line " + std::to_string(lineNumber) + ": expected a pass count, got '" + countWord + "'";
      return false;
    }
    ScriptStep step;
    step.count = std::stoll(countWord);
    std::string keyWord;
    while (words >> keyWord) {
      int code = keyCodeForName(keyWord);
      if (code < 0) {
        error = "line " + std::to_string(lineNumber) + ": unknown key '" + keyWord + "'";
        return false;
      }
      step.keys.push_back(code);
    }
    // totalPasses saturates at LLONG_MAX instead of overflowing.
    script.totalPasses =
        script.totalPasses > LLONG_MAX - step.count ? LLONG_MAX : script.totalPasses + step.count;
    script.steps.push_back(std::move(step));
  }
  return finishReplay(lineNumber, script.totalPasses, script.replay, error);
}

// cursorEnd is the last pass the current step covers, cumulatively. For counts 2 then 3 it becomes
// 2 and then 5, so pass 4 gets the second step's keys. The cursor only moves forward, so passes
// must be asked for in non-decreasing order. Steps with count 0 are skipped, and passes past the
// end get nullptr.
const std::vector<int>* InputScript::keysForPass(std::int64_t pass) {
  if (!started) {
    started = true;
    // With no steps, this call and every later one return nullptr.
    if (steps.empty()) return nullptr;
    cursorEnd = steps[0].count;
  }
  while (cursor < steps.size() && pass > cursorEnd) {
    ++cursor;
    if (cursor < steps.size()) {
      cursorEnd = cursorEnd > LLONG_MAX - steps[cursor].count ? LLONG_MAX : cursorEnd + steps[cursor].count;
    }
  }
  if (cursor >= steps.size()) return nullptr;
  return &steps[cursor].keys;
}
