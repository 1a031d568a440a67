#pragma once
// The headless roads: the game's scripted steps without a window, then the
// screenshot or the benchmark line (road A); the picture of the
// data-missing screen when there is no data (road B).
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/app/input_state.h"
#include "engine/gfx/gpu/gpu.h"
#include "shooter/main/game_app.h"
#include "shooter/main/launch_options.h"

namespace qn {

// The step's input as GameApp saw it before the mapper: the game keys that
// the script holds in this step.
InputState scripted_input(std::span<const ScriptEntry> script, std::uint32_t step);

// The render size of a headless road: the options' size, else 1280x720.
std::pair<std::uint32_t, std::uint32_t> headless_size(const LaunchOptions& options);

// Road A with data: returns the exit code (0, 1 after a fatal line).
int run_headless_game(const LaunchOptions& options);
// Road B: the data-missing screen's picture. Returns the exit code.
int run_headless_picture(const LaunchOptions& options);

}  // namespace qn
