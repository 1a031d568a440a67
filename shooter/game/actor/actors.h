#pragma once
// Operations on the actors of the game state: spawning and set-up, the actor
// tree and removal, the per-step update with the hit grid, aiming, drawing.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "engine/gfx/canvas/canvas.h"
#include "shooter/game/actor/pool.h"
#include "shooter/game/actor/templates.h"

namespace qn {

struct GameState;

// --- spawning, hierarchy, removal ---

// Negative kinds search from slot 1 and spawn the absolute value; others
// search from slot 9.
std::optional<std::uint16_t> spawn_actor(GameState& state, std::int32_t kind, std::int16_t mode,
                                         std::uint16_t parent, float x, float y, std::uint16_t layer,
                                         std::uint16_t start_angle, const KindInit& init);
bool setup_actor(GameState& state, std::uint16_t slot, bool control, std::int16_t mode,
                 std::uint16_t parent, float x, float y, std::uint16_t layer,
                 std::uint16_t start_angle, const KindInit& init);
std::optional<std::uint16_t> spawn_from_template(GameState& state, const SpawnTemplate& tpl);
void remove_actor(GameState& state, std::uint16_t slot, bool with_debris, bool notify_parent);
// Empties the tree. The removal hooks release what the actors hold but make
// no game changes (no respawn, scoring, evolution booking, stage clear).
void remove_all_actors(GameState& state);
void set_layer(GameState& state, std::uint16_t slot, std::uint16_t layer);

// --- update and hit grid ---

void update_actors(GameState& state);
bool update_actor(GameState& state, std::uint16_t slot);

struct HitResult {
  bool hit = false;
  std::uint16_t target = 0;
};
HitResult hit_test(const ActorPool& pool, std::uint16_t slot);
void flash_subtree(ActorPool& pool, std::uint16_t slot);
std::int16_t angle_to(const ActorPool& pool, std::uint16_t slot, float x, float y);
void turn_toward(ActorPool& pool, std::uint16_t slot, std::int32_t mode, std::uint16_t target,
                 std::int16_t max_step);
std::int16_t to_relative_angle(const ActorPool& pool, std::uint16_t slot, std::int16_t angle);

// --- drawing ---

struct DrawOverride {
  std::uint16_t slot = 0;
  float x = 0.0f;
  float y = 0.0f;
};
void draw_actors(GameState& state, std::span<const DrawOverride> overrides = {});
void draw_actor_sprite(GameState& state, const Sprite& sprite, const Transform& t,
                       std::uint32_t color, BlendMode blend);
void lerp_color(Actor& actor, std::uint32_t from, std::uint32_t to, std::int32_t step,
                std::int32_t steps);
// One animation step of an Anm slot (while the game runs).
void step_anim(GameState& state, std::uint16_t anim_slot);
// Paints the actor's hit rectangle into the grid.
void paint_hit_rect(GameState& state, std::uint16_t slot);

}  // namespace qn
