// qn-artview: renders one sprite, or a contact sheet of every sprite, of the
// cooked art pack to a PNG on the CPU, for looking at the art.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "shooter/art/art.h"
#include "shooter/data/file_bytes.h"
#include "vector_art/lib/aligned_bytes.h"
#include "vector_art/shape/outline.h"
#include "vector_art/slug/bands.h"
#include "tools/artview/raster.h"

using namespace qn;

namespace {

// Turns pack sprites into float RGBA images whose colour is already multiplied by alpha, then
// flattens them onto a background as 8-bit RGB. main() reads the options, takes the built-in pack
// or a file, parses it, and goes one of three ways: mock scene, single sprite or contact sheet.
// Each of those ends in write_png(). bench() branches off while options are still being read, and
// times the built-in pack without writing an image. The drawing helpers take the parsed pack by
// const reference and composite in call order, so later sprites land on earlier ones.
constexpr std::uint64_t kMaxPackBytes = 256ull << 20;

// Returns 2 for main() to pass on, so a bad command line can be told from a failed run, which
// exits with 1.
int usage() {
  std::fprintf(stderr, "usage: qn-artview --out FILE [--sprite NAME | --match TEXT | --mock] [--scale K] [--pack FILE]\n"
               "       qn-artview --bench\n");
  return 2;
}

bool write_png(const std::string& path, const RasterImage& img, const float bg[3]) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this must be set before the writing calls
  // below. They have no return values to check.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(img.width) * 3);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const float* p = &img.rgba[(size_t(y) * img.width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // Colour is already multiplied by alpha, so only the background is weighted by what the
        // sprite leaves uncovered. With colour 0.25, alpha 0.5 and background 0.08 this gives 0.25
        // + 0.04 = 0.29, stored as 74.
        float v = std::min(p[c], 1.0f) + bg[c] * (1 - std::min(p[3], 1.0f));
        row[size_t(x) * 3 + c] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only on close, so a full disk can first show up here; the
  // result has to count as part of the write.
  return std::fclose(f) == 0;
}

// Draws a label with the pack's own small_text glyphs (upper case only).
void label(const ArtPack& pack, RasterImage& img, int x, int y, const std::string& text) {
  for (char ch : text) {
    unsigned char c = (unsigned char)std::toupper((unsigned char)ch);
    // Glyphs are numbered from the space character: 'a' becomes 'A' (0x41) and looks up
    // font/small_text/033. Characters outside this range draw nothing.
    if (c >= 0x20 && c < 0x60) {
      char name[32];
      std::snprintf(name, sizeof name, "font/small_text/%03u", unsigned(c - 0x20));
      SpriteLookup l = find_sprite(pack, name);
      if (l.found && pack.sprite(l.index).layer_count > 0) {
        RasterView v;
        v.x0 = 0, v.y0 = 0, v.scale = 1, v.width = 8, v.height = 8;
        blit_over(img, raster_sprite(pack, l.index, v), x, y);
      }
    }
    // Advances even when no glyph was drawn, so text is always 8 pixels per character. The
    // centring in main() depends on that width.
    x += 8;
  }
}

// Sizes a view to the sprite's bounds plus a margin on each side. max_px lowers the scale but
// never raises it, and a value of 0 or less means no cap. The cap leaves out the margin: for 192
// by 100 units, scale 4 and max_px 96, the scale drops to 0.5 and the image is 96 by 50 before
// margins.
RasterImage render_fit(const ArtPack& pack, uint32_t id, float scale, int margin, int max_px) {
  const SpriteRecord& s = pack.sprite(id);
  // At least one unit each way, so an empty or flat sprite neither divides by zero below nor
  // yields an image with no pixels.
  float w = std::max(s.bounds[2] - s.bounds[0], 1.0f), h = std::max(s.bounds[3] - s.bounds[1], 1.0f);
  if (max_px > 0) scale = std::min(scale, float(max_px) / std::max(w, h));
  RasterView v;
  v.scale = scale;
  v.width = int(std::ceil(w * scale)) + 2 * margin;
  v.height = int(std::ceil(h * scale)) + 2 * margin;
  // The view origin is in sprite units, so the pixel margin is divided by the scale.
  v.x0 = s.bounds[0] - margin / scale;
  v.y0 = s.bounds[1] - margin / scale;
  v.line_width_px = 1;
  return raster_sprite(pack, id, v);
}

