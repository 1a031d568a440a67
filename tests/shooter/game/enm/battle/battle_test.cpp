#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "shooter/game/actor/player.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/hashlog/hash_log.h"
#include "tests/shooter/game/enm/battle/battle_world.h"

namespace qn {
namespace {

using test::BattleWorld;

std::string game_text(const Game& g) {
  StringOut out;
  write_game_debug(out, g);
  return out.text();
}

GameRules rules(std::int16_t mode, std::int16_t time_limit, std::int16_t stock, std::int16_t extend) {
  return GameRules{mode, time_limit, stock, extend};
}

TEST(GameRulesSetup, FollowsTheRuleKey) {
  struct Case {
    GameRules in;
    GameRules stored;
    std::uint32_t flags;
    std::int32_t timer;
    std::int16_t lives;
    std::int16_t extend_count;
  };
  const Case cases[] = {
      {rules(0, 180, 0, 0), rules(0, 180, 0, 0), kGameBonusTime, 10800, -1, -1},
      {rules(1, 60, 0, 0), rules(1, 60, 0, 0), 0, 3600, -1, -1},
      {rules(0, 0, 0, 0), rules(0, 0, 1, 0), kGameTimerUp, 0, 1, -1},
      {rules(0, 0, 3, 2), rules(0, 0, 3, 2), kGameTimerUp, 0, 3, 0},
      {rules(0, 30, 5, 2), rules(0, 30, 5, 2), kGameBonusTime, 1800, 5, -1},
      {rules(0, 999, 2, 1), rules(0, 999, 2, 1), kGameBonusTime, 59940, 2, -1},
  };
  for (const Case& c : cases) {
    Game g;
    g.bonus = 7;
    g.frames = 9;
    setup_game_rules(g, rules_to_key(c.in));
    EXPECT_EQ(g.rules, c.stored) << c.in.time_limit;
    EXPECT_EQ(g.flags, c.flags) << c.in.time_limit;
    EXPECT_EQ(g.timer, c.timer) << c.in.time_limit;
    EXPECT_EQ(g.lives, c.lives) << c.in.time_limit;
    EXPECT_EQ(g.extend_count, c.extend_count) << c.in.time_limit;
    EXPECT_EQ(g.bonus, 0);
    EXPECT_EQ(g.frames, 0);
  }
}

TEST(BattlePhases, RunInOrderWithTheirCounters) {
  BattleWorld w;
  ASSERT_TRUE(w.start());
  EXPECT_EQ(w.s.stage_phase, kPhaseStart);

  // Phase 10 goes on to 11 in the first step, without resetting the counter.
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.s.stage_phase, kPhaseWait);
  EXPECT_EQ(w.s.phase_counter, 1);
  ASSERT_TRUE(w.s.game.player.has_value());
  EXPECT_EQ(*w.s.game.player, 1);

  // The 120-step wait counts from the scene's first step; the intro runs
  // in the step after the one that set it.
  EXPECT_EQ(w.step_until_phase(kPhaseIntro), 119);
  EXPECT_EQ(w.s.phase_counter, 0);
  EXPECT_EQ(w.s.stage, 0);
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.s.stage_phase, kPhaseIntroWait);
  EXPECT_EQ(w.s.stage, 1);
  EXPECT_EQ(w.s.phase_counter, 1);
  EXPECT_EQ(game_text(w.s.game),
            "Game { flags: 2, timer: 10800, bonus: 0, frames: 0, lives: -1, extend_count: -1, rules: GameRules { "
            "mode: 0, time_limit: 180, stock: 0, extend: 0 }, player: Some(1), boss: None }");

  // The banner holds the intro until the HUD is done with it: stripes 21
  // steps, ring 21, picture 11, chart and slide 21, hold 181, fade 21, out
  // 21, after its first step; the battle goes on in the step after.
  EXPECT_EQ(w.s.hud_state_a, 1u);
  const int banner = w.step_until_phase(kPhaseBattle);
  EXPECT_EQ(banner, 1 + 21 + 21 + 11 + 21 + 181 + 21 + 21 + 1);
  EXPECT_EQ(w.s.phase_counter, 1);
  ASSERT_TRUE(w.s.game.boss.has_value());
  EXPECT_EQ(w.at(*w.s.game.boss).id, 32);
  EXPECT_NE(w.s.game.flags & kGameTimerRuns, 0u);
  EXPECT_EQ(w.s.actors.hit_tests & 1, 1);

