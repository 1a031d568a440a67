// The run loops with a fake application, fake window and display and a
// clock moved by hand: the order of the work in an iteration, the steps per
// frame, events, display changes, capture, pacing and the benchmark.
#include "shooter/main/run_loop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/image/png.h"
#include "engine/time/manual_clock.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// An app whose state is little more than a step counter. update() raises it and records the input,
// while the setters keep what the loop passed in, so a test can read both what the loop did and in
// what order. Order can be checked just for the methods that write to calls.
class FakeApp final : public App {
 public:
  std::vector<std::string> calls;
  std::uint32_t steps = 0;
  // A limit for tests that expect a quit or an error: if the loop ignored it, the run would still
  // come to an end and the test would fail instead of hanging.
  std::uint32_t stop_after = 1000;  // updates
  bool quit = false;
  bool input_wanted = true;
  bool dialog = false;
  std::deque<DisplaySettings> changes;
  std::vector<InputState> inputs;
  std::vector<fs::path> files;
  std::optional<bool> background;
  std::optional<bool> focus;
  float fps = -1;
  std::optional<float> gpu_ms;
  float frame_ms = -1;
  std::pair<float, float> logical{0, 0};

  bool update(const InputState& input) override {
    calls.push_back("update");
    inputs.push_back(input);
    ++steps;
    // Clearing first keeps the canvas at one item however many steps have run, which the item
    // counts in the border and headless tests depend on. The line's end moves with the step count,
    // so successive steps draw different pictures.
    canvas_.clear();
    canvas_.size = Vec2{640, 480};
    const std::vector<Vec2> pts{{0, 0}, {float(steps), 1}};
    canvas_.push_shape(Topology::LineList, Transform::identity(), pts, 0xFF00FF00u, BlendMode::Normal);
    return true;
  }
  const Canvas& canvas() const override { return canvas_; }
  // This can turn false in the middle of a frame. When two steps are due and the first reaches
  // stop_after, the second must not run.
  bool running() const override { return !quit && steps < stop_after; }
  void request_quit() override {
    calls.push_back("request_quit");
    quit = true;
  }
  void focus_changed(bool gained) override {
    calls.push_back("focus");
    focus = gained;
  }
  bool wants_input() const override { return input_wanted; }
  float time() const override { return static_cast<float>(steps) / 60.0f; }
  void set_logical_width(float w, float h) override { logical = {w, h}; }
  void set_window_pixels(std::uint32_t, std::uint32_t) override {}
  void sync_input(InputSettings&) override { calls.push_back("sync"); }
  // Hands out one queued change a call, oldest first, and nothing once the queue is empty. The
  // copy is made before pop_front() destroys the element.
  std::optional<DisplaySettings> take_display_change() override {
    if (changes.empty()) return std::nullopt;
    DisplaySettings d = changes.front();
    changes.pop_front();
    return d;
  }
  void set_fps(float f) override { fps = f; }
  void set_frame_stats(std::optional<float> g, float f) override {
    gpu_ms = g;
    frame_ms = f;
  }
  void file_chosen(const fs::path& p) override { files.push_back(p); }
  // Reading the request clears it, so a loop that asks again in later iterations still opens one
  // dialog.
  bool wants_file_dialog() override {
    const bool d = dialog;
    dialog = false;
    return d;
  }
  bool draws_border() const override { return true; }
  void set_background(bool b) override {
    calls.push_back("background");
    background = b;
  }

 private:
  Canvas canvas_;
};

// Feeds the loop from queues and keeps its requests as text. A poll takes one entry of events, so
// an entry's position decides which poll sees it. An empty entry is a poll without news, and a
// drained queue goes on giving such polls.
class FakeWindow final : public LoopWindow {
 public:
  explicit FakeWindow(ManualClock&) {}
  std::deque<std::vector<PlatformEvent>> events;  // one entry per poll
  std::vector<fs::path> chosen;
  int polls = 0, reads = 0;
  std::vector<std::string> calls;
  std::vector<std::string> titles;
  std::vector<std::pair<std::string, std::string>> dialogs;

