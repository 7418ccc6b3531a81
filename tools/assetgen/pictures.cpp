// Pictures drawn from signed-distance shapes, text masks and noise. Every
// cell is drawn in its own small canvas so nothing spills into a neighbour.
#include "tools/assetgen/pictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/text.h"

namespace assetgen {

const Zone kTitleTextZones[2] = {{232, 96, 408, 190}, {244, 356, 428, 380}};

namespace {

constexpr float kPi = 3.14159265f;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float smoothstep(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

// Mirror of a polygon around the vertical line x = axis.
std::vector<float> mirrorX(const std::vector<float>& pts, float axis) {
  std::vector<float> out(pts.size());
  for (size_t i = 0; i < pts.size(); i += 2) {
    out[i] = 2.0f * axis - pts[i];
    out[i + 1] = pts[i + 1];
  }
  return out;
}

// Fill with a dark outline `edge` pixels wide around the shape.
void outlinedShape(Canvas& c, const std::function<float(float, float)>& sdf, const Rgba& edgeColour, float edge,
                   const std::function<Rgba(float, float)>& shade) {
  c.fillSdf(
      0, 0, c.width(), c.height(), [&](float x, float y) { return sdf(x, y) - edge; }, edgeColour);
  c.fillSdf(0, 0, c.width(), c.height(), sdf, shade);
}

void glowDot(Canvas& c, float cx, float cy, float radius, float r, float g, float b, float strength) {
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      float k = std::exp(-(d * d) / (radius * radius)) * strength;
      if (k > 0.004f) c.addLight(x, y, r, g, b, k);
    }
  }
}

// --- player ---------------------------------------------------------------

Canvas playerCell(int frame) {
  Canvas c(32, 32);
  const float axis = 16.5f;  // the hit centre is pixel (16,16), centre 16.5
  const Rgba edge = rgb(0.03f, 0.05f, 0.16f);

  // Engine flames under the hull, flickering in length over the loop.
  const float flameLen[3] = {4.5f, 3.0f, 3.8f};
  for (float fx : {14.0f, 19.0f}) {
    float len = flameLen[frame];
    float top = 25.5f;
    c.fillSdf(
        0, 0, 32, 32, [&](float x, float y) { return sdSegment(x, y, fx, top, fx, top + len, 1.6f); },
        [&](float, float y) {
          float t = clamp01((y - top) / (len + 1.5f));
          return mix(rgb(1.0f, 0.97f, 0.8f), rgb(1.0f, 0.45f, 0.1f, 0.85f), t);
        });
    glowDot(c, fx, top + len * 0.5f, 2.2f, 1.0f, 0.55f, 0.15f, 0.45f);
  }

  // Swept wings.
  const std::vector<float> wingR = {19.0f, 12.0f, 29.5f, 21.0f, 30.0f, 25.0f, 26.0f, 25.0f, 19.5f, 23.5f};
  const std::vector<float> wingL = mirrorX(wingR, axis);
  auto wings = [&](float x, float y) { return std::min(sdPolygon(x, y, wingR), sdPolygon(x, y, wingL)); };
  outlinedShape(c, wings, edge, 1.0f, [](float x, float) {
    float t = clamp01(std::fabs(x - 16.5f) / 13.0f);
    return mix(rgb(0.2f, 0.55f, 0.85f), rgb(0.1f, 0.3f, 0.6f), t);
  });
  // Wing stripes.
  c.fillSdf(
      0, 0, 32, 32,
      [&](float x, float y) {
        return std::min(sdSegment(x, y, 21.0f, 16.0f, 27.5f, 22.0f, 0.55f),
                        sdSegment(x, y, 12.0f, 16.0f, 5.5f, 22.0f, 0.55f));
      },
      rgb(0.55f, 0.95f, 1.0f, 0.9f));
  // Wing tip lights blink in turn: red left, green right (navigation lights).
  const float tipGlow[3] = {0.9f, 0.35f, 0.6f};
  glowDot(c, 28.5f, 23.5f, 1.4f, 0.3f, 1.0f, 0.5f, tipGlow[frame]);
  glowDot(c, 4.5f, 23.5f, 1.4f, 1.0f, 0.3f, 0.3f, tipGlow[(frame + 1) % 3]);

  // Fuselage: a long arrowhead pointing up.
  const std::vector<float> hull = {16.5f, 1.5f,  20.0f, 9.0f,  21.0f, 19.0f, 20.0f,
                                   26.5f, 13.0f, 26.5f, 12.0f, 19.0f, 13.0f, 9.0f};
  outlinedShape(
      c, [&](float x, float y) { return sdPolygon(x, y, hull); }, edge, 1.0f,
      [](float x, float y) {
        float v = clamp01((y - 2.0f) / 25.0f);
        Rgba base = mix(rgb(0.88f, 0.96f, 1.0f), rgb(0.35f, 0.55f, 0.8f), v);
        float side = clamp01((x - 16.5f) / 4.5f);  // light from the left
        return mix(base, rgb(0.2f, 0.3f, 0.55f), side * 0.45f);
      });
  // Canopy in front of the core.
  c.fillSdf(
      0, 0, 32, 32, [](float x, float y) { return sdSegment(x, y, 16.5f, 7.0f, 16.5f, 10.5f, 1.5f); },
      [](float, float y) {
        return mix(rgb(0.6f, 1.0f, 1.0f), rgb(0.1f, 0.35f, 0.6f), clamp01((y - 6.0f) / 5.0f));
      });

  // The core: a glowing ring around the hit centre, pulsing over the loop,
  // so the player always sees where the craft really is.
  const float pulse[3] = {1.0f, 0.7f, 0.85f};
  c.fillSdf(
      0, 0, 32, 32, [](float x, float y) { return sdCircle(x, y, 16.5f, 16.5f, 3.6f); }, edge);
  c.fillSdf(
      0, 0, 32, 32, [](float x, float y) { return std::fabs(sdCircle(x, y, 16.5f, 16.5f, 2.6f)) - 0.75f; },
      rgb(0.45f + 0.5f * pulse[frame], 1.0f, 1.0f));
  glowDot(c, 16.5f, 16.5f, 4.0f, 0.3f, 0.9f, 1.0f, 0.35f * pulse[frame]);
  return c;
}

// --- enemy ----------------------------------------------------------------

Canvas enemyCell(int frame) {
  Canvas c(32, 32);
  const float cx = 16.5f;
  const float cy = 16.5f;
  const Rgba edge = rgb(0.1f, 0.0f, 0.02f);
  // Eight spikes turning 15 degrees a cell: after three cells the star has
  // turned 45 degrees, one spike spacing, so the loop is seamless.
  const float turn = static_cast<float>(frame) * (kPi / 12.0f);
  auto spikes = [&](float x, float y) {
    float best = 1e9f;
    for (int i = 0; i < 8; ++i) {
      float a = turn + static_cast<float>(i) * (kPi / 4.0f);
      float ca = std::cos(a), sa = std::sin(a);
      float ba = a + kPi / 2.0f;
      float w = 3.2f;
      std::vector<float> tri = {cx + ca * 15.0f,
                                cy + sa * 15.0f,
                                cx + ca * 9.0f + std::cos(ba) * w,
                                cy + sa * 9.0f + std::sin(ba) * w,
                                cx + ca * 9.0f - std::cos(ba) * w,
                                cy + sa * 9.0f - std::sin(ba) * w};
      best = std::min(best, sdPolygon(x, y, tri));
    }
    return best;
  };
  outlinedShape(c, spikes, edge, 0.8f, [&](float x, float y) {
    float d = std::hypot(x - cx, y - cy);
    return mix(rgb(1.0f, 0.35f, 0.25f), rgb(0.55f, 0.05f, 0.1f), clamp01((d - 9.0f) / 6.0f));
  });

  // Armoured octagonal body, fixed.
  auto octagon = [&](float x, float y) {
    float dx = std::fabs(x - cx), dy = std::fabs(y - cy);
    float d = std::max(std::max(dx, dy), (dx + dy) * 0.70710678f);
    return d - 9.5f;
  };
  outlinedShape(c, octagon, edge, 1.0f, [&](float x, float y) {
    float v = clamp01(((y - cy) - (x - cx)) / 20.0f + 0.5f);  // lit from the top left
    return mix(rgb(0.62f, 0.16f, 0.22f), rgb(0.25f, 0.03f, 0.08f), v);
  });
  // Rivets on the rim.
  for (int i = 0; i < 8; ++i) {
    float a = static_cast<float>(i) * (kPi / 4.0f) + kPi / 8.0f;
    float rx = cx + std::cos(a) * 7.6f, ry = cy + std::sin(a) * 7.6f;
    c.fillSdf(
        0, 0, 32, 32, [&](float x, float y) { return sdCircle(x, y, rx, ry, 0.7f); },
        rgb(0.95f, 0.6f, 0.5f, 0.9f));
  }
  // Dark socket and the glowing eye, pulsing with the spin.
  c.fillSdf(
      0, 0, 32, 32, [&](float x, float y) { return sdCircle(x, y, cx, cy, 5.6f); }, rgb(0.08f, 0.0f, 0.03f));
  const float heat[3] = {1.0f, 0.75f, 0.55f};
  float h = heat[frame];
  c.fillSdf(
      0, 0, 32, 32, [&](float x, float y) { return sdCircle(x, y, cx, cy, 4.2f); },
      [&](float x, float y) {
        float d = std::hypot(x - cx, y - cy) / 4.2f;
        return mix(rgb(1.0f, 0.9f * h + 0.1f, 0.3f), rgb(0.85f, 0.05f, 0.05f), clamp01(d));
      });
  // A vertical slit pupil makes it an eye that watches the player.
  c.fillSdf(
      0, 0, 32, 32, [&](float x, float y) { return sdSegment(x, y, cx, cy - 2.6f, cx, cy + 2.6f, 0.8f); },
      rgb(0.15f, 0.0f, 0.0f));
  glowDot(c, cx, cy, 6.5f, 1.0f, 0.2f, 0.1f, 0.35f * h);
  return c;
}

// --- bullets --------------------------------------------------------------

Canvas bulletCell(int kind) {
  Canvas c(8, 8);
  const float cx = 4.0f, cy = 4.0f;
  if (kind == 0) {
    // Plain: a round red orb with a hot white core.
    c.fillSdf(
        0, 0, 8, 8, [&](float x, float y) { return sdCircle(x, y, cx, cy, 3.7f); },
        [&](float x, float y) {
          float d = std::hypot(x - cx, y - cy) / 3.7f;
          return mix(rgb(1.0f, 0.95f, 0.9f), rgb(1.0f, 0.15f, 0.2f), smoothstep(0.25f, 0.8f, d));
        });
  } else if (kind == 1) {
    // Bouncing: a green diamond with a bright centre and a dark cross cut,
    // so it reads as a hard, angular thing that rebounds.
    c.fillSdf(
        0, 0, 8, 8, [&](float x, float y) { return (std::fabs(x - cx) + std::fabs(y - cy)) * 0.7071f - 2.75f; },
        [&](float x, float y) {
          float d = (std::fabs(x - cx) + std::fabs(y - cy)) / 3.9f;
          return mix(rgb(0.9f, 1.0f, 0.85f), rgb(0.15f, 0.95f, 0.25f), smoothstep(0.15f, 0.7f, d));
        });
  } else {
    // Homing: a violet four-point star with its points to the corners (an
    // X, unlike the upright diamond), a sharp shape that seeks.
    auto star = [&](float x, float y) {
      float u = std::fabs((x - cx) - (y - cy)) * 0.70710678f;
      float v = std::fabs((x - cx) + (y - cy)) * 0.70710678f;
      float a = (u / 1.7f + v / 5.2f - 1.0f) * 1.5f;
      float b = (v / 1.7f + u / 5.2f - 1.0f) * 1.5f;
      return std::min(std::min(a, b), sdCircle(x, y, cx, cy, 2.3f));
    };
    c.fillSdf(0, 0, 8, 8, star, [&](float x, float y) {
      float d = std::hypot(x - cx, y - cy) / 3.2f;
      return mix(rgb(1.0f, 0.92f, 1.0f), rgb(0.72f, 0.3f, 1.0f), smoothstep(0.25f, 0.7f, d));
    });
  }
  return c;
}

// --- score popups ---------------------------------------------------------

struct PopupStyle {
  const char* text;
  int size;
  Rgba top;
  Rgba bottom;
  Rgba glow;
  float glowStrength;
  float glowSigma;
  int sparkles;
};

// Each tier is larger, warmer and glows more than the one before.
const PopupStyle kPopupStyles[5] = {
    {"100", 26, rgb(0.9f, 0.97f, 1.0f), rgb(0.55f, 0.75f, 1.0f), rgb(0.3f, 0.5f, 1.0f), 0.35f, 2.5f, 0},
    {"200", 30, rgb(0.9f, 1.0f, 0.9f), rgb(0.35f, 0.95f, 0.45f), rgb(0.2f, 0.9f, 0.3f), 0.5f, 3.0f, 0},
    {"300", 34, rgb(1.0f, 1.0f, 0.85f), rgb(1.0f, 0.85f, 0.2f), rgb(1.0f, 0.75f, 0.1f), 0.65f, 3.5f, 0},
    {"500", 40, rgb(1.0f, 0.95f, 0.7f), rgb(1.0f, 0.45f, 0.1f), rgb(1.0f, 0.35f, 0.05f), 0.8f, 4.0f, 2},
    {"1000", 44, rgb(1.0f, 0.95f, 1.0f), rgb(1.0f, 0.2f, 0.7f), rgb(1.0f, 0.25f, 0.65f), 1.35f, 5.0f, 4},
};

void sparkle(Canvas& c, float sx, float sy, float size) {
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      float dx = std::fabs(static_cast<float>(x) + 0.5f - sx);
      float dy = std::fabs(static_cast<float>(y) + 0.5f - sy);
      float ray =
          std::max(std::exp(-dx * 1.6f) * std::exp(-dy / size), std::exp(-dy * 1.6f) * std::exp(-dx / size));
      float core = std::exp(-(dx * dx + dy * dy) / 2.0f);
      float k = std::max(ray, core);
      if (k > 0.01f) c.addLight(x, y, 1.0f, 0.95f, 1.0f, k);
    }
  }
}