  // The timer runs in the battle.
  const std::int32_t timer = w.s.game.timer;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(w.step());
  EXPECT_EQ(w.s.game.timer, timer - 10);
  EXPECT_EQ(w.s.game.frames, 11);  // phase 31's first step ran it too
  EXPECT_EQ(w.s.phase_counter, 11);

  // The core's removal clears the stage.
  remove_actor(w.s, *w.s.game.boss, false, false);
  EXPECT_EQ(w.s.stage_phase, kPhaseClear);
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.s.stage_phase, kPhaseClearWait);
  EXPECT_EQ(w.s.game.flags & kGameTimerRuns, 0u);
  EXPECT_EQ(w.s.game.bonus, 1800 - 20);  // the bonus starts flowing in the same step
  EXPECT_EQ(w.s.actors.hit_tests & 1, 0);

  // It waits for the boss explosion (the boss index) and the result panel,
  // which types itself (7 lines of 32) and then waits for a skip key.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(w.step());
  EXPECT_EQ(w.s.stage_phase, kPhaseClearWait);
  w.s.game.boss.reset();
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.s.stage_phase, kPhaseClearWait);
  EXPECT_EQ(w.s.hud_state_a, 3u);
  ASSERT_TRUE(w.step(key::kShot));
  int out = 0;
  while (w.s.hud_state_a != 0) {
    ASSERT_TRUE(w.step());
    ASSERT_LT(++out, 100);
  }
  EXPECT_EQ(out, 11 + 32);  // the panel fades, then a pause
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.s.stage_phase, kPhaseEvolve);
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.s.stage_phase, kPhaseIntro);
  EXPECT_EQ(w.s.last_stage_score, w.s.score);
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.s.stage_phase, kPhaseIntroWait);
  EXPECT_EQ(w.s.stage, 2);
  // 90 steps of 20 moved the whole stage-clear bonus into the timer.
  EXPECT_EQ(w.s.game.bonus, 0);
  EXPECT_EQ(w.s.game.timer, timer - 10 + 1800);
}

// What a stage record carries is all a stage starts from: at the intro the
// ship is seated afresh in an otherwise new pool, with its place, weapon
// and aim kept, as a replay of the stage seats it.
TEST(BattlePhases, IntroSeatsAFreshShipInAnEmptyPool) {
  BattleWorld w;
  ASSERT_TRUE(w.start());
  ASSERT_GT(w.step_until_phase(kPhaseIntro), 0);
  const std::uint16_t old_ship = *w.s.game.player;
  // Left over from before the intro: shots in flight, the ship's children
  // in later slots (as after a respawn among other actors) and stale words
  // in a free record.
  std::vector<std::uint16_t> shots;
  for (int i = 0; i < 3; ++i) {
    SpawnTemplate t = w.s.spawn.templates[0];
    t.x = 300.0f;
    t.y = 200.0f;
    const auto shot = spawn_from_template(w.s, t);
    ASSERT_TRUE(shot.has_value());
    shots.push_back(*shot);
  }
  w.at(200).work[5] = 77;
  w.at(200).color = 0x12345678u;
  w.at(old_ship).position_tf().at(2, 0) = 111.0f;
  w.at(old_ship).position_tf().at(2, 1) = 222.0f;
  set_weapon_mode(w.s, old_ship, 1, 111.0f, 222.0f);
  w.s.spawn.aim.aim_x = 150.0f;
  w.s.spawn.aim.aim_y = 100.0f;
  w.at(old_ship).age = 500;
  const PlayerRecord before = player_record(w.s, old_ship);

  ASSERT_TRUE(w.step());
  ASSERT_EQ(w.s.stage_phase, kPhaseIntroWait);
  ASSERT_TRUE(w.s.game.player.has_value());
  const std::uint16_t ship = *w.s.game.player;
  EXPECT_EQ(ship, 1);
  // The ship and its two children (the muzzle flash and the aiming cone),
  // nothing else.
  EXPECT_EQ(w.s.actors.live_count, 3);
  EXPECT_EQ(w.at(ship).work[kPlayerMuzzleWord], 9u);
  EXPECT_EQ(w.at(ship).work[kPlayerConeWord], 10u);
  for (const std::uint16_t shot : shots) EXPECT_EQ(w.at(shot).flags & kFlagSetUp, 0u) << shot;
  EXPECT_EQ(w.at(200).work[5], 0u);
  EXPECT_EQ(w.at(200).color, 0xFFFFFFFFu);
  EXPECT_LT(w.at(ship).age, 2);
  const PlayerRecord after = player_record(w.s, ship);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.weapon_mode, 1);
  EXPECT_EQ(after.aim_x, before.aim_x);
  EXPECT_EQ(after.aim_y, before.aim_y);
  // Not blinking through the banner, and no hit test turned on by it.
  EXPECT_EQ(w.at(ship).team, 0x60);
  EXPECT_EQ(w.s.actors.hit_tests & 1, 0);
}

