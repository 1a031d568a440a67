#include "shooter/game/enm/battle/battle_scene.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/actor/player.h"
#include "shooter/game/enm/battle/boss_ai.h"
#include "shooter/game/hud/hud_task.h"
#include "shooter/game/enm/evolve.h"
#include "shooter/game/replay/replay.h"
#include "shooter/game/task/bg_grid.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

constexpr std::array<std::int16_t, 4> kClear{0, 0, 0, 0};
constexpr std::array<std::int16_t, 4> kBlack{0, 0, 0, 255};

void set_phase(GameState& s, std::uint16_t phase) {
  s.stage_phase = phase;
  s.phase_counter = 0;
}

bool music_on(const GameState& s) { return (s.battle_bits & kBattleMusic) != 0; }
bool replay_plays(const GameState& s) { return (s.battle_bits & kBattleReplay) != 0; }
bool hud_idle(const GameState& s) { return s.hud_state_a == 0 && s.hud_state_b == 0; }

// Records removed outside the update walk (by the screen before, or the
// battle before) keep their removed mark until a walk sweeps that far, so
// the slots a stage is given would depend on what ran before it; a record
// then plays back with other slots than it was recorded with. The battle
// starts from a pool whose every record is free.
void free_removed_records(ActorPool& pool) {
  for (std::size_t i = 1; i < pool.actors.size(); ++i) {
    if (pool.actors[i].flags == kFlagRemoved) pool.actors[i].flags = 0;
  }
}

// A new ship in the first free low slot, at the start point.
void place_ship(GameState& state) {
  const float x = state.arena.hd ? state.arena.width / 2.0f : 320.0f;
  state.game.player = spawn_actor(state, -1, 0, 0, x, 400.0f, 8, 0, KindInit::none());
}

// A stage starts from what its record carries and nothing else: a fresh
// ship in an otherwise new pool. Shots still in flight, effects, the slots
// the ship's children took when it last spawned and what earlier actors
// left in free records would otherwise give the stage other slots, another
// update order and other stale words than its replay has. A replay seats
// the ship from the record it read; a live game from the ship as it
// stands, which is what its record then holds. A stage that begins while
// the ship is exploding keeps its pool: its record has no ship to play.
void seat_ship_for_stage(GameState& state) {
  Game& g = state.game;
  if (!g.player) return;
  const PlayerRecord ship = state.replay.mode == ReplayMode::Play && state.replay.ship
                                ? *state.replay.ship
                                : player_record(state, *g.player);
  const std::uint8_t hit_tests = state.actors.hit_tests;
  remove_all_actors(state);
  reset_empty_pool(state.actors);
  state.actors.hit_tests = hit_tests;
  place_ship(state);
  if (!g.player) return;
  restore_player(state, *g.player, ship);
  // No blinking through the banner: nothing can hit the ship before the
  // battle starts.
  send_actor_event(state, *g.player, 1, 0);
}

}  // namespace

BattleScene::BattleScene(SceneFactory title) : title_(std::move(title)) {}

std::unique_ptr<Scene> new_battle_scene(SceneFactory title) {
  return std::make_unique<BattleScene>(std::move(title));
}

void BattleScene::request_title(GameState& state) {
  std::unique_ptr<Scene> title = title_ ? title_() : nullptr;
  if (title) {
    request_scene(state, std::move(title));
  } else {
    request_no_scene(state);
  }
}

void BattleScene::start_end_fade(GameState& state, std::int16_t length, std::int16_t picture_steps) {
  state.end_fade_length = length;
  state.end_fade_step = 0;
  start_fade(state.screen_fade, kClear, kBlack, picture_steps);
}

