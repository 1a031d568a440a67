#include "shooter/main/game_app.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "shooter/game/assets/asset_set.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/fn_title/title_scene.h"
#include "shooter/game/hashlog/hash_log.h"
#include "shooter/game/profile/load_profile.h"
#include "shooter/game/profile/replay.h"
#include "shooter/game/viewer/viewer_scene.h"
#include "shooter/main/entry.h"

namespace qn {

std::uint16_t keys_of_input(const GameState& state, const InputState& input) {
  const auto down = [&](std::uint8_t k) { return k < kGameKeyCount && input.snapshot.keys[k] != 0; };
  std::uint16_t word = static_cast<std::uint16_t>(input.held & 0xFFFFu);
  for (std::uint8_t d = 0; d < 4; ++d) {
    if (down(d)) word = static_cast<std::uint16_t>(word | (1u << d));
  }
  for (int n = 0; n < 8; ++n) {
    if (down(state.key_table[static_cast<std::size_t>(n)])) word = static_cast<std::uint16_t>(word | key::button(n));
  }
  return word;
}

bool GameApp::update(const InputState& input) {
  GameState& s = *state;
  const std::uint16_t word = keys_of_input(s, input);
  s.key_edges = static_cast<std::uint16_t>(word & ~s.prev_keys);
  s.keys = word;
  s.prev_keys = word;
  s.quit_pressed = (input.held & action::kQuit) != 0 ? 1 : 0;
  s.reset_pressed = (input.held & action::kReset) != 0 ? 1 : 0;
  ++steps;
  return run_frame(slot, s);
}

float GameApp::time() const { return static_cast<float>(steps) / 58.8f; }

void GameApp::set_logical_width(float width) { state->logical_width = width; }

void GameApp::set_window_pixels(std::uint32_t width, std::uint32_t height) {
  state->window_pixels = WindowPixels{width, height};
}

float logical_width_for(std::uint32_t width, std::uint32_t height) {
  const double w = static_cast<double>(std::max(width, 1u)) / static_cast<double>(std::max(height, 1u)) * 480.0;
  return static_cast<float>(std::clamp(std::round(w), 270.0, 1920.0));
}

Result<std::unique_ptr<GameState>> game_state_from_data(const Art& art, const DataSource& data,
                                                        const std::filesystem::path& music_dir) {
  auto assets = data.kind == DataKind::Zip ? load_from_zip(data.path, music_dir) : load_from_data_bin(data.path, music_dir);
  if (!assets.ok()) return make_error(assets.error());
  return new_game_state(art, *assets, kGameVoices);
}

Result<std::unique_ptr<GameApp>> build_game(const LaunchOptions& options, const Art& art) {
  if (!options.data) return make_error(no_data_error_text());
  auto state = game_state_from_data(art, *options.data, options.home_dir);
  if (!state.ok()) return make_error(state.error());

  auto app = std::make_unique<GameApp>();
  app->state = std::move(*state);
  GameState& s = *app->state;
  load_profile(s, options.home_dir);
  if (options.caps) s.settings.caps = *options.caps;
  if (options.guide) {
    s.settings.input_guide = InputGuideMode::Always;
    s.settings.guide_device = *options.guide;
  }
  if (options.hash_log) {
    // Its text already reads "{path}: {reason}".
    const Status st = open_hash_log(s, options.hash_log->string());
    if (!st.ok()) return make_error(st.error());
  }
  // The first scene and the home screen that a reset returns to: the viewer,
  // else the title; a replay named on the command line plays first.
  std::unique_ptr<Scene> first;
  if (options.viewer) {
    app->slot.title_factory = new_viewer_scene;
    first = new_viewer_scene();
  } else {
    app->slot.title_factory = new_title_scene;
    if (options.replay) {
      set_play_mode(s, 2, *options.replay);
      first = new_battle_scene(new_title_scene);
    } else {
      first = new_title_scene();
    }
  }
  if (!install_scene(app->slot, s, std::move(first))) return make_error("the first stage could not start");
  return app;
}

std::uint16_t script_word(const GameState& state, std::span<const ScriptEntry> script, std::uint32_t step) {
  std::uint16_t word = 0;
  for (std::uint8_t d = 0; d < 4; ++d) {
    if (script_holds(script, step, d)) word = static_cast<std::uint16_t>(word | (1u << d));
  }
  for (int n = 0; n < 8; ++n) {
    if (script_holds(script, step, state.key_table[static_cast<std::size_t>(n)])) word |= key::button(n);
  }
  return word;
}

}  // namespace qn
