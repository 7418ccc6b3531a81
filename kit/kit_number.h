// Whole numbers from outside (a command-line value, a settings line, a
// replay's word) read one way everywhere: decimal digits only, with a '-' in
// front only where the range holds negative numbers. No blanks, no '+', no
// other base: what a person did not write as a plain number is refused
// rather than guessed at. Leading zeros do not make a number larger.
#pragma once

#include <cstdint>
#include <string>

enum class KitNumber { Ok, NotANumber, OutOfRange };

// Reads `text` as a whole number from `min` to `max` into `out` (left as it
// was unless Ok).
KitNumber kitParseWhole(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& out);