  std::vector<PlatformEvent> poll_events() override {
    ++polls;
    if (events.empty()) return {};
    auto e = events.front();
    events.pop_front();
    return e;
  }
  // Key 12 is down at each read, so a 1 in the app's recorded input shows that the state came
  // through here, and a 0 shows that the loop used a cleared state instead.
  PlatformInput read_input() override {
    ++reads;
    PlatformInput in;
    in.keys[12] = 1;
    return in;
  }
  // Written as the mode's enum value and, if a size is given, the size: "mode 1 1920x1080", or
  // "mode 1" without one. Reordering DisplayMode would change the expected texts.
  void apply_window_mode(DisplayMode mode, std::optional<PixelSize> size) override {
    calls.push_back("mode " + std::to_string(int(mode)) +
                    (size ? " " + std::to_string(size->first) + "x" + std::to_string(size->second) : ""));
  }
  void set_window_size(std::uint32_t w, std::uint32_t h) override {
    calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
  }
  void set_window_title(std::string_view t) override { titles.emplace_back(t); }
  const std::string& title() const override { return title_; }
  void set_audio_paused(bool p) override { calls.push_back(p ? "audio paused" : "audio resumed"); }
  void open_file_dialog(std::string_view name, std::string_view patterns) override {
    dialogs.emplace_back(name, patterns);
  }
  // The exchange leaves an empty list behind, so a chosen file is delivered once however often the
  // loop asks.
  std::vector<fs::path> take_chosen_files() override { return std::exchange(chosen, {}); }

 private:
  std::string title_ = "Quenvar+";
};

// The display is where time passes: present() moves the clock it shares with the loop, so the test
// decides how long a frame takes. Presents are counted and do not appear in calls, which holds
// just the other requests.
class FakeDisplay final : public LoopDisplay {
 public:
  explicit FakeDisplay(ManualClock& clock) : clock_(clock) {}
  std::int64_t frame_cost_ns = 10'000'000;  // what a present takes
  std::vector<std::int64_t> extra_cost;     // per present, added once
  int presents = 0;
  bool background = false;
  PixelSize size{1280, 720};
  std::vector<std::string> calls;
  std::optional<std::string> error_after_present;
  std::vector<std::size_t> items_presented;
  float scale = 0;
  float time = -1;
  std::function<std::uint32_t()> steps_now;  // recorded at each present
  std::vector<std::uint32_t> steps_at_present;

  void set_render_scale(float s) override {
    scale = s;
    calls.push_back("scale " + std::to_string(s));
  }
  void resize_surface(std::int32_t w, std::int32_t h) override {
    calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
  }
  // This and leave_background() set the flag that in_background() reports, so the loop gets an
  // answer that agrees with its own earlier calls.
  void drop_surface() override {
    background = true;
    calls.push_back("drop");
  }
  void leave_background() override {
    background = false;
    calls.push_back("leave");
  }
  bool in_background() const override { return background; }
  PixelSize drawable_size() const override { return size; }
  void set_time(float t) override { time = t; }
  void present(const Canvas& canvas) override {
    items_presented.push_back(canvas.items.size());
    // Taken before the clock moves, so the entry holds the steps run up to and including this
    // frame, not those its duration makes due in the next.
    if (steps_now) steps_at_present.push_back(steps_now());
    std::int64_t cost = frame_cost_ns;
    // The index is the number of presents before this one, so entry 1 lengthens the second. With a
    // 17 ms cost and {0, 1'000'000'000} the presents take 17 ms, 1017 ms and then 17 ms again, as
    // nothing is added past the end.
    if (static_cast<std::size_t>(presents) < extra_cost.size()) cost += extra_cost[static_cast<std::size_t>(presents)];
    ++presents;
    clock_.advance(cost);
  }
  void set_present_mode(const FpsCap& cap) override { calls.push_back("present mode " + fps_cap_text(cap)); }
  std::optional<float> gpu_ms() const override { return 1.5f; }
  std::vector<std::uint8_t> read_back(const Canvas&, std::uint32_t w, std::uint32_t h) override {
    calls.push_back("read back " + std::to_string(w) + "x" + std::to_string(h));
    // Four bytes a pixel, so 64x32 gives 8192 bytes. Widening w first makes the whole product a
    // size_t one.
    return std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200);
  }
  std::optional<std::string> take_gpu_error() override {
    // The error is held back until something has been presented, so a check made before the first
    // frame finds nothing, and it is handed out once.
    if (error_after_present && presents > 0) return std::exchange(error_after_present, std::nullopt);
    return std::nullopt;
  }
  // The number shows when the loop asked: the log pairs frame 251 with "present number 251", which
  // holds only if the text is fetched before the next present.
  std::string last_present_parts() const override { return "present number " + std::to_string(presents); }

 private:
  ManualClock& clock_;
};

