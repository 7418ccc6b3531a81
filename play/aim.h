// Aiming: the direction from one point toward another, computed in single
// precision one rounding at a time through degrees. Every bullet path, and so
// every recorded run and trace, depends on each of those roundings: a
// shortcut (radians directly, double throughout) would move bullets.
#pragma once

struct Direction {
  float cx;
  float cy;
};

// 3.1415925f, bit pattern 0x40490FDA: one unit in the last place below the
// float nearest pi. The aim uses this value and no other.
constexpr float AimPi = 0x1.921fb4p+1f;

Direction aimDirection(float dx, float dy);
