// qn-render: draws a canvas offscreen through the renderer and writes a PNG,
// or times it. Canvases: the contact sheet of every built-in sprite, a
// canvas text file, a busy battle-like canvas for benchmarks, or the canvas
// of a battle step run from a data file. With --capture the frame goes the
// way a window shows it: letterboxed through the render scale and the blit.
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <vector>
#include <algorithm>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/gfx/renderer/analytic_sink.h"
#include "engine/gfx/renderer/bring_up.h"
#include "engine/gfx/gpu/leak_check.h"
#include "engine/gfx/renderer/plain_pass.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/scale/blit.h"
#include "engine/gfx/scale/viewport.h"
#include "engine/image/png.h"
#include "shooter/art/art.h"
#include "tools/render/battle_canvas.h"
#include "tools/render/canvas_text.h"

namespace qn {
namespace {

const char* USAGE =
    "usage: qn-render (--contact-sheet | --busy | CANVAS.txt | --data FILE [--frames N] [--script SCRIPT]\n"
    "                 [--seed N]) [--size WxH] (--out FILE.png | --bench SECONDS)\n"
    "                 [--capture] [--render-scale K] [--cache on|off|both] [--no-analytic] [--list]\n"
    "                 [--cost-model parts|cpu] [--estimate]\n"
    "       qn-render --contact-sheet [--size WxH] --sheet-layout\n"
    "       qn-render --bench-table SECONDS --data FILE [--frames N] [--cost-model parts|cpu]\n";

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

// What the canvas holds, sprite by sprite, for looking into a picture.
void list_items(const Canvas& c, const ArtPack& pack) {
  std::printf("canvas %gx%g, %zu items, clear %08X, fade %08X\n", static_cast<double>(c.size.x),
              static_cast<double>(c.size.y), c.items.size(), c.clear_color, c.fade_color);
  std::map<std::string, std::pair<uint32_t, std::string>> count;
  for (const DrawItem& item : c.items) {
    std::string name;
    if (const auto* s = std::get_if<SpriteItem>(&item)) {
      name = s->sprite < pack.sprite_count ? std::string(sprite_name(pack, s->sprite)) : "sprite ?";
    } else {
      name = std::string("shape ") + to_string(std::get<ShapeItem>(item).topology);
    }
    auto& e = count[name];
    if (e.first++ == 0) {
      const Transform& t = common(item).transform;
      char at[64];
      std::snprintf(at, sizeof at, "first at %.1f,%.1f", static_cast<double>(t.tx()), static_cast<double>(t.ty()));
      e.second = at;
    }
  }
  for (const auto& [name, e] : count) std::printf("  %4u %s (%s)\n", e.first, name.c_str(), e.second.c_str());
}

// All threads' CPU time, the rasteriser's included: on a shared host it
// moves less than the wall clock.
double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

bool parse_u32(const std::string& text, uint32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || text[0] == '-' || v > 0xFFFFFFFFul) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// Draws frames into an offscreen target, either straight (the view fitted to
// the target) or through the render scale and the blit, as a window would.
struct Drawer {
  Renderer& r;
  const Canvas& canvas;
  uint32_t width, height;
  bool capture;
  float render_scale;
  std::optional<Blit> blit;
  gpu::Texture target;
  gpu::TextureView view;