// One fake of each kind on a common clock. Tests that go through several cases build their own set
// for each, because step counts, queues and the clock carry over from one run to the next.
class RunLoopTest : public ::testing::Test {
 protected:
  // The tests look for [debug] lines, which are missing at a higher level. TearDown() sets Warn
  // whatever the level was before.
  void SetUp() override { set_log_level(LogLevel::Debug); }
  void TearDown() override { set_log_level(LogLevel::Warn); }

  // Runs the loop to its end on the fixture's fakes, with a capture if a context is given. The
  // run's stderr replaces log_text, so logged() speaks of the latest call and finds nothing before
  // the first. Tests that call run_windowed() directly leave log_text alone.
  Status run(CaptureContext* capture = nullptr) {
    ::testing::internal::CaptureStderr();
    Status st = capture ? run_windowed_capture(app, window, display, settings, mapper, *capture, clock)
                        : run_windowed(app, window, display, settings, mapper, clock);
    log_text = ::testing::internal::GetCapturedStderr();
    return st;
  }
  bool logged(const std::string& line) const { return log_text.find(line) != std::string::npos; }
  // The display records the app's step count at each present.
  void record_steps_at_presents() {
    display.steps_now = [this] { return app.steps; };
  }

  // Declared before the display, which keeps a reference to it: members are built in this order
  // and destroyed in reverse, so the clock outlives its user.
  ManualClock clock;
  FakeApp app;
  FakeWindow window{clock};
  FakeDisplay display{clock};
  DisplaySettings settings;
  InputMapper mapper = input_mapper_new(default_input_settings());
  std::string log_text;
};

TEST_F(RunLoopTest, RunsFixedStepsFromTheClockAndLogsStartAndEnd) {
  app.stop_after = 30;
  display.frame_cost_ns = 34'000'000;  // two steps of time per frame
  ASSERT_TRUE(run().ok());
  EXPECT_TRUE(logged("[debug] lifecycle: loop started\n"));
  EXPECT_TRUE(logged("[debug] lifecycle: loop ended\n"));
  EXPECT_LT(log_text.find("loop started"), log_text.find("loop ended"));
  // The first frame runs exactly one step, then two a frame: 1 + 2 x 14
  // steps in 15 frames, and the 30th in a 16th before the app stops.
  EXPECT_EQ(display.presents, 16);
  EXPECT_EQ(display.scale, 1.0f);
  // sync before every update; the mapped input reached it.
  for (std::size_t i = 0; i + 1 < app.calls.size(); ++i) {
    if (app.calls[i + 1] == "update") {
      EXPECT_EQ(app.calls[i], "sync");
    }
  }
  ASSERT_FALSE(app.inputs.empty());
  EXPECT_EQ(app.inputs[0].snapshot.keys[12], 1);
  // The logical height stays 480 and the width follows the drawable: 480 x 1280 / 720 is 853.3,
  // cut to 853.
  EXPECT_EQ(app.logical, (std::pair<float, float>{853, 480}));
  // The last present came after step 30, so the time is handed over after the frame's steps and
  // not before them.
  EXPECT_EQ(display.time, 30.0f / 60.0f);
}

