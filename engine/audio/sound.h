#pragma once
// Decoded audio shared between the game and the mixer's thread (read-only
// once decoded, so a shared pointer is enough; the last holder frees it, on
// whichever thread that is).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qn {

// Interleaved stereo floats: left, right for each frame.
using SampleList = std::shared_ptr<const std::vector<float>>;

struct Sound {
  SampleList samples;
  std::uint8_t group = 0;  // mixer group: 0 effects, 1 music
  std::uint32_t sample_rate = 44100;

  std::size_t frames() const { return samples ? samples->size() / 2 : 0; }
};

// The longest a decoded sound may be, in frames: a small file (an 8-bit WAV,
// an Ogg of long silence) must not grow to gigabytes in memory. Music counts
// every piece of a sequence together.
inline constexpr std::uint64_t kMaxSoundFrames = 60ull * 48000;       // an effect: a minute at 48 kHz
inline constexpr std::uint64_t kMaxMusicFrames = 10ull * 60 * 48000;  // ten minutes at 48 kHz

// The decoders' error when a sound runs past its limit.
std::string too_long_text(std::uint64_t max_frames);

// One command of a music sequence (bgm.seq).
struct SeqCommand {
  std::uint8_t op = 0;
  std::uint8_t count = 0;
  std::uint8_t var = 0;
  std::int8_t value = 0;
  std::int16_t arg = 0;
};

// A parsed bgm.seq: its commands and the decoded pieces its play commands
// name, keyed by name offset (sorted by key; no samples for a piece that
// cannot be played).
struct SeqData {
  std::vector<SeqCommand> commands;
  std::vector<std::pair<std::uint16_t, SampleList>> pieces;
  std::uint32_t rate = 0;  // shared by every usable piece
};

// What load_bgm returns: a decoded sound, or a sequence with its pieces.
struct Music {
  std::variant<Sound, std::shared_ptr<const SeqData>> content;
};

}  // namespace qn
