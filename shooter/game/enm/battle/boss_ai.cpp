/*
 * Runs the boss through a battle as a set of numbered patterns. start_battle clears the per-battle
 * values, spawns the core and records the part counts that later percentages are measured against.
 * boss_ai then places the player relative to the core and advances the current pattern by one step
 * per call. Patterns act by writing move, main and side commands, then wait for a command's code
 * to read zero. Their progress lives in the boss's ai_step, ai_repeat and ai_wait. Random choices
 * draw from the state's shared seed, so adding, dropping or reordering a draw changes what a
 * replay does.
 */
#include "shooter/game/enm/battle/boss_ai.h"

#include <algorithm>
#include <cmath>

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/enm/boss_rand.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

using boss_detail::next_rand;

constexpr std::uint32_t kHoldEvent = 8;
constexpr std::uint32_t kHoldValue = 0x110A;
constexpr std::uint32_t kLoopEvent = 4;
constexpr std::uint32_t kLoopValue = 0xFFFF310A;

// Type weights of `stats`: seven per side.
constexpr std::size_t kSide0Type6 = 6;
// The index is side * 7 + type, so type 4 on side 1 is entry 11.
constexpr std::size_t kSide1Type4 = 7 + 4;
constexpr std::size_t kSide1Type6 = 7 + 6;

CoreCommand command(std::int32_t param, std::uint32_t code) { return CoreCommand{param, 0, code, 0}; }
// Code 0 alone marks a command as finished; a leftover param does not count.
bool idle(const CoreCommand& c) { return c.code == 0; }

void both_sides(Boss& b, std::int32_t param, std::uint32_t code) {
  b.side_commands[0] = command(param, code);
  b.side_commands[1] = command(param, code);
}
void stop_side(Boss& b, int side) { b.side_commands[static_cast<std::size_t>(side)] = command(0, 0); }
bool any_hardened(const Boss& b) { return b.side_hardened[0] > 0 || b.side_hardened[1] > 0; }

// One pattern step with what it needs; true when the pattern ends.
struct PatternStep {
  GameState& s;
  // Must be the boss inside s: ai_opening and timed_roam take only the state and reach the boss
  // through it. The struct is rebuilt on each AI step, so anything a pattern has to remember
  // belongs in the Boss.
  Boss& b;
  std::uint16_t core;

  std::int32_t draw() { return next_rand(s.seed); }
  void hold_event() { send_actor_event(s, core, kHoldEvent, kHoldValue); }

  // Pattern 1's rule for the core turn at its start.
  bool turn_rule_50() const {
    // The comparison is strict, so equal sides do not start the turn. With 80 and 40 percent left,
    // direction 2 gives true, while direction 0 or 1 gives false because side 0 is still above 50.
    const std::int32_t p0 = side_percent(b, 0), p1 = side_percent(b, 1);
    if (b.player_direction == 2) return p0 > p1 && p1 <= 50;
    return p0 <= 50 && p1 > p0;
  }

  // "Step 1 as pattern 1": keep roaming while the core turn runs.
  bool roam_while_main() {
    // A new leg is issued before the test below, so the pattern cannot end between two legs while
    // the main command runs. Once that command is over, the leg in progress is still finished
    // first.
    if (idle(b.move_command) && !idle(b.main_command)) b.move_command = command(0, kMoveRoam);
    return idle(b.move_command) && idle(b.main_command);
  }
  bool main_and_move_idle() const { return idle(b.main_command) && idle(b.move_command); }

  bool p0() {
    if (b.ai_step == 0) {
      both_sides(b, 100, kSideFire);
      // Young bosses roam a random number of legs; the draw happens only then.
      b.ai_repeat = b.milestone_count <= 5 ? draw() % 3 + 1 : 1;
      // ai_repeat counts this first leg too: a value of 2 means this leg and one more.
      b.move_command = command(0, kMoveRoam);
      b.ai_step = 1;
      return false;
    }
    if (!idle(b.move_command)) return false;
    // Tested between legs only, so a lopsided boss gives up its remaining legs but finishes the
    // current one. The bit tested is the one choose_next_pattern requires before it picks pattern
    // 1.
    if ((b.milestones & 0x2) && side_rule_picks_pattern1(b)) return true;
    b.ai_repeat -= 1;
    if (b.ai_repeat <= 0) return true;
    const std::int32_t v = draw();
    // A dash replaces the roam when the low three bits of the draw are zero, one value in eight:
    // 16 dashes, 17 roams.
    b.move_command = command(0, (v & 7) != 0 ? kMoveRoam : kMoveDash);
    return false;
  }

