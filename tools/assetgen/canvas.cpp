// Float RGBA canvas: shapes by signed distance, glow and blur.
#include "tools/assetgen/canvas.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

Rgba mix(const Rgba& x, const Rgba& y, float t) {
  return Rgba{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Each Rgba starts as all zeros, so a new canvas is fully transparent black.
Canvas::Canvas(int width, int height)
    : w(width), h(height), px(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

// Points off the canvas are dropped. Source alpha is the colour's alpha times coverage. For
// example, opaque red at coverage 0.5 over opaque blue gives sa = 0.5 and oa = 1, so the pixel
// becomes (0.5, 0, 0.5, 1).
void Canvas::blend(int x, int y, const Rgba& c, float coverage) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  float sa = clamp01(c.a * coverage);
  if (sa <= 0.0f) return;
  Rgba& d = at(x, y);
  float oa = sa + d.a * (1.0f - sa);
  if (oa <= 0.0f) return;
  d.r = (c.r * sa + d.r * d.a * (1.0f - sa)) / oa;
  d.g = (c.g * sa + d.g * d.a * (1.0f - sa)) / oa;
  d.b = (c.b * sa + d.b * d.a * (1.0f - sa)) / oa;
  d.a = oa;
}

// On a transparent pixel, light (1, 0.5, 0) at amount 0.4 gives pr = 0.4, pg = 0.2 and oa = 0.4,
// so the pixel becomes (1, 0.5, 0) at alpha 0.4, keeping the light's hue.
void Canvas::addLight(int x, int y, float r, float g, float b, float amount) {
  if (x < 0 || y < 0 || x >= w || y >= h || amount <= 0.0f) return;
  Rgba& d = at(x, y);
  // Work in premultiplied terms so light on a transparent pixel shows its
  // own colour, then go back to straight alpha.
  float pr = d.r * d.a + r * amount;
  float pg = d.g * d.a + g * amount;
  float pb = d.b * d.a + b * amount;
  float oa = clamp01(d.a + amount);
  float peak = std::max(std::max(pr, pg), std::max(pb, oa));
  // For example, light red 4 at amount 0.3 on a transparent pixel gives pr = 1.2 but oa = 0.3. The
  // alpha rises to 1 and red ends at 1.
  if (peak > 1.0f) {
    // Too bright for the alpha: let the alpha rise instead of clipping hue.
    oa = clamp01(std::max(oa, std::max(std::max(pr, pg), pb)));
  }
  if (oa <= 0.0f) return;
  d.r = clamp01(pr / oa);
  d.g = clamp01(pg / oa);
  d.b = clamp01(pb / oa);
  d.a = oa;
}

// The clip box is half-open, [x0, x1) by [y0, y1), and is clamped to the canvas. Each pixel is
// sampled at its centre, and coverage is 0.5 minus the distance. Distance −0.5 or less fills
// fully, distance 0 (on the edge) gives half, and +0.5 or more leaves the pixel untouched.
void Canvas::fillSdf(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sdf,
                     const std::function<Rgba(float, float)>& shade) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, w);
  y1 = std::min(y1, h);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      float cx = static_cast<float>(x) + 0.5f;
      float cy = static_cast<float>(y) + 0.5f;
      float cov = clamp01(0.5f - sdf(cx, cy));
      if (cov > 0.0f) blend(x, y, shade(cx, cy), cov);
    }
  }
}

void Canvas::fillSdf(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sdf,
                     const Rgba& c) {
  fillSdf(x0, y0, x1, y1, sdf, [&c](float, float) { return c; });
}

// Every source pixel is blended at full coverage. Transparent source pixels leave this canvas
// unchanged, and pixels that land off this canvas are dropped by blend.
void Canvas::drawOver(const Canvas& src, int dx, int dy) {
  for (int y = 0; y < src.h; ++y) {
    for (int x = 0; x < src.w; ++x) blend(x + dx, y + dy, src.at(x, y), 1.0f);
  }
}

