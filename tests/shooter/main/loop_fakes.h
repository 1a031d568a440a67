#pragma once
// Stand-ins around the windowed loop for tests that drive it over the real
// platform: a display that draws nothing, a clock that moves by what the
// loop looks at, and the platform's window with a player acting before each
// frame's poll.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/time/clock.h"
#include "shooter/main/loop_adapters.h"
#include "shooter/main/run_loop.h"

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

// The real platform's window; `each_frame` runs before every poll, and once
// `closed` is set the poll brings a quit.
class PlayerWindow final : public LoopWindow {
 public:
  PlayerWindow(Platform& p, std::function<void()> each_frame) : real_(p), each_frame_(std::move(each_frame)) {}
  std::vector<PlatformEvent> poll_events() override {
    if (each_frame_) each_frame_();
    std::vector<PlatformEvent> events = real_.poll_events();
    if (closed) events.push_back(PlatformEvent{});  // Quit
    return events;
  }
  PlatformInput read_input() override {
    ++steps;
    return real_.read_input();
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
  std::function<void()> each_frame_;
};

}  // namespace qn::test