  bool p1() {
    if (b.ai_step == 0) {
      both_sides(b, 70, kSideFire);
      b.move_command = command(0, kMoveRoam);
      // Without the turn the main command is normally idle, and the pattern is then over after a
      // single roaming leg.
      if ((b.milestones & 0x2) && turn_rule_50()) b.main_command = command(0, kMainTurn1);
      b.ai_step = 1;
      return false;
    }
    return roam_while_main();
  }

  // Steps 20 and 21 of patterns 9 and 10 (and 10 and 11 of pattern 2).
  bool closing_turn(std::int32_t first) {
    // The caller must arrive with ai_step equal to `first`. A step other than `first` or `first +
    // 1` returns false and changes nothing, so the pattern would stall there.
    if (b.ai_step == first) {
      both_sides(b, 100, kSideFire);
      b.move_command = command(0, kMoveRoam);
      b.main_command = command(0, kMainTurn2);
      b.ai_step = first + 1;
      return false;
    }
    if (b.ai_step == first + 1) return main_and_move_idle();
    return false;
  }

  bool p2() {
    if (b.ai_step <= 3) {
      ai_opening(s);
      return false;
    }
    // 10 is the step ai_opening leaves behind, so the closing turn follows it directly.
    return closing_turn(10);
  }

  bool p3() {
    switch (b.ai_step) {
      case 0:
        b.side_commands[0] = command(50, kSideFire);
        stop_side(b, 1);
        // The repeat count is drawn here, once, as the pattern starts.
        b.ai_repeat = draw() % 3 + 3;
        b.ai_step = 1;
        [[fallthrough]];
      case 1:
        // Checked again on each repeat, because step 3 comes back here. When the type 4 count has
        // reached zero the pattern ends at once, without the closing turn; pattern 9 does take its
        // closing turn in that case.
        if (b.stats[kSide1Type4] == 0) return true;
        b.main_command = command(512, kMainTurn4);
        b.ai_step = 2;
        return false;
      case 2:
        // The attack starts on whichever comes first, the turn-ended signal or the idle command.
        // The command may therefore still be running in step 3, which waits for it as well as for
        // the 60 steps.
        if (idle(b.main_command) || (b.flags & kBossTurnEnded)) {
          b.side_commands[1] = command(4, kSideType4);
          b.ai_wait = 60;
          b.ai_step = 3;
        }
        return false;
      case 3:
        if (b.ai_wait <= 0 && idle(b.main_command)) {
          // Counts finished passes: a draw giving 3 runs steps 1 to 3 three times before the
          // closing turn.
          b.ai_repeat -= 1;
          if (b.ai_repeat > 0) {
            b.ai_step = 1;
          } else {
            b.main_command = command(0, kMainTurn2);
            b.ai_step = 4;
          }
        }
        return false;
      case 4:
        return idle(b.main_command);
      default:
        return false;
    }
  }

  bool p4() {
    auto check = [&] {
      // Ordinary fire resumes only when both sides have run out; one side with type 6 left keeps
      // the attack going.
      if (b.stats[kSide0Type6] <= 0 && b.stats[kSide1Type6] <= 0) {
        both_sides(b, 100, kSideFire);
        b.ai_step = 2;
      }
    };
    switch (b.ai_step) {
      case 0:
        // One side above 200 is enough to start. Exactly 200 on both sides skips the pattern.
        if (!(b.stats[kSide0Type6] > 200 || b.stats[kSide1Type6] > 200)) return true;
        both_sides(b, 6, kSideType6);
        b.move_command = command(0, kMoveRoam);
        b.ai_step = 1;
        check();
        return false;
      case 1:
        if (idle(b.move_command)) {
          // Looked at only when a leg ends. Both side commands being over then means the attack is
          // done, so no further leg is started.
          if (b.side_commands[0].code == 0 && b.side_commands[1].code == 0) return true;
          b.move_command = command(0, kMoveRoam);
        }
        check();
        return false;
      case 2:
        return idle(b.move_command);
      default:
        return false;
    }
  }