bool BattleScene::enter(GameState& state) {
  // 1. Replays are always classic.
  const Arena arena = state.play_mode != 0 ? kClassicArena : arena_from_settings(state);
  set_arena(state, arena);
  state.canvas.size = {arena.width, 480.0f};

  // 2. The first score table belongs to the arena in play.
  if (state.play_mode == 0 && state.score_tables[0].hd != arena.hd) {
    std::swap(state.score_tables[0], state.score_tables[1]);
  }

  // 3. An empty tree with hit tests on.
  remove_all_actors(state);
  free_removed_records(state.actors);
  state.actors.hit_tests |= 1;

  // 4. A fresh run.
  state.screen_fade.length = 0;
  state.screen_fade.step = 0;
  state.screen_fade.current = kClear;
  state.game.player.reset();
  state.game.boss.reset();
  state.stage = 0;
  state.score = 0;
  state.dead_count = 0;
  if (state.play_mode == 0) state.score_tables[0].new_entry = -1;

  // 5, 6. The first boss and the rules.
  reset_boss(state.boss, state.seed);
  setup_game_rules(state.game, state.rule_key);

  // 7.
  guide_until = state.frame_counter + 600;
  state.battle_bits = 0;
  state.last_stage_score = 0;
  state.end_fade_length = 0;
  state.end_fade_step = 0;

  // 8. The grid behind, the HUD in front.
  const AddedTask grid = add_task(state, 0, std::make_unique<BgGridTask>(8.0f, 0xff004030u),
                                  kPriorityScene, TaskPosition::End);
  grid_task = grid.added ? std::optional<std::uint64_t>(grid.id) : std::nullopt;
  const AddedTask hud = add_task(state, 1, std::make_unique<HudTask>(), kPriorityScene,
                                 TaskPosition::Front);
  hud_task = hud.added ? std::optional<std::uint64_t>(hud.id) : std::nullopt;

  // 9.
  set_phase(state, kPhaseStart);

  // 10. By play mode.
  switch (state.play_mode) {
    case 0:
      if (state.music) state.battle_bits |= kBattleMusic;
      break;
    case 1:
      state.battle_bits |= kBattleReplay | kBattleDemoCycle;
      break;
    default:
      state.audio.mute_groups(true, 1);
      state.battle_bits |= kBattleReplay;
      return true;
  }
  if (state.option_bits & 0x2) state.pause_mask = key::kPause;
  return true;
}

void BattleScene::leave(GameState& state) {
  finish_record(state.replay);
  set_arena(state, kClassicArena);
  state.canvas.size = {640.0f, 480.0f};
  state.pause_mask = 0;
  state.actors.hit_tests |= 1;
  remove_all_actors(state);
  state.audio.stop_all();
  state.audio.mute_groups(false);
  state.audio.set_group_volume(state.se_volume, 0);
  state.audio.set_group_volume(state.bgm_volume, 1);
  if (grid_task) {
    const std::size_t i = state.tasks[0].find(*grid_task);
    if (i < state.tasks[0].size()) remove_task_at(state, 0, i);
  }
  if (hud_task) {
    const std::size_t i = state.tasks[1].find(*hud_task);
    if (i < state.tasks[1].size()) remove_task_at(state, 1, i);
  }
  grid_task.reset();
  hud_task.reset();
}