Canvas popupCell(const PopupStyle& s) {
  Canvas c(128, 64);
  // Shrink until the number and its glow fit the cell with a margin.
  int size = s.size;
  Mask text;
  const int pad = 12;
  for (;;) {
    text = renderText(kDigitFont, size, s.text, pad);
    if (text.w == 0 || (text.w <= 128 && text.h <= 64) || size <= 12) break;
    --size;
  }
  if (text.w == 0) return c;
  // Tight vertical bounds of the glyphs, to centre the ink, not the line box.
  int inkTop = text.h, inkBottom = 0;
  for (int y = 0; y < text.h; ++y) {
    for (int x = 0; x < text.w; ++x) {
      if (text.get(x, y) > 0.0f) {
        inkTop = std::min(inkTop, y);
        inkBottom = std::max(inkBottom, y);
      }
    }
  }
  int ox = (128 - text.w) / 2;
  int oy = 32 - (inkTop + inkBottom + 1) / 2;
  Mask outline = dilate(text, 2.0f);
  Mask halo = blur(dilate(text, 1.5f), s.glowSigma);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      int tx = x - ox, ty = y - oy;
      float g = halo.get(tx, ty) * s.glowStrength * 1.4f;
      if (g > 0.0f) c.addLight(x, y, s.glow.r, s.glow.g, s.glow.b, std::min(g, 1.0f));
      float o = outline.get(tx, ty);
      if (o > 0.0f) c.blend(x, y, rgb(0.05f, 0.02f, 0.1f), o);
      float f = text.get(tx, ty);
      if (f > 0.0f) {
        float t = clamp01(static_cast<float>(ty - inkTop) / static_cast<float>(std::max(1, inkBottom - inkTop)));
        c.blend(x, y, mix(s.top, s.bottom, t), f);
      }
    }
  }
  // Sparkles on the corners of the big scores.
  const float spots[4][2] = {{0.18f, 0.22f}, {0.86f, 0.78f}, {0.84f, 0.18f}, {0.14f, 0.8f}};
  for (int i = 0; i < s.sparkles; ++i) sparkle(c, spots[i][0] * 128.0f, spots[i][1] * 64.0f, 3.0f);
  return c;
}

