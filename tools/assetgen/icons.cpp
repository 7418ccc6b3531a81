// The desktop icon (see tools/assetgen/icons.h).
#include "tools/assetgen/icons.h"

#include <algorithm>

#include "tools/assetgen/pictures.h"

namespace assetgen {

const int kIconSizes[6] = {16, 32, 48, 64, 128, 256};

namespace {

constexpr int kBase = 32;

// How much of base pixel k lies inside [lo, hi) (in base pixels).
float overlap(int k, float lo, float hi) {
  const float a = std::max(lo, static_cast<float>(k));
  const float b = std::min(hi, static_cast<float>(k + 1));
  return b > a ? b - a : 0.0f;
}

}  // namespace

Canvas makeIconBase() {
  Canvas c(kBase, kBase);
  // The night sky of the title page, as a rounded square with a faint rim.
  auto rounded = [](float x, float y) { return sdBox(x, y, 16.0f, 16.0f, 11.5f, 11.5f) - 4.0f; };
  c.fillSdf(0, 0, kBase, kBase, rounded, rgb(0.35f, 0.45f, 0.85f));
  c.fillSdf(
      0, 0, kBase, kBase, [&](float x, float y) { return rounded(x, y) + 1.0f; },
      [](float, float y) { return mix(rgb(0.07f, 0.09f, 0.25f), rgb(0.01f, 0.01f, 0.06f), y / 32.0f); });
  c.drawOver(makePlayerCell(0), 0, 0);
  // A plain bullet grazing past the nose: how the game scores.
  c.drawOver(makeBulletCell(0), 22, 3);
  return c;
}

Canvas makeIcon(int size) {
  const Canvas base = makeIconBase();
  Canvas icon(size, size);
  const float step = static_cast<float>(kBase) / static_cast<float>(size);
  for (int j = 0; j < size; ++j) {
    const float y0 = static_cast<float>(j) * step;
    const float y1 = y0 + step;
    for (int i = 0; i < size; ++i) {
      const float x0 = static_cast<float>(i) * step;
      const float x1 = x0 + step;
      // Premultiplied sums, so transparent corners do not darken the edge.
      float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
      for (int y = static_cast<int>(y0); y < kBase && static_cast<float>(y) < y1; ++y) {
        const float wy = overlap(y, y0, y1);
        for (int x = static_cast<int>(x0); x < kBase && static_cast<float>(x) < x1; ++x) {
          const float w = wy * overlap(x, x0, x1);
          const Rgba& p = base.at(x, y);
          r += p.r * p.a * w;
          g += p.g * p.a * w;
          b += p.b * p.a * w;
          a += p.a * w;
        }
      }
      const float area = step * step;
      Rgba& out = icon.at(i, j);
      out.a = a / area;
      if (a > 0.0f) {
        out.r = r / a;
        out.g = g / a;
        out.b = b / a;
      }
    }
  }
  return icon;
}

}  // namespace assetgen
