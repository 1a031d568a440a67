#pragma once
// The software mixer's state and its block mixing: voices summed into 32-bit
// float stereo at 44100 frames per second, with four volume groups, fades and
// pan. The AudioEngine keeps one Mixer behind its lock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/audio/seq.h"
#include "engine/audio/sound.h"

namespace qn {

inline constexpr std::uint32_t kOutputRate = 44100;
inline constexpr int kMixerGroups = 4;  // 0 effects, 1 music, 2 and 3 spare

inline constexpr std::uint8_t kFading = 0;
inline constexpr std::uint8_t kFadingThenStop = 1;
inline constexpr std::uint8_t kNoFade = 2;

struct Voice {
  SampleList samples;  // none: the voice is idle
  std::uint64_t group = 0;
  double position = 0.0;  // read position in source frames
  std::optional<SeqState> seq;  // while the voice plays a sequence
  float fade_start = 0.0f;
  float fade_delta = 0.0f;
  float fade_duration = 0.001f;  // seconds
  float fade_elapsed = 0.0f;
  std::uint8_t fade_state = kNoFade;
  std::uint32_t rate = 0;
  float volume = 0.0f;  // control value 0..1, a decibel law when mixing
  float pan = 0.0f;     // -1 left .. +1 right
  std::uint8_t looping = 0;
  // How many times the voice was started: what tests read to see a sound played.
  std::uint32_t starts = 0;

  bool playing() const { return samples != nullptr; }
};

struct Mixer {
  std::vector<Voice> voices;
  std::array<float, kMixerGroups> group_volume{1.0f, 1.0f, 1.0f, 1.0f};
  std::uint32_t muted = 0;  // bit g: group g muted
  std::uint8_t paused = 0;
};

// Fills `out` (interleaved stereo; an odd last value stays 0) with the next
// block of the voices and advances them. Allocates nothing; the caller holds
// the lock.
void mix_block(Mixer& mixer, std::span<float> out);

// The gain of a control value: linear in decibels from -50 dB (just above 0)
// to 0 dB (1); 0 and below are silent.
float gain_of(float value);

}  // namespace qn
