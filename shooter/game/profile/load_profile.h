#pragma once
// Everything the program keeps in its home folder, brought into the game
// state once at start-up: qn.ini, qn-vode.ini with the arena choice, both
// score files (created when missing) and the replay folder. Never fails:
// what is missing or broken gives defaults.
#include <filesystem>

namespace qn {

struct GameState;

void load_profile(GameState& state, const std::filesystem::path& home);

// The home path joined with a file name.
std::filesystem::path home_file(const GameState& state, const std::filesystem::path& name);

}  // namespace qn