// --- title ----------------------------------------------------------------

float hash2(int x, int y, uint32_t seed) {
  uint32_t hsh =
      static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  hsh = (hsh ^ (hsh >> 13)) * 1274126177u;
  hsh ^= hsh >> 16;
  return static_cast<float>(hsh & 0xFFFFFFu) / 16777216.0f;
}

float valueNoise(float x, float y, uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  float ux = fx * fx * (3.0f - 2.0f * fx), uy = fy * fy * (3.0f - 2.0f * fy);
  float a = hash2(ix, iy, seed), b = hash2(ix + 1, iy, seed);
  float c = hash2(ix, iy + 1, seed), d = hash2(ix + 1, iy + 1, seed);
  return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uy;
}

float fbm(float x, float y, uint32_t seed) {
  float sum = 0.0f, amp = 0.5f;
  for (int o = 0; o < 6; ++o) {
    sum += valueNoise(x, y, seed + static_cast<uint32_t>(o)) * amp;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    amp *= 0.5f;
  }
  return sum;
}

// 1 far from the text zones, 0 inside them, smooth in between.
float calmness(float x, float y) {
  float k = 1.0f;
  for (const Zone& z : kTitleTextZones) {
    float cx = 0.5f * static_cast<float>(z.x0 + z.x1), cy = 0.5f * static_cast<float>(z.y0 + z.y1);
    float d = sdBox(x, y, cx, cy, 0.5f * static_cast<float>(z.x1 - z.x0), 0.5f * static_cast<float>(z.y1 - z.y0));
    k = std::min(k, smoothstep(-4.0f, 40.0f, d));
  }
  return k;
}

