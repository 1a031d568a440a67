#pragma once
// The replay state of the game: off, recording or playing one stage record.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qn {

enum class ReplayMode : std::uint8_t { Off = 0, Record = 1, Play = 2 };

struct ReplayState {
  ReplayMode mode = ReplayMode::Off;
  std::filesystem::path path;   // the record's file
  std::uint32_t stage_seed = 0;
  bool started = false;         // a record is being written
  std::vector<std::uint8_t> data;  // the record being written or read
  std::size_t read_pos = 0;
  // Key runs of the record.
  std::uint16_t run_keys = 0;
  std::uint32_t run_length = 0;
  std::uint16_t prev_keys = 0;
  std::uint32_t steps = 0;
};

}  // namespace qn
