#pragma once
// The game's handle of the shared mixer. Every operation but set_music_flags
// takes the mixer's lock, which the audio thread's mix takes too; copies of
// the handle share one mixer (the audio output gets its own copy). An
// operation on a voice past the last one does nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "engine/audio/mixer.h"
#include "engine/audio/seq.h"
#include "engine/audio/sound.h"

namespace qn {

class AudioEngine {
 public:
  AudioEngine() : AudioEngine(0) {}
  explicit AudioEngine(std::uint32_t voices);

  // Starts the sound on the voice from its beginning, centred, no fade, in
  // the sound's group (at most 3); what the voice played before stops.
  void play(std::uint32_t voice, const Sound& sound, bool loop, float volume);
  // A sound plays as `play`; a sequence starts at its first piece, in group
  // 1. A sequence that yields no first piece leaves the voice as it was.
  void play_music(std::uint32_t voice, const Music& music, bool loop, float volume);
  // Negative `from` or `to` stand for the current volume; at least 0.001 s.
  // mode 0 keeps the voice playing at the end, 1 stops it.
  void fade(std::uint32_t voice, float from, float to, float seconds, std::uint8_t mode);
  void stop(std::uint32_t voice);
  void stop_all(std::optional<std::uint8_t> group = std::nullopt);
  // One group 0..3, or all four without a group (or with one past 3).
  void set_group_volume(float volume, std::optional<std::uint8_t> group = std::nullopt);
  void mute_groups(bool mute, std::optional<std::uint8_t> group = std::nullopt);
  void set_paused(bool paused);
  // The eight bytes that running music sequences read; taken byte by byte,
  // without the lock.
  void set_music_flags(const std::array<std::uint8_t, 8>& flags);

  // The audio thread's entry: fills `out` (interleaved stereo floats) with
  // the next block. A trailing odd value is silence.
  void mix(std::span<float> out);
  // The same for a platform callback that counts frames: out holds 2 x frames.
  void mix(float* out, std::size_t frames) { mix(std::span<float>(out, 2 * frames)); }

  std::uint32_t voice_count() const;
  // A copy of the mixer, taken under the lock: tests read what plays.
  Mixer snapshot() const;
  std::array<std::uint8_t, 8> music_flags() const;

 private:
  struct Shared {
    std::uint32_t voice_count = 0;  // fixed when the engine is made
    mutable std::mutex lock;
    Mixer mixer;
    std::shared_ptr<MusicFlags> flags = std::make_shared<MusicFlags>();
  };
  std::shared_ptr<Shared> shared_;
};

// A mixer with the given number of voices (40 for the game).
AudioEngine new_audio_engine(std::uint32_t voices);

}  // namespace qn
