/*
 * Turns a battle step into text and hashes it, either straight from the live state or from a
 * copied snapshot. Both routes share write_head and write_slot and skip slots whose flags are 0,
 * so they give the same text and hash. Once the log is open, the state's frame hook copies each
 * step into a recycled snapshot and hands it to the writer.
 */
#include "shooter/game/hashlog/hash_log.h"

#include "shooter/game/actor/actor.h"
#include "shooter/game/hashlog/fnv.h"
#include "shooter/game/hashlog/snapshot.h"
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

namespace {

// Shared by the live and the snapshot route; a change made in only one of them would make their
// hashes differ.
void write_head(TextOut& out, std::uint32_t seed, const Game& game, std::int16_t live_count) {
  write_u64(out, seed);
  out.write(" ");
  write_game_debug(out, game);
  out.write(" ");
  write_i64(out, live_count);
}

// The slot number is part of the text, so the same actor in another slot gives another hash.
void write_slot(TextOut& out, std::size_t slot, const Actor& actor) {
  out.write("|");
  write_u64(out, slot);
  out.write(":");
  write_actor_debug(out, actor);
}

}  // namespace

void write_state_text(TextOut& out, const GameState& state) {
  write_head(out, state.seed, state.game, state.actors.live_count);
  const auto& actors = state.actors.actors;
  for (std::size_t i = 0; i < actors.size(); ++i) {
    if (actors[i].flags != 0) write_slot(out, i, actors[i]);
  }
}

void take_snapshot(StateSnapshot& out, const GameState& state) {
  out.frame = state.frame_counter;
  out.seed = state.seed;
  out.game = state.game;
  out.live_count = state.actors.live_count;
  // Clearing keeps the vectors' capacity, so a recycled snapshot seldom has to allocate.
  out.slots.clear();
  out.actors.clear();
  const auto& actors = state.actors.actors;
  for (std::size_t i = 0; i < actors.size(); ++i) {
    if (actors[i].flags == 0) continue;
    // The index is stored because the copy closes the gaps: live slots 0 and 3 become entries 0
    // and 1 but must still print as 0 and 3.
    out.slots.push_back(static_cast<std::uint32_t>(i));
    out.actors.push_back(actors[i]);
  }
}

void write_snapshot_text(TextOut& out, const StateSnapshot& s) {
  write_head(out, s.seed, s.game, s.live_count);
  for (std::size_t i = 0; i < s.slots.size() && i < s.actors.size(); ++i) write_slot(out, s.slots[i], s.actors[i]);
}

std::uint64_t snapshot_hash(const StateSnapshot& snapshot) {
  Fnv1a64 h;
  write_snapshot_text(h, snapshot);
  return h.value();
}

std::uint64_t state_hash(const GameState& state) {
  Fnv1a64 h;
  write_state_text(h, state);
  return h.value();
}

Status open_hash_log(GameState& state, const std::string& path) {
  Status s = open_hash_log_file(path);
  // On failure the hook is left as it was, so no steps are copied for a log that did not open.
  if (!s.ok()) return s;
  state.frame_hook = [](GameState& st) { hash_frame(st); };
  return {};
}

void hash_frame(const GameState& state) {
  // The game thread only copies the live records; formatting and hashing
  // them happen on the writer's workers.
  StateSnapshot snapshot = take_spare_snapshot();
  take_snapshot(snapshot, state);
  // Moving hands the vectors over without a second copy; the writer gives their storage back
  // through take_spare_snapshot.
  submit_snapshot(std::move(snapshot));
}

}  // namespace qn