  bool p5() {
    if (b.ai_step == 0) {
      both_sides(b, 200, kSideFire);
      // The roaming time is drawn here, once, as the pattern starts.
      b.ai_wait = (draw() % 10) * 60 + 300;
      b.move_command = command(0, kMoveRoam);
      b.ai_step = 1;
      return false;
    }
    if (!idle(b.move_command)) return false;
    // Comes after the idle test, so neither lost parts nor an expired wait cuts a leg short.
    if (b.parts_alive < 5 || b.ai_wait <= 0) return true;
    b.move_command = command(0, kMoveRoam);
    return false;
  }

  bool p7() {
    if (b.ai_step == 0) {
      both_sides(b, 70, kSideFire);
      const std::int32_t v = draw();
      // The hold lasts 1200 to 2340: a draw of 27 gives 7 * 60 + 1200 = 1620. Its end decides when
      // the roaming stops, through roam_while_main.
      b.main_command = command((v % 20) * 60 + 1200, kMainHold);
      b.move_command = command(0, kMoveRoam);
      b.ai_step = 1;
      return false;
    }
    return roam_while_main();
  }

  bool p8() {
    switch (b.ai_step) {
      case 0:
        // With no flagged part on either side there is nothing to send the event for, and another
        // pattern is chosen in the same call.
        if (b.side_flagged[0] <= 0 && b.side_flagged[1] <= 0) return true;
        send_actor_event(s, core, kLoopEvent, kLoopValue);
        both_sides(b, 70, kSideFire);
        b.ai_step = 1;
        return false;
      case 1:
        if (b.looping_parts <= 0) {
          b.ai_wait = 90;
          b.ai_step = 2;
        }
        return false;
      case 2:
        return b.ai_wait <= 0;
      default:
        return false;
    }
  }

  bool p9() {
    if (b.ai_step <= 3) {
      ai_opening(s);
      return false;
    }
    switch (b.ai_step) {
      case 10:
        b.side_commands[0] = command(100, kSideFire);
        stop_side(b, 1);
        // The repeat count is drawn here, once, as the pattern's own part starts.
        b.ai_repeat = draw() % 3 + 3;
        if (b.stats[kSide1Type4] > 0) {
          b.main_command = command(512, kMainTurn4);
          b.ai_step = 11;
        } else {
          b.ai_step = 20;
        }
        return false;
      case 11:
        // Either running out of repeats or losing the last type 4 leads to step 20, so the closing
        // turn is made in both cases.
        if (b.ai_repeat > 0 && b.stats[kSide1Type4] > 0) {
          b.main_command = command(512, kMainTurn4);
          b.ai_step = 12;
        } else {
          b.ai_step = 20;
        }
        return false;
      case 12:
        if (idle(b.main_command) || (b.flags & kBossTurnEnded)) {
          b.side_commands[1] = command(4, kSideType4);
          b.ai_wait = 60;
          b.ai_step = 13;
        }
        return false;
      case 13:
        if (b.ai_wait <= 0 && idle(b.main_command)) {
          b.ai_repeat -= 1;
          b.ai_step = 11;
        }
        return false;
      default:
        // The closing turn starts at 20 here because this pattern uses 10 to 13 itself.
        return closing_turn(20);
    }
  }

  bool p10() {
    if (b.ai_step <= 3) {
      ai_opening(s);
      return false;
    }
    switch (b.ai_step) {
      case 10:
        both_sides(b, 200, kSideFire);
        b.main_command = command(0, kMainTurn1);
        b.ai_step = 11;
        return false;
      case 11:
        if (idle(b.main_command)) b.ai_step = 20;
        return false;
      default:
        return closing_turn(20);
    }
  }

