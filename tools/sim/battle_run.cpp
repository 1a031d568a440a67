#include "tools/sim/battle_run.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "shooter/art/art.h"
#include "shooter/game/assets/asset_set.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/enm/title.h"
#include "shooter/game/hashlog/hash_log.h"
#include "shooter/game/profile/load_profile.h"
#include "shooter/game/replay/replay.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/task/game_state.h"
#include "shooter/main/entry.h"
#include "shooter/main/game_app.h"
#include "tools/sim/stage_log.h"

namespace qn {
namespace {

constexpr const char* kBattleUsage =
    "usage: qn-sim --data FILE [--frames N] [--script FRAME[-LAST]:KEY,...] [--seed N]\n"
    "              [--hash-log FILE] [--autopilot] [--stock N] [--time-limit S]\n"
    "              [--record DIR] [--replay FILE] [--arena classic|hd] [--boss-weapons T,...]\n"
    "              [--state-text FILE] [--state-every N] [--stage-log FILE [--stage-hashes]]\n";

bool parse_u32(std::string_view text, std::uint32_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

std::pair<float, float> position(const Actor& a) {
  const Transform& t = a.position_tf();
  return {t.tx(), t.ty()};
}

// A boss-side actor that hurts the ship: side 1 and an attacker bit.
bool is_threat(const Actor& a) {
  return a.flags != 0 && (a.team & kTeamSideMask) == 1 && (a.team & (kTeamConsumed | kTeamSurvives)) != 0;
}

// An output file the options may name; false, with the error told, when
// it cannot be made or written out.
bool open_output(const std::optional<std::string>& path, std::FILE*& file) {
  if (!path) return true;
  file = std::fopen(path->c_str(), "wb");
  if (file != nullptr) return true;
  std::fprintf(stderr, "ERROR: %s: %s\n", path->c_str(), std::strerror(errno));
  return false;
}
bool close_output(const std::optional<std::string>& path, std::FILE* file) {
  if (file == nullptr || std::fclose(file) == 0) return true;
  std::fprintf(stderr, "ERROR: %s: %s\n", path->c_str(), std::strerror(errno));
  return false;
}

}  // namespace

std::optional<BattleRunOptions> parse_battle_options(std::span<const std::string_view> args) {
  BattleRunOptions o;
  bool have_data = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--autopilot") {
      o.autopilot = true;
      continue;
    }
    if (arg == "--stage-hashes") {
      o.stage_hashes = true;
      continue;
    }
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string_view v = args[++i];
    std::uint32_t n = 0;
    if (arg == "--data") {
      o.data = std::string(v);
      have_data = true;
    } else if (arg == "--frames") {
      if (!parse_u32(v, n)) return std::nullopt;
      o.frames = n;
    } else if (arg == "--script") {
      if (!parse_script(v, o.script)) return std::nullopt;
    } else if (arg == "--seed") {
      if (!parse_u32(v, n)) return std::nullopt;
      o.seed = n;
    } else if (arg == "--stock") {
      if (!parse_u32(v, n) || n > 99) return std::nullopt;
      o.stock = n;
    } else if (arg == "--time-limit") {
      if (!parse_u32(v, n) || n > 999) return std::nullopt;
      o.time_limit = n;
    } else if (arg == "--hash-log") {
      o.hash_log = std::string(v);
    } else if (arg == "--record") {
      o.record_dir = std::string(v);
    } else if (arg == "--replay") {
      o.replay = std::string(v);
    } else if (arg == "--arena") {
      if (v != "classic" && v != "hd") return std::nullopt;
      o.hd_arena = v == "hd";
    } else if (arg == "--state-text") {
      o.state_text = std::string(v);
    } else if (arg == "--boss-weapons") {
      std::size_t at = 0;
      while (at <= v.size()) {
        const std::size_t comma = std::min(v.find(',', at), v.size());
        if (!parse_u32(v.substr(at, comma - at), n) || n > 6) return std::nullopt;
        o.boss_weapons.push_back(static_cast<std::int32_t>(n));
        at = comma + 1;
      }
    } else if (arg == "--stage-log") {
      o.stage_log = std::string(v);
    } else if (arg == "--state-every") {
      if (!parse_u32(v, n) || n == 0) return std::nullopt;
      o.state_every = n;
    } else {
      return std::nullopt;
    }
  }
  if (!have_data || (o.record_dir && o.replay) || (o.replay && !o.boss_weapons.empty())) return std::nullopt;
  return o;
}