TEST(BattlePhases, TimeOverEndsTheGameAndTheSceneFadesOut) {
  BattleWorld w;
  w.s.rule_key = rules_to_key(rules(1, 10, 0, 0));  // 600 steps, no bonus time
  ASSERT_TRUE(w.start());
  ASSERT_GT(w.step_until_phase(kPhaseBattle), 0);
  testing::internal::CaptureStderr();
  const LogLevel level = log_level();
  set_log_level(LogLevel::Info);
  const int steps = w.step_until_phase(kPhaseGameOverWait);
  set_log_level(level);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(steps, 600);
  EXPECT_EQ(w.s.game.timer, 0);
  EXPECT_EQ(w.s.game.frames, 600);
  EXPECT_NE(err.find("[info] game over at stage 1: score 0 frames 600"), std::string::npos) << err;
  EXPECT_FALSE(w.s.game.player.has_value());
  EXPECT_EQ(w.s.final_stage, 1);
  EXPECT_EQ(w.s.final_frames, 600u);
  EXPECT_EQ(w.s.hud_state_a, 2u);

  // The name entry waits for the player: shot taps enter "AAA" and end it.
  int taps = 0;
  while (w.s.hud_state_a != 0) {
    ASSERT_TRUE(w.step(taps % 2 ? key::kShot : 0));
    ASSERT_LT(++taps, 1000);
  }
  EXPECT_EQ(std::string(w.s.entered_name.data()), "AAA");
  EXPECT_EQ(w.s.score_tables[0].new_entry, 0);
  EXPECT_EQ(w.s.score_tables[0].entries[0].time, 600u);

  // Then the 120-step end fade; without a title the run ends there.
  int n = 0;
  while (w.step()) {
    ++n;
    ASSERT_LT(n, 1000);
  }
  EXPECT_EQ(n, 120);
  EXPECT_EQ(w.s.screen_fade.current[3], 255);
}

TEST(BattlePhases, StageClearLogsItsLine) {
  BattleWorld w;
  ASSERT_TRUE(w.start());
  ASSERT_GT(w.step_until_phase(kPhaseBattle), 0);
  for (int i = 0; i < 5; ++i) w.step();
  const std::int32_t timer = w.s.game.timer, frames = w.s.game.frames;
  remove_actor(w.s, *w.s.game.boss, false, false);
  // The core's own points are in by now; the line shows the score as it stands.
  w.s.score = 1234;
  testing::internal::CaptureStderr();
  const LogLevel level = log_level();
  set_log_level(LogLevel::Info);
  w.step();
  set_log_level(level);
  const std::string err = testing::internal::GetCapturedStderr();
  char expected[160];
  std::snprintf(expected, sizeof expected, "[info] stage 1 cleared: score 1234 timer %d bonus 0 frames %d rand 0x%x",
                timer, frames, w.s.seed);
  EXPECT_NE(err.find(expected), std::string::npos) << err;
}

TEST(BattleTimer, BonusFlowAndCaps) {
  // A stage clear's 1800 flow in at 20 a step for 90 steps.
  Game g;
  setup_game_rules(g, kDefaultRuleKey);
  g.timer = 1000;
  g.bonus = 1800;
  for (int i = 0; i < 90; ++i) step_timer(g);
  EXPECT_EQ(g.bonus, 0);
  EXPECT_EQ(g.timer, 2800);
  step_timer(g);
  EXPECT_EQ(g.timer, 2800);  // the timer is not running

  // A death with no bonus takes 20 a step for 60 steps; reaching 0 ends the game.
  Game d;
  setup_game_rules(d, kDefaultRuleKey);
  d.flags |= kGameTimerRuns;
  d.timer = 1000;
  d.bonus = -1200;
  for (int i = 0; i < 47; ++i) step_timer(d);
  EXPECT_EQ(d.timer, 1000 - 47 * 21);
  EXPECT_EQ(d.flags & kGameOver, 0u);
  step_timer(d);
  EXPECT_EQ(d.timer, 0);
  EXPECT_NE(d.flags & kGameOver, 0u);

  // Without bonus time the bonus stays where it is.
  Game m;
  setup_game_rules(m, rules_to_key(rules(1, 60, 0, 0)));
  m.bonus = 1800;
  step_timer(m);
  EXPECT_EQ(m.bonus, 1800);
  EXPECT_EQ(m.timer, 3600);

  // Capped at 59940 in either direction.
  Game up;
  setup_game_rules(up, rules_to_key(rules(0, 0, 1, 0)));
  up.flags |= kGameTimerRuns;
  up.timer = 59940;
  step_timer(up);
  EXPECT_EQ(up.timer, 59940);
  EXPECT_EQ(up.frames, 1);
  Game down;
  setup_game_rules(down, kDefaultRuleKey);
  down.timer = 59930;
  down.bonus = 1800;
  step_timer(down);
  EXPECT_EQ(down.timer, 59940);
  EXPECT_EQ(down.bonus, 1780);
}