  bool p11() {
    auto retreat = [&] {
      stop_side(b, 0);
      stop_side(b, 1);
      b.move_command = command(0, kMoveRetreat);
      b.ai_step = 2;
    };
    switch (b.ai_step) {
      case 0:
        // The repeat count is drawn here, once, as the pattern starts.
        b.ai_repeat = draw() % 3 + 3;
        both_sides(b, 100, kSideFire);
        b.main_command = command(0, kMainTurn4);
        b.ai_step = 1;
        // Must follow the assignment of step 1: retreat sets step 2, which would otherwise be
        // overwritten.
        if (b.flags & kBossTurnEnded) retreat();
        return false;
      case 1:
        if (idle(b.main_command) || (b.flags & kBossTurnEnded)) retreat();
        return false;
      case 2:
        // The retreat can begin while the turn is still running, so both commands have to finish
        // before the pause starts.
        if (main_and_move_idle()) {
          b.ai_wait = 60;
          b.ai_step = 3;
        }
        return false;
      case 3:
        if (b.ai_wait <= 0) {
          // Fire was stopped for the retreat and is switched on again for the next pass and for
          // the closing turn alike.
          b.ai_repeat -= 1;
          both_sides(b, 100, kSideFire);
          if (b.ai_repeat > 0) {
            b.main_command = command(0, kMainTurn4);
            b.ai_step = 1;
          } else {
            b.move_command = command(0, kMoveRoam);
            b.main_command = command(0, kMainTurn2);
            b.ai_step = 4;
          }
        }
        return false;
      case 4:
        return main_and_move_idle();
      default:
        return false;
    }
  }

  bool p14() {
    if (b.ai_step == 0) {
      b.side_commands[0] = command(200, kSideFire);
      b.side_commands[1] = command(200, kSideFire);
      const std::int32_t v = draw();
      b.main_command = command((v % 20) * 60 + 1200, kMainHold);
      b.ai_step = 1;
      return false;
    }
    // This pattern issues no move of its own, but a move still running from before would hold it
    // open.
    return main_and_move_idle();
  }

  bool p15() {
    if (b.ai_step == 0) {
      b.side_commands[0] = command(100, kSideFire);
      stop_side(b, 1);
      const std::int32_t d = (draw() % 20) * 60 + 1200;
      // The length is drawn whether or not a part is hardened, so this test does not change the
      // draws that follow. The event and the main command share the one length d.
      if (any_hardened(b)) {
        b.hold_length = d;
        hold_event();
      }
      b.main_command = command(d, kMainHold);
      b.ai_wait = 60;
      b.ai_step = 1;
      return false;
    }
    if (idle(b.main_command)) return true;
    // Side 1 stays silent for the first 60 steps, then gets a fresh command every 60. The choice
    // is made anew each time, so it falls back to ordinary fire once its type 4 count is gone.
    if (b.ai_wait <= 0) {
      b.side_commands[1] = b.stats[kSide1Type4] > 0 ? command(4, kSideType4) : command(100, kSideFire);
      b.ai_wait = 60;
    }
    return false;
  }

  bool p17() {
    if (b.ai_step == 0) {
      both_sides(b, 100, kSideFire);
      const std::int32_t d = (draw() % 20) * 60 + 1200;
      if (any_hardened(b)) {
        b.hold_length = d;
        hold_event();
      }
      b.main_command = command(d, kMainHold);
      b.move_command = command(0, kMoveDash);
      b.ai_step = 1;
      return false;
    }
    if (idle(b.move_command) && !idle(b.main_command)) b.move_command = command(0, kMoveDash);
    return main_and_move_idle();
  }

  bool p18() {
    if (b.ai_step == 0) both_sides(b, 100, kSideFire);
    // At most two turns are issued: one on leaving step 0, one on leaving step 1. At step 2 only
    // the roaming below is renewed.
    if ((b.ai_step == 0 || b.ai_step == 1) && idle(b.main_command)) {
      b.main_command = command(0, kMainTurn2);
      b.ai_step += 1;
    }
    if (idle(b.move_command)) b.move_command = command(300, kMoveRoam);
    // No path returns true, so once chosen this pattern runs for the rest of the battle.
    return false;
  }

