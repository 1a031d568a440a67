#pragma once
// The arena choice in qn-vode.ini: key game.arena, "hd" or "classic".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qn {

struct GameState;
struct Settings;

inline constexpr std::string_view kArenaKey = "game.arena";

// 1 exactly for a two-byte value that folds (ASCII) to "hd".
std::uint8_t arena_flag_from(const std::optional<std::string>& value);
inline std::string_view arena_value(std::uint8_t hd_arena) { return hd_arena == 1 ? "hd" : "classic"; }

// Over the settings store itself; the game state's versions pass its store
// and its hd_arena flag.
std::uint8_t read_arena_from(const Settings& store, std::uint8_t& hd_arena);
// A failed save costs a warning; the choice stays in the store.
void save_arena_to(Settings& store, std::uint8_t hd_arena);

std::uint8_t read_arena(GameState& state);
void save_arena(GameState& state);

}  // namespace qn
