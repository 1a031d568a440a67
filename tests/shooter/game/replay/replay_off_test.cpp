/*
 * Checks the replay calls that need no valid record: with replay off, live input and the seed pass
 * through unchanged; in Play mode a path that does not exist is refused; and finishing empties the
 * buffer in each mode, even when the record cannot be saved.
 */
#include "shooter/game/replay/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST(ReplayPlay, AMissingRecordIsRefused) {
  GameState s;
  s.replay.mode = ReplayMode::Play;
  s.replay.path = "/nonexistent/rec/best.rec";
  s.replay.data = {1, 2, 3};
  EXPECT_FALSE(open_replay(s));
}

TEST(FinishRecord, ReleasesTheBufferInEveryMode) {
  // A folder that cannot be made: its parent is a file.
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qn_finish_record";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "blocker") << "x";
  // Two folder levels below a regular file, so neither the folder nor the record can be created,
  // whatever rights the test runs with.
  const std::filesystem::path target = dir / "blocker" / "rec" / "temp.rec";
  for (ReplayMode mode : {ReplayMode::Off, ReplayMode::Record, ReplayMode::Play}) {
    ReplayState r;
    r.mode = mode;
    r.path = target;
    r.started = true;
    r.data.assign(100, 7);
    testing::internal::CaptureStderr();
    finish_record(r);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.data.empty());
    EXPECT_FALSE(r.started);
    // Finishing ends the record but does not switch the mode.
    EXPECT_EQ(r.mode, mode);
    // A recording that cannot be written says so.
    if (mode == ReplayMode::Record) {
      // The system's reason follows the colon and is not compared. Other modes are checked only
      // for their state.
      EXPECT_NE(err.find("cannot write " + target.string() + ": "), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace qn