void drawTitleBackdrop(Canvas& c) {
  const int W = c.width(), H = c.height();
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      float v = fy / static_cast<float>(H);
      Rgba sky = mix(rgb(0.01f, 0.015f, 0.06f), rgb(0.04f, 0.01f, 0.08f), v);
      // Two nebula layers along a diagonal band, warped by noise.
      float warp = fbm(fx / 160.0f, fy / 160.0f, 7u);
      float n1 = fbm(fx / 120.0f + warp * 1.5f, fy / 120.0f, 11u);
      float n2 = fbm(fx / 90.0f, fy / 90.0f + warp * 1.2f, 23u);
      float band = std::exp(-std::pow((fy - 0.45f * fx - 60.0f) / 170.0f, 2.0f));
      float band2 = std::exp(-std::pow((fy + 0.35f * fx - 430.0f) / 150.0f, 2.0f));
      float calm = calmness(fx, fy);
      float neb1 = smoothstep(0.38f, 0.85f, n1) * band * (0.25f + 0.75f * calm);
      float neb2 = smoothstep(0.42f, 0.9f, n2) * band2 * (0.25f + 0.75f * calm);
      Rgba p = sky;
      p.r += neb1 * 0.42f + neb2 * 0.05f;
      p.g += neb1 * 0.06f + neb2 * 0.2f;
      p.b += neb1 * 0.5f + neb2 * 0.38f;
      // Inside the text zones the backdrop is pulled down to a dark, flat tone.
      float dark = 0.35f + 0.65f * calm;
      p.r *= dark;
      p.g *= dark;
      p.b *= dark;
      p.a = 1.0f;
      c.at(x, y) = p;
    }
  }
  // Stars: many faint, a few bright with cross flares; none in the zones.
  Random rnd(20240611u);
  for (int i = 0; i < 650; ++i) {
    float sx = rnd.range(0.0f, static_cast<float>(W)), sy = rnd.range(0.0f, static_cast<float>(H));
    float mag = rnd.unit();
    float bright = 0.15f + 0.85f * mag * mag * mag;
    float tint = rnd.unit();
    float calm = calmness(sx, sy);
    if (calm < 0.05f) continue;
    bright *= calm;
    Rgba col =
        tint < 0.3f ? rgb(0.75f, 0.85f, 1.0f) : (tint < 0.45f ? rgb(1.0f, 0.85f, 0.7f) : rgb(1.0f, 1.0f, 1.0f));
    float radius = 0.5f + 1.3f * mag * mag * mag * mag;
    int x0 = static_cast<int>(sx) - 8, y0 = static_cast<int>(sy) - 8;
    for (int y = y0; y <= y0 + 16; ++y) {
      for (int x = x0; x <= x0 + 16; ++x) {
        float dx = static_cast<float>(x) + 0.5f - sx, dy = static_cast<float>(y) + 0.5f - sy;
        float d2 = dx * dx + dy * dy;
        float k = std::exp(-d2 / (radius * radius)) * bright;
        if (mag > 0.93f) {
          float adx = std::fabs(dx), ady = std::fabs(dy);
          k += bright * 0.6f *
               (std::exp(-ady * 2.5f) * std::exp(-adx / 3.0f) + std::exp(-adx * 2.5f) * std::exp(-ady / 3.0f));
        }
        if (k > 0.003f) c.addLight(x, y, col.r, col.g, col.b, std::min(k, 1.0f));
      }
    }
  }
  // A planet's rim low on the screen, lit from above, under the bottom zone.
  const float pcx = 330.0f, pcy = 1150.0f, pr = 735.0f;
  for (int y = 380; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      float d = std::hypot(fx - pcx, fy - pcy) - pr;
      if (d < 0.5f) {
        float cover = clamp01(0.5f - d);
        float depth = clamp01(-d / 60.0f);
        Rgba surf = mix(rgb(0.1f, 0.18f, 0.35f), rgb(0.01f, 0.015f, 0.04f), std::sqrt(depth));
        float bands = 0.5f + 0.5f * std::sin(fy * 0.35f + fbm(fx / 60.0f, fy / 20.0f, 41u) * 6.0f);
        surf.r += 0.02f * bands * (1.0f - depth);
        surf.b += 0.05f * bands * (1.0f - depth);
        c.blend(x, y, surf, cover);
      }
      // Atmosphere: a thin cyan rim and a soft haze above it.
      float rim = std::exp(-std::fabs(d) / 2.0f) * 0.8f + std::exp(-std::max(d, 0.0f) / 14.0f) * 0.25f;
      rim *= calmness(fx, fy) * 0.8f + 0.2f;
      if (rim > 0.003f) c.addLight(x, y, 0.35f, 0.75f, 1.0f, rim);
    }
  }
}

