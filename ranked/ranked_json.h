// The little JSON the scoreboard speaks: a reader for its answers (objects,
// arrays, strings, numbers, true, false, null; at most 32 levels deep) and
// the quoting of a string for a request. A value that cannot be read is a
// null, so a garbled answer is refused by its missing fields, never by a
// crash or an exception.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RankedJson {
  enum Kind { KindNull = 0, KindBool, KindNumber, KindString, KindArray, KindObject };
  Kind kind = KindNull;
  bool flag = false;
  // A number as written ("12", "-3.5e2"), read when asked for.
  std::string text;
  std::vector<RankedJson> items;
  std::vector<std::pair<std::string, RankedJson>> members;

  // The member `name` of an object; a null for anything else.
  const RankedJson& operator[](const char* name) const;
  bool isString() const { return kind == KindString; }
  // A whole number from -2^63 to 2^63-1 written without a fraction or an
  // exponent; false for anything else.
  bool whole(std::int64_t& out) const;
};

// Reads `text` whole; false (and `out` a null) when it is not one JSON
// value with only white space around it.
bool rankedJsonRead(const std::string& text, RankedJson& out);

// `text` as a JSON string with its quotes; bytes of 0x80 and above pass as
// they are (the caller sends UTF-8).
std::string rankedJsonQuoted(const std::string& text);
