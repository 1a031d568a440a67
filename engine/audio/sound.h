#pragma once
// Decoded audio shared between the game and the mixer's thread (read-only
// once decoded, so a shared pointer is enough).
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace qn {

struct Sound {
  std::shared_ptr<const std::vector<float>> samples;  // interleaved stereo
  std::uint8_t group = 0;                             // mixer group: 0 effects, 1 music
  std::uint32_t sample_rate = 44100;

  std::size_t frames() const { return samples ? samples->size() / 2 : 0; }
};

// A parsed bgm.seq; its contents come with the music sequencer.
struct SeqData {};

// What load_bgm returns: a decoded sound, or a sequence with its pieces.
struct Music {
  std::variant<Sound, std::shared_ptr<const SeqData>> content;
};

}  // namespace qn
