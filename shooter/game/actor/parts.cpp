// Boss parts and weapons (40-42, 44, 46, 47, 49). Their attacks and
// projectiles are in weapons.cpp, their scoring in scoring.cpp.

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/task/game_state.h"

namespace qn {

bool init_part(GameState&, std::int32_t, std::uint16_t, const KindInit&) { return true; }
bool update_part(GameState&, std::uint16_t) { return true; }
void part_event(GameState&, std::uint16_t, std::int32_t, std::uint32_t) {}
void on_part_removed(GameState&, std::uint16_t, bool) {
  // With game effects: score_destruction, stats, parts_alive, type levels.
}

}  // namespace qn
