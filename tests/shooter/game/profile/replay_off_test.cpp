/*
 * Checks the replay calls when no real record is involved: live input and the seed pass through
 * untouched with replay off, opening in Play mode fails, and finishing drops the buffer but keeps
 * the mode.
 */
#include "shooter/game/profile/replay.h"

#include <gtest/gtest.h>

#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

TEST(ReplayOff, PassesTheLiveInputAndChangesNothing) {
  GameState s;
  s.seed = 77;
  EXPECT_TRUE(open_replay(s));
  EXPECT_TRUE(read_replay_frame(s, 1));
  EXPECT_EQ(start_record(s, true, 1), 0u);
  EXPECT_EQ(s.seed, 77u);
  const ReplayKeys k = replay_input(s.replay, 0x0105, 0x0100);
  EXPECT_EQ(k.keys, 0x0105);
  EXPECT_EQ(k.edges, 0x0100);
}

TEST(ReplayPlay, CannotOpenARecordYet) {
  GameState s;
  s.replay.mode = ReplayMode::Play;
  s.replay.path = "rec/best.rec";
  s.replay.data = {1, 2, 3};
  EXPECT_FALSE(open_replay(s));
  EXPECT_FALSE(read_replay_frame(s, 1));
  // The three bytes set above were left from before; a failed open must not leave them to be
  // played.
  EXPECT_TRUE(s.replay.data.empty());
}

TEST(FinishRecord, ReleasesTheBufferInEveryMode) {
  for (ReplayMode mode : {ReplayMode::Off, ReplayMode::Record, ReplayMode::Play}) {
    ReplayState r;
    r.mode = mode;
    r.started = true;
    r.data.assign(100, 7);
    finish_record(r);
    EXPECT_TRUE(r.data.empty());
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.mode, mode);
  }
}

}  // namespace
}  // namespace qn
