// The scoreboard's JSON, read by hand: a recursive reader with a depth
// limit over a string the HTTP seam already bounded in size.
#include "ranked/ranked_json.h"

#include <cerrno>
#include <cstdlib>

namespace {

// The outermost value is read at depth 0 and each object or array adds one, so a 33rd level of
// nesting is refused before it is read, which bounds the recursion of value().
constexpr int MaxDepth = 32;

// A cursor over `s`, held by reference, so a Reader must not outlive the text; every method moves
// `at` past what it took and returns false as soon as the text stops fitting.
struct Reader {
  const std::string& s;
  std::size_t at = 0;

  void space() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  // On a mismatch `at` is left where it was, so value() can try "true", "false" and "null" one
  // after another.
  bool word(const char* w) {
    std::size_t n = 0;
    while (w[n] != '\0') ++n;
    if (s.compare(at, n, w) != 0) return false;
    at += n;
    return true;
  }
  // Writes one code point as UTF-8 in one to four bytes; e.g. U+00E9 gives 0xC3 0xA9 (0xC0|3, then
  // 0x80|0x29).
  static void utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // Exactly four hex digits of either case; "00e9" gives 0xE9. False when fewer than four
  // characters remain.
  bool hex4(unsigned& code) {
    if (at + 4 > s.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s[at++];
      code <<= 4;
      if (c >= '0' && c <= '9')
        code |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        code |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        code |= static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }
  // Appends to `out` without clearing it. Raw bytes below 0x20 are refused, bytes of 0x80 and
  // above are copied unchanged; an unknown escape or a missing closing quote gives false.
  bool string(std::string& out) {
    if (at >= s.size() || s[at] != '"') return false;
    ++at;
    while (at < s.size()) {
      const char c = s[at++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at >= s.size()) return false;
      const char e = s[at++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          if (!hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            unsigned low = 0;
            if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
          }
          utf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  // Keeps the run of digits, '.', 'e', 'E', '+' and '-' after an optional minus as text, so
  // "-3.5e2" stays as written; whole() reads it strictly when asked. At least one such character
  // is needed, so a lone "-" fails.
  bool number(std::string& out) {
    const std::size_t start = at;
    if (at < s.size() && s[at] == '-') ++at;
    std::size_t digits = 0;
    while (at < s.size() && ((s[at] >= '0' && s[at] <= '9') || s[at] == '.' || s[at] == 'e' || s[at] == 'E' ||
                             s[at] == '+' || s[at] == '-')) {
      ++at;
      ++digits;
    }
    if (digits == 0) return false;
    out = s.substr(start, at - start);
    return true;
  }
  bool value(RankedJson& v, int depth) {
    if (depth > MaxDepth) return false;
    space();
    if (at >= s.size()) return false;
    const char c = s[at];
    if (c == '{') {
      ++at;
      v.kind = RankedJson::KindObject;
      space();
      if (at < s.size() && s[at] == '}') return ++at, true;
      for (;;) {
        space();
        std::string name;
        if (!string(name)) return false;
        space();
        if (at >= s.size() || s[at++] != ':') return false;
        // The member is added before its value is read; on a failure the partial tree is thrown
        // away by rankedJsonRead. Duplicate names are all kept, in order.
        v.members.emplace_back(std::move(name), RankedJson());
        if (!value(v.members.back().second, depth + 1)) return false;
        space();
        if (at >= s.size()) return false;
        if (s[at] == '}') return ++at, true;
        if (s[at++] != ',') return false;
      }
    }
    if (c == '[') {
      ++at;
      v.kind = RankedJson::KindArray;
      space();
      if (at < s.size() && s[at] == ']') return ++at, true;
      for (;;) {
        v.items.emplace_back();
        if (!value(v.items.back(), depth + 1)) return false;
        space();
        if (at >= s.size()) return false;
        if (s[at] == ']') return ++at, true;
        if (s[at++] != ',') return false;
      }
    }
    if (c == '"') {
      v.kind = RankedJson::KindString;
      return string(v.text);
    }
    // The literals are tried only after the bracket and quote cases; anything else is taken as a
    // number, and number() refuses a start it cannot use.
    if (word("true")) return v.kind = RankedJson::KindBool, v.flag = true, true;
    if (word("false")) return v.kind = RankedJson::KindBool, true;
    // The kind stays KindNull, since `v` is a fresh value at this point.
    if (word("null")) return true;
    v.kind = RankedJson::KindNumber;
    return number(v.text);
  }
};

}  // namespace

// A linear scan returning the first member of that name, so with duplicates the first wins; a
// shared static null stands for anything missing, so chains like a["x"]["y"] end in a null instead
// of failing.
const RankedJson& RankedJson::operator[](const char* name) const {
  static const RankedJson none;
  if (kind != KindObject) return none;
  for (const auto& m : members) {
    if (m.first == name) return m.second;
  }
  return none;
}

// Only digits with one leading minus pass the loop, so "1.0", "1e3" and "+1" are false; strtoll's
// ERANGE catches the rest, e.g. "9223372036854775808". A lone "-" passes the loop but leaves `end`
// on the minus, so it is false too.
bool RankedJson::whole(std::int64_t& out) const {
  if (kind != KindNumber || text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] >= '0' && text[i] <= '9') && !(i == 0 && text[i] == '-')) return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  out = v;
  return true;
}

bool rankedJsonRead(const std::string& text, RankedJson& out) {
  out = RankedJson();
  Reader r{text};
  // `out` is reset on every failure, so a caller never sees half a tree.
  if (!r.value(out, 0)) return (out = RankedJson(), false);
  r.space();
  // Only white space may follow the value: "1 2" is false.
  if (r.at != text.size()) return (out = RankedJson(), false);
  return true;
}

std::string rankedJsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      static const char digits[] = "0123456789abcdef";
      out += "\\u00";
      out += digits[u >> 4];
      out += digits[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}
