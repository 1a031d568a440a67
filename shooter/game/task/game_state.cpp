#include "shooter/game/task/game_state.h"

#include <algorithm>
#include <cmath>

#include "shooter/game/actor/kinds.h"
#include "shooter/game/actor/pool.h"
#include "shooter/data/pack.h"
#include "shooter/game/assets/pat_sprites.h"
#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/plan.h"
#include "shooter/game/task/fade_task.h"

namespace qn {

GameState::GameState() = default;
GameState::~GameState() = default;

void start_fade(FadeState& fade, const std::array<std::int16_t, 4>& from,
                const std::array<std::int16_t, 4>& to, std::int16_t length) {
  fade.start = from;
  fade.current = from;
  for (std::size_t c = 0; c < 4; ++c) {
    fade.delta[c] = static_cast<std::int16_t>(static_cast<std::int32_t>(to[c]) - from[c]);
  }
  fade.length = length;
  fade.step = 0;
}

std::unique_ptr<GameState> new_game_state(const Art& art, const AssetSet& assets,
                                          std::uint32_t voices) {
  auto state = std::make_unique<GameState>();
  GameState& s = *state;
  s.art = art;

  // 1. Fonts and sheet sprites from the art and the sheet tables.
  s.fonts = load_fonts(art);
  s.sheet_sprites = map_sheet_sprites(assets.sheets, art.pack);

  // 2. The boss plan; an empty plan when the member is missing or broken.
  Plan plan;
  if (const std::optional<ByteView> bytes = find_asset(assets.sources, "plan.dat")) {
    if (std::optional<Plan> decoded = decode_plan(*bytes)) plan = std::move(*decoded);
  }

  // 3. Canvas, sounds, mixer, actor pool, boss.
  s.canvas = Canvas();
  s.music = assets.music;
  s.sounds = assets.sounds;
  s.pending_sounds = assets.pending_sounds;
  s.audio = new_audio_engine(voices);
  s.actors = new_actor_pool();
  s.boss = new_boss(plan);

  // 4. Every other field keeps its default (GameState's member initialisers),
  //    with both task lists empty and the option model at its defaults.
  s.home = ".";
  s.options = new_option_model();

  // 5. Spawn templates and the player area.
  init_spawn_templates(s);

  // 6. The first boss, from the state's seed.
  reset_boss(s.boss, s.seed);

  // 7. The fade task lives in list 1 for the whole run.
  add_task(s, 1, std::make_unique<FadeTask>(), kPriorityFade, TaskPosition::End);
  return state;
}

void play_se_on(GameState& state, std::uint32_t voice, std::size_t slot) {
  if (slot >= state.sounds.size()) return;
  decode_pending_sound(state.sounds, state.pending_sounds, slot);
  if (!state.sounds[slot]) return;
  state.audio.play(voice, *state.sounds[slot], false, 1.0f);
}

void play_se(GameState& state, std::size_t slot) {
  if (slot > 0xFFFFFFFFu) return;
  play_se_on(state, static_cast<std::uint32_t>(slot), slot);
}

void play_stage_music(GameState& state) {
  if (!state.music) return;
  state.audio.play_music(kMusicVoice, *state.music, true, 1.0f);
}

Arena arena_from_settings(const GameState& state) {
  if (state.hd_arena != 1) return kClassicArena;
  // NaN or infinite widths fall to the nearest bound instead of reaching the cast.
  float w = std::round(state.logical_width);
  if (!(w >= 270.0f)) w = 270.0f;
  if (w > 1920.0f) w = 1920.0f;
  return Arena{w, 480.0f, 1};
}

void set_arena(GameState& state, const Arena& arena) {
  state.arena = arena;
  // Horizontal bounds of bounded actors.
  state.spawn.bounds[0] = 64.0f;
  state.spawn.bounds[2] = arena.hd ? arena.width - 64.0f : 576.0f;
  set_pool_bounds(state.actors, PoolArena{arena.width, arena.height, arena.hd != 0});
  state.canvas.size = {arena.width, arena.height};
}

VisibleSpan visible_span(const GameState& state) {
  if (state.arena.hd) return {0.0f, state.arena.width};
  const float w = static_cast<float>(std::max<std::uint32_t>(state.window_pixels.width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(state.window_pixels.height, 1));
  const float width = std::max(640.0f, w * 480.0f / h);
  return {(640.0f - width) / 2.0f, width};
}

void setup_game_rules(Game& game, std::uint64_t rule_key) {
  game.rules = rules_from_key(rule_key);
  game.flags = 0;
  game.extend_count = -1;
  if (game.rules.time_limit != 0) {
    if (game.rules.mode == 0) game.flags = kGameBonusTime;
    game.timer = static_cast<std::int32_t>(game.rules.time_limit) * 60;
  } else {
    // Counting up without limit needs a finite stock.
    game.flags = kGameTimerUp;
    if (game.rules.stock == 0) game.rules.stock = 1;
    if (game.rules.extend == 2) game.extend_count = 0;
    game.timer = 0;
  }
  game.lives = game.rules.stock > 0 ? game.rules.stock : static_cast<std::int16_t>(-1);
  game.bonus = 0;
  game.frames = 0;
}

}  // namespace qn
