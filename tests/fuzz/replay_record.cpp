// Stage records written and played back: a record made from random state at
// the stage intro and random keys opens, restores that state as the format
// says, and plays back exactly the keys the recording returned.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/replay/replay.h"
#include "shooter/game/task/game_state.h"
#include "tests/fuzz/battle.h"
#include "tests/fuzz/props.h"
#include "tests/shooter/game/test_game_state.h"

namespace qn::fuzz {
namespace {

namespace fs = std::filesystem;

// Runs one fuzz input through two games that share a scratch home folder: the first records a
// stage from drawn state and keys, the second opens that record and is compared with it, aborting
// at the first difference. State is set before start_record, keys go through replay_input after
// it, and finish_record comes before the second game opens the file. Playback reads the player's
// frame, then the seed, then the keys. Draw hands out bytes in sequence, so moving one draw shifts
// what the later bytes of a kept input mean.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::unique_ptr<GameState> new_game(const fs::path& home) {
  auto s = std::make_unique<GameState>();
  s->home = home;
  test::set_up_test_game(*s);
  return s;
}

}  // namespace

void replay_record(const std::uint8_t* d, std::size_t n) {
  static const bool quiet = (set_log_level(LogLevel::Error), true);
  (void)quiet;
  Draw in{{d, n}};
  const fs::path home = scratch_dir() / "replay";
  fs::create_directories(home / "rec");

  // The recording game at its stage intro.
  std::unique_ptr<GameState> rec = new_game(home);
  GameState& a = *rec;
  set_play_mode(a, 0, std::nullopt);
  const bool hd = (in.u8() & 1) != 0;
  // Drawn even when hd is off, so the fields after it sit at the same offsets in both modes.
  const std::uint16_t width = in.u16();
  if (hd) set_arena(a, Arena{static_cast<float>(width), 480.0f, 1});
  const GameRules rules{static_cast<std::int16_t>(in.u16()), static_cast<std::int16_t>(in.u16()),
                        static_cast<std::int16_t>(in.u16()), static_cast<std::int16_t>(in.u16())};
  setup_game_rules(a.game, rules_to_key(rules));
  a.game.lives = static_cast<std::int16_t>(in.u16());
  a.game.extend_count = static_cast<std::int16_t>(in.u16());
  a.game.timer = static_cast<std::int32_t>(in.u32() % (1u << 29));
  a.game.bonus = in.u16();
  // Gives 1 to 65535, as a draw of 65535 wraps to 0 before the 1 is added.
  a.stage = 1 + in.u16() % 65535;
  a.score = in.u32();
  a.seed = in.u32();
  const bool with_player = (in.u8() & 1) != 0;
  const float x = in.f32(), y = in.f32();
  a.spawn.aim.aim_x = in.f32();
  a.spawn.aim.aim_y = in.f32();
  a.spawn.aim.aim_angle = in.u16();
  a.spawn.aim.aim_width = in.u16();
  std::optional<std::uint16_t> ship;
  if (with_player) ship = spawn_actor(a, -1, 0, 0, x, y, 8, 0, KindInit::none());
  const std::uint32_t seed = start_record(a, ship.has_value(), ship.value_or(0));
  std::vector<ReplayKeys> live;
  // At most 255 * 8 = 2040 steps. A step takes three bytes but the cap allows one for every two
  // left, so the last steps of a short input run on zeros.
  for (std::size_t steps = std::min<std::size_t>(in.u8() * 8u, in.rest.size() / 2); live.size() < steps;) {
    const std::uint16_t keys = in.u16();
    live.push_back(replay_input(a.replay, keys, static_cast<std::uint16_t>(keys & in.u8())));
  }
  finish_record(a.replay);

  // The same record played.
  std::unique_ptr<GameState> play = new_game(home);
  GameState& b = *play;
  set_play_mode(b, 2, std::string("rec/temp.rec"));
  if (!open_replay(b)) property_broken("a written record is refused");
  // A recorded width of 100 is expected back as 270, and 5000 as 1920.
  const Arena arena = hd ? Arena{std::clamp(static_cast<float>(width), 270.0f, 1920.0f), 480.0f, 1} : kClassicArena;
  if (!(b.arena == arena)) property_broken("the arena differs");
  if (!(b.game.rules == a.game.rules)) property_broken("the rules differ");
  if (b.game.timer != a.game.timer + a.game.bonus || b.game.bonus != 0) property_broken("the timer differs");
  // With a positive stock, 2 lives come back as 3, and 32767 stays as it is because the sum is
  // made in int before the cap.
  const std::int16_t lives = a.game.rules.stock > 0 ? static_cast<std::int16_t>(std::min(a.game.lives + 1, 32767)) : -1;
  if (b.game.lives != lives) property_broken("the lives differ");
  if (b.game.extend_count != (a.game.rules.extend == 2 ? a.game.extend_count : -1))
    property_broken("the extends differ");
  if (b.score != a.score || b.stage != a.stage - 1) property_broken("the score or the stage differs");
  // Without a player record the key stream would be read as one: only a
  // record with its player is played on.
  if (!ship) return;
  // Spawned at the origin, so the place compared below has to come from the frame read next.
  const std::uint16_t ship_b = *spawn_actor(b, -1, 0, 0, 0.0f, 0.0f, 8, 0, KindInit::none());
  if (!read_replay_frame(b, ship_b)) property_broken("the player record is refused");
  const Transform& ta = a.actors.at(*ship).position_tf();
  const Transform& tb = b.actors.at(ship_b).position_tf();
  // Drawn floats can be NaN, which a plain != would report as different from itself.
  if (!same_bits(ta.tx(), tb.tx()) || !same_bits(ta.ty(), tb.ty())) property_broken("the ship's place differs");
  const AimRecord& aa = a.spawn.aim;
  const AimRecord& ab = b.spawn.aim;
  if (!same_bits(aa.aim_x, ab.aim_x) || !same_bits(aa.aim_y, ab.aim_y) || aa.aim_angle != ab.aim_angle ||
      aa.aim_width != ab.aim_width)
    property_broken("the aim differs");
  if (start_record(b, true, ship_b) != seed) property_broken("the seed differs");
  for (const ReplayKeys& k : live) {
    const ReplayKeys got = replay_input(b.replay, 0, 0);
    if (got.keys != k.keys || got.edges != k.edges) property_broken("a step plays other keys");
  }
  if (live.empty()) return;
  // The last keys once more, then nothing for ever.
  if (replay_input(b.replay, 0, 0).keys != live.back().keys) property_broken("the last keys are not held a step");
  // Pressed keys go in here, which checks that a finished replay does not let live input through.
  const ReplayKeys after = replay_input(b.replay, 0x7, 0x7);
  if (after.keys != 0 || after.edges != 0) property_broken("a finished replay still gives keys");
}

}  // namespace qn::fuzz
