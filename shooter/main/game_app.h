#pragma once
// The game application: the App the run loops drive while the game runs,
// over the whole game state and the current scene; and the game build that
// makes it from the launch options.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "engine/app/app.h"
#include "engine/app/bindings.h"
#include "engine/app/input_state.h"
#include "engine/core/result.h"
#include "shooter/art/art.h"
#include "shooter/game/settings/display_settings.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/task/task.h"
#include "shooter/main/launch_options.h"

namespace qn {

// The button word a command-line script holds in one step: directions from
// script keys 0-3, the eight buttons through the state's key table.
std::uint16_t script_word(const GameState& state, std::span<const ScriptEntry> script, std::uint32_t step);

inline constexpr std::uint8_t kNothingPushed = 0xFF;

class GameApp final : public App {
 public:
  std::unique_ptr<GameState> state;
  // The key configuration as last pushed into the bindings; first byte
  // kNothingPushed until the first push.
  std::array<std::uint8_t, 16> pushed_keys{kNothingPushed};
  SceneSlot slot;  // the current scene and the home constructor
  bool finger_was_down = false;
  // The game's own step costs of the steps that drew, summed (microseconds).
  std::uint64_t drawn_steps = 0;
  double update_us_total = 0, draw_us_total = 0;

  ~GameApp() override;

  bool update(const InputState& input) override;
  const Canvas& canvas() const override { return state->canvas; }
  bool running() const override { return slot.current != nullptr; }
  void request_quit() override;
  void focus_changed(bool gained) override;
  bool wants_input() const override;
  float time() const override;
  void set_logical_width(float width, float height) override;
  void set_window_pixels(std::uint32_t width, std::uint32_t height) override;
  void sync_input(InputSettings& settings) override;
  std::optional<DisplaySettings> take_display_change() override;
  void set_fps(float fps) override;
  void set_frame_stats(std::optional<float> gpu_ms, float frame_ms) override;
  void file_chosen(const std::filesystem::path& path) override;
  bool wants_file_dialog() override { return false; }
  bool draws_border() const override;
  void set_background(bool background) override;
};

// The game state built from a data file: its asset set (an archive or a loose
// data.bin, music looked for in music_dir) and a new state with the game's voices.
Result<std::unique_ptr<GameState>> game_state_from_data(const Art& art, const DataSource& data,
                                                        const std::filesystem::path& music_dir);

// Runs between the profile load and the first scene's entry: the start-up's
// overrides (arena, sizes, display settings) reach the game here, so the
// first scene starts with them.
using BeforeFirstScene = std::function<void(GameApp&)>;

// The data, the game state, the home folder's settings, the options' caps,
// guide and hash log, then the first scene. Every failure is a text for the
// fatal line.
Result<std::unique_ptr<GameApp>> build_game(const LaunchOptions& options, const Art& art,
                                            const BeforeFirstScene& before_first_scene = {});

// round(W / H x 480), halves away from zero, within 270..1920.
float logical_width_for(std::uint32_t width, std::uint32_t height);

}  // namespace qn