std::uint16_t autopilot_word(const GameState& state, std::uint32_t step) {
  // The stage result and the name entry wait for new presses: tap shot
  // (the name entry then takes "AAA").
  if (state.hud_state_a == 2 || state.hud_state_a == 3) return (step / 4) % 2 ? key::kShot : 0;
  if (!state.game.player) return 0;
  const ActorPool& pool = state.actors;
  const auto [x, y] = position(pool.at(*state.game.player));

  // Where to be: below the core (or the middle), weaving a little.
  float goal_x = state.arena.hd ? state.arena.width / 2.0f : 320.0f;
  if (state.game.boss && pool.at(*state.game.boss).flags != 0) goal_x = position(pool.at(*state.game.boss)).first;
  goal_x += ((step / 90) % 2 == 0) ? 30.0f : -30.0f;
  float goal_y = 380.0f;

  // Away from the nearest threat within reach.
  float best = 90.0f * 90.0f;
  bool dodge = false;
  float away_x = 0, away_y = 0;
  for (std::size_t i = 1; i < pool.actors.size(); ++i) {
    const Actor& a = pool.actors[i];
    if (!is_threat(a)) continue;
    const auto [ax, ay] = position(a);
    const float dx = x - ax, dy = y - ay;
    const float d2 = dx * dx + dy * dy;
    if (d2 < best) {
      best = d2;
      dodge = true;
      away_x = dx;
      away_y = dy;
    }
  }
  if (dodge) {
    goal_x = x + (away_x >= 0.0f ? 40.0f : -40.0f);
    goal_y = y + (away_y >= 0.0f ? 30.0f : -30.0f);
  }

  // Fire only once the first battle has begun, as a player waiting for the
  // banner would (the golden logs follow this pilot).
  std::uint16_t word = state.stage_phase >= kPhaseBattleStart ? key::kShot : 0;
  if (x < goal_x - 4.0f) word |= key::kRight;
  if (x > goal_x + 4.0f) word |= key::kLeft;
  if (y < goal_y - 4.0f) word |= key::kDown;
  if (y > goal_y + 4.0f) word |= key::kUp;
  return word;
}

