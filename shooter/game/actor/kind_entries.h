/*
 * Declares the handlers through which an actor of each kind is set up, stepped, commanded and
 * taken down. The switchboard in kinds.cpp picks a handler by kind number and passes it the shared
 * GameState and the actor's slot, and the handler looks the actor up in the pool itself. A family
 * without a handler for some stage is answered in the switchboard, either with a constant or with
 * a short test on the actor. The child-lost hooks and the kill notice stand outside that dispatch.
 */
#pragma once
// Entry points of the per-kind code, one file per family: player.cpp (kind
// 1), effects.cpp (8, 16-20, 22, 23), cores.cpp (32-35), parts.cpp (
// 40-42, 44, 46, 47, 49), weapons.cpp (21, 43, 45, 48), scoring.cpp (the
// player-kill notice). kinds.cpp dispatches to them.
#include <cstdint>

#include "shooter/game/actor/templates.h"

namespace qn {

// A forward declaration is enough here because the handlers take GameState by reference only; a
// source file that uses its members includes game_state.h itself.
struct GameState;

// Player ship (kind 1).
bool init_player(GameState& state, std::uint16_t slot, const KindInit& init);
bool update_player(GameState& state, std::uint16_t slot);
// Events sent through send_actor_event arrive here only while the actor's control field is set;
// kind_event itself makes no such test.
void player_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value);
void on_player_removed(GameState& state, std::uint16_t slot, bool game_effects);

// Effects.
bool init_particle(GameState& state, std::uint16_t slot, const KindInit& init);
bool update_particle(GameState& state, std::uint16_t slot);
// Takes no KindInit: the switchboard drops the spawn argument for kinds 16 to 20 and 23, so a
// value passed when spawning them has no effect.
bool init_player_explosion(GameState& state, std::uint16_t slot);
void on_player_explosion_removed(GameState& state, std::uint16_t slot, bool game_effects);
// Has no matching update here, since the switchboard ends kind 17 by age alone.
bool init_small_explosion(GameState& state, std::uint16_t slot);
bool init_medium_explosion(GameState& state, std::uint16_t slot);
bool update_medium_explosion(GameState& state, std::uint16_t slot);
bool init_large_explosion(GameState& state, std::uint16_t slot);
bool update_large_explosion(GameState& state, std::uint16_t slot);
bool init_boss_explosion(GameState& state, std::uint16_t slot);
bool update_boss_explosion(GameState& state, std::uint16_t slot);
void on_boss_explosion_removed(GameState& state, std::uint16_t slot, bool game_effects);
bool init_flare(GameState& state, std::uint16_t slot, const KindInit& init);
bool update_flare(GameState& state, std::uint16_t slot);
bool init_emitter(GameState& state, std::uint16_t slot);
bool update_emitter(GameState& state, std::uint16_t slot);

// Boss core (32), structures (33, 34) and hatch (35).
bool init_core(GameState& state, std::uint16_t slot, const KindInit& init);
bool update_core(GameState& state, std::uint16_t slot);
void core_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value);
void on_core_removed(GameState& state, std::uint16_t slot, bool game_effects);
// Named by two slots, the core first and the lost child second; both are plain 16-bit numbers, so
// the compiler will not notice them swapped.
void on_core_child_lost(GameState& state, std::uint16_t core, std::uint16_t child);
// Kinds 33 and 34 share this code, so the kind is passed in at set-up. The later structure
// handlers get only the slot.
bool init_structure(GameState& state, std::int32_t kind, std::uint16_t slot, const KindInit& init);
bool update_structure(GameState& state, std::uint16_t slot);
void structure_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value);
void on_structure_removed(GameState& state, std::uint16_t slot, bool game_effects);
void on_structure_child_lost(GameState& state, std::uint16_t structure, std::uint16_t child);
bool init_hatch(GameState& state, std::uint16_t slot, const KindInit& init);
bool update_hatch(GameState& state, std::uint16_t slot);
void on_hatch_removed(GameState& state, std::uint16_t slot, bool game_effects);

// Boss parts and weapons (40-42, 44, 46, 47, 49), beam (43), missile (45),
// bomb (48), smoke puff (21).
bool init_part(GameState& state, std::int32_t kind, std::uint16_t slot, const KindInit& init);
// The result is true except while the part is attacking, when the attack code's own result is
// passed on.
bool update_part(GameState& state, std::uint16_t slot);
void part_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value);
void on_part_removed(GameState& state, std::uint16_t slot, bool game_effects);
bool init_beam(GameState& state, std::uint16_t slot, const KindInit& init);
bool update_beam(GameState& state, std::uint16_t slot);
void beam_event(GameState& state, std::uint16_t slot, std::int32_t event, std::uint32_t value);
void on_beam_removed(GameState& state, std::uint16_t slot, bool game_effects);
bool init_missile(GameState& state, std::uint16_t slot, const KindInit& init);
bool update_missile(GameState& state, std::uint16_t slot);
// A bomb has no update handler; the switchboard tests its speed instead.
bool init_bomb(GameState& state, std::uint16_t slot, const KindInit& init);
bool init_smoke(GameState& state, std::uint16_t slot, const KindInit& init);
bool update_smoke(GameState& state, std::uint16_t slot);

// The hit test and the ship call this before a destroyed target goes.
void on_player_killed(GameState& state, std::uint16_t killer, std::uint16_t victim);

}  // namespace qn
