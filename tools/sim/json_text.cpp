// JSON strings for the simulator's output (see the header).
#include "tools/sim/json_text.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence starting at text[i], or 0: no
// overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8Length(const std::string& text, std::size_t i) {
  // Only byte(i) is read unchecked, so i must be below text.size(); continuation checks the bound,
  // so a sequence cut short by the end of text gives 0.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const auto continuation = [&](std::size_t k, unsigned char low, unsigned char high) {
    return k < text.size() && byte(k) >= low && byte(k) <= high;
  };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  // Leads C0 and C1 could only start overlong two-byte forms, so valid two-byte leads begin at C2.
  if (b >= 0xC2 && b <= 0xDF) return continuation(i + 1, 0x80, 0xBF) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    // After E0 the second byte must be at least A0 (lower is overlong); after ED at most 9F, which
    // shuts out surrogates: ED A0 80 gives 0.
    const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = b == 0xED ? 0x9F : 0xBF;
    return continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    // After F0 the second byte starts at 90 (lower is overlong); after F4 it stops at 8F, keeping
    // the code point at most U+10FFFF.
    const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
    return continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xBF) && continuation(i + 3, 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

}  // namespace

void appendJsonString(std::string& out, const std::string& text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8Length(text, i);
    // Only the bad lead byte is replaced and the scan resumes at the next byte, so E2 82 41 gives
    // two U+FFFD then "A".
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}