// Sigma 1 gives a radius of 3, so 7 taps normalised to sum 1. The horizontal pass writes into tmp
// and the vertical pass reads it. Samples outside the mask count as 0, so values fade near the
// borders.
Mask blur(const Mask& m, float sigma) {
  int r = static_cast<int>(std::ceil(sigma * 3.0f));
  std::vector<float> k(static_cast<size_t>(2 * r + 1));
  float sum = 0.0f;
  for (int i = -r; i <= r; ++i) {
    float fi = static_cast<float>(i);
    k[static_cast<size_t>(i + r)] = std::exp(-(fi * fi) / (2.0f * sigma * sigma));
    sum += k[static_cast<size_t>(i + r)];
  }
  for (float& v : k) v /= sum;
  Mask tmp(m.w, m.h);
  for (int y = 0; y < m.h; ++y) {
    for (int x = 0; x < m.w; ++x) {
      float acc = 0.0f;
      for (int i = -r; i <= r; ++i) acc += m.get(x + i, y) * k[static_cast<size_t>(i + r)];
      tmp.ref(x, y) = acc;
    }
  }
  Mask out(m.w, m.h);
  for (int y = 0; y < m.h; ++y) {
    for (int x = 0; x < m.w; ++x) {
      float acc = 0.0f;
      for (int i = -r; i <= r; ++i) acc += tmp.get(x, y + i) * k[static_cast<size_t>(i + r)];
      out.ref(x, y) = acc;
    }
  }
  return out;
}

// The weight r + 0.5 − d softens the rim. With r = 1, the four side neighbours weigh 0.5 and the
// diagonals (d ≈ 1.414) weigh about 0.086.
Mask dilate(const Mask& m, float r) {
  int ir = static_cast<int>(std::ceil(r));
  Mask out(m.w, m.h);
  for (int y = 0; y < m.h; ++y) {
    for (int x = 0; x < m.w; ++x) {
      float best = 0.0f;
      for (int dy = -ir; dy <= ir; ++dy) {
        for (int dx = -ir; dx <= ir; ++dx) {
          float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
          float wgt = clamp01(r + 0.5f - d);
          if (wgt <= 0.0f) continue;
          best = std::max(best, m.get(x + dx, y + dy) * wgt);
        }
      }
      out.ref(x, y) = best;
    }
  }
  return out;
}

float sdCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// hx and hy are half-extents. For a box centred at 0 with half-size 2, the point (3, 0) gives dx =
// 1 and dy = −2, so the distance is 1. Inside, the result is minus the nearer gap.
float sdBox(float x, float y, float cx, float cy, float hx, float hy) {
  float dx = std::fabs(x - cx) - hx;
  float dy = std::fabs(y - cy) - hy;
  float ox = std::max(dx, 0.0f);
  float oy = std::max(dy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(dx, dy), 0.0f);
}

float sdSegment(float x, float y, float ax, float ay, float bx, float by, float r) {
  float px = x - ax;
  float py = y - ay;
  float vx = bx - ax;
  float vy = by - ay;
  // t is the projection onto AB, clamped to the ends. A nonzero r turns the segment into a
  // capsule.
  float t = std::clamp((px * vx + py * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  return std::hypot(px - vx * t, py - vy * t) - r;
}

float sdPolygon(float x, float y, const std::vector<float>& pts) {
  size_t n = pts.size() / 2;
  float best = 1e9f;
  bool inside = false;
  // j starts at the last point, which closes the outline. The distance is the nearest edge's, and
  // its sign comes from even-odd ray crossings.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    float xi = pts[2 * i], yi = pts[2 * i + 1];
    float xj = pts[2 * j], yj = pts[2 * j + 1];
    best = std::min(best, sdSegment(x, y, xi, yi, xj, yj, 0.0f));
    if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
  }
  return inside ? -best : best;
}

}  // namespace assetgen