  bool run() {
    switch (b.ai_pattern) {
      case 0: return p0();
      case 1: return p1();
      case 2: return p2();
      case 3: return p3();
      case 4: return p4();
      case 5: return p5();
      case 6: return timed_roam(s, core, 70, true);
      case 7: return p7();
      case 8: return p8();
      case 9: return p9();
      case 10: return p10();
      case 11: return p11();
      case 14: return p14();
      case 15: return p15();
      case 16: return timed_roam(s, core, 200, false);
      case 17: return p17();
      case 18: return p18();
      default: return true;  // 12, 13, and anything unknown: choose again at once
    }
  }
};

// The weighted draw over the learned patterns, never the running one.
std::int32_t draw_pattern(GameState& s) {
  Boss& b = s.boss;
  // The lower bound keeps the index at 0 or above for an empty log, and the modulus below is kept
  // from being zero.
  const std::int32_t count = std::clamp<std::int32_t>(b.milestone_count, 1, static_cast<std::int32_t>(kBossMilestonesMax));
  const std::int32_t modulus = std::max<std::int32_t>(b.milestone_weight, 1);
  for (int attempt = 0; attempt < kPatternDrawLimit; ++attempt) {
    const std::int32_t v = next_rand(s.seed) % modulus;
    // Entry weights act as running totals: the first one above v wins, and the last entry takes
    // whatever remains. With weights 10, 30, 60 and modulus 60, v = 9 picks entry 0, v = 10 picks
    // entry 1 and v = 45 picks entry 2.
    std::int32_t k = 0;
    while (k < count - 1 && b.milestone_log[static_cast<std::size_t>(k)].weight <= v) ++k;
    const std::int32_t code = b.milestone_log[static_cast<std::size_t>(k)].code;
    if (code != b.ai_pattern) return code;
  }
  // A log whose weights leave only the running pattern reachable (or hold
  // nothing else) would redraw for ever: take the first other entry, else
  // run the same pattern again.
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t code = b.milestone_log[static_cast<std::size_t>(k)].code;
    if (code != b.ai_pattern) return code;
  }
  return b.ai_pattern;
}

}  // namespace

// Whole percent, rounded down: 1 part left of 200 reads as 0, the same as an empty side. A side
// that started with no parts also reads 0, which avoids dividing by zero. The product is taken in
// 64 bits so that it cannot overflow.
std::int32_t side_percent(const Boss& boss, int side) {
  const std::size_t i = static_cast<std::size_t>(side);
  if (boss.side_parts_start[i] == 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(boss.side_parts[i]) * 100 / boss.side_parts_start[i]);
}

// True when one particular side reads 0 percent and the other still has some: side 1 for direction
// 2, side 0 otherwise. If both read 0 it is false.
bool side_rule_picks_pattern1(const Boss& boss) {
  const std::int32_t p0 = side_percent(boss, 0), p1 = side_percent(boss, 1);
  if (boss.player_direction == 2) return p0 > p1 && p1 <= 0;
  return p0 <= 0 && p1 > p0;
}

void choose_next_pattern(GameState& state) {
  Boss& b = state.boss;
  std::int32_t code = 0;
  // With fewer than two milestones pattern 0 simply repeats, and no random number is used.
  if (b.milestone_count < 2) {
    code = 0;
  } else if ((b.milestones & 0x2) && side_rule_picks_pattern1(b)) {
    code = 1;
  } else {
    code = draw_pattern(state);
  }
  b.ai_pattern = code;
  b.ai_repeat = 0;
  b.ai_wait = 0;
  // Patterns issue their first commands at step 0, so a new one has to begin there. Commands still
  // running are not cancelled here.
  b.ai_step = 0;
}

