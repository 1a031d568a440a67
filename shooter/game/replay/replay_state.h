#pragma once
// The replay state of the game: off, recording or playing one stage record.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "shooter/game/actor/player.h"

namespace qn {

enum class ReplayMode : std::uint8_t { Off = 0, Record = 1, Play = 2 };

struct ReplayState {
  ReplayMode mode = ReplayMode::Off;
  std::filesystem::path path;   // the record's file
  std::uint32_t stage_seed = 0;
  bool started = false;         // a record is being written
  std::vector<std::uint8_t> data;  // the record being written or read
  std::size_t read_pos = 0;
  // Playing: the ship's record, which seats the ship again at the intro.
  std::optional<PlayerRecord> ship;
  // Key runs of the record.
  std::uint16_t run_keys = 0;
  std::uint32_t run_length = 0;
  std::uint16_t prev_keys = 0;
  std::uint32_t steps = 0;
};

}  // namespace qn
