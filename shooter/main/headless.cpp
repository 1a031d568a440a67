/*
 * Runs the program without a window and turns the result into an exit code. run_headless_game
 * builds the game, prepares a renderer, and then either hands over to the performance report or
 * runs the scripted steps, followed by the benchmark or the screenshot. run_headless_picture does
 * the same for the import screen, with default input settings and one PNG as its result. Both draw
 * from the snapshots that the stepping leaves behind, so the steps have to come before the
 * picture.
 */
#include "shooter/main/headless.h"

#include <cstdio>
#include <utility>

#include "engine/app/input_mapper.h"
#include "engine/core/log.h"
#include "engine/display/frame_snapshots.h"
#include "engine/display/picture_limits.h"
#include "engine/gfx/renderer/analytic_sink.h"
#include "engine/gfx/renderer/bring_up.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/scale/blit.h"
#include "engine/gfx/scale/viewport.h"
#include "engine/image/png.h"
#include "engine/time/clock.h"
#include "shooter/art/art.h"
#include "shooter/game/settings/input_settings_load.h"
#include "shooter/main/entry.h"
#include "shooter/main/perf_report.h"
#include "shooter/main/run_loop.h"

namespace qn {

InputState scripted_input(std::span<const ScriptEntry> script, std::uint32_t step) {
  InputState input;
  input.snapshot = scripted_snapshot(script, step);
  return input;
}

std::pair<std::uint32_t, std::uint32_t> headless_size(const LaunchOptions& options) {
  return options.size.value_or(std::pair<std::uint32_t, std::uint32_t>{1280, 720});
}

namespace {

// Writes the error line and yields exit code 1, so that callers can report and return in one
// statement.
int fatal(std::string_view text) {
  write_fatal(text);
  return 1;
}

// The flush puts the line out at once, even when standard output is a pipe or a file and therefore
// buffered.
void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The headless GPU device, or a fatal text. A picture size the device cannot
// render or read back is refused here, before anything is drawn.
Result<Gpu> headless_gpu(std::uint32_t width, std::uint32_t height, bool renders) {
  auto instance = gpu::Instance::create_headless();
  if (!instance.ok()) return make_error(instance.error());
  auto g = create_gpu(instance.value());
  if (!g.ok()) return make_error(g.error());
  // Runs that only step the game skip the size check, so a size beyond the device's limits stops
  // only runs that make pictures or measurements.
  if (renders) {
    if (auto why = picture_size_error(g->device.limits(), width, height)) return make_error(*why);
  }
  return g;
}

}  // namespace

int run_headless_game(const LaunchOptions& options) {
  const Art art = load_art();
  // Plain names, not a structured binding: clang 14 cannot capture those.
  const auto size = headless_size(options);
  const std::uint32_t W = size.first, H = size.second;
  // The start-up's overrides reach the game before its first scene enters,
  // so the battle starts in the arena and at the size asked for.
  auto built = build_game(options, art, [&](GameApp& app) {
    log_lifecycle("game data loaded");
    GameState& s = *app.state;
    // These two flags can only switch a display on. When absent, they leave the value from the
    // loaded profile, which is already in place when this callback runs.
    if (options.show_fps) s.settings.display.show_fps = true;
    if (options.perf_overlay) s.settings.perf_overlay = true;
    const auto [lw, lh] = logical_size(W, H);
    app.set_logical_width(lw, lh);
    app.set_window_pixels(W, H);
    if (options.arena) s.hd_arena = *options.arena ? 1 : 0;
  });
  if (!built.ok()) return fatal(built.error());
  GameApp& app = **built;
  // Taken after build_game, because the profile load there is what fills in the saved settings the
  // mapper is built from.
  const Settings settings_copy = app.state->settings_store;
  InputMapper mapper = input_mapper_new(input_settings_load(settings_copy));

  const bool renders = options.perf || options.bench || options.screenshot;
  // The device is created even when nothing will be rendered, so a plain scripted run also ends
  // with exit code 1 if no GPU can be opened.
  auto g = headless_gpu(W, H, renders);
  if (!g.ok()) return fatal(g.error());
  Renderer r = Renderer::create(g->device, g->queue, gpu::TextureFormat::Rgba8Unorm, art.pack);
  const GameSettings& gs = app.state->settings;
  // For the sprite cache and the analytic shapes the command line wins, and the saved setting is
  // used only when the option is absent.
  set_sprite_cache(r, options.sprite_cache.value_or(gs.sprite_cache));
  r.analytic_shapes = options.analytic_shapes.value_or(gs.analytic_shapes);
  register_analytic_shapes(art.pack, analytic_shape_sink(r));
  register_fill_shapes(art.pack, analytic_shape_sink(r));

  // The report takes the place of the rest: with --perf, the scripted run below, the benchmark and
  // the screenshot are not reached.
  if (options.perf) {
    // headless_gpu returns the Gpu without its instance, so the instance that perf_report needs is
    // put together from the adapter's handle.
    gpu::Instance instance;
    instance.state_ = g->adapter.inst_;
    const Status st = perf_report(options, app, r, mapper, W, H, *options.perf, instance);
    return st.ok() ? 0 : fatal(st.error());
  }

  FrameSnapshots snapshots;
  // Comes before both outputs, so the benchmark starts from the game as it stands after
  // options.frames scripted steps, not from the first scene's opening.
  run_headless(app, mapper, options.frames, options.script, snapshots);

  if (options.bench) {
    // The callback sets the renderer's time for each picture before drawing it. The benchmark
    // returns right after its line, so a screenshot asked for along with it is not written.
    const BenchResult b = run_bench(app, W, H, *options.bench, mapper, steady_clock(), [&](const Canvas& c, float t) {
      r.time = t;
      render_offscreen(r, c, W, H);
    });
    print(bench_line(b.fps, W, H, b.ticks, *options.bench));
    return 0;
  }
  if (options.screenshot) {
    r.time = app.time();
    // The view is fitted to the size of the snapshot's canvas, and the same view is then used to
    // compose it. The render scale affects only the capture, not the W by H size of the PNG.
    const Viewport view = fit_view(snapshots.current.size, W, H);
    const Canvas& canvas = compose_frame(snapshots, 1.0f, view, true);
    const float scale = options.render_scale.value_or(gs.display.render_scale);
    Blit blit = Blit::create(r);
    const CaptureRequest request{&blit, &canvas, W, H, scale};
    const std::vector<std::uint8_t> pixels = capture_settled(r, W, H, request);
    const std::string path = options.screenshot->string();
    const Status st = write_png(path, W, H, pixels);
    if (!st.ok()) return fatal(st.error());
    print("saved " + path + "\n");
  }
  return 0;
}

// Needs options.screenshot to be set, since it is dereferenced without a test; choose_road has to
// send only such runs here.
int run_headless_picture(const LaunchOptions& options) {
  const Art art = load_art();
  const auto [W, H] = headless_size(options);
  auto g = headless_gpu(W, H, true);
  if (!g.ok()) return fatal(g.error());
  Renderer r = Renderer::create(g->device, g->queue, gpu::TextureFormat::Rgba8Unorm, art.pack);
  // No profile is loaded on this road, so the mapper starts from the default settings.
  InputMapper mapper = input_mapper_new(default_input_settings());
  std::unique_ptr<ImportApp> screen = make_import_screen(art, options);
  FrameSnapshots snapshots;
  run_headless(*screen, mapper, options.frames, options.script, snapshots);
  r.time = screen->time();
  const Canvas& canvas = compose_frame(snapshots, 1.0f, fit_view(snapshots.current.size, W, H), false);
  const std::vector<std::uint8_t> pixels = read_back_frame(r, canvas, W, H);
  const std::string path = options.screenshot->string();
  const Status st = write_png(path, W, H, pixels);
  if (!st.ok()) return fatal(st.error());
  print("saved " + path + "\n");
  return 0;
}

}  // namespace qn
