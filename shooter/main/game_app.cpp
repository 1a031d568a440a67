/*
 * Builds the running game and steps it. build_game turns the launch options into a GameState,
 * loads the saved profile, lays the command line's overrides on top and installs the first scene.
 * After that, update runs one step through the scene slot, and the other methods mostly pass
 * window, focus and setting changes in or out through the state's flags and settings. Changes made
 * by the game travel the other way through marks that sync_input and take_display_change clear as
 * they read them, so each is handed over once.
 */
#include "shooter/main/game_app.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/pending_sound.h"
#include "engine/core/log.h"
#include "engine/display/frame_snapshots.h"
#include "engine/platform/sdl/platform.h"
#include "engine/time/utc_offset.h"
#include "shooter/game/assets/arena.h"
#include "shooter/game/assets/asset_set.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/fn_title/title_scene.h"
#include "shooter/game/hashlog/hash_log.h"
#include "shooter/game/input/overlay/overlay.h"
#include "shooter/game/input/step/step_input.h"
#include "shooter/game/profile/load_profile.h"
#include "shooter/game/profile/replay.h"
#include "shooter/game/settings/game_settings.h"
#include "shooter/game/viewer/viewer_scene.h"
#include "shooter/main/entry.h"

namespace qn {

namespace {
constexpr std::uint8_t kPausedGuide = 3;  // guide_screen of the paused battle
}

// The body fixes the order of destruction. Left to the language, members go in reverse order of
// declaration, so slot would be destroyed before state.
GameApp::~GameApp() {
  // The state goes first, then the scene.
  state.reset();
  slot.current.reset();
}

// Runs one step whether or not the game is in the background; there the keys are released instead
// of read, and run_frame is still called. Returns whether the step drew.
bool GameApp::update(const InputState& input) {
  GameState& s = *state;
  if ((s.flags & kFlagBackground) == 0) {
    prepare_game_input(s);
    read_step_input(s, input);
  } else {
    release_step_input(s);
  }
  // Only the change from no finger to a finger asks for the unpause. A finger that stays down does
  // not repeat the request in later steps.
  const bool finger_down = !input.snapshot.fingers.empty();
  if (finger_down && !finger_was_down && s.guide_mode == kPausedGuide) s.flags |= kFlagUnpauseRequest;
  finger_was_down = finger_down;
  const bool drew = run_frame(slot, s);
  // The first step's picture goes out first; then one waiting effect a step.
  if (drawn_steps > 0) decode_next_pending_sound(s.sounds, s.pending_sounds);
  // drawn_steps is raised after the sound check above, so decoding starts in the step after the
  // first drawn one. Steps that did not draw add nothing to the cost sums, which keeps the sums
  // and the count matched for averages.
  if (drew) {
    draw_overlay(s);
    ++drawn_steps;
    update_us_total += static_cast<double>(s.update_us);
    draw_us_total += static_cast<double>(s.draw_us);
  }
  return drew;
}

void GameApp::request_quit() { request_no_scene(*state); }

// Only switches the background flag; unlike set_background, losing focus this way raises no pause
// request.
void GameApp::focus_changed(bool gained) {
  if (gained) {
    state->flags &= ~kFlagBackground;
  } else {
    state->flags |= kFlagBackground;
  }
}

bool GameApp::wants_input() const { return (state->flags & kFlagBackground) == 0; }

// Derived from the step counter and not from a clock, so the same number of steps gives the same
// time: a counter of 588 gives 10.
float GameApp::time() const { return static_cast<float>(state->frame_counter) / 58.8f; }

void GameApp::set_logical_width(float width, float) { state->logical_width = width; }

void GameApp::set_window_pixels(std::uint32_t width, std::uint32_t height) {
  state->window_pixels = WindowPixels{width, height};
}

// Settings are applied only when marked as changed, while ui_mode is refreshed on each call.
void GameApp::sync_input(InputSettings& input) {
  GameState& s = *state;
  if (s.settings.input_changed) {
    s.settings.input_changed = false;
    apply_game_settings_to_input(s.settings, input);
  }
  input.ui_mode = s.canvas.full_window != 0;
  // The comparison covers all 16 bytes, but only the first eight are pushed as buttons. The second
  // test forces the first push even if the key table happens to equal the initial pushed_keys.
  if (pushed_keys != s.key_table || pushed_keys[0] == kNothingPushed) {
    for (std::uint8_t n = 0; n < 8; ++n) set_key_button(input, n, s.key_table[n]);
    pushed_keys = s.key_table;
  }
}

// Clearing the mark before returning makes this a one-time handover: a second call returns nothing
// until the game marks another change.
std::optional<DisplaySettings> GameApp::take_display_change() {
  GameSettings& g = state->settings;
  if (!g.display_changed) return std::nullopt;
  g.display_changed = false;
  return g.display;
}

void GameApp::set_fps(float fps) { state->settings.fps = fps; }

void GameApp::set_frame_stats(std::optional<float> gpu_ms, float frame_ms) {
  state->settings.gpu_ms = gpu_ms;
  state->settings.frame_ms = frame_ms;
}

void GameApp::file_chosen(const std::filesystem::path&) {}

bool GameApp::draws_border() const { return state->arena.hd == 0; }

// Going to the background also asks for a pause, but only if the game is not paused already and
// pause_mask is not zero. Coming back clears the background flag alone and leaves the pause as it
// is.
void GameApp::set_background(bool background) {
  GameState& s = *state;
  if (background) {
    s.flags |= kFlagBackground;
    if ((s.flags & kFlagPaused) == 0 && s.pause_mask != 0) s.flags |= kFlagPauseRequest;
  } else {
    s.flags &= ~kFlagBackground;
  }
}

float logical_width_for(std::uint32_t width, std::uint32_t height) { return logical_size(width, height).first; }

// The loader is chosen by data.kind alone, without looking at the file, so the kind has to be
// settled before this call.
Result<std::unique_ptr<GameState>> game_state_from_data(const Art& art, const DataSource& data,
                                                        const std::filesystem::path& music_dir) {
  auto assets = data.kind == DataKind::Zip ? load_from_zip(data.path, music_dir) : load_from_data_bin(data.path, music_dir);
  if (!assets.ok()) return make_error(assets.error());
  return new_game_state(art, *assets, kGameVoices);
}

Result<std::unique_ptr<GameApp>> build_game(const LaunchOptions& options, const Art& art,
                                            const BeforeFirstScene& before_first_scene) {
  if (!options.data) return make_error(no_data_error_text());
  auto state = game_state_from_data(art, *options.data, options.home_dir);
  if (!state.ok()) return make_error(state.error());

  auto app = std::make_unique<GameApp>();
  app->state = std::move(*state);
  GameState& s = *app->state;
  set_utc_offset(local_utc_offset());
  load_profile(s, options.home_dir);
  // The overrides follow load_profile so that they win over the saved settings. A false first
  // entry forces windowed mode and a false second one forces 1280x720; with all three false, as
  // for "android", both apply.
  if (options.caps) {
    s.settings.caps = *options.caps;
    if (!(*options.caps)[0]) s.settings.display.mode = DisplayMode::Windowed;
    if (!(*options.caps)[1]) {
      s.settings.display.width = 1280;
      s.settings.display.height = 720;
    }
  }
  if (options.guide) {
    s.settings.input_guide = InputGuideMode::Always;
    s.settings.guide_device = *options.guide;
  }
  if (options.hash_log) {
    // Its text already reads "{path}: {reason}".
    const Status st = open_hash_log(s, options.hash_log->string());
    if (!st.ok()) return make_error(st.error());
  }
  if (before_first_scene) before_first_scene(*app);
  // The first scene and the home screen that a reset returns to: the viewer,
  // else the title; a replay named on the command line plays first.
  std::unique_ptr<Scene> first;
  // The viewer is tested first, so a replay named together with it is not started. title_factory
  // is set before install_scene, so the slot already has its home scene when the first scene
  // enters.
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
  // On failure the app is destroyed on return, and the caller gets only the error text.
  if (!install_scene(app->slot, s, std::move(first))) return make_error("the first stage could not start");
  return app;
}

// Direction d sets bit d, so up (0) and left (2) held together give 1 + 4 = 5. Buttons go through
// the key table: if its entry 0 is 12, a script holding "z" sets button 0. The word therefore
// follows the player's key configuration.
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