// Shared first part of patterns 2, 9 and 10, on steps 0 to 3: turn, retreat, pause. It does not
// end a pattern itself but leaves ai_step at 10, where the caller's own steps take over.
void ai_opening(GameState& state) {
  Boss& b = state.boss;
  auto retreat = [&] {
    stop_side(b, 0);
    stop_side(b, 1);
    b.move_command = command(0, kMoveRetreat);
    b.ai_step = 2;
  };
  auto retreat_check = [&] {
    // While the player is in direction 2 and the extra turn is unused, the signal is ignored and
    // the turn runs until idle, so that step 1 can grant that turn. Otherwise the signal starts
    // the retreat early.
    if ((b.flags & kBossTurnEnded) && !(b.player_direction == 2 && b.ai_repeat > 0)) retreat();
  };
  switch (b.ai_step) {
    case 0:
      both_sides(b, 70, kSideFire);
      b.ai_repeat = 1;
      b.main_command = command(0, kMainTurn4);
      b.ai_step = 1;
      retreat_check();
      break;
    case 1:
      if (!idle(b.main_command)) {
        retreat_check();
      } else if (b.player_direction == 2 && b.ai_repeat > 0) {
        b.ai_repeat -= 1;
        b.main_command = command(0, kMainTurn4);
      } else {
        retreat();
      }
      break;
    case 2:
      if (idle(b.main_command) && idle(b.move_command)) {
        b.ai_wait = 60;
        b.ai_step = 3;
      }
      break;
    case 3:
      if (b.ai_wait <= 0) b.ai_step = 10;
      break;
    default:
      break;
  }
}

// Roams until a drawn time is up, then lets the last leg finish; returns true when the pattern is
// over. With check_specials it needs a hardened part to start at all and draws a shorter time.
bool timed_roam(GameState& state, std::uint16_t core, std::int32_t side_param, bool check_specials) {
  Boss& b = state.boss;
  if (b.ai_step == 0) {
    std::int32_t d = 0;
    if (check_specials) {
      // Drawn before the early return, so a refused start still uses up one random number.
      const std::int32_t v = next_rand(state.seed);
      if (b.side_hardened[0] <= 0 && b.side_hardened[1] <= 0) return true;
      d = (v % 5) * 60 + 300;
      b.hold_length = d;
      send_actor_event(state, core, kHoldEvent, kHoldValue);
      both_sides(b, side_param, kSideFire);
    } else {
      both_sides(b, side_param, kSideFire);
      const std::int32_t v = next_rand(state.seed);
      // Up to 840 here against 540 above: a draw of 17 gives 720 in this branch and 420 in the
      // other.
      d = (v % 10) * 60 + 300;
      if (any_hardened(b)) {
        b.hold_length = d;
        send_actor_event(state, core, kHoldEvent, kHoldValue);
      }
    }
    b.ai_wait = d;
    b.move_command = command(0, kMoveRoam);
    b.ai_step = 1;
    return false;
  }
  if (idle(b.move_command) && b.ai_wait > 0) b.move_command = command(0, kMoveRoam);
  return b.ai_wait <= 0 && idle(b.move_command);
}

