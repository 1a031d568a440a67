#pragma once
// The arena choice in qn-vode.ini: key game.arena, "hd" or "classic".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace qn {

inline constexpr std::string_view kArenaKey = "game.arena";

// 1 exactly for a two-byte value that folds (ASCII) to "hd".
inline std::uint8_t arena_flag_from(const std::optional<std::string>& value) {
  if (!value || value->size() != 2) return 0;
  const char a = (*value)[0], b = (*value)[1];
  return (a == 'h' || a == 'H') && (b == 'd' || b == 'D') ? 1 : 0;
}

inline std::string_view arena_value(std::uint8_t hd_arena) { return hd_arena == 1 ? "hd" : "classic"; }

// Over any store with settings_get / settings_set_str / settings_save (the
// settings store of qn-vode.ini); the game state's wrappers pass its store
// and its hd_arena flag.
template <class Store>
std::uint8_t read_arena_from(const Store& store, std::uint8_t& hd_arena) {
  hd_arena = arena_flag_from(settings_get(store, std::string(kArenaKey)));
  return hd_arena;
}

template <class Store>
void save_arena_to(Store& store, std::uint8_t hd_arena) {
  settings_set_str(store, std::string(kArenaKey), std::string(arena_value(hd_arena)));
  const auto saved = settings_save(store);
  if (!saved) log_warn("cannot save qn-vode.ini: " + saved.error());
}

}  // namespace qn
