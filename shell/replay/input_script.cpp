// Input-script parsing: the simulator's scripts and the replays of both programs.
#include "shell/replay/input_script.h"

#include <climits>
#include <cstdio>

#include "kit/kit_quote.h"
#include "kit/os/os.h"
#include "shell/replay/replay_file.h"
#include "shell/replay/script_keys.h"

namespace {

// Line numbers as the replay reader takes them.
int replayLineNumber(std::int64_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// What separates words: the blanks plus the other white space a stream
// reader skipped (vertical tab, form feed, a carriage return inside a line).
bool isSpace(char c) { return isBlank(c) || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string quotedForMessage(const std::string& text, std::size_t limit) { return kitQuoted(text, limit); }

bool readScriptFile(const std::string& path, std::string& text, std::string& reason) {
  std::vector<unsigned char> bytes;
  text.clear();
  if (!osReadRegularFile(path, MaxScriptFileBytes, OsReadWhole, bytes, reason)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool parseInputScript(const std::string& text, InputScript& script, std::string& error) {
  script = InputScript();
  const char* p = text.data();
  const char* const end = p + text.size();
  // A UTF-8 byte-order mark that an editor put before the first line is no
  // part of it.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) p += 3;
  // Room for a step per line up front, so the arrays never grow by copying;
  // what joined lines leave unused is given back at the end (pages never
  // touched cost no memory meanwhile).
  std::size_t lines = 1;
  for (const char* c = p; c < end; ++c) lines += *c == '\n';
  script.counts.reserve(lines);
  script.keySets.reserve(lines);
  std::int64_t lineNumber = 0;
  bool joinable = true;  // the next step may join the last one
  auto failAt = [&](const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    script = InputScript();
    return false;
  };
  while (p < end) {
    ++lineNumber;
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
    const char* next = lineEnd < end ? lineEnd + 1 : end;
    if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;

    const char* q = p;
    while (q < lineEnd && isBlank(*q)) ++q;
    if (q == lineEnd || *q == '#') {
      p = next;
      continue;
    }
    // A replay's format line, header and '@' lines (a step starts with a digit).
    if (*q < '0' || *q > '9') {
      const std::string line(p, lineEnd);
      if (isReplayLine(line)) {
        if (!parseReplayLine(line, replayLineNumber(lineNumber), script.totalPasses, script.replay, error)) {
          return false;
        }
        // The line stands between two steps; they stay two, so that a
        // script written back puts it where it stood.
        joinable = false;
        p = next;
        continue;
      }
    }
    while (q < lineEnd && isSpace(*q)) ++q;
    const char* word = q;
    while (q < lineEnd && !isSpace(*q)) ++q;
    const std::string countWord(word, q);

    bool digits = !countWord.empty();
    for (char ch : countWord) digits = digits && ch >= '0' && ch <= '9';
    if (!digits) return failAt("expected a pass count, got " + quotedForMessage(countWord));
    std::int64_t count = 0;
    bool tooLarge = false;
    for (char ch : countWord) {
      const int digit = ch - '0';
      if (count > (MaxScriptCount - digit) / 10) {
        tooLarge = true;
        break;
      }
      count = count * 10 + digit;
    }
    if (tooLarge) {
      return failAt("pass count " + quotedForMessage(countWord) + " is too large (at most " +
                    std::to_string(MaxScriptCount) + ")");
    }

    ScriptKeys keys = 0;
    for (;;) {
      while (q < lineEnd && isSpace(*q)) ++q;
      if (q == lineEnd) break;
      word = q;
      while (q < lineEnd && !isSpace(*q)) ++q;
      const ScriptKeys key = keySetForName(word, static_cast<std::size_t>(q - word));
      if (key == 0) return failAt("unknown key " + quotedForMessage(std::string(word, q)));
      keys = static_cast<ScriptKeys>(keys | key);
    }

    script.totalPasses = script.totalPasses > LLONG_MAX - count ? LLONG_MAX : script.totalPasses + count;
    if (count > 0) {
      // Joined steps stay within what one line may say, so that the script
      // written back from the steps reads the same.
      if (joinable && !script.keySets.empty() && script.keySets.back() == keys &&
          script.counts.back() <= MaxScriptCount - count) {
        script.counts.back() += count;
      } else {
        script.counts.push_back(count);
        script.keySets.push_back(keys);
      }
      joinable = true;
    }
    p = next;
  }
  if (script.counts.size() < script.counts.capacity() / 2) {
    script.counts.shrink_to_fit();
    script.keySets.shrink_to_fit();
  }
  return finishReplay(replayLineNumber(lineNumber), script.totalPasses, script.replay, error);
}

const std::vector<int>* InputScript::keysForPass(std::int64_t pass) {
  if (!started) {
    started = true;
    if (counts.empty()) return nullptr;
    cursorEnd = counts[0];
  }
  while (cursor < counts.size() && pass > cursorEnd) {
    ++cursor;
    if (cursor < counts.size()) {
      cursorEnd = cursorEnd > LLONG_MAX - counts[cursor] ? LLONG_MAX : cursorEnd + counts[cursor];
    }
  }
  if (cursor >= counts.size()) return nullptr;
  if (heldStep != cursor) {
    held = keyCodesOf(keySets[cursor]);
    heldStep = cursor;
  }
  return &held;
}
