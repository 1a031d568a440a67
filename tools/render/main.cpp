// qn-render: draws a canvas offscreen through the renderer and writes a PNG,
// or times it. Canvases: the contact sheet of every built-in sprite, a
// canvas text file, or a busy battle-like canvas for benchmarks.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/gfx/gpu/bring_up.h"
#include "engine/gfx/gpu/renderer.h"
#include "engine/image/png.h"
#include "shooter/art/art.h"
#include "tools/render/canvas_text.h"

namespace qn {
namespace {

const char* USAGE =
    "usage: qn-render (--contact-sheet | --busy | CANVAS.txt) [--size WxH] (--out FILE.png | --bench SECONDS)\n"
    "       [--no-analytic]\n";

// Every sprite of the pack on a grid, each scaled into its cell.
Canvas contact_sheet(const ArtPack& pack, float width, float height) {
  Canvas c;
  c.clear();
  c.size = {width, height};
  c.clear_color = 0xFF14242Cu;
  const uint32_t n = pack.sprite_count;
  const uint32_t cols = std::max(1u, static_cast<uint32_t>(std::ceil(std::sqrt(n * width / height))));
  const uint32_t rows = (n + cols - 1) / cols;
  const float cell = std::min(width / cols, height / std::max(rows, 1u));
  for (uint32_t i = 0; i < n; ++i) {
    const SpriteRecord& s = pack.sprites[i];
    const float bw = s.bounds[2] - s.bounds[0], bh = s.bounds[3] - s.bounds[1];
    const float k = std::max(bw, bh) > 0 ? 0.85f * cell / std::max(bw, bh) : 1.0f;
    const float cx = (static_cast<float>(i % cols) + 0.5f) * cell, cy = (static_cast<float>(i / cols) + 0.5f) * cell;
    Transform t = Transform::scaling(k, k);
    t.m[6] = cx - k * (s.bounds[0] + s.bounds[2]) / 2;
    t.m[7] = cy - k * (s.bounds[1] + s.bounds[3]) / 2;
    c.push_sprite(i, t, 0xFFFFFFFFu, BlendMode::Normal);
  }
  return c;
}

// A battle-like frame: a few hundred sprites, line shapes and small fills
// over a 640x480 view; the same every run.
Canvas busy_canvas(const ArtPack& pack) {
  Canvas c;
  c.clear();
  c.clear_color = 0xFF000000u;
  uint32_t seed = 12345;
  auto rnd = [&]() {
    seed = seed * 214013u + 2531011u;
    return (seed >> 16) & 0x7fff;
  };
  // Game sprites when the pack has them, else whatever has layers.
  std::vector<uint32_t> pool, any;
  for (uint32_t i = 0; i < pack.sprite_count; ++i) {
    if (pack.sprites[i].layer_count == 0) continue;
    std::string_view name = sprite_name(pack, i);
    any.push_back(i);
    if (name.substr(0, 5) != "font/" && name.substr(0, 6) != "shape/") pool.push_back(i);
  }
  if (pool.size() < 20) pool = any;
  // A battle has a few big pieces (the boss) and many small ones (shots,
  // bullets, sparks).
  std::vector<uint32_t> small, big;
  for (uint32_t id : pool) {
    const float* b = pack.sprites[id].bounds;
    (std::max(b[2] - b[0], b[3] - b[1]) <= 48 ? small : big).push_back(id);
  }
  if (small.empty()) small = pool;
  if (big.empty()) big = pool;
  // Background grid lines.
  for (int i = 0; i <= 16; ++i) {
    const Vec2 h[2] = {{0, i * 30.0f}, {640, i * 30.0f}};
    const Vec2 v[2] = {{i * 40.0f, 0}, {i * 40.0f, 480}};
    c.push_shape(Topology::LineList, Transform::identity(), h, 0xFF1A4A50u, BlendMode::Normal);
    c.push_shape(Topology::LineList, Transform::identity(), v, 0xFF1A4A50u, BlendMode::Normal);
  }
  for (int i = 0; i < 300 && !pool.empty(); ++i) {
    const bool large = i < 12;
    const uint32_t id = large ? big[rnd() % big.size()] : small[rnd() % small.size()];
    const float k = large ? 1.0f : 0.75f + (rnd() % 100) / 200.0f;
    Transform t = Transform::scaling(k, k);
    rotate(t, (rnd() % 628) / 100.0f);
    t.m[6] = static_cast<float>(rnd() % 640);
    t.m[7] = static_cast<float>(rnd() % 480);
    c.push_sprite(id, t, 0xFF000000u | (0x808080u + (rnd() * 0x010101u) % 0x7F7F7Fu),
                  rnd() % 4 == 0 ? BlendMode::Additive : BlendMode::Normal);
  }
  for (int i = 0; i < 40; ++i) {
    Vec2 pts[6];
    const float cx = static_cast<float>(rnd() % 640), cy = static_cast<float>(rnd() % 480);
    for (int k = 0; k < 6; ++k) {
      const float a = k * 1.0471976f;
      pts[k] = {cx + 20 * std::cos(a), cy + 20 * std::sin(a)};
    }
    c.push_shape(Topology::LineStrip, Transform::identity(), pts, 0xFFFFC040u, BlendMode::Additive);
    const Vec2 tri[4] = {{cx, cy}, {cx + 30, cy}, {cx, cy + 12}, {cx + 30, cy + 12}};
    c.push_shape(Topology::TriangleStrip, Transform::identity(), tri, 0xC040A0FFu, BlendMode::Normal);
  }
  return c;
}

int run(int argc, char** argv) {
  init_log_level();
  std::string input, out;
  bool sheet = false, busy = false, analytic = true;
  double bench = 0;
  uint32_t W = 1280, H = 720;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--contact-sheet") {
      sheet = true;
    } else if (a == "--busy") {
      busy = true;
    } else if (a == "--no-analytic") {
      analytic = false;
    } else if (a == "--size") {
      std::string s = next();
      if (std::sscanf(s.c_str(), "%ux%u", &W, &H) != 2 || W == 0 || H == 0 || W > 16384 || H > 16384) {
        std::fprintf(stderr, "bad --size '%s'\n%s", s.c_str(), USAGE);
        return 2;
      }
    } else if (a == "--out") {
      out = next();
    } else if (a == "--bench") {
      bench = std::atof(next().c_str());
      if (!(bench > 0)) {
        std::fprintf(stderr, "bad --bench value\n%s", USAGE);
        return 2;
      }
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      input = a;
    } else {
      std::fprintf(stderr, "unknown option '%s'\n%s", a.c_str(), USAGE);
      return 2;
    }
  }
  if ((int(sheet) + int(busy) + int(!input.empty())) != 1 || (out.empty() == (bench == 0))) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  // The pack itself: the tool draws whatever the pack holds, shapes or not.
  auto parsed_pack = parse_art_pack(builtin_art_blob());
  if (!parsed_pack) {
    std::fprintf(stderr, "ERROR: %s\n", parsed_pack.error().display().c_str());
    return 1;
  }
  struct {
    ArtPack pack;
  } art{parsed_pack.value()};
  Canvas canvas;
  if (sheet) {
    canvas = contact_sheet(art.pack, static_cast<float>(W), static_cast<float>(H));
  } else if (busy) {
    canvas = busy_canvas(art.pack);
  } else {
    std::ifstream f(input, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "ERROR: cannot read %s\n", input.c_str());
      return 1;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    auto parsed = parse_canvas_text(ss.str(), art.pack);
    if (!parsed) {
      std::fprintf(stderr, "ERROR: %s: %s\n", input.c_str(), parsed.error().c_str());
      return 1;
    }
    canvas = std::move(parsed.value());
  }
  auto instance = gpu::Instance::create_headless();
  if (!instance) {
    std::fprintf(stderr, "ERROR: %s\n", instance.error().c_str());
    return 1;
  }
  auto g = create_gpu(instance.value());
  if (!g) {
    std::fprintf(stderr, "ERROR: %s\n", g.error().c_str());
    return 1;
  }
  Renderer r = Renderer::create(g->device, g->queue, gpu::TextureFormat::Rgba8Unorm, art.pack);
  register_analytic_shapes(art.pack, [&](uint32_t id, Topology t, std::span<const OutlinePoint> pts) {
    std::vector<Vec2> v;
    for (auto& p : pts) v.push_back({p.x, p.y});
    register_analytic_shape(r, id, t, v);
  });
  r.analytic_shapes = analytic;
  if (bench > 0) {
    render_offscreen(r, canvas, W, H);  // warm-up: pipelines, dynamic shapes
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    uint64_t frames = 0;
    double elapsed = 0, build_us = 0, submit_us = 0;
    do {
      render_offscreen(r, canvas, W, H);
      build_us += r.stats.build_us + r.stats.upload_us;
      submit_us += r.stats.submit_us;

      ++frames;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < bench);
    std::printf(
        "%ux%u: %llu frames in %.2f s, %.1f frames per second; a frame: build and upload %.0f us, submit %.0f us "
        "(%u items, %u "
        "instances, %u draw calls, %u cache hits)\n",
        W, H, static_cast<unsigned long long>(frames), elapsed, frames / elapsed, build_us / frames, submit_us / frames, r.stats.draws,
        r.stats.instances + static_cast<uint32_t>(r.lines.size() + r.fills.size()), r.stats.draw_calls, r.stats.hits);
    return 0;
  }
  auto pixels = read_back_frame(r, canvas, W, H);
  auto st = write_png(out, W, H, pixels);
  if (!st) {
    std::fprintf(stderr, "ERROR: %s\n", st.error().c_str());
    return 1;
  }
  std::printf("saved %s\n", out.c_str());
  return 0;
}

}  // namespace
}  // namespace qn

int main(int argc, char** argv) { return qn::run(argc, argv); }
