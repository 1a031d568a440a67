#pragma once
// Background music from the user's folder: bgm.seq, bgm.ogg or bgm.wav.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/core/result.h"

namespace qn {

// Larger than any sane music file, small enough to stay in memory.
inline constexpr std::uint64_t kMaxMusicFileBytes = 512ull << 20;

// Tries bgm.seq, bgm.ogg and bgm.wav in that order; unreadable files are
// skipped quietly, undecodable ones with a warning. None when nothing works.
std::optional<Music> load_bgm(const std::filesystem::path& folder);

// Reads a whole regular file of at most max_bytes (music files are user input:
// a FIFO or a device must not hang the start-up).
Result<std::vector<std::uint8_t>> read_audio_file(const std::filesystem::path& path,
                                                  std::uint64_t max_bytes);

}  // namespace qn
