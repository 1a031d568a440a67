#pragma once
// The game's handle of the shared mixer. Every operation takes the mixer's
// lock, which the audio thread's mixing takes too; copies of the handle
// share one mixer (the audio output gets its own handle). An operation on a
// voice past the last one does nothing.
//
// This is the mixer's state record without the sample mixing: it keeps
// exactly what each operation asked for, so the game can run (and tests can
// look) before the output side exists.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/audio/sound.h"

namespace qn {

inline constexpr int kMixerGroups = 4;  // 0 effects, 1 music, 2 and 3 spare

struct VoiceState {
  bool playing = false;
  std::optional<Sound> sound;  // what plays; a sequenced music has none
  std::shared_ptr<const SeqData> sequence;  // set for a sequenced music
  bool is_music = false;
  bool loop = false;
  float volume = 1.0f;
  std::uint8_t group = 0;
  float pan = 0.0f;  // centred
  std::uint64_t position = 0;  // frames played; 0 at every start
  // A running fade: from `fade_from` to `fade_to` over `fade_seconds`.
  bool fading = false;
  float fade_from = 0.0f;
  float fade_to = 0.0f;
  float fade_seconds = 0.0f;
  std::uint8_t fade_mode = 0;  // 0 keep playing at the end, 1 stop
  std::uint32_t starts = 0;    // how many times the voice was started
};

struct GroupState {
  float volume = 1.0f;
  bool muted = false;
};

struct MixerState {
  std::vector<VoiceState> voices;
  std::array<GroupState, kMixerGroups> groups{};
};

class AudioEngine {
 public:
  AudioEngine() : AudioEngine(0) {}
  explicit AudioEngine(std::uint32_t voices);

  // Starts the sound on the voice from its beginning, centred, no fade, in
  // the sound's group; what the voice played before stops.
  void play(std::uint32_t voice, const Sound& sound, bool loop, float volume);
  // A sequenced music starts at its first piece, in group 1.
  void play_music(std::uint32_t voice, const Music& music, bool loop, float volume);
  // Negative `from` or `to` stand for the current volume; seconds >= 0.001.
  // mode 0 keeps the voice playing at the end, 1 stops it.
  void fade(std::uint32_t voice, float from, float to, float seconds, std::uint8_t mode);
  void stop(std::uint32_t voice);
  void stop_all(std::optional<std::uint8_t> group = std::nullopt);
  // Group 0..3, or all four without one.
  void set_group_volume(float volume, std::optional<std::uint8_t> group = std::nullopt);
  void mute_groups(bool mute, std::optional<std::uint8_t> group = std::nullopt);
  // The eight bytes that running music sequences read.
  void set_music_flags(const std::array<std::uint8_t, 8>& flags);

  std::uint32_t voice_count() const;
  // A copy of the mixer state, taken under the lock.
  MixerState snapshot() const;
  std::array<std::uint8_t, 8> music_flags() const;

 private:
  struct Shared {
    mutable std::mutex lock;
    MixerState state;
    // Outside the lock: the sequencer reads and writes these byte by byte.
    std::array<std::atomic<std::uint8_t>, 8> music_flags{};
  };
  std::shared_ptr<Shared> shared_;
};

// A mixer with the given number of voices (40 for the game).
AudioEngine new_audio_engine(std::uint32_t voices);

}  // namespace qn