// Draws a sprite into img at a canvas point, scaled, tinted (ARGB), over or
// added.
void place(const ArtPack& pack, RasterImage& img, float k, const char* name, float x, float y, float s,
           uint32_t tint = 0xFFFFFFFF, bool additive = false) {
  // A name the pack lacks is skipped silently, so the mock scene still renders with a partial
  // pack.
  SpriteLookup l = find_sprite(pack, name);
  if (!l.found) return;
  const SpriteRecord& r = pack.sprite(l.index);
  RasterView v;
  v.scale = s * k;
  // Rounds outward to whole canvas pixels so no edge is cut off. With k 2, s 1, x 10 and bounds
  // -3.2 to 3.2, the span 13.6 to 26.4 becomes pixels 13 to 27.
  int x0 = int(std::floor((x + r.bounds[0] * s) * k)), y0 = int(std::floor((y + r.bounds[1] * s) * k));
  int x1 = int(std::ceil((x + r.bounds[2] * s) * k)), y1 = int(std::ceil((y + r.bounds[3] * s) * k));
  v.width = std::max(1, x1 - x0), v.height = std::max(1, y1 - y0);
  // Maps the rounded corner back to sprite units, which keeps the fraction lost in rounding: in
  // the same example 13 / 2 - 10 = -3.5. Using the bounds directly would shift the sprite by part
  // of a pixel.
  v.x0 = (x0 / k - x) / s, v.y0 = (y0 / k - y) / s;
  RasterImage sp = raster_sprite(pack, l.index, v);
  const float ta = float(tint >> 24) / 255, tc[3] = {float((tint >> 16) & 255) / 255, float((tint >> 8) & 255) / 255,
                                                    float(tint & 255) / 255};
  for (int j = 0; j < sp.height; ++j)
    for (int i = 0; i < sp.width; ++i) {
      int dx = x0 + i, dy = y0 + j;
      // Sprites may hang over the canvas edge; pixels outside are dropped before the index is
      // formed.
      if (dx < 0 || dy < 0 || dx >= img.width || dy >= img.height) continue;
      const float* p = &sp.rgba[(size_t(j) * sp.width + i) * 4];
      float* d = &img.rgba[(size_t(dy) * img.width + dx) * 4];
      // Tint alpha scales the colour as well as the alpha, keeping the result premultiplied. For
      // 0xC0FF8800 the factors are about 0.75 for alpha and 0.75, 0.40 and 0 for red, green and
      // blue.
      float c[4] = {p[0] * tc[0] * ta, p[1] * tc[1] * ta, p[2] * tc[2] * ta, p[3] * ta};
      for (int q = 0; q < 4; ++q) d[q] = additive ? std::min(d[q] + c[q], 1.0f) : c[q] + d[q] * (1 - c[3]);
    }
}

// A made-up battle moment for judging how the art reads together.
RasterImage mock_battle(const ArtPack& pack, float k) {
  RasterImage img;
  img.width = int(640 * k), img.height = int(480 * k);
  img.rgba.assign(size_t(img.width) * img.height * 4, 0.0f);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // Grid lines fall every 32 scene units and are one unit thick, so they are 4 pixels wide at
      // k = 4.
      bool grid = int(x / k) % 32 == 0 || int(y / k) % 32 == 0;
      float* d = &img.rgba[(size_t(y) * img.width + x) * 4];
      // The canvas starts opaque and both blend modes keep it so; the background given to
      // write_png() therefore never shows in this scene.
      d[0] = 0.0f, d[1] = grid ? 0.16f : 0.05f, d[2] = grid ? 0.17f : 0.06f, d[3] = 1;
    }
  // Opaque green: as a multiplier it removes red and blue and keeps only each sprite's green
  // channel.
  const uint32_t boss = 0xFF00FF00;
  place(pack, img, k, "add0_027", 250, 150, 1, 0xC0FF8800, true);
  place(pack, img, k, "enm0_002", 250, 150, 1, boss);
  place(pack, img, k, "enm0_004", 390, 150, 1, boss);
  place(pack, img, k, "enm0_016", 200, 210, 1, boss);
  place(pack, img, k, "enm0_017", 440, 210, 1, boss);
  place(pack, img, k, "enm0_020", 250, 150, 1, boss);
  place(pack, img, k, "enm0_001", 320, 120, 1, boss);
  place(pack, img, k, "sys0_032", 320, 120, 1, boss);
  place(pack, img, k, "sys0_048", 200, 240, 1);
  place(pack, img, k, "sys0_049", 440, 240, 1);
  place(pack, img, k, "sys0_050", 250, 195, 1);
  place(pack, img, k, "sys0_051", 390, 195, 1);
  place(pack, img, k, "sys0_054", 320, 200, 1);
  for (int i = 0; i < 12; ++i) {
    float a = float(i) / 12 * 6.2832f;
    place(pack, img, k, "sys0_064", 320 + 90 * std::cos(a), 260 + 60 * std::sin(a), 1);
  }
  for (int i = 0; i < 6; ++i) place(pack, img, k, "sys0_065", 180 + 30 * i, 300 + 8 * i, 1);
  for (int i = 0; i < 5; ++i) place(pack, img, k, "sys0_066", 470 - 10 * i, 280 + 25 * i, 1);
  place(pack, img, k, "sys0_067", 260, 330, 1);
  place(pack, img, k, "sys0_072", 400, 330, 1);
  for (int i = 0; i < 8; ++i) place(pack, img, k, "add0_020", 560, 60 + 42 * i, 1, 0xFFFFFFFF, true);
  place(pack, img, k, "add0_016", 560, 40, 1.5f, 0xFFFFFFFF, true);
  place(pack, img, k, "add0_025", 140, 250, 1, 0xFFFFFFFF, true);
  place(pack, img, k, "add0_025", 160, 270, 1, 0xFFFFFFFF, true);
  place(pack, img, k, "sys0_019", 200, 250, 1);
  place(pack, img, k, "sys0_024", 215, 236, 1);
  place(pack, img, k, "sys0_024", 188, 262, 1);
  place(pack, img, k, "sys0_001", 320, 420, 1);
  place(pack, img, k, "add0_008", 320, 420, 1, 0xFFFFFFFF, true);
  for (int i = 0; i < 3; ++i) {
    place(pack, img, k, "sys0_002", 312 + 8 * i, 370 - 30 * i, 1, 0xFFFFFFFF, true);
    place(pack, img, k, "sys0_002", 316 + 8 * i, 300 - 30 * i, 1, 0xFFFFFFFF, true);
  }
  place(pack, img, k, "add0_001", 322, 175, 0.8f, 0xFFFFFFFF, true);
  return img;
}