// The closing line gives the run's frame times: each frame's time from the
// end of the one before, so the first frame has none.
TEST_F(RunLoopTest, TheClosingLineGivesMedianNinetyNinthPercentileAndLongestFrame) {
  app.stop_after = 400;
  display.frame_cost_ns = 17'000'000;  // a step a frame
  display.extra_cost.assign(300, 0);
  display.extra_cost[0] = 500'000'000;  // the first frame has no frame time
  display.extra_cost[100] = 3'000'000;
  display.extra_cost[150] = 5'000'000;
  display.extra_cost[200] = 30'000'000;
  display.extra_cost[250] = 62'500'000;
  ASSERT_TRUE(run().ok());
  const auto at = log_text.find("lifecycle: loop ran ");
  ASSERT_NE(at, std::string::npos) << log_text;
  unsigned long long steps = 0, frames = 0;
  double seconds = 0, median = 0, p99 = 0, longest = 0;
  ASSERT_EQ(std::sscanf(log_text.c_str() + at,
                        "lifecycle: loop ran %llu steps in %llu frames over %lf s; frame time median %lf ms, 99th "
                        "percentile %lf ms, longest %lf ms",
                        &steps, &frames, &seconds, &median, &p99, &longest),
            6)
      << log_text.substr(at, 200);
  EXPECT_EQ(frames, static_cast<unsigned long long>(display.presents));
  // The long presents end at index 250, so the run must get past them for the figures below to
  // hold.
  ASSERT_GT(display.presents, 300);
  // Of the frame times after the first, four are long; the 99th percentile
  // of about 380 is the fourth longest (20 ms), the longest 79.5 ms.
  EXPECT_DOUBLE_EQ(median, 17.0);
  // The four long times are 17 ms plus the extra: 79.5, 47, 22 and 20. Counting the 517 ms first
  // frame as well would push 22 into fourth place and make 517 the longest.
  EXPECT_DOUBLE_EQ(p99, 20.0);
  EXPECT_DOUBLE_EQ(longest, 79.5);
  EXPECT_LT(log_text.find("loop ran"), log_text.find("loop ended"));
  // The slowest frames follow with the display's account of their present:
  // the 251st present first, the 201st second.
  const auto worst = log_text.find("[debug] worst frames");
  ASSERT_NE(worst, std::string::npos) << log_text;
  EXPECT_LT(log_text.find("loop ran"), worst);
  // Skips the heading, so that first is the start of the line for the slowest frame. Its first 29
  // characters are the frame number and time compared below.
  const auto first = log_text.find("\n", worst) + 1;
  EXPECT_EQ(log_text.substr(first, log_text.find("\n", first) - first).substr(0, 29), "[debug]   frame 251: 79.50 ms");
  EXPECT_NE(log_text.find("79.50 ms = wait", worst), std::string::npos);
  EXPECT_NE(log_text.find("; present number 251\n", worst), std::string::npos);
  EXPECT_LT(log_text.find("frame 251:", worst), log_text.find("frame 201:", worst));
}

