// Quoting for messages (see kit/kit_quote.h).
#include "kit/kit_quote.h"

#include <cstdio>

std::string kitQuoted(const std::string& text, std::size_t limit, char quote) {
  std::string out(1, quote);
  std::size_t i = 0;
  // The loop stops at limit, so i still below the text's size afterwards means bytes were cut; for
  // example limit 3 on "abcdef" gives 'abc...'.
  for (; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == static_cast<unsigned char>(quote)) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      // The byte is unsigned here, so 0xE9 prints as \xE9 and not as a sign-extended value.
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  if (i < text.size()) out += "...";
  out += quote;
  return out;
}
