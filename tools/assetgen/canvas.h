// Float RGBA canvas with the few drawing operations the pictures need:
// anti-aliased shapes by signed distance, additive glow and blur (png.h
// writes a canvas out).
// Everything is plain arithmetic so a rerun gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace assetgen {

struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

inline Rgba rgb(float r, float g, float b, float a = 1.0f) { return Rgba{r, g, b, a}; }
Rgba mix(const Rgba& x, const Rgba& y, float t);

// Straight (not premultiplied) alpha; (0,0) is the top-left pixel and pixel
// (i, j) covers the square [i, i+1) x [j, j+1), so its centre is (i+0.5, j+0.5).
class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return w; }
  int height() const { return h; }
  Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
  const Rgba& at(int x, int y) const {
    return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  }

  // Source-over of colour c at the given coverage (0..1).
  void blend(int x, int y, const Rgba& c, float coverage);
  // Adds light: colour times amount onto RGB, and amount onto alpha, so a
  // glow on a transparent background stays visible as a soft halo.
  void addLight(int x, int y, float r, float g, float b, float amount);

  // Fills the shape given by a signed distance (negative inside, in pixels)
  // within the clip box, anti-aliased over one pixel. The colour may vary
  // per point through shade(x, y).
  void fillSdf(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sdf,
               const std::function<Rgba(float, float)>& shade);
  void fillSdf(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sdf, const Rgba& c);

  // Copies another canvas over this one at (dx, dy) with source-over.
  void drawOver(const Canvas& src, int dx, int dy);

 private:
  int w;
  int h;
  std::vector<Rgba> px;
};

// A one-channel float mask, used for text, glows and blurs.
struct Mask {
  int w = 0;
  int h = 0;
  std::vector<float> v;
  Mask() = default;
  Mask(int width, int height)
      : w(width), h(height), v(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f) {}
  float get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
    return v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  }
  float& ref(int x, int y) { return v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
};

// Separable Gaussian blur of a mask (radius about 3 sigma).
Mask blur(const Mask& m, float sigma);
// Grows a mask by r pixels (max over a disc), for outlines.
Mask dilate(const Mask& m, float r);

// Signed distances of the basic shapes.
float sdCircle(float x, float y, float cx, float cy, float r);
float sdBox(float x, float y, float cx, float cy, float hx, float hy);
float sdSegment(float x, float y, float ax, float ay, float bx, float by, float r);
// Convex or concave polygon (even-odd), points as x0,y0,x1,y1,...
float sdPolygon(float x, float y, const std::vector<float>& pts);

// Deterministic pseudo-random numbers (xorshift), the same on every run.
class Random {
 public:
  explicit Random(uint32_t seed) : s(seed ? seed : 1u) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

 private:
  uint32_t s;
};

}  // namespace assetgen