TEST_F(RunLoopTest, AStallRunsAtMostEightStepsAndAFocusChangeOnlyOne) {
  struct Case {
    const char* name;
    // One inner list per poll. The quit in the fourth poll ends the loop before a fourth present,
    // which is why three step counts are expected.
    std::vector<std::vector<PlatformEvent>> events;
    std::vector<std::uint32_t> steps_at_present;
  };
  const PlatformEvent focus{PlatformEvent::Kind::Focus, 1, 0, 0};
  const PlatformEvent quit{PlatformEvent::Kind::Quit, 0, 0, 0};
  const std::vector<Case> cases = {
      // 17 ms frames; the second frame's present stalls for a second.
      {"stall", {{}, {}, {}, {quit}}, {1, 2, 10}},
      {"stall_then_focus", {{}, {}, {focus}, {quit}}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clk;
    FakeApp a;
    FakeWindow w(clk);
    FakeDisplay d(clk);
    d.frame_cost_ns = 17'000'000;
    // The second present takes 1017 ms, enough for 59 steps of 17 ms. The limit of eight gives 2 +
    // 8 = 10 at the third present; a focus event in the poll before it starts the timing over and
    // gives 2 + 1 = 3.
    d.extra_cost = {0, 1'000'000'000};
    d.steps_now = [&a] { return a.steps; };
    w.events.assign(c.events.begin(), c.events.end());
    DisplaySettings s;
    ASSERT_TRUE(run_windowed(a, w, d, s, mapper, clk).ok());
    EXPECT_EQ(d.steps_at_present, c.steps_at_present);
  }
}

TEST_F(RunLoopTest, QuitEventAsksTheAppAndTheLoopEnds) {
  window.events = {{}, {PlatformEvent{PlatformEvent::Kind::Quit, 0, 0, 0}}};
  ASSERT_TRUE(run().ok());
  // The first poll is empty and allows one frame. The quit in the second is acted on before that
  // iteration presents.
  EXPECT_EQ(display.presents, 1);
  EXPECT_NE(std::find(app.calls.begin(), app.calls.end(), "request_quit"), app.calls.end());
  EXPECT_TRUE(logged("loop ended"));
}

TEST_F(RunLoopTest, BackgroundPausesDropsAndSleepsUntilTheForeground) {
  record_steps_at_presents();
  app.stop_after = 4;
  window.events = {{},
                   {PlatformEvent{PlatformEvent::Kind::Background, 0, 0, 0}},
                   {},
                   {},
                   {PlatformEvent{PlatformEvent::Kind::Foreground, 0, 0, 0}}};
  ASSERT_TRUE(run().ok());
  EXPECT_TRUE(logged("lifecycle: background: game paused, audio paused, surface dropped"));
  EXPECT_TRUE(logged("lifecycle: foreground: surface made at the next present"));
  EXPECT_EQ(window.calls, (std::vector<std::string>{"audio paused", "audio resumed"}));
  // Entry 0 is the render scale set when the loop starts, so the calls caused by events begin at
  // 1.
  EXPECT_EQ(display.calls[1], "drop");
  EXPECT_EQ(display.calls[2], "leave");
  // Two polls in the background, each followed by a 20 ms sleep, no frame.
  EXPECT_EQ(std::count(clock.sleeps.begin(), clock.sleeps.end(), 20'000'000), 3);
  EXPECT_EQ(app.background, std::optional<bool>(false));
  // After the foreground the clock starts over: one step, though 70 ms
  // passed in the background.
  ASSERT_GE(display.steps_at_present.size(), 2u);
  EXPECT_EQ(display.steps_at_present[0], 1u);
  // Without the restart, 70 ms would be four steps of 17 ms and the count here would be 5.
  EXPECT_EQ(display.steps_at_present[1], 2u);
}

TEST_F(RunLoopTest, ResizeIsLoggedAndHandedToTheDisplay) {
  app.stop_after = 2;
  window.events = {{PlatformEvent{PlatformEvent::Kind::Resized, 0, 800, 0}}};
  ASSERT_TRUE(run().ok());
  EXPECT_TRUE(logged("lifecycle: resized 800x0"));
  // A height of zero is passed on as it came, so the display has to cope with an empty surface.
  EXPECT_EQ(display.calls[1], "resize 800x0");
}

TEST_F(RunLoopTest, DisplayChangesApplyModeSizePresentModeAndScale) {
  struct Case {
    const char* name;
    DisplaySettings from, to;
    std::vector<std::string> window_calls;
  };
  DisplaySettings windowed;
  DisplaySettings bigger = windowed;
  bigger.width = 1600;
  bigger.height = 900;
  bigger.fps_cap = FpsCap::vsync();
  bigger.render_scale = 0.5f;
  DisplaySettings full = windowed;
  full.mode = DisplayMode::Fullscreen;
  full.fullscreen_size = std::pair<std::uint32_t, std::uint32_t>{1920, 1080};
  DisplaySettings full_other = full;
  full_other.fullscreen_size = std::pair<std::uint32_t, std::uint32_t>{1280, 720};
  DisplaySettings full_same_size_other_window = full;
  // A window size changed while in fullscreen is stored in the settings but causes no window call,
  // since the fullscreen size is the same.
  full_same_size_other_window.width = 999;
  DisplaySettings borderless = windowed;
  borderless.mode = DisplayMode::Borderless;
  DisplaySettings borderless_sized = borderless;
  borderless_sized.width = 640;
  // Copied from full, so it keeps the fullscreen size. That is why "mode 0" still carries
  // 1920x1080, and why the window size follows as a separate call after the mode.
  DisplaySettings back = full;
  back.mode = DisplayMode::Windowed;
  back.width = 1024;
  back.height = 768;
  const std::vector<Case> cases = {
      {"windowed_size", windowed, bigger, {"size 1600x900"}},
      {"windowed_same", windowed, windowed, {}},
      {"to_fullscreen", windowed, full, {"mode 1 1920x1080"}},
      {"fullscreen_other_size", full, full_other, {"mode 1 1280x720"}},
      {"fullscreen_same_size", full, full_same_size_other_window, {}},
      {"borderless_nothing", borderless, borderless_sized, {}},
      {"back_to_windowed_sized", full, back, {"mode 0 1920x1080", "size 1024x768"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clk;
    FakeApp a;
    a.stop_after = 2;
    a.changes = {c.to};
    FakeWindow w(clk);
    FakeDisplay d(clk);
    DisplaySettings current = c.from;
    ASSERT_TRUE(run_windowed(a, w, d, current, mapper, clk).ok());
    EXPECT_EQ(w.calls, c.window_calls);
    // The loop writes the applied change back through its settings reference, including fields
    // that needed no window call.
    EXPECT_EQ(current, c.to);
    ASSERT_GE(d.calls.size(), 3u);
    // Present mode and scale are set for any change, even one equal to the current settings,
    // unlike the window calls. Entry 0 is again the scale from the start of the loop.
    EXPECT_EQ(d.calls[1], "present mode " + fps_cap_text(c.to.fps_cap));
    EXPECT_EQ(d.calls[2], "scale " + std::to_string(c.to.render_scale));
  }
}

TEST_F(RunLoopTest, GpuErrorEndsTheLoopWithItsText) {
  display.error_after_present = "device lost";
  const Status st = run();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "GPU error: device lost");
  // An error returns at once, without the closing lifecycle line, and is noticed before a second
  // frame is presented.
  EXPECT_FALSE(logged("loop ended"));
  EXPECT_EQ(display.presents, 1);
}

TEST_F(RunLoopTest, CaptureTakesThePresentedFrameNamedAndGoesOn) {
  // mkdtemp() writes the name it picked over the X characters, so this must be a writable array
  // and not a string literal.
  char tmpl[] = "/tmp/qn-loop-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  struct Case {
    std::uint32_t target;
    std::uint32_t read_at;  // presents before the read back
  };
  for (const Case c : {Case{0, 1}, Case{3, 3}}) {
    SCOPED_TRACE(c.target);
    ManualClock clk;
    FakeApp a;
    a.stop_after = 12;
    FakeWindow w(clk);
    FakeDisplay d(clk);
    d.size = {64, 32};
    CaptureContext cap{dir / "shot.png", false, 0, c.target};
    DisplaySettings s;
    ASSERT_TRUE(run_windowed_capture(a, w, d, s, mapper, cap, clk).ok());
    EXPECT_TRUE(cap.taken);
    EXPECT_EQ(cap.presented, static_cast<std::uint32_t>(d.presents));
    EXPECT_EQ(std::count(d.calls.begin(), d.calls.end(), "read back 64x32"), 1);
    auto png = read_png((dir / "shot.png").string());
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->width, 64u);
    EXPECT_GT(d.presents, static_cast<int>(c.read_at));  // the game went on
    // Removed so that the next case cannot pass by reading this picture again.
    fs::remove(dir / "shot.png");
  }
  // A PNG that cannot be written ends the loop with the writer's text.
  ManualClock clk;
  FakeApp a;
  FakeWindow w(clk);
  FakeDisplay d(clk);
  // The missing folder makes the write fail. With a target of 2 the loop stops at the second
  // present, and taken stays false because no file came of it.
  CaptureContext cap{dir / "no-such-folder" / "shot.png", false, 0, 2};
  DisplaySettings s;
  const Status st = run_windowed_capture(a, w, d, s, mapper, cap, clk);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(d.presents, 2);
  EXPECT_FALSE(cap.taken);
  fs::remove_all(dir);
}

TEST_F(RunLoopTest, FpsTitleOnlyWithTheFpsDisplayAndAtMostEveryHalfSecond) {
  app.stop_after = 200;
  display.frame_cost_ns = 17'000'000;
  ASSERT_TRUE(run().ok());
  EXPECT_TRUE(window.titles.empty());
  // The app receives the frame rate although show_fps is off here; the setting governs the window
  // title alone.
  EXPECT_GT(app.fps, 50.0f);
  EXPECT_EQ(app.gpu_ms, std::optional<float>(1.5f));
  EXPECT_NEAR(app.frame_ms, 17.0f, 0.01f);

  ManualClock clk;
  FakeApp a;
  a.stop_after = 200;  // 200 frames of 17 ms: 3.4 s
  FakeWindow w(clk);
  FakeDisplay d(clk);
  d.frame_cost_ns = 17'000'000;
  DisplaySettings s;
  s.show_fps = true;
  ASSERT_TRUE(run_windowed(a, w, d, s, mapper, clk).ok());
  // Over 3.4 s, one title per half second makes six or so, and the bounds leave one either way.
  // The rate in the text is 1000 / 17 = 58.8, rounded to 59.
  ASSERT_GE(w.titles.size(), 5u);
  EXPECT_LE(w.titles.size(), 7u);
  EXPECT_EQ(w.titles.back(), "Quenvar+ - 59 fps");
}

TEST_F(RunLoopTest, FixedCapPacesFramesOnTheClock) {
  app.stop_after = 20;
  display.frame_cost_ns = 2'000'000;
  settings.fps_cap = FpsCap::fixed(50);
  clock.spin_ns = 50'000;
  const Instant start = clock.now();
  ASSERT_TRUE(run().ok());
  // 20 ms a frame: after the first, every frame sleeps all but the 1.5 ms
  // it spins of what its 2 ms present left of the period.
  ASSERT_EQ(clock.sleeps.size(), static_cast<std::size_t>(display.presents - 1));
  for (std::int64_t ns : clock.sleeps) EXPECT_EQ(ns, 20'000'000 - 2'000'000 - 1'500'000);
  EXPECT_GT(clock.spins, 0u);
  const double seconds = static_cast<double>(clock.now().ns - start.ns) / 1e9;
  // The first present ends at 2 ms and each later one a period after the one before. The tolerance
  // leaves room for the spin overshooting by a 0.05 ms turn.
  EXPECT_NEAR(seconds, 0.002 + 0.020 * (display.presents - 1), 0.0002);
}

TEST_F(RunLoopTest, NoInputWantedGivesAClearedStateAndFilesReachTheApp) {
  app.stop_after = 3;
  app.input_wanted = false;
  app.dialog = true;
  window.chosen = {"/a/qn108.zip", "/b/data.bin"};
  ASSERT_TRUE(run().ok());
  // The loop does not read the device and discard the result: it makes no read at all.
  EXPECT_EQ(window.reads, 0);
  for (const InputState& in : app.inputs) EXPECT_EQ(in.snapshot.keys[12], 0);
  ASSERT_EQ(window.dialogs.size(), 1u);
  EXPECT_EQ(window.dialogs[0].first, "Quenvar 1.08 (qn108.zip, data.bin)");
  EXPECT_EQ(window.dialogs[0].second, "zip;bin");
  EXPECT_EQ(app.files, (std::vector<fs::path>{"/a/qn108.zip", "/b/data.bin"}));
}

TEST_F(RunLoopTest, BordersAroundThePillarboxedView) {
  app.stop_after = 1;
  ASSERT_TRUE(run().ok());
  // One line from the app, then the left and right border lines.
  ASSERT_EQ(display.items_presented.size(), 1u);
  // A 640x480 canvas in 1280x720 is scaled by 1.5 to 960 wide, which leaves 160 pixels on either
  // side for a border line to stand against.
  EXPECT_EQ(display.items_presented[0], 3u);
}

TEST(RunHeadlessTest, ScriptedStepsThroughTheMapperAndAnEarlyStop) {
  InputMapper mapper = input_mapper_new(default_input_settings());
  FakeApp app;
  FrameSnapshots s;
  // With no steps the app is never updated, and the snapshot stays empty with a size of zero.
  run_headless(app, mapper, 0, {}, s);
  EXPECT_EQ(app.steps, 0u);
  EXPECT_TRUE(s.current.items.empty());
  EXPECT_EQ(s.current.size, (Vec2{0, 0}));

  // An entry is first step, last step and key, with both ends included and steps counted from 0:
  // key 12 is down in steps 1 and 2. The second entry ends before it starts and lies past the four
  // steps, so key 13 is never down.
  const std::vector<ScriptEntry> script{{1, 2, 12}, {5, 3, 13}};
  run_headless(app, mapper, 4, script, s);
  ASSERT_EQ(app.inputs.size(), 4u);
  EXPECT_EQ(app.inputs[0].snapshot.keys[12], 0);
  EXPECT_EQ(app.inputs[1].snapshot.keys[12], 1);
  EXPECT_EQ(app.inputs[2].snapshot.keys[12], 1);
  EXPECT_EQ(app.inputs[3].snapshot.keys[12], 0);
  for (const InputState& in : app.inputs) EXPECT_EQ(in.snapshot.keys[13], 0);
  // z is button 0 in the default bindings.
  EXPECT_NE(app.inputs[1].held & action::button(0), 0u);
  EXPECT_EQ(s.current.items.size(), 1u);

  FakeApp short_app;
  short_app.stop_after = 2;
  run_headless(short_app, mapper, 10, {}, s);
  EXPECT_EQ(short_app.steps, 2u);
}

TEST(RunBenchTest, FramesFollowTheRendererAndStepsTheClock) {
  InputMapper mapper = input_mapper_new(default_input_settings());
  ManualClock clock;
  FakeApp app;
  int frames = 0;
  std::vector<std::uint32_t> steps_at_frame;
  // The callback plays the renderer and is what moves the clock. One that did not advance it would
  // keep the benchmark from reaching its time limit.
  const BenchResult b = run_bench(app, 320, 240, 1.0, mapper, clock, [&](const Canvas&, float) {
    steps_at_frame.push_back(app.steps);
    ++frames;
    clock.advance(10'000'000);  // 100 frames a second
  });
  EXPECT_EQ(frames, 100);
  EXPECT_NEAR(b.fps, 100.0, 1e-9);
  ASSERT_FALSE(steps_at_frame.empty());
  EXPECT_EQ(steps_at_frame[0], 1u);  // the first frame runs exactly one step
  EXPECT_EQ(b.ticks, app.steps);
  // The hundredth frame starts at 990 ms, so the time of its own 10 ms is not turned into steps.
  // 990 / 17 is 58 whole steps, and with the one of the first frame that makes 59.
  EXPECT_EQ(b.ticks, 1u + (1'000'000'000 - 10'000'000) / 17'000'000);

  // NaN compares false with any number, so it needs the same early way out as zero and negative
  // times. FAIL() returns from the function it stands in, which works here because the lambda
  // returns nothing.
  for (double secs : {0.0, -1.0, std::nan("")}) {
    FakeApp idle;
    const BenchResult none = run_bench(idle, 8, 8, secs, mapper, clock, [&](const Canvas&, float) { FAIL(); });
    EXPECT_EQ(none.ticks, 0u);
    EXPECT_EQ(none.fps, 0.0);
  }
  // A slow renderer runs several steps a frame.
  FakeApp slow;
  std::vector<std::uint32_t> at;
  run_bench(slow, 8, 8, 0.5, mapper, clock, [&](const Canvas&, float) {
    at.push_back(slow.steps);
    clock.advance(51'000'000);
  });
  ASSERT_GE(at.size(), 3u);
  // 51 ms is exactly three steps of 17 ms, below the limit of eight, so nothing is cut off.
  EXPECT_EQ(at[1] - at[0], 3u);
}

}  // namespace
}  // namespace qn