TEST(BattleLives, RespawnTakesFromTheStock) {
  BattleWorld w;
  setup_game_rules(w.s.game, rules_to_key(rules(0, 180, 2, 2)));
  w.s.game.extend_count = 40;
  respawn_player(w.s);
  ASSERT_TRUE(w.s.game.player.has_value());
  EXPECT_EQ(w.s.game.lives, 1);
  const Transform& t = w.at(*w.s.game.player).position_tf();
  EXPECT_EQ(t.tx(), 320.0f);
  EXPECT_EQ(t.ty(), 400.0f);
  remove_actor(w.s, *w.s.game.player, false, false);
  respawn_player(w.s);
  EXPECT_EQ(w.s.game.lives, 0);
  remove_actor(w.s, *w.s.game.player, false, false);
  // No ship left: the game is over and the part count restarts.
  respawn_player(w.s);
  EXPECT_FALSE(w.s.game.player.has_value());
  EXPECT_NE(w.s.game.flags & kGameOver, 0u);
  EXPECT_EQ(w.s.game.extend_count, 0);

  // Unlimited ships: none after the game is over.
  BattleWorld u;
  setup_game_rules(u.s.game, kDefaultRuleKey);
  respawn_player(u.s);
  EXPECT_TRUE(u.s.game.player.has_value());
  EXPECT_EQ(u.s.game.lives, -1);
  u.s.game.flags |= kGameOver;
  u.s.game.player.reset();
  respawn_player(u.s);
  EXPECT_FALSE(u.s.game.player.has_value());

  // The HD arena places the ship at its centre.
  BattleWorld hd;
  set_arena(hd.s, Arena{900.0f, 480.0f, 1});
  setup_game_rules(hd.s.game, kDefaultRuleKey);
  respawn_player(hd.s);
  EXPECT_EQ(hd.at(*hd.s.game.player).position_tf().tx(), 450.0f);
}

TEST(BattleLives, ExtendsUnderTheRuleKey) {
  // Rule 2: 100 parts give a ship; counting from -1 with a time limit.
  Game g;
  setup_game_rules(g, rules_to_key(rules(0, 180, 3, 2)));
  ASSERT_EQ(g.extend_count, -1);
  for (int i = 0; i < 100; ++i) count_part_for_extend(g);
  EXPECT_EQ(g.lives, 3);
  EXPECT_EQ(g.extend_count, 99);
  count_part_for_extend(g);
  EXPECT_EQ(g.lives, 4);
  EXPECT_EQ(g.extend_count, 0);
  // Nine ships already: the count restarts without a ship.
  g.lives = 9;
  g.extend_count = 99;
  count_part_for_extend(g);
  EXPECT_EQ(g.lives, 9);
  EXPECT_EQ(g.extend_count, 0);
  // Other rules do not count.
  for (GameRules r : {rules(0, 180, 0, 2), rules(0, 180, 3, 1), rules(0, 180, 3, 0)}) {
    Game o;
    setup_game_rules(o, rules_to_key(r));
    count_part_for_extend(o);
    EXPECT_EQ(o.extend_count, -1);
  }
}

TEST(BattleLives, StageClearAddsAShipUnderRuleOne) {
  struct Case {
    GameRules r;
    std::int16_t lives_before;
    std::int16_t lives_after;
  };
  const Case cases[] = {
      {rules(0, 180, 3, 1), 2, 3},
      {rules(0, 180, 3, 1), 9, 9},
      {rules(0, 180, 3, 0), 2, 2},
      {rules(0, 180, 0, 1), -1, -1},
  };
  for (const Case& c : cases) {
    BattleWorld w;
    w.s.rule_key = rules_to_key(c.r);
    ASSERT_TRUE(w.start());
    ASSERT_GT(w.step_until_phase(kPhaseBattle), 0);
    w.s.game.lives = c.lives_before;
    remove_actor(w.s, *w.s.game.boss, false, false);
    w.step();
    EXPECT_EQ(w.s.game.lives, c.lives_after) << c.r.extend << " " << c.lives_before;
  }
}