void drawLogo(Canvas& c) {
  const int pad = 30;
  Mask text = renderText(kLogoFont, 118, "Velsora", pad);
  if (text.w == 0) return;
  int inkTop = text.h, inkBottom = 0;
  for (int y = 0; y < text.h; ++y) {
    for (int x = 0; x < text.w; ++x) {
      if (text.get(x, y) > 0.0f) {
        inkTop = std::min(inkTop, y);
        inkBottom = std::max(inkBottom, y);
      }
    }
  }
  // The ink sits between the menu and the ranking hint: from y 212 down.
  const int ox = (c.width() - text.w) / 2;
  const int oy = 212 - inkTop;
  const float inkH = static_cast<float>(inkBottom - inkTop);
  Mask outline = dilate(text, 3.0f);
  Mask haloWide = blur(outline, 14.0f);
  Mask haloNear = blur(outline, 4.0f);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      int tx = x - ox, ty = y - oy;
      float hw = haloWide.get(tx, ty), hn = haloNear.get(tx, ty);
      if (hw > 0.0f) c.addLight(x, y, 0.55f, 0.15f, 1.0f, std::min(1.0f, hw * 0.7f));
      if (hn > 0.0f) c.addLight(x, y, 0.2f, 0.6f, 1.0f, std::min(1.0f, hn * 0.6f));
      float o = outline.get(tx, ty);
      if (o > 0.0f) c.blend(x, y, rgb(0.03f, 0.01f, 0.08f), o);
      float f = text.get(tx, ty);
      if (f > 0.0f) {
        float t = clamp01(static_cast<float>(ty - inkTop) / inkH);
        // Chrome-like gradient: white top, cyan middle, violet bottom, with a
        // bright horizon line across the letters.
        Rgba col = t < 0.5f ? mix(rgb(1.0f, 1.0f, 1.0f), rgb(0.45f, 0.9f, 1.0f), t / 0.5f)
                            : mix(rgb(0.25f, 0.35f, 0.95f), rgb(0.75f, 0.3f, 1.0f), (t - 0.5f) / 0.5f);
        float horizon = std::exp(-std::pow((t - 0.5f) / 0.03f, 2.0f));
        col = mix(col, rgb(1.0f, 1.0f, 1.0f), horizon * 0.8f);
        c.blend(x, y, col, f);
      }
    }
  }
  // A lens flare streak through the logo's middle.
  const float fy = static_cast<float>(oy + inkTop) + inkH * 0.5f;
  const float fx = 330.0f;
  for (int y = static_cast<int>(fy) - 6; y <= static_cast<int>(fy) + 6; ++y) {
    for (int x = 20; x < c.width() - 20; ++x) {
      float dx = std::fabs(static_cast<float>(x) + 0.5f - fx) / 300.0f;
      float dy = std::fabs(static_cast<float>(y) + 0.5f - fy);
      float k = std::exp(-dy * dy / 1.5f) * (1.0f - dx * dx) * 0.5f;
      if (k > 0.003f) c.addLight(x, y, 0.7f, 0.85f, 1.0f, k);
    }
  }

  // A quiet tag line under the logo.
  Mask tag = renderText(kDigitFont, 13, "D O D G E   \xC2\xB7   G R A Z E   \xC2\xB7   S U R V I V E", 2);
  if (tag.w == 0) return;
  const int tx0 = (c.width() - tag.w) / 2;
  const int ty0 = 318;
  for (int y = 0; y < tag.h; ++y) {
    for (int x = 0; x < tag.w; ++x) {
      float a = tag.get(x, y);
      if (a > 0.0f) c.blend(tx0 + x, ty0 + y, rgb(0.7f, 0.65f, 0.95f), a * 0.85f);
    }
  }
}

}  // namespace

Canvas makeCharaSheet() {
  Canvas sheet(96, 160);
  for (int f = 0; f < 3; ++f) {
    sheet.drawOver(playerCell(f), 32 * f, 0);
    sheet.drawOver(enemyCell(f), 32 * f, 128);
  }
  return sheet;
}

Canvas makePlayerCell(int frame) { return playerCell(frame); }
Canvas makeBulletCell(int kind) { return bulletCell(kind); }

Canvas makeBulletSheet() {
  Canvas sheet(24, 8);
  for (int k = 0; k < 3; ++k) sheet.drawOver(bulletCell(k), 8 * k, 0);
  return sheet;
}

Canvas makeEffectSheet() {
  Canvas sheet(128, 384);
  for (int i = 0; i < 5; ++i) sheet.drawOver(popupCell(kPopupStyles[i]), 0, 64 + 64 * i);
  return sheet;
}

Canvas makeTitle() {
  Canvas c(640, 480);
  drawTitleBackdrop(c);
  drawLogo(c);
  // Keep the picture opaque everywhere: the game draws it with transparency on.
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) c.at(x, y).a = 1.0f;
  }
  return c;
}

}  // namespace assetgen
