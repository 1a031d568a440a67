/*
 * Turns the setting text under the arena key into a flag of 1 or 0, and the flag back into text
 * that is then saved with the whole store.
 */
#include "shooter/game/assets/arena.h"

#include "engine/core/log.h"
#include "shooter/game/settings/settings.h"
#include "shooter/game/task/game_state.h"

namespace qn {

std::uint8_t arena_flag_from(const std::optional<std::string>& value) {
  // A missing value gives 0, and the size is tested first because the next line reads both bytes.
  if (!value || value->size() != 2) return 0;
  const char a = (*value)[0], b = (*value)[1];
  return (a == 'h' || a == 'H') && (b == 'd' || b == 'D') ? 1 : 0;
}

std::uint8_t read_arena_from(const Settings& store, std::uint8_t& hd_arena) {
  hd_arena = arena_flag_from(settings_get(store, kArenaKey));
  return hd_arena;
}

void save_arena_to(Settings& store, std::uint8_t hd_arena) {
  settings_set_str(store, kArenaKey, arena_value(hd_arena));
  const Status saved = settings_save(store);
  if (!saved) log_warn("cannot save qn-vode.ini: " + saved.error());
}

std::uint8_t read_arena(GameState& state) { return read_arena_from(state.settings_store, state.hd_arena); }

void save_arena(GameState& state) { save_arena_to(state.settings_store, state.hd_arena); }

}  // namespace qn
