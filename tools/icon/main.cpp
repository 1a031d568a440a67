// qn-icon: draws the program's window icon from the built-in art pack on the
// CPU: the player ship, nose up, with a soft cyan glow on the arena's dark
// teal. Writes a 256x256 opaque RGBA PNG with a single IDAT chunk, which is
// committed as art/icon.png and embedded in the program.
//   qn-icon --out art/icon.png
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shooter/art/art.h"
#include "tools/artview/raster.h"

using namespace qn;

namespace {

constexpr int kSize = 256;

// Separable box blur, three passes (close to a Gaussian), of one channel.
std::vector<float> blur(std::vector<float> a, int radius) {
  std::vector<float> tmp(a.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int dir = 0; dir < 2; ++dir) {
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          float sum = 0;
          for (int k = -radius; k <= radius; ++k) {
            int xx = dir == 0 ? std::clamp(x + k, 0, kSize - 1) : x;
            int yy = dir == 1 ? std::clamp(y + k, 0, kSize - 1) : y;
            sum += a[size_t(yy) * kSize + xx];
          }
          tmp[size_t(y) * kSize + x] = sum / float(2 * radius + 1);
        }
      a.swap(tmp);
    }
  }
  return a;
}

bool write_icon(const std::string& path, const std::vector<uint8_t>& rgba) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  // One IDAT: the whole compressed stream fits this buffer.
  png_set_compression_buffer_size(png, 1 << 20);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kSize; ++y) png_write_row(png, rgba.data() + size_t(y) * kSize * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) out = argv[++i];
  if (out.empty()) {
    std::fprintf(stderr, "usage: qn-icon --out FILE\n");
    return 2;
  }
  ParsedArtPack parsed = parse_art_pack(builtin_art_blob());
  if (!parsed) {
    std::fprintf(stderr, "ERROR: %s\n", parsed.error().display().c_str());
    return 1;
  }
  const ArtPack& pack = parsed.value();
  SpriteLookup ship = find_sprite(pack, "sys0_001");
  if (!ship.found) {
    std::fprintf(stderr, "ERROR: no player ship sprite\n");
    return 1;
  }
  // The ship's 32-unit cell fills most of the icon, centred on its bounds.
  const SpriteRecord& r = pack.sprite(ship.index);
  const float cx = (r.bounds[0] + r.bounds[2]) / 2, cy = (r.bounds[1] + r.bounds[3]) / 2;
  RasterView v;
  v.scale = 196.0f / std::max(r.bounds[2] - r.bounds[0], r.bounds[3] - r.bounds[1]);
  v.width = kSize, v.height = kSize;
  v.x0 = cx - kSize / 2 / v.scale;
  v.y0 = cy - kSize / 2 / v.scale;
  v.line_width_px = 2;
  v.subrows = 16;
  RasterImage img = raster_sprite(pack, ship.index, v);

  std::vector<float> alpha(size_t(kSize) * kSize);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = std::min(img.rgba[i * 4 + 3], 1.0f);
  std::vector<float> glow = blur(alpha, 9);

  std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      size_t i = size_t(y) * kSize + x;
      // The arena's dark teal, lighter towards the middle.
      float dx = (x + 0.5f) / kSize - 0.5f, dy = (y + 0.5f) / kSize - 0.5f;
      float t = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) * 1.6f, 0.0f, 1.0f);
      float bg[3] = {0.02f + 0.03f * t, 0.05f + 0.10f * t, 0.07f + 0.12f * t};
      float g = std::min(glow[i] * 0.9f, 0.8f);
      const float glow_colour[3] = {0.24f, 0.90f, 1.0f};  // the ship's cyan
      const float* p = &img.rgba[i * 4];
      float a = std::min(p[3], 1.0f);
      for (int c = 0; c < 3; ++c) {
        float under = bg[c] + glow_colour[c] * g * (1 - bg[c]);
        float value = std::min(p[c], 1.0f) + under * (1 - a);
        rgba[i * 4 + c] = uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
      }
      rgba[i * 4 + 3] = 255;
    }
  if (!write_icon(out, rgba)) {
    std::fprintf(stderr, "ERROR: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
