// Reading whole numbers (see the header).
#include "kit/kit_number.h"

KitNumber kitParseWhole(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& out) {
  const bool negative = min < 0 && !text.empty() && text[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  if (first == text.size()) return KitNumber::NotANumber;
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return KitNumber::NotANumber;
  }
  // Built toward the sign, so the most negative number fits as well; a digit
  // that would leave the 64-bit range is out of any range.
  std::int64_t v = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    const int digit = text[i] - '0';
    if (negative ? v < (INT64_MIN + digit) / 10 : v > (INT64_MAX - digit) / 10) return KitNumber::OutOfRange;
    v = negative ? v * 10 - digit : v * 10 + digit;
  }
  if (v < min || v > max) return KitNumber::OutOfRange;
  out = v;
  return KitNumber::Ok;
}