std::optional<std::uint16_t> start_battle(GameState& state, bool player_present, std::uint16_t player) {
  Boss& b = state.boss;
  // 1. Battle counters and the AI.
  b.destroyed_count = 0;
  for (PartSlot& slot : b.slots) {
    // Keeps the low 16 bits of a slot's state, whereas the boss flags below keep their high 16
    // bits.
    if (slot.id != 0) slot.state &= 0xFFFFu;
  }
  b.flags &= ~0xFFFFu;
  b.cool_down = {0, 0};
  b.base_points = 0;
  b.rapid_points = 0;
  b.chain_points = 0;
  b.chain_destroys = 0;
  b.rapid_destroys = 0;
  b.deaths = 0;
  b.frames = 0;
  b.player_side = {0, 0, 0};
  b.close_frames = 0;
  b.travel = 0.0f;
  b.samples = 0;
  b.stats = {};
  for (CoreCommand* c : {&b.move_command, &b.main_command, &b.side_commands[0], &b.side_commands[1]}) {
    // Marks all four commands idle, so no pattern waits for a command of the previous stage.
    c->code = 0;
    c->step = 0;
  }
  b.ai_repeat = 0;
  b.ai_wait = 0;
  b.ai_pattern = 0;
  b.ai_step = 0;
  b.parts_alive = 0;
  b.side_parts = {0, 0};
  b.side_hardened = {0, 0};
  b.side_flagged = {0, 0};
  // What the core and the AI last kept of the previous stage: a stage's
  // record does not carry it, so its replay would start from other values.
  b.player_direction = 0;
  b.announcement = MoveAnnouncement{};
  b.facing = 0;
  b.aimed_shots = 0;

  // 2. Per-battle values.
  b.tempo_level = b.tempo / 512 + 1;
  // Integer division: a reach of 512 gives 25 + 10 = 35, and a reach of 20 gives just the base 10.
  b.cool_down_recovery = b.reach * 50 / 1024 + 10;
  b.hatch_count = 0;
  b.depth_limit = b.max_depth < 3 ? 5 : 2 * b.max_depth;
  if (player_present) {
    const Transform& t = state.actors.at(player).position_tf();
    // The first AI step takes a travel sample at once, so without this the distance from the
    // previous stage's last position would be added.
    b.last_player_x = t.tx();
    b.last_player_y = t.ty();
  }

  // 3, 4. The core, handed the centre root's slot.
  const std::optional<std::uint16_t> root = find_slot(b, kCentreRoot);
  const float x = state.arena.hd ? state.arena.width / 2.0f : 320.0f;
  const KindInit init = root ? KindInit::part_slot(*root) : KindInit::none();
  // The part counters must be zeroed before this call, since the core's init adds to them. If the
  // spawn yields nothing, the empty result makes boss_ai return at once.
  const std::optional<std::uint16_t> core = spawn_actor(state, -32, 0, 0, x, -480.0f, 4, 0, init);

  // 5. The core's init counted the parts it attached; the core itself is
  // not a part of its side.
  b.side_parts[0] -= 1;
  b.parts_at_start = b.parts_alive;
  // Copied after the core is taken off, so side 0 starts at 100 percent. With 10 counted, 9 of 9
  // is 100; copied earlier it would start at 9 of 10, or 90.
  b.side_parts_start = b.side_parts;
  b.looping_parts = 0;
  return core;
}

void boss_ai(GameState& state, bool player_present, std::uint16_t player, bool core_present,
             std::uint16_t core) {
  if (!core_present) return;
  Boss& b = state.boss;

  // 1. Where the player is, sampled every 32 AI steps for the travel.
  float px = b.last_player_x, py = b.last_player_y;
  // Without a player the last sampled position stands in, so the direction is still worked out,
  // but no travel is added.
  if (player_present) {
    const Transform& t = state.actors.at(player).position_tf();
    px = t.tx();
    py = t.ty();
    if ((b.frames & 31) == 0) {
      b.samples += 1;
      const float dx = px - b.last_player_x;
      const float dy = py - b.last_player_y;
      b.travel += std::sqrt(dx * dx + dy * dy);
      b.last_player_x = px;
      b.last_player_y = py;
    }
  }

  // 2. Which side of the core the player is on.
  const std::int32_t to_player = angle_to(state.actors, core, px, py);
  // The mask wraps negative differences into 0 to 1023: 100 - 900 = -800 becomes 224, which is
  // direction 2. Direction 0 is the band within 64 of 512, opposite the core's angle, and
  // direction 1 is what lies between.
  const std::int32_t r = (to_player - state.actors.at(core).angle) & 1023;
  if (r >= 448 && r <= 576) {
    b.player_direction = 0;
  } else if (r < 256 || r >= 769) {
    b.player_direction = 2;
  } else {
    b.player_direction = 1;
  }
  b.frames += 1;
  b.player_side[static_cast<std::size_t>(b.player_direction)] += 1;
  if (b.flags & kBossClose) b.close_frames += 1;

  // 3. The pattern, once the core has entered.
  if (b.flags & kBossEntered) {
    PatternStep step{state, b, core};
    if (step.run()) {
      // The new pattern takes its first step in the next call, and its fresh ai_wait is not
      // reduced in this one.
      choose_next_pattern(state);
    } else {
      b.ai_wait -= 1;
    }
  }

  // 4. Cool-downs recover, never below 0.
  for (std::int32_t& c : b.cool_down) {
    // Clamped because a step can overshoot: at a recovery of 35, 100 becomes 65 but 20 becomes 0.
    if (c > 0) c = std::max(0, c - b.cool_down_recovery);
  }

  // 5. The core's signals are read once.
  b.flags &= ~0xFFu;
}

}  // namespace qn