void BattleScene::run_phases(GameState& state, bool& timer_ran) {
  Game& g = state.game;
  for (;;) {
    switch (state.stage_phase) {
      case kPhaseStart: {
        if (!open_replay(state)) {
          request_title(state);
          return;
        }
        state.actors.hit_tests &= static_cast<std::uint8_t>(~1u);
        respawn_player(state);
        if (!g.player || !read_replay_frame(state, *g.player)) {
          request_title(state);
          return;
        }
        if (music_on(state)) {
          state.music_flags = {1, 0, 0, 0, static_cast<std::uint8_t>(state.music_mode), 0, 0, 0};
          if (state.music_mode != 2) play_stage_music(state);
        }
        start_fade(state.screen_fade, kBlack, kClear, 60);
        state.stage_phase = kPhaseWait;
        continue;
      }
      case kPhaseWait:
        // Counted from the scene's first step: phase 10 did not reset it.
        if (state.phase_counter > 119) set_phase(state, kPhaseIntro);
        return;
      case kPhaseIntro: {
        state.stage += 1;
        if (music_on(state)) {
          const auto [cls, name] = boss_music_class(state.boss);
          state.music_flags[0] = static_cast<std::uint8_t>(state.stage);
          state.music_flags[1] = cls;
          state.music_flags[2] = name;
          state.stage_music_flags = {state.music_flags[0], cls, name};
          if (state.music_mode == 1 && state.stage > 1) state.audio.fade(kMusicVoice, 0.0f, 1.0f, 3.0f, 0);
          if (state.music_mode == 2) play_stage_music(state);
        }
        state.hud_state_b = 1;
        seat_ship_for_stage(state);
        start_record(state, g.player.has_value(), g.player.value_or(0));
        state.stage_phase = kPhaseIntroWait;
        continue;
      }
      case kPhaseIntroWait:
        if (hud_idle(state)) set_phase(state, kPhaseBattleStart);
        return;
      case kPhaseBattleStart:
        state.actors.hit_tests |= 1;
        g.flags |= kGameTimerRuns;
        g.boss = start_battle(state, g.player.has_value(), g.player.value_or(0));
        state.stage_phase = kPhaseBattle;
        continue;
      case kPhaseBattle:
        boss_ai(state, g.player.has_value(), g.player.value_or(0), g.boss.has_value(), g.boss.value_or(0));
        step_timer(g);
        timer_ran = true;
        if (g.flags & kGameOver) set_phase(state, kPhaseGameOver);
        return;
      case kPhaseClear: {
        char seed_text[16];
        std::snprintf(seed_text, sizeof seed_text, "0x%x", state.seed);
        log_info("stage " + std::to_string(state.stage) + " cleared: score " + std::to_string(state.score) +
                 " timer " + std::to_string(g.timer) + " bonus " + std::to_string(g.bonus) + " frames " +
                 std::to_string(g.frames) + " rand " + seed_text);
        g.flags &= ~kGameTimerRuns;
        if (g.flags & kGameBonusTime) g.bonus += 1800;
        if (g.rules.stock != 0 && g.rules.extend == 1 && g.lives < 9) g.lives = static_cast<std::int16_t>(g.lives + 1);
        finish_record(state.replay);
        if (music_on(state)) {
          if (state.music_mode == 2) state.audio.fade(kMusicVoice, 1.0f, 0.0f, 5.0f, 1);
          if (state.music_mode == 1) state.audio.fade(kMusicVoice, 1.0f, 0.0f, 5.0f, 0);
        }
        if (!replay_plays(state)) {
          keep_record(state, false);
          state.hud_state_b = 3;
        } else if (state.settings.guide_device) {
          state.hud_state_b = 3;
        }
        state.actors.hit_tests &= static_cast<std::uint8_t>(~1u);
        state.stage_phase = kPhaseClearWait;
        continue;
      }
      case kPhaseClearWait:
        // The evolution waits for the result panel and the boss explosion;
        // it runs in the next step.
        if (hud_idle(state) && !g.boss) state.stage_phase = kPhaseEvolve;
        return;
      case kPhaseEvolve:
        if (!replay_plays(state)) {
          evolve_boss(state.boss, state.score - state.last_stage_score, state.stage, state.seed);
          state.last_stage_score = state.score;
          set_phase(state, kPhaseIntro);
        } else if (state.end_fade_length == 0) {
          start_end_fade(state, 120, 60);
        }
        return;
      case kPhaseGameOver:
        log_info("game over at stage " + std::to_string(state.stage) + ": score " +
                 std::to_string(state.score) + " frames " + std::to_string(g.frames));
        g.flags &= ~kGameTimerRuns;
        finish_record(state.replay);
        if (g.player) remove_actor(state, *g.player, true, true);
        if (!replay_plays(state)) {
          keep_record(state, true);
          state.final_stage = static_cast<std::uint16_t>(state.stage);
          state.final_frames = static_cast<std::uint32_t>(g.frames);
          state.hud_state_b = 2;
        }
        state.stage_phase = kPhaseGameOverWait;
        continue;
      case kPhaseGameOverWait:
        if (hud_idle(state) && state.end_fade_length == 0) start_end_fade(state, 120, 60);
        boss_ai(state, g.player.has_value(), g.player.value_or(0), g.boss.has_value(), g.boss.value_or(0));
        return;
      default:
        return;
    }
  }
}

void BattleScene::step(GameState& state) {
  // 1. Skipping a replay.
  if (replay_plays(state) && (state.key_edges & (key::kShot | key::kSlow | key::kWeapon)) != 0) {
    if (state.key_edges & key::kSlow) state.battle_bits &= ~kBattleDemoCycle;
    if (state.end_fade_length == 0) start_end_fade(state, 30, 30);
  }

  // 2, 3.
  state.phase_counter = static_cast<std::uint16_t>(state.phase_counter + 1);
  bool timer_ran = false;
  run_phases(state, timer_ran);

  // 4.
  if (!timer_ran) step_timer(state.game);

  // 5. The closing fade, sound and music fading with the picture.
  if (state.end_fade_length != 0) {
    state.end_fade_step = static_cast<std::int16_t>(state.end_fade_step + 1);
    if (state.end_fade_step == state.end_fade_length) {
      // The name entry has ended by now: its place is known.
      if (!replay_plays(state) && state.stage_phase == kPhaseGameOverWait) keep_best_record(state);
      std::optional<std::string> next;
      if (state.battle_bits & kBattleDemoCycle) next = next_replay(state);
      if (next) {
        set_play_mode(state, 1, *next);
        request_scene(state, std::make_unique<BattleScene>(title_));
      } else {
        request_title(state);
      }
    }
    const float v = 1.0f - static_cast<float>(state.end_fade_step) / static_cast<float>(state.end_fade_length);
    state.audio.set_group_volume(state.se_volume * v, 0);
    state.audio.set_group_volume(state.bgm_volume * v, 1);
  }

  // 6. The keys the battle uses: live (and recorded) or played back.
  const ReplayKeys k = replay_input(state.replay, state.keys, state.key_edges);
  state.battle_keys = k.keys;
  state.battle_edges = k.edges;

  // 7.
  if (music_on(state)) state.music_flags[3] = static_cast<std::uint8_t>(std::min(state.game.timer / 60, 127));
  state.audio.set_music_flags(state.music_flags);

  // 8, 9.
  update_actors(state);
  if (state.frame_hook) state.frame_hook(state);
}

