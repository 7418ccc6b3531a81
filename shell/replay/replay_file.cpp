// Replay files: the header and '@' lines, and the writer (see the header).
#include "shell/replay/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit_number.h"
#include "kit/kit_quote.h"
#include "kit/os/os.h"
#include "shell/replay/script_keys.h"
#include "shell/replay/state_hash.h"
#include "shell/version.h"

namespace {

// The first word of a replay's first line; both isReplayLine and parseReplayLine match it.
const char* const FormatName = "velsora-replay";
// The upper bound for the pass numbers in @check and @end.
constexpr std::int64_t MaxPasses = 2147483647;  // frame numbers are ints

// Splits on spaces and tabs only, and runs of blanks yield no empty words, so "@end  5" gives two
// words.
std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A word as a message shows it: at most 40 bytes, anything unprintable as \xNN.
std::string quoted(const std::string& word) { return kitQuoted(word); }

bool fail(std::string& error, int lineNumber, const std::string& why) {
  error = "line " + std::to_string(lineNumber) + ": " + why;
  return false;
}

// The shared rules for @version, @build and @table. The format line must already have been read.
// `seenAt` is the line where this name appeared before (0 if it has not), so a repeat is refused.
// No step or @clock may come before it.
bool headerLine(const std::string& name, int lineNumber, std::int64_t passesSoFar, const ReplayInfo& info,
                int seenAt, std::string& error) {
  if (!info.header.present) {
    return fail(error, lineNumber,
                quoted(name) + " belongs in a replay header, after the first line 'velsora-replay " +
                    std::to_string(ReplayFormatVersion) + "'");
  }
  if (seenAt != 0)
    return fail(error, lineNumber,
                "a second " + quoted(name) + " line (the first is line " + std::to_string(seenAt) + ")");
  if (passesSoFar > 0 || !info.clocks.empty())
    return fail(error, lineNumber, quoted(name) + " after the first step: header lines come first");
  return true;
}

// `count` includes the line's name, but the message counts only values; for count 2 with a bare
// "@end" it says "needs one value, got 0". words[0] exists because parseReplayLine returns early
// on an empty line.
bool wantWords(const std::vector<std::string>& words, std::size_t count, int lineNumber, std::string& error) {
  if (words.size() == count) return true;
  return fail(error, lineNumber,
              quoted(words[0]) + " needs " +
                  (count == 2 ? std::string("one value") : std::to_string(count - 1) + " values") + ", got " +
                  std::to_string(words.size() - 1));
}

// Ten values of a ranking table after the line's name.
bool parseTable(const std::vector<std::string>& words, int lineNumber, ReplayTable& table, std::string& error) {
  if (!wantWords(words, 1 + ReplayTableSize, lineNumber, error)) return false;
  for (int i = 0; i < ReplayTableSize; ++i) {
    std::int64_t v = 0;
    const std::string& word = words[static_cast<std::size_t>(i) + 1];
    // Each value must fit a 32-bit int, because it is stored as int in the table.
    if (kitParseWhole(word, -2147483647LL - 1, 2147483647LL, v) != KitNumber::Ok) {
      return fail(error, lineNumber,
                  "table value " + quoted(word) + " is not a whole number from -2147483648 to 2147483647");
    }
    table[static_cast<std::size_t>(i)] = static_cast<int>(v);
  }
  return true;
}

bool parseHash(const std::string& word, std::uint64_t& out) {
  // Exactly sixteen lowercase hex digits, and uppercase is refused; each digit shifts in four
  // bits, so "000000000000001f" gives 31.
  if (word.size() != 16) return false;
  std::uint64_t v = 0;
  for (char c : word) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    v = (v << 4) | static_cast<std::uint64_t>(digit);
  }
  out = v;
  return true;
}

}  // namespace

