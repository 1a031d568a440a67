#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "shooter/game/enm/battle/boss_ai.h"
#include "tests/shooter/game/enm/battle/battle_world.h"

namespace qn {
namespace {

using test::BattleWorld;

// A world with a stand-in core (no kind code) at (320, 100) facing up and a
// ship below it; the boss has entered, so the patterns run.
struct AiWorld : BattleWorld {
  std::uint16_t core = 0;
  std::uint16_t ship = 0;

  AiWorld() {
    SpawnTemplate t;
    t.x = 320.0f;
    t.y = 100.0f;
    core = *spawn_from_template(s, t);
    t.y = 400.0f;
    ship = *spawn_from_template(s, t);
    update_actors(s);  // places both on the screen
    // The evolution leaves its sampling counters at 1; a battle starts at 0.
    s.boss.frames = 0;
    s.boss.samples = 0;
    s.boss.last_player_x = 320.0f;
    s.boss.last_player_y = 400.0f;
    s.boss.flags |= kBossEntered;
  }
  void learn(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> entries) {
    Boss& b = s.boss;
    b.milestone_count = 0;
    for (const auto& [code, weight] : entries) {
      b.milestone_log[static_cast<std::size_t>(b.milestone_count)] = {code, weight};
      b.milestone_count = static_cast<std::int16_t>(b.milestone_count + 1);
      b.milestone_weight = weight;
    }
  }
  void ai(bool with_player = true) { boss_ai(s, with_player, ship, true, core); }
  void run(std::int32_t pattern) {
    s.boss.ai_pattern = pattern;
    s.boss.ai_step = 0;
    ai();
  }
  void move_ship(float x, float y) {
    Transform& t = at(ship).position_tf();
    t.at(2, 0) = x;
    t.at(2, 1) = y;
    at(ship).flags |= kFlagMoved;
    update_actors(s);
  }
};

TEST(PatternChoice, FewerThanTwoEntriesRunsPatternZero) {
  AiWorld w;
  w.learn({{0, 1}});
  w.s.boss.ai_pattern = 0;
  const std::uint32_t seed = w.s.seed;
  for (int i = 0; i < 5; ++i) {
    choose_next_pattern(w.s);
    EXPECT_EQ(w.s.boss.ai_pattern, 0);
  }
  EXPECT_EQ(w.s.seed, seed);  // no draw
}

TEST(PatternChoice, WeightedDrawNeverRepeatsTheRunningPattern) {
  AiWorld w;
  w.learn({{0, 1}, {2, 6}, {5, 7}, {9, 12}});
  std::set<std::int32_t> seen;
  for (int i = 0; i < 400; ++i) {
    const std::int32_t running = w.s.boss.ai_pattern;
    w.s.boss.ai_repeat = 3;
    w.s.boss.ai_wait = 9;
    w.s.boss.ai_step = 4;
    choose_next_pattern(w.s);
    EXPECT_NE(w.s.boss.ai_pattern, running);
    EXPECT_EQ(w.s.boss.ai_repeat, 0);
    EXPECT_EQ(w.s.boss.ai_wait, 0);
    EXPECT_EQ(w.s.boss.ai_step, 0);
    seen.insert(w.s.boss.ai_pattern);
  }
  EXPECT_EQ(seen, (std::set<std::int32_t>{0, 2, 5, 9}));
}

TEST(PatternChoice, DrawTakesTheFirstEntryAboveTheValue) {
  // Weights 0..4 fall on code 3, 5 on code 7 (the last entry without a
  // comparison, also for a total above its weight).
  AiWorld w;
  w.learn({{3, 5}, {7, 5}});
  w.s.boss.milestone_weight = 6;
  w.s.boss.ai_pattern = 1;
  for (int i = 0; i < 50; ++i) {
    std::uint32_t probe = w.s.seed;
    const std::int32_t v = static_cast<std::int32_t>(lcg_rand(probe)) % 6;
    w.s.boss.ai_pattern = 1;
    choose_next_pattern(w.s);
    EXPECT_EQ(w.s.boss.ai_pattern, v < 5 ? 3 : 7);
  }
}

TEST(PatternChoice, RedrawIsBounded) {
  struct Case {
    std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> log;
    std::int16_t weight;
    std::int32_t running;
    std::int32_t expected;
  };
  // Logs a record could carry: every entry the running pattern; only the
  // running one reachable by weight; a total of 0.
  const Case cases[] = {
      {{{3, 1}, {3, 2}}, 2, 3, 3},
      {{{4, 0}, {7, 0}}, 1, 7, 4},
      {{{7, 9}, {2, 9}}, 9, 7, 2},
      {{{5, 0}, {5, 0}}, 0, 5, 5},
  };
  for (const Case& c : cases) {
    AiWorld w;
    w.learn(c.log);
    w.s.boss.milestone_weight = c.weight;
    w.s.boss.ai_pattern = c.running;
    std::uint32_t expected_seed = w.s.seed;
    for (int i = 0; i < kPatternDrawLimit; ++i) lcg_rand(expected_seed);
    choose_next_pattern(w.s);
    EXPECT_EQ(w.s.boss.ai_pattern, c.expected) << c.running;
    EXPECT_EQ(w.s.seed, expected_seed) << c.running;
  }
}

TEST(PatternChoice, SideRulePicksPatternOne) {
  struct Case {
    std::int32_t direction;
    std::array<std::int32_t, 2> parts;
    bool pattern1;
  };
  // Starting with 10 parts a side.
  const Case cases[] = {
      {2, {5, 0}, true},   // in front: side 1 gone, side 0 holds more
      {2, {0, 0}, false},
      {2, {5, 1}, false},
      {1, {0, 5}, true},   // elsewhere: side 0 gone, side 1 holds more
      {0, {0, 5}, true},
      {1, {5, 0}, false},
  };
  for (const Case& c : cases) {
    AiWorld w;
    w.learn({{0, 1}, {5, 2}});
    w.s.boss.milestones |= 0x2;
    w.s.boss.side_parts_start = {10, 10};
    w.s.boss.side_parts = c.parts;
    w.s.boss.player_direction = c.direction;
    w.s.boss.ai_pattern = 5;
    EXPECT_EQ(side_rule_picks_pattern1(w.s.boss), c.pattern1);
    choose_next_pattern(w.s);
    if (c.pattern1) EXPECT_EQ(w.s.boss.ai_pattern, 1);
    else EXPECT_EQ(w.s.boss.ai_pattern, 0);
  }
  Boss none;
  none.side_parts = {3, 3};
  EXPECT_EQ(side_percent(none, 0), 0);  // no parts at the start
}

TEST(BossAi, DirectionSamplesAndCoolDowns) {
  AiWorld w;
  Boss& b = w.s.boss;
  b.flags = 0;  // not entered: statistics only
  b.cool_down = {25, 0};
  b.cool_down_recovery = 10;
  w.ai();
  EXPECT_EQ(b.player_direction, 0);  // below a core that faces up: behind it
  EXPECT_EQ(b.samples, 1);           // the first step samples
  EXPECT_EQ(b.frames, 1);
  EXPECT_EQ(b.cool_down[0], 15);
  w.move_ship(320.0f, 10.0f);
  w.ai();
  EXPECT_EQ(b.player_direction, 2);
  EXPECT_EQ(b.cool_down[0], 5);
  w.move_ship(500.0f, 100.0f);
  b.flags |= kBossClose;
  w.ai();
  EXPECT_EQ(b.player_direction, 1);
  EXPECT_EQ(b.cool_down[0], 0);
  EXPECT_EQ(b.close_frames, 1);
  EXPECT_EQ(b.flags & 0xFF, 0u);  // the core's signals are read once
  EXPECT_EQ(b.player_side, (std::array<std::int32_t, 3>{1, 1, 1}));
  w.ai();
  EXPECT_EQ(b.cool_down[0], 0);

  // Samples every 32 AI steps, with the distance travelled since the last.
  for (int i = 0; i < 28; ++i) w.ai();
  EXPECT_EQ(b.samples, 1);
  w.ai();
  EXPECT_EQ(b.samples, 2);
  EXPECT_FLOAT_EQ(b.travel, std::sqrt(180.0f * 180.0f + 300.0f * 300.0f));

  // Without a player the direction is measured to the last sample.
  w.move_ship(320.0f, 10.0f);
  w.ai(false);
  EXPECT_EQ(b.player_direction, 1);
}

TEST(BossAi, NothingHappensWithoutACore) {
  AiWorld w;
  boss_ai(w.s, true, w.ship, false, 0);
  EXPECT_EQ(w.s.boss.frames, 0);
  EXPECT_EQ(w.s.boss.samples, 0);
}

TEST(BossAi, PatternsTwelveAndThirteenEndAtOnce) {
  for (std::int32_t p : {12, 13}) {
    AiWorld w;
    w.learn({{0, 1}, {p == 12 ? std::uint8_t{12} : std::uint8_t{13}, 2}, {5, 3}});
    w.run(p);
    EXPECT_NE(w.s.boss.ai_pattern, p);
    EXPECT_EQ(w.s.boss.ai_wait, 0);  // a chosen pattern starts with its wait at 0
  }
}

TEST(BossAi, PatternZeroRoams) {
  AiWorld w;
  Boss& b = w.s.boss;
  w.learn({{0, 1}});
  w.run(0);
  EXPECT_EQ(b.side_commands[0].code, kSideFire);
  EXPECT_EQ(b.side_commands[1].param, 100);
  EXPECT_EQ(b.move_command.code, kMoveRoam);
  EXPECT_GE(b.ai_repeat, 1);
  EXPECT_LE(b.ai_repeat, 3);
  EXPECT_EQ(b.ai_step, 1);
  EXPECT_EQ(b.ai_wait, -1);
  // While the move runs nothing changes; each finished move costs a repeat.
  const std::int32_t repeat = b.ai_repeat;
  w.ai();
  EXPECT_EQ(b.ai_repeat, repeat);
  int moves = 0;
  while (b.ai_pattern == 0 && b.ai_step == 1 && moves < 10) {
    b.move_command.code = 0;
    w.ai();
    ++moves;
  }
  EXPECT_EQ(moves, repeat);
  EXPECT_EQ(b.ai_step, 0);  // chosen again, from its first step
}

TEST(BossAi, PatternsThatCheckTheirParts) {
  {  // 3 without type-4 weight on side 1 ends in its first step.
    AiWorld w;
    w.run(3);
    EXPECT_EQ(w.s.boss.ai_step, 0);
    EXPECT_EQ(w.s.boss.side_commands[0].param, 50);
    EXPECT_EQ(w.s.boss.side_commands[1].code, 0u);
  }
  {  // 3 with it turns the core, then fires the type-4 weapon.
    AiWorld w;
    Boss& b = w.s.boss;
    b.stats[11] = 3;
    w.run(3);
    EXPECT_EQ(b.ai_step, 2);
    EXPECT_EQ(b.main_command.code, kMainTurn4);
    EXPECT_EQ(b.main_command.param, 512);
    b.flags |= kBossTurnEnded | kBossEntered;
    w.ai();
    EXPECT_EQ(b.ai_step, 3);
    EXPECT_EQ(b.side_commands[1].code, kSideType4);
    EXPECT_EQ(b.ai_wait, 59);
  }
  {  // 4 needs a type-6 weight above 200.
    AiWorld w;
    w.s.boss.stats[6] = 200;
    w.run(4);
    EXPECT_EQ(w.s.boss.ai_step, 0);
    AiWorld v;
    v.s.boss.stats[13] = 201;
    v.run(4);
    EXPECT_EQ(v.s.boss.ai_step, 1);
    EXPECT_EQ(v.s.boss.side_commands[0].code, kSideType6);
  }
  {  // 5 ends once the move is done with fewer than 5 parts.
    AiWorld w;
    Boss& b = w.s.boss;
    b.parts_alive = 10;
    w.run(5);
    EXPECT_GE(b.ai_wait, 299);
    b.move_command.code = 0;
    w.ai();
    EXPECT_EQ(b.move_command.code, kMoveRoam);
    b.parts_alive = 4;
    b.move_command.code = 0;
    w.ai();
    EXPECT_EQ(b.ai_step, 0);
  }
  {  // 6 ends at once without hardened parts, 8 without flagged ones.
    AiWorld w;
    w.run(6);
    EXPECT_EQ(w.s.boss.ai_step, 0);
    w.run(8);
    EXPECT_EQ(w.s.boss.ai_step, 0);
    AiWorld h;
    h.s.boss.side_hardened = {0, 2};
    h.run(6);
    EXPECT_EQ(h.s.boss.ai_step, 1);
    EXPECT_GE(h.s.boss.hold_length, 300);
    EXPECT_LE(h.s.boss.hold_length, 540);
    EXPECT_EQ(h.s.boss.ai_wait, h.s.boss.hold_length - 1);
  }
}

TEST(BossAi, FirstStepsOfThePatterns) {
  struct Case {
    std::int32_t pattern;
    bool hardened;
    std::int32_t draws;  // generator values the first step takes
    std::uint32_t main, move, side0, side1;
    std::int32_t side_param, step;
    std::int32_t main_min, main_max;  // the main slot's parameter
  };
  const Case cases[] = {
      {1, false, 0, 0, kMoveRoam, kSideFire, kSideFire, 70, 1, 0, 0},
      {2, false, 0, kMainTurn4, 0, kSideFire, kSideFire, 70, 1, 0, 0},
      {4, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // no type-6 weight: over
      {7, false, 1, kMainHold, kMoveRoam, kSideFire, kSideFire, 70, 1, 1200, 2340},
      {8, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // nothing flagged: over
      {9, false, 0, kMainTurn4, 0, kSideFire, kSideFire, 70, 1, 0, 0},
      {10, false, 0, kMainTurn4, 0, kSideFire, kSideFire, 70, 1, 0, 0},
      {11, false, 1, kMainTurn4, 0, kSideFire, kSideFire, 100, 1, 0, 0},
      {14, false, 1, kMainHold, 0, kSideFire, kSideFire, 200, 1, 1200, 2340},
      {15, false, 1, kMainHold, 0, kSideFire, 0, 100, 1, 1200, 2340},
      {16, false, 1, 0, kMoveRoam, kSideFire, kSideFire, 200, 1, 0, 0},
      {16, true, 1, 0, kMoveRoam, kSideFire, kSideFire, 200, 1, 0, 0},
      {17, true, 1, kMainHold, kMoveDash, kSideFire, kSideFire, 100, 1, 1200, 2340},
  };
  for (const Case& c : cases) {
    AiWorld w;
    Boss& b = w.s.boss;
    if (c.hardened) b.side_hardened = {1, 0};
    b.hold_length = -5;
    std::uint32_t probe = w.s.seed;
    for (int i = 0; i < c.draws; ++i) lcg_rand(probe);
    w.run(c.pattern);
    const std::string what = "pattern " + std::to_string(c.pattern);
    if (c.step == 0) {
      EXPECT_EQ(b.ai_step, 0) << what;  // the next pattern was chosen
      continue;
    }
    EXPECT_EQ(w.s.seed, probe) << what;
    EXPECT_EQ(b.ai_pattern, c.pattern) << what;
    EXPECT_EQ(b.ai_step, c.step) << what;
    EXPECT_EQ(b.main_command.code, c.main) << what;
    EXPECT_EQ(b.move_command.code, c.move) << what;
    EXPECT_EQ(b.side_commands[0].code, c.side0) << what;
    EXPECT_EQ(b.side_commands[1].code, c.side1) << what;
    EXPECT_EQ(b.side_commands[0].param, c.side_param) << what;
    EXPECT_GE(b.main_command.param, c.main_min) << what;
    EXPECT_LE(b.main_command.param, c.main_max) << what;
    EXPECT_EQ((b.main_command.param - c.main_min) % 60, 0) << what;
    // The hold before a long attack is set only with hardened parts.
    if (c.hardened) {
      EXPECT_GE(b.hold_length, 300) << what;
    } else {
      EXPECT_EQ(b.hold_length, -5) << what;
    }
  }
}

TEST(BossAi, PatternElevenRetreatsAtOnceWhenTheTurnHasEnded) {
  AiWorld w;
  Boss& b = w.s.boss;
  b.flags |= kBossTurnEnded;
  w.run(11);
  EXPECT_EQ(b.ai_step, 2);
  EXPECT_EQ(b.move_command.code, kMoveRetreat);
  EXPECT_EQ(b.side_commands[0].code, 0u);
  EXPECT_GE(b.ai_repeat, 3);
  EXPECT_LE(b.ai_repeat, 5);
}

TEST(BossAi, OpeningRetreatsAndWaits) {
  AiWorld w;
  Boss& b = w.s.boss;
  w.run(2);
  EXPECT_EQ(b.ai_step, 1);
  EXPECT_EQ(b.main_command.code, kMainTurn4);
  EXPECT_EQ(b.side_commands[0].param, 70);
  // The turn ends with the player behind: retreat.
  b.main_command.code = 0;
  w.ai();
  EXPECT_EQ(b.ai_step, 2);
  EXPECT_EQ(b.move_command.code, kMoveRetreat);
  EXPECT_EQ(b.side_commands[0].code, 0u);
  b.move_command.code = 0;
  w.ai();
  EXPECT_EQ(b.ai_step, 3);
  for (int i = 0; i < 60; ++i) w.ai();
  EXPECT_EQ(b.ai_step, 10);
  w.ai();
  EXPECT_EQ(b.ai_step, 11);
  EXPECT_EQ(b.main_command.code, kMainTurn2);
  b.main_command.code = 0;
  b.move_command.code = 0;
  w.ai();
  EXPECT_EQ(b.ai_step, 0);  // next pattern
}

TEST(BossAi, LastStandNeverEnds) {
  AiWorld w;
  Boss& b = w.s.boss;
  w.run(18);
  EXPECT_EQ(b.ai_step, 1);
  EXPECT_EQ(b.move_command.param, 300);
  for (int i = 0; i < 50; ++i) {
    b.main_command.code = 0;
    b.move_command.code = 0;
    w.ai();
    EXPECT_EQ(b.ai_pattern, 18);
  }
  EXPECT_EQ(b.ai_step, 2);
  EXPECT_EQ(b.move_command.code, kMoveRoam);
}

TEST(StartBattle, ResetsTheCountersAndSpawnsTheCore) {
  BattleWorld w;
  Boss& b = w.s.boss;
  b.frames = 99;
  b.samples = 4;
  b.ai_pattern = 7;
  b.ai_step = 3;
  b.cool_down = {5, 6};
  b.flags |= 0x1FFu;
  b.move_command = {1, 2, 3, 4};
  b.reach = 512;
  b.tempo = 1024;
  b.max_depth = 4;
  // Kept by the core and the AI through the previous stage.
  b.facing = 300;
  b.announcement = MoveAnnouncement{3, 300, 40, 2.0f};
  b.aimed_shots = 6;
  b.player_direction = 2;
  respawn_player(w.s);
  const std::uint16_t ship = *w.s.game.player;
  const auto core = start_battle(w.s, true, ship);
  ASSERT_TRUE(core.has_value());
  EXPECT_EQ(w.at(*core).id, 32);
  EXPECT_EQ(w.at(*core).position_tf().tx(), 320.0f);
  EXPECT_EQ(w.at(*core).position_tf().ty(), -480.0f);
  EXPECT_EQ(b.frames, 0);
  EXPECT_EQ(b.samples, 0);
  EXPECT_EQ(b.ai_pattern, 0);
  EXPECT_EQ(b.ai_step, 0);
  EXPECT_EQ(b.cool_down, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(b.flags & 0xFFFFu, 0u);
  // The counters are reset, then the core's set-up starts its entry run.
  EXPECT_EQ(b.move_command.code, 0x10001u);
  EXPECT_EQ(b.move_command.step, 0u);
  EXPECT_EQ(b.tempo_level, 3);
  EXPECT_EQ(b.cool_down_recovery, 35);
  EXPECT_EQ(b.depth_limit, 8);
  EXPECT_EQ(b.last_player_x, 320.0f);
  EXPECT_EQ(b.last_player_y, 400.0f);
  EXPECT_EQ(b.side_parts_start, b.side_parts);
  EXPECT_EQ(b.parts_at_start, b.parts_alive);
  EXPECT_EQ(b.facing, 0);
  EXPECT_EQ(b.announcement.steps, 0);
  EXPECT_EQ(b.announcement.factor, 0.0f);
  EXPECT_EQ(b.aimed_shots, 0);
  EXPECT_EQ(b.player_direction, 0);
}

}  // namespace
}  // namespace qn