void BattleScene::draw(GameState& state) {
  const bool forced = state.settings.guide_device.has_value();
  if (!(replay_plays(state) && !forced)) {
    const std::uint32_t a = state.hud_state_a;
    if (state.flags & kFlagPaused) {
      state.guide_mode = 3;
    } else if (state.play_mode != 0 || state.frame_counter >= guide_until) {
      state.guide_mode = a == 2 ? 5 : a == 3 ? 4 : 255;
    } else {
      const std::uint8_t device =
          forced ? static_cast<std::uint8_t>(*state.settings.guide_device) : state.menu_input.input_device;
      const bool pad = device == static_cast<std::uint8_t>(InputDevice::Gamepad);
      switch (a) {
        case 0: state.guide_mode = pad ? 6 : 255; break;
        case 1: state.guide_mode = pad ? 6 : 4; break;
        case 2: state.guide_mode = 5; break;
        case 3: state.guide_mode = 4; break;
        default: state.guide_mode = 255; break;
      }
    }
  }
  draw_actors(state);
}

void respawn_player(GameState& state) {
  Game& g = state.game;
  if (g.rules.stock != 0) {
    if (g.lives < 1) {
      g.flags |= kGameOver;
      if (g.extend_count > 0) g.extend_count = 0;
      return;
    }
    g.lives = static_cast<std::int16_t>(g.lives - 1);
  } else if (g.flags & kGameOver) {
    return;
  }
  place_ship(state);
}

void step_timer(Game& g) {
  if (g.flags & kGameTimerUp) {
    if (g.flags & kGameTimerRuns) {
      g.timer += 1;
      g.frames += 1;
    }
  } else {
    if (g.flags & kGameTimerRuns) {
      g.timer -= 1;
      g.frames += 1;
    }
    if ((g.flags & kGameBonusTime) && g.bonus != 0) {
      if (g.bonus > 0) {
        g.bonus -= 20;
        g.timer += 20;
      } else {
        g.bonus += 20;
        g.timer -= 20;
      }
    }
    if (g.timer <= 0) {
      g.timer = 0;
      g.flags |= kGameOver;
    }
  }
  g.timer = std::min(g.timer, kTimerMax);
}

void count_part_for_extend(Game& g) {
  if (g.rules.stock == 0 || g.rules.extend != 2) return;
  g.extend_count = static_cast<std::int16_t>(g.extend_count + 1);
  if (g.extend_count >= 100) {
    if (g.lives <= 8) g.lives = static_cast<std::int16_t>(g.lives + 1);
    g.extend_count = 0;
  }
}

std::pair<std::uint8_t, std::uint8_t> boss_music_class(const Boss& boss) {
  const std::int32_t g0 = boss.side[0].group, g1 = boss.side[1].group;
  const std::int32_t p0 = boss.side[0].percent, p1 = boss.side[1].percent;
  const std::uint8_t name = static_cast<std::uint8_t>(boss.name.word - 13);
  if (g0 == 0 && g1 == 0) return {0, 0};
  if (g0 == 0 || g1 == 0) return {1, 0};
  const bool full = p0 >= 100 && p1 >= 100;
  if (g0 == 3 || g1 == 3) return {static_cast<std::uint8_t>(full ? 6 : 5), name};
  if (full) return {5, name};
  const std::int32_t cls = p0 <= 64 ? 2 + (p1 >= 65 ? 1 : 0) : 3 + (p1 >= 65 ? 1 : 0);
  return {static_cast<std::uint8_t>(cls), 0};
}

}  // namespace qn
