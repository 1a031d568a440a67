#pragma once
// The music sequencer: bgm.seq strings pieces of music together, repeats and
// loops them, picks at random and reacts to eight flag bytes the battle sets.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/sound.h"
#include "engine/core/result.h"

namespace qn {

// The eight bytes a sequence reads as its variables 16 to 23. The game writes
// them while the audio thread's sequencer reads and writes them, byte by byte.
using MusicFlags = std::array<std::atomic<std::uint8_t>, 8>;

// One playing of a sequence, owned by the voice that plays it.
struct SeqState {
  std::shared_ptr<const SeqData> data;
  std::shared_ptr<MusicFlags> flags;
  std::array<std::int8_t, 16> vars{};
  std::uint32_t seed = 1;
  std::uint16_t pc = 0;
  std::int16_t loop_counter = 0;
  std::int16_t repeat_counter = 0;
};

// Commands interpreted by one next_piece call at most: an endless jump loop
// yields nothing instead of hanging the audio thread.
inline constexpr int kSeqCommandsPerCall = 1024;

// Runs the sequence until a piece is due; none when it has ended, when the
// due piece is unusable or after kSeqCommandsPerCall commands without a piece.
// Allocates nothing (it runs on the audio thread).
SampleList next_piece(SeqState& state);

// The name at `offset` of the names block, up to the first zero byte; empty
// past the end of the block.
std::span<const std::uint8_t> seq_piece_name(std::span<const std::uint8_t> names, std::uint16_t offset);

// Reads and parses a .seq file and decodes its pieces from the file's folder.
Result<std::shared_ptr<const SeqData>> parse_seq(const std::filesystem::path& path);

}  // namespace qn