std::string hashText(std::uint64_t hash) {
  char buf[17];
  // Zero-padded to sixteen lowercase digits: the exact form parseHash accepts.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

std::string checkLine(std::int64_t pass, std::uint64_t hash) {
  // For example, checkLine(120, 31) gives "@check 120 000000000000001f\n".
  return "@check " + std::to_string(pass) + " " + hashText(hash) + "\n";
}

bool ReplayInfo::clockForPass(std::int64_t pass, std::int64_t& seconds) const {
  const ReplayClock* clock = clockLineForPass(pass);
  if (clock == nullptr) return false;
  seconds = clock->seconds;
  return true;
}

const ReplayClock* ReplayInfo::clockLineForPass(std::int64_t pass) const {
  // clocks is sorted by afterPasses, because lines are pushed as passesSoFar grows and repeats at
  // the same pass are merged. upper_bound on pass-1 finds the first clock that starts at pass or
  // later, and the one before it governs. With clocks after 0 and after 10 passes, pass 10 gets
  // the first clock and pass 11 the second.
  auto after = std::upper_bound(clocks.begin(), clocks.end(), pass - 1,
                                [](std::int64_t p, const ReplayClock& c) { return p < c.afterPasses; });
  // A pass before any clock line has no clock.
  if (after == clocks.begin()) return nullptr;
  return &*(after - 1);
}

bool isReplayLine(const std::string& line) {
  std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  // After leading blanks, any '@' line counts; the format name must stand as a whole word, so
  // "velsora-replayX" does not.
  if (line[first] == '@') return true;
  std::size_t len = std::strlen(FormatName);
  return line.compare(first, len, FormatName) == 0 &&
         (first + len == line.size() || line[first + len] == ' ' || line[first + len] == '\t');
}

bool parseReplayLine(const std::string& line, int lineNumber, std::int64_t passesSoFar, ReplayInfo& info,
                     std::string& error) {
  const std::vector<std::string> words = wordsOf(line);
  if (words.empty()) return true;
  const std::string& name = words[0];
  // Once @end has been read, every later replay line is refused here; steps after it are caught by
  // finishReplay.
  if (info.ended)
    return fail(error, lineNumber, "nothing may follow '@end' (line " + std::to_string(info.endLine) + ")");

  if (name == FormatName) {
    if (lineNumber != 1) return fail(error, lineNumber, "'velsora-replay' must be the first line");
    if (!wantWords(words, 2, lineNumber, error)) return false;
    std::int64_t version = 0;
    if (kitParseWhole(words[1], 0, 1000000, version) == KitNumber::NotANumber) {
      return fail(error, lineNumber, "expected the format version, got " + quoted(words[1]));
    }
    // A version above ReplayFormatVersion is refused; version 1 files also cannot hold @check,
    // @ranking or @tablecheck (checked below).
    if (version < 1 || version > ReplayFormatVersion) {
      return fail(error, lineNumber,
                  "replay format version " + quoted(words[1]) +
                      " is not one this program reads (it reads versions 1 to " +
                      std::to_string(ReplayFormatVersion) + ")");
    }
    info.header.present = true;
    info.header.formatVersion = static_cast<int>(version);
    return true;
  }

  if (name == "@version") {
    if (!headerLine(name, lineNumber, passesSoFar, info, info.header.versionLine, error)) return false;
    if (!wantWords(words, 2, lineNumber, error)) return false;
    info.header.gameVersion = words[1];
    info.header.versionLine = lineNumber;
    return true;
  }
  if (name == "@build") {
    if (!headerLine(name, lineNumber, passesSoFar, info, info.header.buildLine, error)) return false;
    if (!wantWords(words, 2, lineNumber, error)) return false;
    // Only these two words match what replayBuild can return.
    if (words[1] != "release" && words[1] != "debug") {
      return fail(error, lineNumber, "unknown build " + quoted(words[1]) + " (release or debug)");
    }
    info.header.build = words[1];
    info.header.buildLine = lineNumber;
    return true;
  }
  if (name == "@table") {
    if (!headerLine(name, lineNumber, passesSoFar, info, info.header.tableLine, error)) return false;
    if (!parseTable(words, lineNumber, info.header.table, error)) return false;
    info.header.tableLine = lineNumber;
    return true;
  }
  if (name == "@clock") {
    if (!wantWords(words, 2, lineNumber, error)) return false;
    std::int64_t seconds = 0;
    // Any int64 is accepted; a word too large to parse gets its own message, separate from one
    // that is not a number.
    switch (kitParseWhole(words[1], INT64_MIN, INT64_MAX, seconds)) {
      case KitNumber::NotANumber:
        return fail(error, lineNumber, "clock value " + quoted(words[1]) + " is not a whole number of seconds");
      case KitNumber::OutOfRange:
        return fail(error, lineNumber, "clock value " + quoted(words[1]) + " is out of range");
      case KitNumber::Ok:
        break;
    }
    // Two clock lines before the same pass: the later one counts.
    if (!info.clocks.empty() && info.clocks.back().afterPasses == passesSoFar) {
      ReplayClock& clock = info.clocks.back();
      clock.seconds = seconds;
      clock.line = lineNumber;
      // Only the first differing repeat is recorded as the stray. For "@clock 5", "@clock 7",
      // "@clock 9" before one pass: seconds ends at 9, firstSeconds stays 5, and the stray is the
      // line of 7 with 7 seconds.
      if (clock.strayLine == 0 && seconds != clock.firstSeconds) {
        clock.strayLine = lineNumber;
        clock.straySeconds = seconds;
      }
    } else {
      // A new clock for the passes after passesSoFar; its first value is recorded as both the
      // current and the first, with no stray yet.
      info.clocks.push_back(ReplayClock{passesSoFar, seconds, lineNumber, lineNumber, seconds, 0, 0});
    }
    return true;
  }
  if (name == "@gameover") {
    if (!wantWords(words, 2, lineNumber, error)) return false;
    std::int64_t score = 0;
    if (kitParseWhole(words[1], 0, 2147483647LL, score) != KitNumber::Ok) {
      return fail(error, lineNumber, "score " + quoted(words[1]) + " is not a whole number from 0 to 2147483647");
    }
    // A game over is tied to the passes already stepped, so it needs at least one.
    if (passesSoFar == 0) return fail(error, lineNumber, "'@gameover' before any pass");
    info.gameOvers.push_back(ReplayGameOver{passesSoFar, score, lineNumber});
    return true;
  }
  if (name == "@check" || name == "@ranking" || name == "@tablecheck") {
    // Without a header the format version is unknown, so a plain script may use these lines
    // freely.
    if (info.header.present && info.header.formatVersion < 2) {
      return fail(error, lineNumber, quoted(name) + " is not a line of replay format version 1");
    }
  }
  if (name == "@check" || name == "@tablecheck") {
    // @check carries a pass and a hash, while @tablecheck carries only a hash.
    const std::size_t hashWord = name == "@check" ? 2 : 1;
    if (!wantWords(words, hashWord + 1, lineNumber, error)) return false;
    std::uint64_t hash = 0;
    if (!parseHash(words[hashWord], hash)) {
      return fail(error, lineNumber, "hash " + quoted(words[hashWord]) + " is not sixteen hex digits");
    }
    if (name == "@tablecheck") {
      // The code requires the format line and allows the line only once; it does not check that
      // @table has already been read.
      if (!info.header.present)
        return fail(error, lineNumber, "'@tablecheck' belongs in a replay, after '@table'");
      if (info.tableCheckLine != 0) {
        return fail(error, lineNumber,
                    "a second '@tablecheck' line (the first is line " + std::to_string(info.tableCheckLine) + ")");
      }
      info.tableCheck = hash;
      info.tableCheckLine = lineNumber;
      return true;
    }
    std::int64_t pass = 0;
    if (kitParseWhole(words[1], 1, MaxPasses, pass) != KitNumber::Ok) {
      return fail(error, lineNumber, "checkpoint pass " + quoted(words[1]) + " is not a whole number from 1");
    }
    // A check may name only a pass already covered by the steps above it, and passes must strictly
    // rise; a second "@check 10" after "@check 10" is refused.
    if (pass > passesSoFar) {
      return fail(
          error, lineNumber,
          "'@check' names pass " + words[1] + " but the steps before it hold " + std::to_string(passesSoFar));
    }
    if (!info.checks.empty() && info.checks.back().pass >= pass) {
      return fail(error, lineNumber,
                  "'@check' passes must rise (line " + std::to_string(info.checks.back().line) + " names pass " +
                      std::to_string(info.checks.back().pass) + ")");
    }
    info.checks.push_back(ReplayCheck{pass, hash, lineNumber});
    return true;
  }
  if (name == "@ranking") {
    // @ranking may appear once; it has no header or ordering rule of its own.
    if (info.rankingLine != 0) {
      return fail(error, lineNumber,
                  "a second '@ranking' line (the first is line " + std::to_string(info.rankingLine) + ")");
    }
    if (!parseTable(words, lineNumber, info.ranking, error)) return false;
    info.rankingLine = lineNumber;
    return true;
  }
  if (name == "@end") {
    if (!wantWords(words, 2, lineNumber, error)) return false;
    std::int64_t passes = 0;
    if (kitParseWhole(words[1], 0, MaxPasses, passes) != KitNumber::Ok) {
      return fail(error, lineNumber,
                  "pass count " + quoted(words[1]) + " is not a whole number from 0 to 2147483647");
    }
    // The count must equal the passes stepped so far; steps totalling 600 need "@end 600".
    if (passes != passesSoFar) {
      return fail(error, lineNumber,
                  "'@end' counts " + words[1] + " passes but the steps before it hold " +
                      std::to_string(passesSoFar) + " (the file is damaged)");
    }
    info.ended = true;
    info.endPasses = passes;
    info.endLine = lineNumber;
    return true;
  }
  return fail(error, lineNumber, "unknown line " + quoted(name));
}

bool finishReplay(int lastLine, std::int64_t totalPasses, const ReplayInfo& info, std::string& error) {
  // Steps after @end raise totalPasses above endPasses: "@end 600" followed by "5 up" leaves 605
  // against 600.
  if (info.ended && totalPasses != info.endPasses) {
    return fail(error, info.endLine, "steps follow '@end'; nothing may follow it");
  }
  // A headerless script has nothing more to satisfy.
  if (!info.header.present) return true;
  const char* missing = info.header.versionLine == 0 ? "@version"
                        : info.header.buildLine == 0 ? "@build"
                        : info.header.tableLine == 0 ? "@table"
                                                     : nullptr;
  if (missing != nullptr) return fail(error, 1, std::string("the replay header has no '") + missing + "' line");
  if (!info.ended) {
    return fail(error, lastLine > 0 ? lastLine : 1,
                "the replay ends without its '@end' line: the file is cut short");
  }
  return true;
}

const char* replayGameVersion() { return velsoraVersion(); }

const char* replayBuild() {
#ifdef VELSORA_DEBUG_VARIANT
  // Chosen at compile time, so a replay carries the build that recorded it.
  return "debug";
#else
  return "release";
#endif
}

bool replayFitsThisBuild(const ReplayInfo& info, std::string& error) {
  const ReplayHeader& h = info.header;
  // A headerless script fits every build; the game versions are compared as exact strings.
  if (!h.present) return true;
  if (h.gameVersion != replayGameVersion()) {
    return fail(error, h.versionLine,
                "recorded by Velsora " + quoted(h.gameVersion) + ", this is " + replayGameVersion() +
                    ": a replay plays only on the version that recorded it");
  }
  if (h.build != replayBuild()) {
    return fail(error, h.buildLine,
                "recorded by the " + h.build + " build, this is the " + replayBuild() +
                    " build: the two play differently after a game");
  }
  return true;
}

std::string replayHeaderText(const std::string& gameVersion, const std::string& build, const ReplayTable& table) {
  // Written in the order parseReplayLine demands: the format line first, then @version, @build and
  // @table, all before any step or clock.
  std::string text = std::string(FormatName) + " " + std::to_string(ReplayFormatVersion) + "\n";
  text += "@version " + gameVersion + "\n";
  text += "@build " + build + "\n";
  text += "@table";
  for (int v : table) text += " " + std::to_string(v);
  text += "\n";
  return text;
}

void ReplayWriter::pass(const std::vector<int>& keys, bool clockRead, std::int64_t clock) {
  // A clock line is written only when the clock was read and differs from the last one written. It
  // flushes first, so the line lands between steps: with clock 100 read on passes 1–3 and 101 on
  // pass 4, the output is "@clock 100", the run of 3, then "@clock 101".
  if (clockRead && (!clockWritten || clock != lastClock)) {
    flush();
    text += "@clock " + std::to_string(clock) + "\n";
    clockWritten = true;
    lastClock = clock;
  }
  steps(keys, 1);
}

void ReplayWriter::steps(const std::vector<int>& keys, std::int64_t count) {
  if (count <= 0) return;
  // Passes with equal key vectors (same codes, same order) extend the current run; any change
  // writes the old run out first.
  if (runCount > 0 && keys == runKeys) {
    runCount += count;
  } else {
    flush();
    runKeys = keys;
    runCount = count;
  }
  // passes counts every pass stepped, for the @end line.
  passes += count;
}

void ReplayWriter::gameOver(std::int64_t score) {
  // Flushing first makes the reader's passesSoFar at this line equal the passes written so far.
  flush();
  text += "@gameover " + std::to_string(score) + "\n";
}

// Held until the next flush, so each @check lands after the steps containing its pass; the reader
// refuses a @check naming a pass beyond the steps before it.
void ReplayWriter::check(std::int64_t pass, std::uint64_t hash) { pendingChecks += checkLine(pass, hash); }

void ReplayWriter::footer(const ReplayTable& ranking, const ReplayTable* start) {
  flush();
  text += "@ranking";
  for (int v : ranking) text += " " + std::to_string(v);
  text += "\n";
  // @tablecheck is written only when a starting table is given; it holds that table's hash.
  if (start != nullptr) text += "@tablecheck " + hashText(tableHash(*start)) + "\n";
}

void ReplayWriter::end() {
  flush();
  // The count matches the reader's check that @end equals the passes stepped.
  text += "@end " + std::to_string(passes) + "\n";
}

void ReplayWriter::flush() {
  if (runCount > 0) {
    text += std::to_string(runCount);
    for (int code : runKeys) {
      // Codes with no key name are left off the line, but the run's pass count is kept.
      const char* name = keyNameForCode(code);
      if (name == nullptr) continue;
      text += ' ';
      text += name;
    }
    text += '\n';
    runCount = 0;
  }
  // Pending checks follow the run just written, even when there was no run to write.
  text += pendingChecks;
  pendingChecks.clear();
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  std::string target;
  // What killed saves of this file left is removed, as for data.dat.
  OsSaveRules rules;
  // The sweep limit is the largest file readScriptFile will read back.
  rules.sweepTemporariesUpTo = MaxScriptFileBytes;
  return osSaveFileAtomically(path, bytes, rules, target, error);
}