TEST(BattleMusic, BossClassFromTheSides) {
  struct Case {
    std::int16_t g0, g1, p0, p1;
    std::uint8_t cls, name;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},      {1, 0, 50, 0, 1, 0},    {3, 1, 50, 50, 5, 7},  {2, 3, 100, 100, 6, 7},
      {1, 2, 100, 100, 5, 7},  {1, 2, 64, 64, 2, 0},   {1, 2, 64, 65, 3, 0},  {1, 2, 65, 64, 3, 0},
      {4, 2, 99, 65, 4, 0},
  };
  for (const Case& c : cases) {
    Boss b;
    b.side[0].group = c.g0;
    b.side[1].group = c.g1;
    b.side[0].percent = c.p0;
    b.side[1].percent = c.p1;
    b.name.word = 20;
    const auto [cls, name] = boss_music_class(b);
    EXPECT_EQ(cls, c.cls) << c.g0 << c.g1 << " " << c.p0 << " " << c.p1;
    EXPECT_EQ(name, c.name);
  }
  Boss low;
  low.side[0].group = 3;
  low.side[1].group = 3;
  low.name.word = 2;
  EXPECT_EQ(boss_music_class(low).second, static_cast<std::uint8_t>(2 - 13));
}

TEST(BattleScene, LeaveEmptiesTheTreeAndRemovesItsTasks) {
  BattleWorld w;
  const std::size_t list0 = w.s.tasks[0].size(), list1 = w.s.tasks[1].size();
  auto scene = std::make_unique<BattleScene>();
  ASSERT_TRUE(scene->enter(w.s));
  EXPECT_EQ(w.s.tasks[0].size(), list0 + 1);
  EXPECT_EQ(w.s.tasks[1].size(), list1 + 1);
  EXPECT_TRUE(scene->grid_task.has_value());
  EXPECT_TRUE(scene->hud_task.has_value());
  scene->step(w.s);
  EXPECT_GT(w.s.actors.live_count, 0);
  w.s.pause_mask = key::kPause;
  scene->leave(w.s);
  EXPECT_EQ(w.s.actors.live_count, 0);
  EXPECT_EQ(w.s.tasks[0].size(), list0);
  EXPECT_EQ(w.s.tasks[1].size(), list1);
  EXPECT_EQ(w.s.pause_mask, 0);
  EXPECT_EQ(w.s.arena, kClassicArena);
}

TEST(BattleScene, ReplayThatCannotOpenGoesToTheTitle) {
  BattleWorld w;
  w.s.play_mode = 2;
  w.s.replay.mode = ReplayMode::Play;
  w.s.replay.path = "/nonexistent/rec/none.rec";
  int titles = 0;
  ASSERT_TRUE(install_scene(w.slot, w.s, std::make_unique<BattleScene>([&] {
                              ++titles;
                              return std::make_unique<BattleScene>();
                            })));
  testing::internal::CaptureStderr();
  w.step();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(titles, 1);
}

TEST(BattleScene, SkippingADemoWithButtonOneEndsTheCycle) {
  BattleWorld w;
  ASSERT_TRUE(w.start());
  // Played as a demo: the skip fades out over 30 steps.
  w.s.battle_bits |= kBattleReplay | kBattleDemoCycle;
  w.step(key::kSlow);
  EXPECT_EQ(w.s.battle_bits & kBattleDemoCycle, 0u);
  EXPECT_EQ(w.s.end_fade_length, 30);
  int n = 1;
  while (w.step()) ++n;
  EXPECT_EQ(n, 30);
}

TEST(BattleScene, HashHookIsTheLastActionOfEveryStep) {
  BattleWorld w;
  std::vector<std::uint16_t> phases;
  std::vector<std::uint16_t> keys;
  w.s.frame_hook = [&](GameState& s) {
    phases.push_back(s.stage_phase);
    keys.push_back(s.battle_keys);
  };
  ASSERT_TRUE(w.start());
  for (int i = 0; i < 130; ++i) w.step(i == 50 ? key::kShot : 0);
  ASSERT_EQ(phases.size(), 130u);
  EXPECT_EQ(phases[0], kPhaseWait);
  EXPECT_EQ(phases[129], kPhaseIntroWait);
  EXPECT_EQ(keys[50], key::kShot);
}

}  // namespace
}  // namespace qn