  Drawer(Renderer& renderer, const Canvas& c, uint32_t w, uint32_t h, bool cap, float scale)
      : r(renderer), canvas(c), width(w), height(h), capture(cap), render_scale(scale) {
    if (!capture) return;
    blit = Blit::create(r);
    gpu::TextureDescriptor td;
    td.label = "offscreen";
    td.size = {w, h, 1};
    td.format = r.target_format;
    td.usage = gpu::TextureUsage::RENDER_ATTACHMENT;
    target = r.device.create_texture(td);
    view = target.create_view();
  }
  // One frame, waited for.
  void draw() {
    if (!capture) {
      render_offscreen(r, canvas, width, height);
      return;
    }
    render_scaled(*blit, r, canvas, view, width, height, render_scale);
    (void)r.device.poll(true);
  }
  std::vector<uint8_t> read() {
    if (!capture) return read_back_frame(r, canvas, width, height);
    return capture_frame(r, width, height, {&*blit, &canvas, width, height, render_scale});
  }
};

// A capture, or the timing of a settled frame, does not care how many
// frames the cache takes to fill: a larger raster budget settles it in a few.
template <class F>
void with_fast_fill(Renderer& r, F&& f) {
  const CostModel kept = r.cost_model;
  r.cost_model.raster_visits_per_px *= 16;
  r.cost_model.raster_budget *= 16;
  f();
  r.cost_model = kept;
}

// The cache-on picture against the cache-off one: the mean channel
// difference and the share of channels more than 12 apart.
struct Agreement {
  double mean = 0, over = 0;
};
Agreement cache_agreement(Renderer& r, const Canvas& canvas, uint32_t W, uint32_t H) {
  const bool was = r.sprite_cache.enabled;
  set_sprite_cache(r, false);
  const std::vector<uint8_t> off = read_back_frame(r, canvas, W, H);
  set_sprite_cache(r, true);
  with_fast_fill(r, [&] {
    for (int i = 0; i < 240; ++i) {
      render_offscreen(r, canvas, W, H);
      if (r.stats.rasterized == 0 && r.stats.deferred == 0) break;
    }
  });
  const std::vector<uint8_t> on = read_back_frame(r, canvas, W, H);
  set_sprite_cache(r, was);
  Agreement a;
  size_t over = 0;
  double sum = 0;
  for (size_t i = 0; i < on.size() && i < off.size(); ++i) {
    const int e = std::abs(int(on[i]) - int(off[i]));
    sum += e;
    over += e > 12;
  }
  a.mean = on.empty() ? 0 : sum / static_cast<double>(on.size());
  a.over = on.empty() ? 0 : static_cast<double>(over) / static_cast<double>(on.size());
  return a;
}

// The table of frame costs: the busy canvas, the battle frame, the stage
// result frame and the contact sheet at three sizes, cache on and off, each in ms a frame and as
// a multiple of the plain full-screen pass measured in the same process.
// "filling" is the slowest frame from an empty cache until it settles.
int bench_table(const Art& art, const BattleCanvasOptions& battle, double seconds,
                const std::optional<CostModel>& model) {
  auto b = battle_canvas(art, battle);
  if (!b) {
    std::fprintf(stderr, "ERROR: %s\n", b.error().c_str());
    return 1;
  }
  // The frame a player sees at the end of the first stage with Z held: the
  // result panel and the HUD's text over the battle.
  BattleCanvasOptions result_options = battle;
  result_options.frames = 1500;
  result_options.script.clear();
  (void)parse_script("0-1499:z", result_options.script);
  auto result = battle_canvas(art, result_options);
  if (!result) {
    std::fprintf(stderr, "ERROR: %s\n", result.error().c_str());
    return 1;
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
  const gpu::AdapterInfo info = g->adapter.get_info();
  Renderer r = Renderer::create(g->device, g->queue, gpu::TextureFormat::Rgba8Unorm, art.pack);
  register_analytic_shapes(art.pack, analytic_shape_sink(r));
  register_fill_shapes(art.pack, analytic_shape_sink(r));
  if (model) set_cost_model(r, *model);
  const PlainPass plain = PlainPass::create(g->device, g->queue, gpu::TextureFormat::Rgba8Unorm);
  std::printf("adapter %s (%s); cost model %s; LP_NUM_THREADS %s; %g s a figure\n", info.name.c_str(),
              gpu::device_type_name(info.device_type), r.cost_model.name, std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "unset", seconds);
  std::printf("%-14s %-9s %10s %9s %9s %9s %9s %9s %s\n", "canvas", "size", "plain ms", "on ms", "on x", "off ms",
              "off x", "fill x", "(fill frames, cache hits a frame; on against off: mean, share past 12)");
  using Clock = std::chrono::steady_clock;
  // The median frame: the machine may be shared, and a median shrugs off
  // the frames another process took the cores from.
  auto timed = [&](auto&& draw) {
    draw();
    std::vector<double> ms;
    const auto start = Clock::now();
    do {
      const auto t0 = Clock::now();
      draw();
      ms.push_back(1000.0 * std::chrono::duration<double>(Clock::now() - t0).count());
    } while (std::chrono::duration<double>(Clock::now() - start).count() < seconds || ms.size() < 5);
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
  };
  const uint32_t sizes[3][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
  for (int which = 0; which < 4; ++which) {
    for (const auto& sz : sizes) {
      const uint32_t W = sz[0], H = sz[1];
      Canvas canvas = which == 0   ? busy_canvas(art.pack)
                      : which == 1 ? b->canvas
                      : which == 2 ? result->canvas
                                   : contact_sheet(art.pack, static_cast<float>(W), static_cast<float>(H));
      const char* name = which == 0 ? "busy" : which == 1 ? "battle" : which == 2 ? "stage result" : "contact sheet";
      render_offscreen(r, canvas, W, H);
      auto plain_pass = [&] {
        plain.draw(r.device, r.queue, r.offscreen->view);
        (void)r.device.poll(true);
      };
      double plain_ms = timed(plain_pass);
      double ms[2] = {0, 0}, fill_ms = 0, hits = 0;
      int fill_frames = 0;
      for (const bool on : {false, true}) {
        set_sprite_cache(r, false);
        set_sprite_cache(r, on);
        if (on) {
          // Pipelines, dynamic shapes and the cache's pages are made once;
          // then the entries go (the pages stay, as in a running game). The
          // first frame at the usual budget also draws from drafts, so their
          // pipeline is made here and not in the measured frames.
          render_offscreen(r, canvas, W, H);
          with_fast_fill(r, [&] {
            for (int i = 0; i < 240; ++i) {
              render_offscreen(r, canvas, W, H);
              if (r.stats.rasterized == 0 && r.stats.deferred == 0) break;
            }
          });
          r.sprite_cache.clear();
          for (fill_frames = 0; fill_frames < 240; ++fill_frames) {
            const auto t0 = Clock::now();
            render_offscreen(r, canvas, W, H);
            fill_ms = std::max(fill_ms, 1000.0 * std::chrono::duration<double>(Clock::now() - t0).count());
            if (r.stats.rasterized == 0 && r.stats.deferred == 0) break;
          }
        }
        ms[on ? 0 : 1] = timed([&] { render_offscreen(r, canvas, W, H); });
        if (on) hits = r.stats.hits;
      }
      plain_ms = std::min(plain_ms, timed(plain_pass));
      const Agreement agree = cache_agreement(r, canvas, W, H);
      char size[16];
      std::snprintf(size, sizeof size, "%ux%u", W, H);
      std::printf("%-14s %-9s %10.3f %9.3f %9.1f %9.3f %9.1f %9.1f (%d, %.0f; %.3f, %.4f)\n", name, size, plain_ms,
                  ms[0], ms[0] / plain_ms, ms[1], ms[1] / plain_ms, fill_ms / plain_ms, fill_frames, hits, agree.mean,
                  agree.over);
    }
  }
  return 0;
}

int run(int argc, char** argv) {
  init_log_level();
  choose_rasterizer_threads();
  std::string input, out, data;
  bool sheet = false, busy = false, analytic = true, capture = false, cache = true, have_size = false, list = false,
       cache_both = false;
  double bench = 0, table = 0;
  std::optional<CostModel> cost_model;
  bool estimate = false, sheet_layout = false;
  float render_scale = 1;
  BattleCanvasOptions battle;
  uint32_t W = 1280, H = 720;
  auto usage = [](const std::string& why) {
    std::fprintf(stderr, "%s\n%s", why.c_str(), USAGE);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--contact-sheet") {
      sheet = true;
    } else if (a == "--busy") {
      busy = true;
    } else if (a == "--no-analytic") {
      analytic = false;
    } else if (a == "--sheet-layout") {
      sheet_layout = true;
    } else if (a == "--estimate") {
      estimate = true;
    } else if (a == "--list") {
      list = true;
    } else if (a == "--capture") {
      capture = true;
    } else if (a == "--render-scale") {
      const std::string v = next();
      char* end = nullptr;
      render_scale = std::strtof(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(render_scale >= 0.01f && render_scale <= 16.0f))
        return usage("bad --render-scale '" + v + "'");
      capture = true;
    } else if (a == "--cache") {
      const std::string v = next();
      if (v != "on" && v != "off" && v != "both") return usage("bad --cache '" + v + "' (on, off or both)");
      cache = v != "off";
      cache_both = v == "both";
    } else if (a == "--data") {
      data = next();
      if (data.empty()) return usage("bad --data");
    } else if (a == "--frames") {
      if (!parse_u32(next(), battle.frames)) return usage("bad --frames value");
    } else if (a == "--script") {
      if (!parse_script(next(), battle.script)) return usage("bad --script value");
    } else if (a == "--seed") {
      uint32_t seed = 0;
      if (!parse_u32(next(), seed)) return usage("bad --seed value");
      battle.seed = seed;
    } else if (a == "--size") {
      std::string s = next();
      if (std::sscanf(s.c_str(), "%ux%u", &W, &H) != 2 || W == 0 || H == 0 || W > 16384 || H > 16384)
        return usage("bad --size '" + s + "'");
      have_size = true;
    } else if (a == "--out") {
      out = next();
    } else if (a == "--cost-model") {
      const std::string v = next();
      if (v != "parts" && v != "cpu") return usage("bad --cost-model '" + v + "' (parts or cpu)");
      cost_model = v == "cpu" ? cpu_cost_model() : parts_cost_model();
    } else if (a == "--bench-table") {
      table = std::atof(next().c_str());
      if (!(table > 0)) return usage("bad --bench-table value");
    } else if (a == "--bench") {
      bench = std::atof(next().c_str());
      if (!(bench > 0)) return usage("bad --bench value");
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      input = a;
    } else {
      return usage("unknown option '" + a + "'");
    }
  }
  if (table > 0) {
    if (data.empty()) return usage("--bench-table needs --data");
    battle.data = data;
    return bench_table(load_art(), battle, table, cost_model);
  }
  if ((int(sheet) + int(busy) + int(!input.empty()) + int(!data.empty())) != 1 ||
      (!sheet_layout && out.empty() == (bench == 0))) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  if (cache_both && bench == 0) return usage("--cache both is for --bench");
  if (capture && !have_size) {
    W = 1920;
    H = 1080;
  }
  // The pack itself: the tool draws whatever the pack holds, shapes or not.
  // A battle needs the shapes resolved, as the program does.
  std::optional<Art> loaded;
  if (!data.empty()) {
    loaded = load_art();
  } else {
    auto parsed_pack = parse_art_pack(builtin_art_blob());
    if (!parsed_pack) {
      std::fprintf(stderr, "ERROR: %s\n", parsed_pack.error().display().c_str());
      return 1;
    }
    loaded = Art{};
    loaded->pack = parsed_pack.value();
  }
  const Art& art = *loaded;
  Canvas canvas;
  if (sheet) {
    canvas = contact_sheet(art.pack, static_cast<float>(W), static_cast<float>(H));
  } else if (busy) {
    canvas = busy_canvas(art.pack);
  } else if (!data.empty()) {
    battle.data = data;
    auto b = battle_canvas(art, battle);
    if (!b) {
      std::fprintf(stderr, "ERROR: %s\n", b.error().c_str());
      return 1;
    }
    if (b->steps < battle.frames) std::printf("the battle ended after %u steps\n", b->steps);
    if (list) {
      std::printf("battle: step %u, phase %u, %u live actors, ", b->steps, b->stage_phase, b->live_actors);
      if (b->boss_at) {
        std::printf("boss core at %.1f,%.1f\n", static_cast<double>(b->boss_at->first),
                    static_cast<double>(b->boss_at->second));
      } else {
        std::printf("no boss core\n");
      }
    }
    canvas = std::move(b->canvas);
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
  if (list) list_items(canvas, art.pack);
  if (sheet_layout) {
    // One line a sprite: name, scale, translation (tools/rsvg_sheet.sh).
    for (const DrawItem& item : canvas.items) {
      const auto* s = std::get_if<SpriteItem>(&item);
      if (!s || s->sprite >= art.pack.sprite_count) continue;
      const Transform& t = s->transform;
      std::printf("%s %.9g %.9g %.9g\n", std::string(sprite_name(art.pack, s->sprite)).c_str(),
                  static_cast<double>(t.m[0]), static_cast<double>(t.m[6]), static_cast<double>(t.m[7]));
    }
    return 0;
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
  register_analytic_shapes(art.pack, analytic_shape_sink(r));
  register_fill_shapes(art.pack, analytic_shape_sink(r));
  if (cost_model) set_cost_model(r, *cost_model);
  r.analytic_shapes = analytic;
  set_sprite_cache(r, cache);
  Drawer drawer(r, canvas, W, H, capture, render_scale);
  const char* path = capture ? "capture" : "direct";
  // The cache fills a band of rows at a time within each frame's budget:
  // draw until it has nothing left to raster, so the picture (or the timing)
  // shows the cached sprites whole.
  auto settle = [&] {
    drawer.draw();  // also the warm-up: pipelines, dynamic shapes
    with_fast_fill(r, [&] {
      for (int i = 0; i < 240 && r.sprite_cache.enabled; ++i) {
        drawer.draw();
        if (r.stats.rasterized == 0 && r.stats.deferred == 0) break;
      }
    });
  };
  if (bench > 0) {
    // The plain full-screen pass over the same target, timed the same way
    // (the mean over a second's passes), before and after the frames: the
    // lower mean is the figure, as the host may be shared.
    const PlainPass plain_pass = PlainPass::create(g->device, g->queue, gpu::TextureFormat::Rgba8Unorm);
    drawer.draw();
    const gpu::TextureView& plain_target = capture ? drawer.view : r.offscreen->view;
    auto plain_ms = [&] {
      using Clock = std::chrono::steady_clock;
      const auto start = Clock::now();
      uint64_t n = 0;
      double elapsed = 0;
      do {
        plain_pass.draw(r.device, r.queue, plain_target);
        (void)r.device.poll(true);
        ++n;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      } while (elapsed < std::min(bench, 1.0) || n < 5);
      return 1000.0 * elapsed / static_cast<double>(n);
    };
    const double plain_before = plain_ms();
    double fps[2] = {0, 0};
    for (const bool on : {true, false}) {
      if (!cache_both && on != cache) continue;
      set_sprite_cache(r, on);
      settle();
      using Clock = std::chrono::steady_clock;
      const auto start = Clock::now();
      const double cpu_start = process_cpu_seconds();
      uint64_t frames = 0;
      double elapsed = 0, build_us = 0, submit_us = 0;
      uint64_t hits = 0;
      do {
        drawer.draw();
        build_us += r.stats.build_us + r.stats.upload_us;
        submit_us += r.stats.submit_us;
        hits += r.stats.hits;
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      } while (elapsed < bench);
      const double cpu_ms = 1000.0 * (process_cpu_seconds() - cpu_start) / static_cast<double>(frames);
      fps[on ? 0 : 1] = frames / elapsed;
      if (estimate) {
        r.perf_estimate = true;
        drawer.draw();
        r.perf_estimate = false;
        std::printf("estimate: quad px %.0f, layer px %.0f, slug visits %.0f, noise px %.0f, cached px %.0f, analytic px %.0f\n",
                    r.stats.est_quad_px, r.stats.est_layer_px, r.stats.est_slug_visits, r.stats.est_noise_px,
                    r.stats.est_cached_px, r.stats.est_analytic_px);
        for (const auto& [id, d] : r.draw_stats)
          if (d.second > 0)
            std::printf("  %s: %u draws, %.0f visits\n", id >= 0 && size_t(id) < r.sprite_names.size() ? r.sprite_names[id].c_str() : "shape", d.first, d.second);
      }
      std::printf(
          "%ux%u %s scale %g cache %s: %llu frames in %.2f s, %.1f frames per second; a frame: build and upload "
          "%.0f us, submit %.0f us, %.2f ms of CPU (%u items, %u instances, %u draw calls, %.1f cache hits a frame; %u pages, %u entries, %u evictions, %u deferred, %u rasterized)\n",
          W, H, path, static_cast<double>(render_scale), on ? "on" : "off", static_cast<unsigned long long>(frames),
          elapsed, frames / elapsed, build_us / frames, submit_us / frames, cpu_ms, r.stats.draws,
          r.stats.instances + static_cast<uint32_t>(r.lines.size() + r.fills.size()), r.stats.draw_calls,
          static_cast<double>(hits) / static_cast<double>(frames), r.stats.pages, r.stats.entries, r.stats.evictions,
          r.stats.deferred, r.stats.rasterized);
    }
    const double plain = std::min(plain_before, plain_ms());
    for (const bool on : {true, false})
      if (fps[on ? 0 : 1] > 0)
        std::printf("cache %s: %.3f ms a frame, %.1f plain passes of %.3f ms\n", on ? "on" : "off",
                    1000.0 / fps[on ? 0 : 1], 1000.0 / fps[on ? 0 : 1] / plain, plain);
    if (cache_both)
      std::printf("bench %ux%u %s scale %g: cache on %.1f fps, cache off %.1f fps\n", W, H, path,
                  static_cast<double>(render_scale), fps[0], fps[1]);
    return 0;
  }
  settle();
  auto pixels = drawer.read();
  auto st = write_png(out, W, H, pixels);
  if (!st) {
    std::fprintf(stderr, "ERROR: %s\n", st.error().c_str());
    return 1;
  }
  const Viewport v = fit_view(canvas.size, W, H);
  std::printf("saved %s: %ux%u %s, scale %g, view %ux%u at %u,%u; %u items, %u cached draws\n", out.c_str(), W, H,
              path, static_cast<double>(render_scale), v.width, v.height, v.x0, v.y0, r.stats.draws, r.stats.hits);
  return 0;
}

}  // namespace
}  // namespace qn

int main(int argc, char** argv) { return qn::run(argc, argv); }
