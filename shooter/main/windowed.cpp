#include "shooter/main/windowed.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "engine/app/input_mapper.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/gfx/renderer/analytic_sink.h"
#include "engine/image/icon.h"
#include "engine/platform/sdl/platform.h"
#include "engine/time/clock.h"
#include "shooter/art/art.h"
#include "shooter/game/settings/display_settings.h"
#include "shooter/game/settings/input_settings_load.h"
#include "shooter/main/audio_feed.h"
#include "shooter/main/entry.h"
#include "shooter/main/game_app.h"
#include "shooter/main/loop_adapters.h"
#include "shooter/main/run_loop.h"

namespace qn {

namespace {

constexpr const char* kTitle = "Quenvar+";

// The platform with its window, the window's GL context and the display on
// it. The display always goes before the context and the platform.
struct Window {
  std::optional<Platform> platform;
  std::optional<GlContext> gl;
  std::unique_ptr<SurfaceHost> host;
  std::optional<Display> display;
  bool icon_set = false;

  void drop_display() {
    display.reset();
    host.reset();
    gl.reset();
  }
  void drop_all() {
    drop_display();
    platform.reset();
  }
  ~Window() { drop_all(); }
};

int fatal(std::string_view text) {
  write_fatal(text);
  return 1;
}

// The pads, the audio subsystem and the icon wait for the first frame.
Status start_window(Window& w, std::uint32_t width, std::uint32_t height) {
  auto p = platform_start_window(kTitle, width, height);
  if (!p.ok()) return make_error(p.error());
  w.platform.emplace(std::move(p.value()));
  return {};
}

// What the window's first frame does not wait for.
void after_first_frame(Window& w) {
  start_devices(*w.platform);
  if (w.icon_set) return;
  w.icon_set = true;
  // No icon when it does not decode; nothing is said about it.
  if (auto icon = decode_window_icon()) set_window_icon(*w.platform, icon->width, icon->height, icon->rgba);
}

Status make_window_display(Window& w, const Art& art, bool vsync) {
  auto gl = make_gl_context(*w.platform);
  if (!gl.ok()) return make_error(gl.error());
  w.gl.emplace(std::move(gl.value()));
  auto instance = gpu::Instance::from_current_context(&GlContext::get_proc_address);
  if (!instance.ok()) return make_error(instance.error());
  Platform* p = &*w.platform;
  w.host = gl_surface_host(GlWindowHooks{
      [p] { swap_window(*p); },
      [p](int interval) { return set_swap_interval(*p, interval); },
      [p] { return window_pixel_size(*p); },
  });
  auto d = make_display(*w.host, instance.value(), art.pack, vsync);
  if (!d.ok()) return make_error(d.error());
  w.display.emplace(std::move(d.value()));
  return {};
}

bool is_vsync(const FpsCap& cap) { return cap.kind == FpsCap::Kind::Vsync; }

// Road C: returns the data the user supplied, none after a quit, or an error.
// A screenshot asked for is taken here as in the game's window.
Result<std::optional<DataSource>> run_data_missing_window(Window& w, const LaunchOptions& options, const Art& art,
                                                          CaptureContext& capture) {
  // The defaults, but paced by vertical sync rather than run uncapped: the
  // screen has nothing to gain from frames the display cannot show.
  DisplaySettings display;
  display.fps_cap = options.fps_cap.value_or(FpsCap::vsync());
  if (Status st = start_window(w, 1280, 720); !st.ok()) return make_error(st.error());
  if (Status st = make_window_display(w, art, is_vsync(display.fps_cap)); !st.ok()) {
    w.drop_all();
    return make_error(st.error());
  }
  InputMapper mapper = input_mapper_new(default_input_settings());
  std::unique_ptr<ImportApp> screen = make_import_screen(art, options);
  PlatformWindow window(*w.platform, [&w] { after_first_frame(w); });
  DisplayFrames frames(*w.display);
  const Status st = run_windowed_capture(*screen, window, frames, display, mapper, capture, steady_clock());
  if (!st.ok()) return make_error(st.error());
  if (!screen->data) return std::optional<DataSource>();
  return std::optional<DataSource>(DataSource{screen->data->is_zip ? DataKind::Zip : DataKind::Loose, screen->data->path});
}

// Road D, in the window of road C when there is one. The capture counts the
// window's frames from its first, and a picture road C took is not taken
// again.
int run_windowed_game(Window& w, const LaunchOptions& options, const Art& art, CaptureContext& capture) {
  Settings settings_copy;
  DisplaySettings display;
  auto built = build_game(options, art, [&](GameApp& app) {
    log_lifecycle("game data loaded");
    GameState& s = *app.state;
    if (options.arena) s.hd_arena = *options.arena ? 1 : 0;
    settings_copy = s.settings_store;
    display = read_display_settings(settings_copy);
    GameSettings& g = s.settings;
    if (!g.caps[0]) display.mode = DisplayMode::Windowed;
    if (!g.caps[1]) {
      display.width = 1280;
      display.height = 720;
    }
    if (options.size) set_window_size(display, options.size->first, options.size->second);
    if (options.fps_cap) display.fps_cap = *options.fps_cap;
    if (options.display_mode) display.mode = *options.display_mode;
    if (options.show_fps) display.show_fps = true;
    if (options.perf_overlay) g.perf_overlay = true;
    if (options.sprite_cache) g.sprite_cache = *options.sprite_cache;
    if (options.analytic_shapes) g.analytic_shapes = *options.analytic_shapes;
    if (options.render_scale) display.render_scale = clamp_render_scale(*options.render_scale);
    g.display = display;
    // The first scene sees the window it will be drawn in.
    const auto [lw, lh] = logical_size(display.width, display.height);
    app.set_logical_width(lw, lh);
    app.set_window_pixels(display.width, display.height);
  });
  if (!built.ok()) return fatal(built.error());
  std::unique_ptr<GameApp> app = std::move(built.value());

  if (!w.platform) {
    if (Status st = start_window(w, display.width, display.height); !st.ok()) return fatal(st.error());
    log_lifecycle("window made");
    if (Status st = make_window_display(w, art, is_vsync(display.fps_cap)); !st.ok()) {
      w.drop_all();
      return fatal(st.error());
    }
  } else {
    set_window_size(*w.platform, display.width, display.height);
    set_present_mode(*w.display, is_vsync(display.fps_cap));
  }
  if (display.mode != DisplayMode::Windowed) apply_window_mode(*w.platform, display.mode, display.fullscreen_size);

  Renderer& r = w.display->renderer;
  set_sprite_cache(r, app->state->settings.sprite_cache);
  r.analytic_shapes = app->state->settings.analytic_shapes;
  register_analytic_shapes(art.pack, analytic_shape_sink(r));
  register_fill_shapes(art.pack, analytic_shape_sink(r));

  // Sound and pads join from the second frame on: the first one does not
  // wait for SDL to probe them.
  auto start_sound_and_pads = [&w, &app] {
    after_first_frame(w);
    const bool audio = start_audio(*w.platform, game_audio_mix(app->state->audio));
    log_lifecycle(audio ? "audio started" : "audio unavailable");
  };

  auto mapper = std::make_unique<InputMapper>(input_mapper_new(input_settings_load(settings_copy)));
  Status st;
  {
    PlatformWindow window(*w.platform, start_sound_and_pads);
    DisplayFrames frames(*w.display);
    st = run_windowed_capture(*app, window, frames, display, *mapper, capture, steady_clock());
  }
  log_lifecycle(present_costs_text(w.display->costs));
  if (app->drawn_steps > 0) {
    char costs[128];
    const double n = static_cast<double>(app->drawn_steps);
    std::snprintf(costs, sizeof costs, "step costs over %llu steps: game update %.2f ms, canvas drawing %.2f ms",
                  static_cast<unsigned long long>(app->drawn_steps), app->update_us_total / n / 1000,
                  app->draw_us_total / n / 1000);
    log_lifecycle(costs);
  }
  if (st.ok()) {
    w.drop_display();
    log_lifecycle("display dropped");
    mapper.reset();
    w.drop_all();
    app.reset();
    return 0;
  }
  mapper.reset();
  w.drop_all();
  app.reset();
  return fatal(st.error());
}

}  // namespace

int run_windowed_roads(LaunchOptions& options) {
  // One art for both roads: road C's serves road D after the hand-over.
  const Art art = load_art();
  Window w;
  CaptureContext capture{options.screenshot, false, 0, options.frames};
  if (!options.data) {
    auto supplied = run_data_missing_window(w, options, art, capture);
    if (!supplied.ok()) {
      w.drop_all();
      return fatal(supplied.error());
    }
    if (!*supplied) return 0;
    options.data = **supplied;
  }
  return run_windowed_game(w, options, art, capture);
}

}  // namespace qn
