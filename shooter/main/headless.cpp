#include "shooter/main/headless.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "engine/gfx/renderer/analytic_sink.h"
#include "engine/gfx/renderer/bring_up.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/scale/blit.h"
#include "engine/gfx/scale/viewport.h"
#include "engine/image/png.h"
#include "shooter/art/art.h"
#include "shooter/main/entry.h"

namespace qn {

InputState scripted_input(std::span<const ScriptEntry> script, std::uint32_t step) {
  InputState input;
  for (const ScriptEntry& e : script) {
    if (e.first <= step && step <= e.last && e.key < kGameKeyCount) input.snapshot.keys[e.key] = 1;
  }
  return input;
}

void run_headless_steps(GameApp& app, std::span<const ScriptEntry> script, std::uint32_t count) {
  for (std::uint32_t step = 0; step < count && app.running(); ++step) app.update(scripted_input(script, step));
}

std::string bench_line(double fps, std::uint32_t width, std::uint32_t height, std::uint32_t ticks, double seconds) {
  char secs[32];
  // Shortest form that reads back as the same value: 5 as 5, 2.5 as 2.5.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(secs, sizeof secs, "%.*g", digits, seconds);
    if (std::strtod(secs, nullptr) == seconds) break;
  }
  char line[160];
  std::snprintf(line, sizeof line, "bench: %.0f frames/s uncapped at %ux%u (%u ticks in %s s)\n", fps, width, height,
                ticks, secs);
  return line;
}

namespace {

constexpr double kStepSeconds = 0.017;
constexpr std::uint32_t kMaxStepsPerFrame = 8;

// Frames drawn as fast as the renderer allows while the game advances by
// wall-clock time in 17 ms steps, at most 8 a frame, the backlog dropped.
std::pair<std::uint32_t, double> run_bench(GameApp& app, Renderer& r, std::uint32_t width, std::uint32_t height,
                                           double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::optional<Clock::time_point> last;
  double acc = 0;
  std::uint32_t ticks = 0, frames = 0;
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  while (elapsed() < seconds && app.running()) {
    const auto now = Clock::now();
    acc += last ? std::chrono::duration<double>(now - *last).count() : kStepSeconds;
    last = now;
    std::uint32_t n = 0;
    while (acc >= kStepSeconds && n < kMaxStepsPerFrame) {
      acc -= kStepSeconds;
      ++n;
    }
    if (n == kMaxStepsPerFrame && acc >= kStepSeconds) acc = 0;
    ticks += n;
    for (std::uint32_t i = 0; i < n && app.running(); ++i) app.update(InputState{});
    r.time = app.time();
    render_offscreen(r, app.canvas(), width, height);
    ++frames;
  }
  const double took = elapsed();
  return {ticks, took > 0 ? frames / took : 0.0};
}

int fatal(std::string_view text) {
  write_fatal(text);
  return 1;
}

}  // namespace

int run_headless_game(const LaunchOptions& options) {
  if (options.perf) return fatal("the perf report is not available yet");
  const Art art = load_art();
  auto built = build_game(options, art);
  if (!built.ok()) return fatal(built.error());
  GameApp& app = **built;
  log_lifecycle("game data loaded");

  GameState& s = *app.state;
  if (options.perf_overlay) s.settings.perf_overlay = true;
  const auto [W, H] = options.size.value_or(std::pair<std::uint32_t, std::uint32_t>{1280, 720});
  app.set_logical_width(logical_width_for(W, H));
  app.set_window_pixels(W, H);
  if (options.arena) s.hd_arena = *options.arena ? 1 : 0;

  auto instance = gpu::Instance::create_headless();
  if (!instance.ok()) return fatal(instance.error());
  auto g = create_gpu(instance.value());
  if (!g.ok()) return fatal(g.error());
  Renderer r = Renderer::create(g->device, g->queue, gpu::TextureFormat::Rgba8Unorm, art.pack);
  set_sprite_cache(r, options.sprite_cache.value_or(s.settings.sprite_cache));
  r.analytic_shapes = options.analytic_shapes.value_or(s.settings.analytic_shapes);
  register_analytic_shapes(art.pack, analytic_shape_sink(r));

  run_headless_steps(app, options.script, options.frames);

  if (options.bench) {
    const auto [ticks, fps] = run_bench(app, r, W, H, *options.bench);
    const std::string line = bench_line(fps, W, H, ticks, *options.bench);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  if (options.screenshot) {
    r.time = app.time();
    // The display settings are not read yet: the render scale is the
    // option's or 1.
    const float scale = options.render_scale.value_or(1.0f);
    Blit blit = Blit::create(r);
    const Canvas& canvas = app.canvas();
    const CaptureRequest request{&blit, &canvas, W, H, scale};
    std::vector<std::uint8_t> pixels = capture_frame(r, W, H, request);
    // The sprite cache rasters a band at a time: capture again until no
    // sprite waits for it, then once more for the picture.
    for (int i = 1; i < 64 && r.stats.deferred != 0; ++i) pixels = capture_frame(r, W, H, request);
    pixels = capture_frame(r, W, H, request);
    const std::string path = options.screenshot->string();
    const Status st = write_png(path, W, H, pixels);
    if (!st.ok()) return fatal(st.error());
    const std::string saved = "saved " + path + "\n";
    std::fwrite(saved.data(), 1, saved.size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace qn
