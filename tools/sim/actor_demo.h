#pragma once
// A small scene of qn-sim's own that runs the actor machinery until the
// battle scene exists: a stand-in boss with linked parts, a ship that fires
// template shots, bullets, hits, explosions, removals and respawns.
#include <cstdint>
#include <span>

#include "shooter/main/launch_options.h"

namespace qn {

struct GameState;

// Runs `frames` steps: script keys, update, draw, the per-step hook. With
// `bench`, prints the mean time of a step and of the state hash.
void run_actor_demo(GameState& state, std::uint32_t frames, std::span<const ScriptEntry> script,
                    bool bench = false);

}  // namespace qn