int run_battle(const BattleRunOptions& o) {
  const std::filesystem::path data_path(o.data);
  // Nothing is drawn to pixels: sprites need only their sheet patterns.
  const Art art{};
  auto state = game_state_from_data(art, given_data_source(data_path), data_path.parent_path());
  if (!state.ok()) {
    std::fprintf(stderr, "ERROR: %s\n", state.error().c_str());
    return 1;
  }
  GameState& s = **state;
  if (o.record_dir) {
    // The folder is a home as the game's own: profile, score files, rec/.
    // The options below then override what its profile chose.
    load_profile(s, *o.record_dir);
    set_play_mode(s, 0, std::nullopt);
  } else if (o.replay) {
    // An absolute path stands as it is; a relative one is taken from here.
    s.home = std::filesystem::current_path();
    set_play_mode(s, 2, *o.replay);
  }
  // The battle builds its first boss from this seed when it enters.
  if (o.seed) s.seed = *o.seed;
  if (o.stock || o.time_limit) {
    GameRules rules = rules_from_key(s.rule_key);
    if (o.stock) rules.stock = static_cast<std::int16_t>(*o.stock);
    if (o.time_limit) rules.time_limit = static_cast<std::int16_t>(*o.time_limit);
    s.rule_key = rules_to_key(rules);
    // The score tables follow the rules they are kept for.
    if (o.record_dir) key_score_tables(s.score_tables, s.rule_key);
  }
  if (o.hd_arena) s.hd_arena = *o.hd_arena ? 1 : 0;
  // The first score table is the arena's own.
  if (o.record_dir && s.score_tables[0].hd != (s.hd_arena == 1)) std::swap(s.score_tables[0], s.score_tables[1]);
  if (s.hd_arena == 1) {
    // As in a 1280x720 window: the HD arena's width follows the aspect.
    s.logical_width = 1280.0f / 720.0f * 480.0f;
  }
  if (o.hash_log) {
    const Status st = open_hash_log(s, *o.hash_log);
    if (!st.ok()) {
      std::fprintf(stderr, "ERROR: %s\n", st.error().c_str());
      return 1;
    }
  }
  std::FILE* state_file = nullptr;
  if (!open_output(o.state_text, state_file)) return 1;
  if (state_file != nullptr) {
    // Runs after the hash hook, on the same step's state.
    auto hashed = std::move(s.frame_hook);
    const std::uint32_t every = o.state_every;
    s.frame_hook = [hashed = std::move(hashed), state_file, every](GameState& g) {
      if (hashed) hashed(g);
      if (g.frame_counter % every != 0) return;
      StringOut text;
      write_state_text(text, g);
      std::fprintf(state_file, "%u\t", static_cast<unsigned>(g.frame_counter));
      std::fwrite(text.text().data(), 1, text.text().size(), state_file);
      std::fputc('\n', state_file);
    };
  }

  std::FILE* stage_file = nullptr;
  if (!open_output(o.stage_log, stage_file)) return 1;
  // Every run reports how its stages ended.
  auto watch = std::make_shared<StageWatch>(stage_file, o.stage_hashes);
  {
    auto before = std::move(s.frame_hook);
    s.frame_hook = [before = std::move(before), watch](GameState& g) {
      if (before) before(g);
      watch->after_step(g);
    };
  }

  SceneSlot slot;
  if (!install_scene(slot, s, new_battle_scene())) {
    std::fputs("ERROR: the first stage could not start\n", stderr);
    return 1;
  }
  // The battle has built its first boss; later evolutions draw the types
  // of new and redrawn parts from its list, and records carry it.
  for (const std::int32_t t : o.boss_weapons) {
    const std::uint32_t bit = 0x10000u << t;
    if ((s.boss.taken & bit) != 0 || s.boss.special_count >= 6) continue;
    s.boss.taken |= bit;
    s.boss.specials[static_cast<std::size_t>(s.boss.special_count)] = static_cast<std::uint8_t>(t);
    s.boss.special_count = static_cast<std::int16_t>(s.boss.special_count + 1);
  }

  std::uint32_t steps = 0, firing_steps = 0, ships_lost = 0, stages_cleared = 0;
  std::int32_t most_shots = 0;
  // Which actor kinds took part, by their id.
  std::array<bool, 64> kinds_seen{};
  bool had_player = false;
  std::uint16_t last_phase = s.stage_phase;
  for (; steps < o.frames && slot.current; ++steps) {
    const std::uint16_t word = o.autopilot ? autopilot_word(s, steps) : script_word(s, o.script, steps);
    s.key_edges = static_cast<std::uint16_t>(word & ~s.prev_keys);
    s.keys = word;
    s.prev_keys = word;
    if (!run_frame(slot, s)) break;

    if ((s.battle_keys & key::kShot) && s.game.player) ++firing_steps;
    std::int32_t shots = 0;
    for (const Actor& a : s.actors.actors) {
      if (a.flags == 0) continue;
      if ((a.team & kTeamSideMask) == 0 && (a.team & kTeamConsumed) != 0 && a.id == 0) ++shots;
      if (a.id > 0 && static_cast<std::size_t>(a.id) < kinds_seen.size()) kinds_seen[static_cast<std::size_t>(a.id)] = true;
    }
    most_shots = std::max(most_shots, shots);
    if (had_player && !s.game.player) ++ships_lost;
    had_player = s.game.player.has_value();
    const auto in_clear = [](std::uint16_t phase) { return phase == kPhaseClear || phase == kPhaseClearWait; };
    if (in_clear(s.stage_phase) && !in_clear(last_phase)) {
      ++stages_cleared;
      // What the stage result panel would show, colour codes and all.
      const StageResultText result =
          stage_result_text(s.boss, s.stage, s.game.rules.mode, s.game.rules.time_limit);
      std::printf("stage %d result:\n%s\n", s.stage, result.text.c_str());
    }
    last_phase = s.stage_phase;
  }
  watch->finish(s);
  // Leaving the battle writes the stage being recorded.
  if (slot.current) slot.current->leave(s);
  std::printf(
      "battle: %u steps, phase %u, stage %d, score %u, timer %d, lives %d, ships lost %u, stages cleared %u, "
      "firing %u steps, %d shots at most\n",
      steps, s.stage_phase, s.stage, s.score, s.game.timer, s.game.lives, ships_lost, stages_cleared, firing_steps,
      most_shots);
  std::printf("kinds seen:");
  for (std::size_t k = 0; k < kinds_seen.size(); ++k) {
    if (kinds_seen[k]) std::printf(" %zu", k);
  }
  std::printf("\n");
  const bool closed = close_output(o.state_text, state_file);
  if (!close_output(o.stage_log, stage_file) || !closed) return 1;
  return 0;
}

int run_battle_main(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const auto o = parse_battle_options(args);
  if (!o) {
    std::fputs(kBattleUsage, stderr);
    return 2;
  }
  return run_battle(*o);
}

}  // namespace qn
