// Number helpers shared by every subsystem: counters that wrap as two's
// complement values do instead of overflowing, and float-to-int truncation
// that stays defined for any value.
#pragma once

#include <cstdint>

// a + b with 32-bit two's complement wrap-around (computed in unsigned, so a
// counter that runs for 2^31 frames wraps instead of overflowing).
inline int wrapAdd(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Truncation toward zero (-0.5 gives 0, -1.5 gives -1, 2.9 gives 2). Values
// outside the int range, and NaN, give the nearest bound (0 for NaN) rather
// than undefined behaviour; no on-screen value comes near them.
inline int truncToInt(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}
