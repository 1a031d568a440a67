#include "shooter/game/hashlog/hash_log.h"

#include "shooter/game/actor/actor.h"
#include "shooter/game/hashlog/fnv.h"
#include "shooter/game/hashlog/writer.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

void write_optional_slot(TextOut& out, const std::optional<std::uint16_t>& v) {
  if (!v) {
    out.write("None");
    return;
  }
  out.write("Some(");
  write_u64(out, *v);
  out.write(")");
}

}  // namespace

void write_game_debug(TextOut& out, const Game& g) {
  out.write("Game { flags: ");
  write_u64(out, g.flags);
  out.write(", timer: ");
  write_i64(out, g.timer);
  out.write(", bonus: ");
  write_i64(out, g.bonus);
  out.write(", frames: ");
  write_i64(out, g.frames);
  out.write(", lives: ");
  write_i64(out, g.lives);
  out.write(", extend_count: ");
  write_i64(out, g.extend_count);
  out.write(", rules: GameRules { mode: ");
  write_i64(out, g.rules.mode);
  out.write(", time_limit: ");
  write_i64(out, g.rules.time_limit);
  out.write(", stock: ");
  write_i64(out, g.rules.stock);
  out.write(", extend: ");
  write_i64(out, g.rules.extend);
  out.write(" }, player: ");
  write_optional_slot(out, g.player);
  out.write(", boss: ");
  write_optional_slot(out, g.boss);
  out.write(" }");
}

void write_state_text(TextOut& out, const GameState& state) {
  write_u64(out, state.seed);
  out.write(" ");
  write_game_debug(out, state.game);
  out.write(" ");
  write_i64(out, state.actors.live_count);
  const auto& actors = state.actors.actors;
  for (std::size_t i = 0; i < actors.size(); ++i) {
    if (actors[i].flags == 0) continue;
    out.write("|");
    write_u64(out, i);
    out.write(":");
    write_actor_debug(out, actors[i]);
  }
}

std::uint64_t state_hash(const GameState& state) {
  Fnv1a64 h;
  write_state_text(h, state);
  return h.value();
}

Status open_hash_log(GameState& state, const std::string& path) {
  Status s = open_hash_log_file(path);
  if (!s.ok()) return s;
  state.frame_hook = [](GameState& st) { hash_frame(st); };
  return {};
}

void hash_frame(const GameState& state) {
  // The hash is computed before the writer's lock is taken.
  const std::uint64_t h = state_hash(state);
  write_hash_line(state.frame_counter, h);
}

}  // namespace qn