// Times the operations the game runs on the pack: validation, name lookup,
// and cooking dynamic shapes (shape_to_outline + build_bands) as the renderer
// does each frame for shapes it has not cooked yet.
template <class F>
double ns_per_op(F&& f, int reps) {
  // A steady clock is unaffected by system time changes. The result is a mean that includes the
  // loop's own cost, and reps must not be zero.
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

int bench() {
  std::span<const uint8_t> blob = builtin_art_blob();
  // Volatile, so the compiler has to keep the timed results instead of dropping the work as
  // unused.
  volatile uint32_t sink = 0;
  double parse = ns_per_op([&] { sink = sink + parse_art_pack(blob).value().sprite_count; }, 200000);
  const ArtPack pack = parse_art_pack(blob).value();
  std::vector<std::string> names;
  // Names are copied out beforehand so that the timed lookup covers find_sprite() and not the
  // making of strings.
  for (uint32_t i = 0; i < pack.sprite_count; ++i) names.emplace_back(sprite_name(pack, i));
  size_t k = 0;
  double lookup = ns_per_op([&] { sink = sink + find_sprite(pack, names[k++ % names.size()]).index; }, 1000000);
  std::vector<float> fan = {0, 0}, strip;
  // Runs to 64 inclusive: the last rim point repeats the first to close the circle. The centre
  // plus 65 rim points make 64 triangles, three edges each, hence the 192 curves printed below.
  for (int i = 0; i <= 64; ++i) {
    float a = float(i) / 64 * 6.2832f;
    fan.push_back(100 * std::cos(a)), fan.push_back(100 * std::sin(a));
  }
  for (int i = 0; i < 100; ++i) strip.push_back(float(i) * 6), strip.push_back(30 * std::sin(float(i) * 0.3f));
  // Points are stored as x, y pairs, so the count is half the float count. A fresh target for each
  // call keeps one repetition's output from piling onto the next.
  auto cook = [&](Topology t, const std::vector<float>& p) {
    CookTarget target;
    Outline o = shape_to_outline(t, p.data(), p.size() / 2);
    sink = sink + build_bands(target, o, 1.0f).hbands;
  };
  double fan_ns = ns_per_op([&] { cook(Topology::TriangleFan, fan); }, 5000);
  double strip_ns = ns_per_op([&] { cook(Topology::LineStrip, strip); }, 5000);
  std::printf("parse_art_pack: %.0f ns\nfind_sprite: %.0f ns\n", parse, lookup);
  std::printf("cook 64-triangle fan (192 curves): %.1f us\ncook 99-segment line strip (396 edges): %.1f us\n",
              fan_ns / 1000, strip_ns / 1000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, sprite, pack_path, match;
  bool mock = false;
  float scale = 4;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--bench") return bench();
    if (a == "--mock") {
      mock = true;
      continue;
    }
    // The remaining options all take a value, so one in last place is an error. Flags without a
    // value must be tested above this line.
    if (i + 1 >= argc) return usage();
    if (a == "--out") out = argv[++i];
    else if (a == "--sprite") sprite = argv[++i];
    else if (a == "--scale") scale = std::strtof(argv[++i], nullptr);
    else if (a == "--pack") pack_path = argv[++i];
    else if (a == "--match") match = argv[++i];
    else return usage();
  }
  // Written as a negated range so that NaN fails too. Text that is not a number parses as 0 and is
  // also refused.
  if (out.empty() || !(scale > 0 && scale <= 64)) return usage();

  // Declared out here because blob is only a view: these bytes must outlive the block that reads
  // the file, where f is destroyed.
  AlignedBytes file_bytes;
  std::span<const uint8_t> blob = builtin_art_blob();
  if (!pack_path.empty()) {
    // Regular files only and bounded: a FIFO or a device must not block or
    // fill memory.
    FileRead f = read_file_bounded(pack_path, kMaxPackBytes);
    if (f.status != FileRead::Status::Ok) {
      // The size in this message is fixed text; change it together with kMaxPackBytes.
      const char* why = f.status == FileRead::Status::NotRegular ? "not a regular file"
                        : f.status == FileRead::Status::TooLarge ? "larger than 256 MiB"
                                                                 : f.error.c_str();
      std::fprintf(stderr, "ERROR: cannot read %s: %s\n", pack_path.c_str(), why);
      return 1;
    }
    file_bytes = aligned_copy(f.bytes);
    blob = file_bytes;
  }
  ParsedArtPack parsed = parse_art_pack(blob);
  if (!parsed) {
    std::fprintf(stderr, "ERROR: %s\n", parsed.error().display().c_str());
    return 1;
  }
  const ArtPack& pack = parsed.value();
  const float bg[3] = {0.03f, 0.08f, 0.09f};  // the arena's dark teal

  // Mock wins over --sprite, and --sprite wins over --match, whatever their order on the command
  // line.
  if (mock) {
    RasterImage img = mock_battle(pack, scale);
    if (!write_png(out, img, bg)) return 1;
    return 0;
  }

  if (!sprite.empty()) {
    SpriteLookup l = find_sprite(pack, sprite);
    if (!l.found) {
      std::fprintf(stderr, "ERROR: no sprite %s\n", sprite.c_str());
      return 1;
    }
    RasterImage img = render_fit(pack, l.index, scale, 8, 4096);
    if (!write_png(out, img, bg)) return 1;
    return 0;
  }

  // The contact sheet: every sprite, or those whose name contains --match.
  std::vector<uint32_t> ids;
  for (uint32_t id = 0; id < pack.sprite_count; ++id)
    if (match.empty() || sprite_name(pack, id).find(match) != std::string_view::npos) ids.push_back(id);
  const int tile_w = 152, tile_h = 124, cols = 14, fit = 96;
  // Rounds up, so 15 sprites take (15 + 13) / 14 = 2 rows. No matches give 0 rows, and the sheet
  // then keeps one blank row because an image needs some height.
  const int rows = int((ids.size() + cols - 1) / cols);
  RasterImage sheet;
  sheet.width = cols * tile_w, sheet.height = std::max(rows, 1) * tile_h;
  sheet.rgba.assign(size_t(sheet.width) * sheet.height * 4, 0.0f);
  for (size_t k = 0; k < ids.size(); ++k) {
    const uint32_t id = ids[k];
    int tx = int(k % cols) * tile_w, ty = int(k / cols) * tile_h;
    // Here scale is an upper limit: at 4, sprites over 24 units on their longer side are shrunk to
    // fit 96 pixels, while smaller ones keep their relative sizes.
    RasterImage img = render_fit(pack, id, scale, 0, fit);
    blit_over(sheet, img, tx + (tile_w - img.width) / 2, ty + 4 + (fit - img.height) / 2);
    std::string name(sprite_name(pack, id));
    // Centres the name near the tile's bottom, below the sprite area that ends at 100. Nineteen
    // characters fill the 152 pixels; a longer name starts at the tile's left edge, not inside the
    // tile before it.
    label(pack, sheet, tx + std::max(0, (tile_w - int(name.size()) * 8) / 2), ty + tile_h - 16, name);
  }
  if (!write_png(out, sheet, bg)) return 1;
  std::printf("qn-artview: %zu sprites\n", ids.size());
  return 0;
}
