// libpng does the file format; here are only the pixel conversion and the
// encoder settings that keep the output reproducible: the Paeth filter on
// every row (no per-row heuristic), zlib level 9 with the default strategy,
// and the whole image in one IDAT chunk.
#include "tools/assetgen/png.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace assetgen {

namespace {

uint8_t toByte(float v) {
  float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  return static_cast<uint8_t>(std::lround(c * 255.0f));
}

std::vector<uint8_t> toRgba8(const Canvas& canvas) {
  const size_t w = static_cast<size_t>(canvas.width());
  std::vector<uint8_t> out(w * static_cast<size_t>(canvas.height()) * 4u);
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const Rgba& p = canvas.at(x, y);
      uint8_t* o = &out[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4u];
      uint8_t a = toByte(p.a);
      // Fully transparent pixels are stored as 0,0,0,0 so the colour of
      // nothing cannot bleed in when a renderer filters the picture.
      if (a == 0) continue;
      o[0] = toByte(p.r);
      o[1] = toByte(p.g);
      o[2] = toByte(p.b);
      o[3] = a;
    }
  }
  return out;
}

// libpng reports errors by longjmp back to the setjmp below, so this
// function holds only plain data: the jump skips no destructor.
bool encode(std::FILE* file, png_bytep* rows, png_uint_32 width, png_uint_32 height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_compression_level(png, Z_BEST_COMPRESSION);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  // One buffer large enough for the whole compressed image: one IDAT chunk.
  png_set_compression_buffer_size(png, height * (width * 4u + 1u) + 1024u);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const std::string& path, const Canvas& canvas) {
  std::vector<uint8_t> pixels = toRgba8(canvas);
  std::vector<png_bytep> rows(static_cast<size_t>(canvas.height()));
  const size_t stride = static_cast<size_t>(canvas.width()) * 4u;
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * stride;

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = encode(file, rows.data(), static_cast<png_uint_32>(canvas.width()),
                   static_cast<png_uint_32>(canvas.height()));
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::fprintf(stderr, "assetgen: writing %s failed\n", path.c_str());
  return ok;
}

}  // namespace assetgen
