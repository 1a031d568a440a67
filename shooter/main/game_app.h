#pragma once
// The game application, as far as the headless road needs it: the state,
// its scene slot, and a step that writes the step's keys into the state
// before running it. It keeps the App operations' names but does not derive
// from App yet: the display settings that App hands back are not a type of
// this program yet. The input mapping, touch gestures and display changes
// come with the windowed game.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "engine/app/input_state.h"
#include "engine/core/result.h"
#include "shooter/art/art.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/task/task.h"
#include "shooter/main/launch_options.h"

namespace qn {

// The button word of one step's input: directions from game keys 0-3, the
// eight buttons through the state's key table, and the held action bits.
std::uint16_t keys_of_input(const GameState& state, const InputState& input);

// The button word a command-line script holds in one step: directions from
// script keys 0-3, the eight buttons through the state's key table.
std::uint16_t script_word(const GameState& state, std::span<const ScriptEntry> script, std::uint32_t step);

class GameApp {
 public:
  std::unique_ptr<GameState> state;
  SceneSlot slot;
  bool quit = false;

  std::uint32_t steps = 0;  // steps run, for time()

  // One fixed step; true when a new canvas was drawn.
  bool update(const InputState& input);
  const Canvas& canvas() const { return state->canvas; }
  bool running() const { return !quit && slot.current != nullptr; }
  void request_quit() { quit = true; }
  // Seconds: the step counter over 58.8.
  float time() const;
  void set_logical_width(float width);
  void set_window_pixels(std::uint32_t width, std::uint32_t height);
  bool draws_border() const { return true; }
};

// The data, the game state, the options' caps, guide and hash log, and the
// first scene. Every failure is a text for the fatal line.
// The game state built from a data file: its asset set (an archive or a loose
// data.bin, music looked for in music_dir) and a new state with the game's voices.
Result<std::unique_ptr<GameState>> game_state_from_data(const Art& art, const DataSource& data,
                                                        const std::filesystem::path& music_dir);

Result<std::unique_ptr<GameApp>> build_game(const LaunchOptions& options, const Art& art);

// round(W / H x 480), halves away from zero, within 270..1920.
float logical_width_for(std::uint32_t width, std::uint32_t height);

}  // namespace qn
