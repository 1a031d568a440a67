#pragma once
// The switchboard of per-kind code: which kinds have code and which handler
// serves each kind for init, update, events and removal.
#include <cstdint>

#include "shooter/game/actor/templates.h"

namespace qn {

struct GameState;

// Kinds 1, 8, 16-23, 32-35, 40-49.
bool is_controlled_kind(std::int32_t kind);
bool kind_init(GameState& state, std::int32_t kind, std::uint16_t slot, const KindInit& init);
bool kind_update(GameState& state, std::int32_t kind, std::uint16_t slot);
void kind_event(GameState& state, std::int32_t kind, std::uint16_t slot, std::int32_t event,
                std::uint32_t value);
void send_actor_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value);
// `game_effects` is false while the whole tree is emptied: then the hooks
// only release what the actor holds.
void on_actor_removed(GameState& state, std::int32_t kind, std::uint16_t slot, bool game_effects);
void init_spawn_templates(GameState& state);

}  // namespace qn
