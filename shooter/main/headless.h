#pragma once
// The headless game: the steps from the script without a window, then the
// screenshot or the benchmark line.
#include <cstdint>
#include <span>
#include <string>

#include "engine/app/input_state.h"
#include "shooter/main/game_app.h"
#include "shooter/main/launch_options.h"

namespace qn {

// The step's input: no mouse, pad or finger, and the game keys that the
// script holds in this step.
InputState scripted_input(std::span<const ScriptEntry> script, std::uint32_t step);

// Runs up to `count` steps; stops early when the game stops running.
void run_headless_steps(GameApp& app, std::span<const ScriptEntry> script, std::uint32_t count);

// "bench: {} frames/s uncapped at {}x{} ({} ticks in {} s)\n"
std::string bench_line(double fps, std::uint32_t width, std::uint32_t height, std::uint32_t ticks, double seconds);

// Road A with data: returns the exit code (0, 1 after a fatal line).
int run_headless_game(const LaunchOptions& options);

}  // namespace qn
