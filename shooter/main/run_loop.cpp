/*
 * Drives an App through one of three loops: windowed, headless over scripted keys, or benchmark.
 * In each, device input is mapped through the view fitted to the latest snapshot, the app is
 * updated, and its canvas goes into the frame snapshots. The windowed and benchmark loops let a
 * frame clock decide how many steps are due, then compose an image from the snapshots, so drawing
 * and stepping run at separate rates. The windowed loop also handles platform events before
 * stepping, and paces, measures and logs its frames afterwards.
 */
#include "shooter/main/run_loop.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/image/png.h"
#include "engine/time/frame_clock.h"
#include "engine/time/frame_times.h"
#include "shooter/import_screen/import_screen.h"
#include "shooter/main/worst_frames.h"

namespace qn {

LoopWindow::~LoopWindow() = default;
LoopDisplay::~LoopDisplay() = default;

LogicalView logical_view(const Viewport& v) { return LogicalView{v.origin, v.extent, v.scale}; }

namespace {

constexpr std::int64_t kBackgroundSleepNs = 20 * kNsPerMs;

std::optional<double> fixed_rate(const FpsCap& cap) {
  if (cap.kind == FpsCap::Kind::Fixed) return cap.rate;
  return std::nullopt;
}

// Brings window and display from `cur` to `next`, touching the window only where something
// differs. The size is compared only when the result is windowed: leaving fullscreen with 1280x720
// in both settings changes the mode but requests no resize. A fullscreen size change while already
// fullscreen goes through apply_window_mode instead.
void apply_display_change(LoopWindow& w, LoopDisplay& d, DisplaySettings& cur, const DisplaySettings& next) {
  bool size_check = false;
  if (next.mode != cur.mode) {
    w.apply_window_mode(next.mode, next.fullscreen_size);
    size_check = next.mode == DisplayMode::Windowed;
  } else if (next.mode == DisplayMode::Windowed) {
    size_check = true;
  } else if (next.mode == DisplayMode::Fullscreen && next.fullscreen_size != cur.fullscreen_size) {
    w.apply_window_mode(next.mode, next.fullscreen_size);
  }
  if (size_check && (next.width != cur.width || next.height != cur.height)) w.set_window_size(next.width, next.height);
  d.set_present_mode(next.fps_cap);
  d.set_render_scale(next.render_scale);
  // `cur` is the caller's settings object, so run_loop's pacing and title code see the new values
  // in this same frame.
  cur = next;
}

// Focus changes and the return to the foreground reset the frame clock, so the interruption is not
// made up for with a burst of steps. Going to the background pauses the app and audio before the
// surface is dropped; coming back, the display leaves its background state before audio and app
// resume.
void handle_event(const PlatformEvent& e, App& app, LoopWindow& w, LoopDisplay& d, FrameClock& clock) {
  switch (e.kind) {
    case PlatformEvent::Kind::Quit:
      app.request_quit();
      return;
    case PlatformEvent::Kind::Focus:
      app.focus_changed(e.gained != 0);
      reset_frame_clock(clock);
      return;
    case PlatformEvent::Kind::Resized:
      log_lifecycle("resized " + std::to_string(e.width) + "x" + std::to_string(e.height));
      d.resize_surface(e.width, e.height);
      return;
    case PlatformEvent::Kind::Background:
      log_lifecycle("background: game paused, audio paused, surface dropped");
      app.set_background(true);
      w.set_audio_paused(true);
      d.drop_surface();
      return;
    case PlatformEvent::Kind::Foreground:
      log_lifecycle("foreground: surface made at the next present");
      d.leave_background();
      w.set_audio_paused(false);
      app.set_background(false);
      reset_frame_clock(clock);
      return;
  }
  // Each case returns, so only a kind missing from the switch gets here.
  QN_CHECK(false, "a platform event of a known kind");
}

// The slowest frames' parts are timed only when debug lines are written.
// Their marks read the system clock, not the loop's: they time the parts
// and decide nothing.
constexpr std::size_t kWorstFramesKept = 12;

class PartMarks {
 public:
  // The log level is read once, so raising it during a run does not switch the timing on.
  PartMarks() : on_(log_level() >= LogLevel::Debug) {}
  bool on() const { return on_; }
  // Milliseconds since the last mark (0 when off).
  double lap() {
    if (!on_) return 0;
    const auto t = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t - last_).count();
    last_ = t;
    return ms;
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

std::string fps_title(const std::string& title, double fps) {
  char n[32];
  std::snprintf(n, sizeof n, "%.0f", fps);
  return title + " - " + n + " fps";
}

// Renders the composed canvas again offscreen at the drawable size and writes that as a PNG.
// `c.screenshot` must hold a path. `taken` is set only after a successful write; a failed one
// returns its error, which ends the loop.
Status take_screenshot(App& app, LoopDisplay& d, const Canvas& output, PixelSize size, CaptureContext& c) {
  const auto [w, h] = size;
  const std::vector<std::uint8_t> pixels = d.read_back(output, w, h);
  const std::string path = c.screenshot->string();
  const Status st = write_png(path, w, h, pixels);
  if (!st.ok()) return st;
  c.taken = true;
  char when[96];
  std::snprintf(when, sizeof when, " at presented frame %u, game time %.3f s", c.presented, app.time());
  log_lifecycle("screenshot " + path + when);
  return {};
}

// One pass is one frame: events, display changes, due steps, composing, presenting, measuring,
// waiting. `capture` may be null, which means no screenshot. A GPU or screenshot error returns at
// once, skipping the closing summary lines.
Status run_loop(App& app, LoopWindow& w, LoopDisplay& d, DisplaySettings& settings, InputMapper& mapper,
                CaptureContext* capture, Clock& clock) {
  FrameClock frame_clock;
  FramePacer pacer;
  FpsCounter counter;
  FrameSnapshots snapshots;
  std::optional<Instant> previous_end;
  float smoothed_ms = 0;
  const Instant started = clock.now();
  Instant last_title = started;
  std::uint64_t steps_run = 0, frames_drawn = 0;
  FrameTimes frame_times;
  WorstFrames worst(kWorstFramesKept);
  PartMarks marks;
  FrameParts parts;

  // Only the render scale is applied here; window mode, size and present mode are expected to
  // match `settings` already.
  d.set_render_scale(settings.render_scale);
  log_lifecycle("loop started");
  for (;;) {
    if (!app.running()) break;
    parts.wait_ms = marks.lap();
    for (const PlatformEvent& e : w.poll_events()) handle_event(e, app, w, d, frame_clock);
    parts.events_ms = marks.lap();
    if (!app.running()) break;
    // Events are still polled on each pass, which is how the foreground event gets noticed. The
    // sleep keeps this from spinning, and nothing is stepped or drawn meanwhile.
    if (d.in_background()) {
      clock.sleep_for(kBackgroundSleepNs);
      continue;
    }
    if (app.wants_file_dialog()) w.open_file_dialog(kDataDialogFilter, kDataDialogPatterns);
    for (const auto& path : w.take_chosen_files()) app.file_chosen(path);
    if (auto change = app.take_display_change()) apply_display_change(w, d, settings, *change);

    const PixelSize size = d.drawable_size();
    const auto [lw, lh] = logical_size(size.first, size.second);
    app.set_logical_width(lw, lh);
    app.set_window_pixels(size.first, size.second);

    const std::uint32_t steps = frame_steps(frame_clock, clock.now());
    for (std::uint32_t i = 0; i < steps; ++i) {
      app.sync_input(mapper.input_settings);
      // Fitted anew for each step, since the previous step's snapshot may have another canvas size
      // and pointer mapping depends on it.
      const Viewport view = fit_view(snapshots.current.size, size.first, size.second);
      const InputState input = app.wants_input() ? map_input(mapper, w.read_input(), logical_view(view)) : InputState{};
      take_snapshot(snapshots, app.update(input), app.canvas());
      ++steps_run;
      // Leaves only the step loop. The last snapshot is still presented, and the check at the top
      // of the next pass ends the run.
      if (!app.running()) break;
    }
    parts.steps = steps;
    parts.steps_ms = marks.lap();

    d.set_time(app.time());
    const Viewport view = fit_view(snapshots.current.size, size.first, size.second);
    const Canvas& output = compose_frame(snapshots, step_fraction(frame_clock), view, app.draws_border());
    parts.compose_ms = marks.lap();
    d.present(output);
    parts.present_ms = marks.lap();
    ++frames_drawn;
    if (auto error = d.take_gpu_error()) return make_error("GPU error: " + *error);

    if (capture) {
      ++capture->presented;
      // `presented` already includes this frame: with a target of 60 the picture comes after the
      // 60th present. Using >= rather than == lets a target of 0 work too, and `taken` stops a
      // second picture.
      if (capture->screenshot && !capture->taken && capture->presented >= capture->target) {
        const Status st = take_screenshot(app, d, output, size, *capture);
        if (!st.ok()) return st;
      }
    }

    const Instant now = clock.now();
    count_fps(counter, now);
    app.set_fps(static_cast<float>(counter.fps));
    // The first frame has no predecessor and so no frame time.
    if (previous_end) {
      smoothed_ms = smooth_frame_time(smoothed_ms, static_cast<float>(now.ns - previous_end->ns) / 1e6f);
      frame_times.add(static_cast<double>(now.ns - previous_end->ns) / 1e6);
      if (marks.on()) {
        parts.after_ms = marks.lap();
        parts.total_ms = static_cast<double>(now.ns - previous_end->ns) / 1e6;
        parts.frame = frames_drawn;
        // The display's description is fetched only for a frame slow enough to be kept.
        if (worst.keeps(parts.total_ms)) {
          parts.display = d.last_present_parts();
          worst.add(parts);
        }
      }
    }
    app.set_frame_stats(d.gpu_ms(), smoothed_ms);
    // At most one title update per half second, however fast frames come.
    if (settings.show_fps && now.ns - last_title.ns > kNsPerSecond / 2) {
      w.set_window_title(fps_title(w.title(), counter.fps));
      last_title = now;
    }
    wait_frame(pacer, clock, fixed_rate(settings.fps_cap));
    // `now` was read before the wait, so the next frame's time includes this pacing wait and
    // measures the full interval between frames.
    previous_end = now;
  }
  char summary[128];
  std::snprintf(summary, sizeof summary, "loop ran %llu steps in %llu frames over %.2f s",
                static_cast<unsigned long long>(steps_run), static_cast<unsigned long long>(frames_drawn),
                static_cast<double>(clock.now().ns - started.ns) / 1e9);
  const std::string times = frame_times.summary();
  log_lifecycle(times.empty() ? std::string(summary) : std::string(summary) + "; " + times);
  if (marks.on()) {
    const std::vector<std::string> lines = worst.lines();
    if (!lines.empty()) log(LogLevel::Debug, "worst frames (parts in ms; the display's in its own words):");
    for (const std::string& line : lines) log(LogLevel::Debug, "  " + line);
  }
  log_lifecycle("loop ended");
  return {};
}

}  // namespace

Status run_windowed_capture(App& app, LoopWindow& window, LoopDisplay& display, DisplaySettings& settings,
                            InputMapper& mapper, CaptureContext& capture, Clock& clock) {
  return run_loop(app, window, display, settings, mapper, &capture, clock);
}

Status run_windowed(App& app, LoopWindow& window, LoopDisplay& display, DisplaySettings& settings,
                    InputMapper& mapper, Clock& clock) {
  return run_loop(app, window, display, settings, mapper, nullptr, clock);
}

// Both ends of an entry's range count: first 3 and last 5 hold the key in steps 3, 4 and 5. The
// bound on `key` keeps the write inside the key array.
PlatformInput scripted_snapshot(std::span<const ScriptEntry> script, std::uint32_t step) {
  PlatformInput in;
  for (const ScriptEntry& e : script) {
    if (e.first <= step && step <= e.last && e.key < kGameKeyCount) in.keys[e.key] = 1;
  }
  return in;
}

// The frame index itself is the script step, and the view is fitted to a fixed 640x480, so neither
// time nor a window affects the input. The step that stops the app is still snapshotted.
void run_headless(App& app, InputMapper& mapper, std::uint32_t count, std::span<const ScriptEntry> script,
                  FrameSnapshots& snapshots) {
  for (std::uint32_t frame = 0; frame < count; ++frame) {
    app.sync_input(mapper.input_settings);
    const Viewport view = fit_view(snapshots.current.size, 640, 480);
    const InputState input = map_input(mapper, scripted_snapshot(script, frame), logical_view(view));
    take_snapshot(snapshots, app.update(input), app.canvas());
    if (!app.running()) break;
  }
}

BenchResult run_bench(App& app, std::uint32_t width, std::uint32_t height, double seconds, InputMapper& mapper,
                      Clock& clock, const std::function<void(const Canvas&, float)>& render) {
  FrameClock frame_clock;
  FrameSnapshots snapshots;
  const Instant start = clock.now();
  BenchResult out;
  std::uint32_t frames = 0;
  const auto elapsed = [&] { return static_cast<double>(clock.now().ns - start.ns) / 1e9; };
  // Time is checked only between frames, so the last frame may run past `seconds`.
  while (elapsed() < seconds && app.running()) {
    const std::uint32_t n = frame_steps(frame_clock, clock.now());
    out.ticks += n;
    for (std::uint32_t i = 0; i < n; ++i) {
      const Viewport view = fit_view(snapshots.current.size, width, height);
      const InputState input = map_input(mapper, PlatformInput{}, logical_view(view));
      take_snapshot(snapshots, app.update(input), app.canvas());
    }
    const float time = app.time();
    const Viewport view = fit_view(snapshots.current.size, width, height);
    render(compose_frame(snapshots, step_fraction(frame_clock), view, app.draws_border()), time);
    ++frames;
  }
  // The rate uses the time really spent, not the time asked for: 300 frames in 2.5 s give 120.
  const double took = elapsed();
  // No measured time (zero, negative or NaN seconds) is no rate, not NaN.
  out.fps = took > 0 && frames > 0 ? frames / took : 0.0;
  return out;
}

std::string bench_line(double fps, std::uint32_t width, std::uint32_t height, std::uint32_t ticks, double seconds) {
  // The shortest form that reads back as the same value, fixed or with an
  // exponent, whichever is shorter: 5 as 5, 2.5 as 2.5, 10 as 10.
  char secs[64];
  // to_chars writes no terminator, so one byte is held back for it.
  const auto done = std::to_chars(secs, secs + sizeof secs - 1, seconds);
  *done.ptr = '\0';
  // An infinite or NaN rate is printed as 0.
  if (!std::isfinite(fps)) fps = 0;
  char line[160];
  std::snprintf(line, sizeof line, "bench: %.0f frames/s uncapped at %ux%u (%u ticks in %s s)\n", fps, width, height,
                ticks, secs);
  return line;
}

}  // namespace qn
