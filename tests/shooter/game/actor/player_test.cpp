/*
 * Drives the player's ship through simulated key input and checks movement, aiming, firing, weapon
 * switching, invulnerability and restoring from a record. The Ship fixture spawns the ship and
 * plays whole frames with step, so timers and sounds can be counted in steps. The ship's state
 * sits in its work words and in the shared aim record, and the tests read both. Random draws are
 * part of the contract as well, since a replay depends on the seed moving by the same amount each
 * step.
 */
#include <gtest/gtest.h>

#include "shooter/game/actor/kind_entries.h"
#include "shooter/game/actor/player.h"
#include "world.h"

namespace qn {
namespace {

struct Ship : test::World {
  std::uint16_t ship = 0;
  explicit Ship(float x = 320, float y = 400) {
    auto slot = spawn_actor(s, -1, 0, 0, x, y, 2, 0, KindInit::none());
    EXPECT_TRUE(slot);
    ship = *slot;
  }
  // Follows the order of a game frame. The update reads the keys and tests hits against the grid
  // of the previous draw; the draw then refreshes that grid, and the counter moves last.
  void step(std::uint16_t keys, std::uint16_t edges = 0) {
    s.battle_keys = keys;
    s.battle_edges = edges;
    update_actors(s);
    s.canvas.clear();
    draw_actors(s);
    ++s.frame_counter;
  }
  float x() { return at(ship).screen.tx(); }
  float y() { return at(ship).screen.ty(); }
  int shots() {
    int n = 0;
    for (std::uint16_t i = 9; i <= kLastSlot; ++i) n += at(i).flags != 0 && at(i).team == 0x08;
    return n;
  }
};

TEST(PlayerShip, DirectionsAndTheMargin) {
  Ship w;
  w.step(0x1 | 0x2);  // up and down: no movement
  EXPECT_EQ(w.x(), 320.0f);
  EXPECT_EQ(w.y(), 400.0f);
  // Headings run clockwise from up with 1024 to a turn, so 896 is 128 units, an eighth of a turn,
  // to the left of up.
  w.step(0x1 | 0x4);  // up-left, heading 896
  EXPECT_EQ(w.x(), 320.0f + sine(896) * 7.0f);
  EXPECT_EQ(w.y(), 400.0f - cosine(896) * 7.0f);
  w.step(0x8 | 0x200);  // right, slow
  EXPECT_FLOAT_EQ(w.x(), 320.0f + sine(896) * 7.0f + 2.0f);
}

TEST(PlayerShip, PushingTheMarginMovesTheAim) {
  Ship w(20, 300);
  const float aim_x = w.s.spawn.aim.aim_x;
  w.step(0x4);  // 20 - 7 = 13: stops at 16, overflow +3
  EXPECT_EQ(w.x(), 16.0f);
  // Not firing: the aim point moves by the overflow, then is kept within
  // 140 units of the ship.
  AimRecord expected;
  expected.aim_x = aim_x;
  expected.aim_y = -140.0f;
  // The record starts from the ship's old position, so that update_aim sees the same move to x =
  // 16 and the same overflow of 3.
  expected.last_x = 20;
  expected.last_y = 300;
  update_aim(expected, 16, 300, false, 3, 0);
  EXPECT_EQ(w.s.spawn.aim.aim_x, expected.aim_x);
  EXPECT_EQ(w.s.spawn.aim.aim_width, 16);  // at the full distance
}

TEST(PlayerShip, InvulnerableAtFirstAndBlinking) {
  Ship w;
  w.s.sheet_sprites.rows[0][1] = test::pattern(0, 1, 8, 8);
  const auto bullet_at = [&](float x, float y) {
    const auto b = w.plain(x, y, 13);
    w.at(b).team = 0x09;
  };
  for (int i = 0; i < 119; ++i) {
    w.step(0);
    // step has already advanced the counter, so the update saw one less. Bit 2 then gives two
    // hidden frames followed by two visible ones.
    EXPECT_EQ(w.at(w.ship).color, ((w.s.frame_counter - 1) & 2) ? 0xFFFFFFFFu : 0u) << i;
    EXPECT_EQ(w.at(w.ship).team, 0);
    // Halfway through the protected time this bullet lies right on the ship and must not kill it.
    if (i == 60) bullet_at(w.x(), w.y());
  }
  EXPECT_NE(w.at(w.ship).flags, 0u);
  w.step(0);  // 120th step: vulnerable again
  EXPECT_EQ(w.at(w.ship).team, 0x60);
  EXPECT_EQ(w.at(w.ship).color, 0xFFFFFFFFu);
  bullet_at(w.x(), w.y());
  w.step(0);
  EXPECT_EQ(w.at(w.ship).flags, 0u);
  EXPECT_EQ(w.s.dead_count, 1);
}

TEST(PlayerShip, SpreadShotsDrawFourValuesAStep) {
  Ship w;
  std::vector<std::uint32_t> sound_starts;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t before = w.s.seed;
    w.step(0x100);
    // Four draws of the ship, two of its muzzle particle.
    std::uint32_t s = before;
    for (int k = 0; k < 6; ++k) lcg_rand(s);
    EXPECT_EQ(w.s.seed, s);
    sound_starts.push_back(w.starts(16));
  }
  // Two shots a step over four steps. The sound starts on the first step and again on the fourth,
  // so it repeats every three steps.
  EXPECT_EQ(w.shots(), 8);
  EXPECT_EQ(sound_starts, (std::vector<std::uint32_t>{1, 1, 1, 2}));
  const Actor& muzzle = w.at(static_cast<std::uint16_t>(w.at(w.ship).work[0]));
  EXPECT_EQ(muzzle.color, 0xFFFFFFFFu);
  w.step(0);
  EXPECT_EQ(w.at(static_cast<std::uint16_t>(w.at(w.ship).work[0])).color, 0u);
  // The upper half of work[2] is cleared on release, while the lower half keeps the weapon mode.
  EXPECT_EQ(w.at(w.ship).work[2] >> 16, 0u);
}

TEST(PlayerShip, AimedShotsStayInsideTheCone) {
  Ship w;
  w.step(0, 0x800);  // switch to aimed shots
  EXPECT_EQ(w.starts(12), 1u);
  EXPECT_EQ(w.s.spawn.kept_weapon_mode, 1);
  for (int i = 0; i < 20; ++i) w.step(0x100);
  for (std::uint16_t i = 9; i <= kLastSlot; ++i) {
    const Actor& a = w.at(i);
    if (a.flags == 0 || a.team != 0x08) continue;
    // Narrowing the difference to 16 signed bits lets a shot on either side of the aim line come
    // out as a small positive or negative number.
    const std::int32_t d = static_cast<std::int16_t>(static_cast<std::int16_t>(a.start_angle) - w.s.spawn.aim.aim_angle);
    EXPECT_LE(std::abs(d), 15);
  }
}

TEST(PlayerShip, WeaponSwitchSoundsAndRestarts) {
  Ship w;
  w.step(0, 0x800);
  for (int i = 0; i < 15; ++i) w.step(0);
  // The second switch restarts the wait in full. Counting the switch step itself, sound 13 comes
  // on the 30th step, and the abandoned switch must never be announced.
  w.step(0, 0x800);  // again before the ready sound: back to mode 0
  EXPECT_EQ(w.starts(12), 2u);
  // The switch step already counts the timer down once.
  for (int i = 0; i < 28; ++i) w.step(0);
  EXPECT_EQ(w.starts(13), 0u);
  w.step(0);
  EXPECT_EQ(w.starts(13), 1u);
  EXPECT_EQ(w.starts(14), 0u);
}

TEST(PlayerShip, RestoreFromAReplayRecord) {
  Ship w;
  PlayerRecord r{100, 200, 1, 150, 90, 300, 40};
  restore_player(w.s, w.ship, r);
  EXPECT_EQ(w.x(), 100.0f);
  EXPECT_EQ(w.at(w.ship).work[2] & 0xFFFF, 1u);
  EXPECT_EQ(w.s.spawn.aim.aim_x, 150.0f);
  EXPECT_EQ(w.s.spawn.aim.aim_angle, 300);
  EXPECT_EQ(w.s.spawn.aim.aim_width, 40);
  // The last position follows the record too, so the next update does not take the jump from the
  // spawn point for a move.
  EXPECT_EQ(w.s.spawn.aim.last_y, 200.0f);
  // A width of 0 from a record still fires.
  w.s.spawn.aim.aim_width = 0;
  // work[1] held the cone's slot; with 0 there the update must also manage without a cone child.
  w.at(w.ship).work[1] = 0;
  w.s.battle_keys = 0x100;
  EXPECT_TRUE(update_player(w.s, w.ship));
}

}  // namespace
}  // namespace qn
