#pragma once
// Stand-ins around the windowed loop for tests that drive it over the real
// platform: a display that draws nothing, a clock that moves by what the
// loop looks at, the platform's window with a player at it, and the game
// built over that platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/input_mapper.h"
#include "engine/platform/sdl/platform.h"
#include "engine/time/clock.h"
#include "shooter/art/art.h"
#include "shooter/game/settings/input_settings_load.h"
#include "shooter/main/game_app.h"
#include "shooter/main/loop_adapters.h"
#include "shooter/main/run_loop.h"
#include "tests/shooter/main/program_run.h"

namespace qn::test {

// Draws nothing: the picture is not what these tests are about.
class NoDisplay final : public LoopDisplay {
 public:
  explicit NoDisplay(PixelSize size) : size_(size) {}
  void set_render_scale(float) override {}
  void resize_surface(std::int32_t, std::int32_t) override {}
  void drop_surface() override {}
  void leave_background() override {}
  bool in_background() const override { return false; }
  PixelSize drawable_size() const override { return size_; }
  void set_time(float) override {}
  void present(const Canvas&) override { ++presented; }
  void set_present_mode(const FpsCap&) override {}
  std::optional<float> gpu_ms() const override { return std::nullopt; }
  std::vector<std::uint8_t> read_back(const Canvas&, std::uint32_t, std::uint32_t) override { return {}; }
  std::optional<std::string> take_gpu_error() override { return std::nullopt; }

  std::uint64_t presented = 0;

 private:
  PixelSize size_;
};

// Each look at the time costs `look_ns`; sleeps and spins pass as asked.
class LookClock final : public Clock {
 public:
  explicit LookClock(std::int64_t look_ns) : look_ns_(look_ns) {}
  Instant now() override { return t_ = Instant{t_.ns + look_ns_}; }
  void sleep_for(std::int64_t ns) override { t_.ns += ns > 0 ? ns : 0; }
  void relax() override { t_.ns += 100'000; }

 private:
  std::int64_t look_ns_;
  Instant t_{kNsPerSecond};
};

// The real platform's window with a player at it: `each_frame` runs before
// every poll, `before_read` before each read of the devices (with the
// number of reads so far) and `after_read` may change what a read gave.
// Once `closed` is set the poll brings a quit.
class PlayerWindow final : public LoopWindow {
 public:
  struct Hooks {
    std::function<void()> each_frame;
    std::function<void(std::uint32_t reads)> before_read;
    std::function<void(std::uint32_t reads, PlatformInput& in)> after_read;
  };
  // `after_first_frame` goes to the platform's window.
  PlayerWindow(Platform& p, Hooks hooks, std::function<void()> after_first_frame = {})
      : real_(p, std::move(after_first_frame)), hooks_(std::move(hooks)) {}
  std::vector<PlatformEvent> poll_events() override {
    if (hooks_.each_frame) hooks_.each_frame();
    std::vector<PlatformEvent> events = real_.poll_events();
    if (closed) events.push_back(PlatformEvent{});  // Quit
    return events;
  }
  PlatformInput read_input() override {
    if (hooks_.before_read) hooks_.before_read(steps);
    PlatformInput in = real_.read_input();
    ++steps;
    if (hooks_.after_read) hooks_.after_read(steps, in);
    return in;
  }
  void apply_window_mode(DisplayMode mode, std::optional<PixelSize> size) override {
    real_.apply_window_mode(mode, size);
  }
  void set_window_size(std::uint32_t w, std::uint32_t h) override { real_.set_window_size(w, h); }
  void set_window_title(std::string_view t) override { real_.set_window_title(t); }
  const std::string& title() const override { return real_.title(); }
  void set_audio_paused(bool paused) override { real_.set_audio_paused(paused); }
  void open_file_dialog(std::string_view name, std::string_view patterns) override {
    ++dialogs;
    real_.open_file_dialog(name, patterns);
  }
  std::vector<std::filesystem::path> take_chosen_files() override { return real_.take_chosen_files(); }

  std::uint32_t steps = 0;  // reads of the devices
  int dialogs = 0;
  bool closed = false;

 private:
  PlatformWindow real_;
  Hooks hooks_;
};

// The game as the program builds it from the stand-in data, over a real
// platform (offscreen) and a fresh home folder, with its input mapper.
struct GameOnPlatform {
  std::filesystem::path home;
  std::optional<Platform> platform;
  Art art = load_art();
  std::unique_ptr<GameApp> app;
  std::optional<InputMapper> mapper;

  // Fails the test (and leaves `app` empty) when anything cannot start.
  // With `devices_later` the pads and the audio wait for start_devices, as
  // in the program's window.
  GameOnPlatform(const char* title, std::uint32_t width, std::uint32_t height, bool devices_later = false) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string tmpl = (std::filesystem::temp_directory_path() / "qn-game-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      ADD_FAILURE() << "no temporary folder";
      return;
    }
    home = tmpl;
    auto started = devices_later ? platform_start_window(title, width, height) : platform_start(title, width, height);
    if (!started.ok()) {
      ADD_FAILURE() << started.error();
      return;
    }
    platform.emplace(std::move(started).value());
    LaunchOptions o;
    o.data = DataSource{DataKind::Loose, standin_data()};
    o.home_dir = home;
    auto built = build_game(o, art);
    if (!built.ok()) {
      ADD_FAILURE() << built.error();
      return;
    }
    app = std::move(*built);
    mapper.emplace(input_mapper_new(input_settings_load(app->state->settings_store)));
  }
  ~GameOnPlatform() {
    app.reset();
    platform.reset();
    std::error_code ec;
    if (!home.empty()) std::filesystem::remove_all(home, ec);
  }
};

}  // namespace qn::test
