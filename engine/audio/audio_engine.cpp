/*
 * Starts, fades, stops and mixes voices in one mixer shared by the game and the audio thread.
 * Control calls change voices under the lock, and mix renders a whole block under the same lock,
 * so a change lands between blocks. Sample data that a call replaces is moved into a local
 * declared before the guard: locals are destroyed in reverse order, so the lock is released first
 * and the data freed after it. The music flags go around the lock as atomics, shared with the
 * running sequences.
 */
#include "engine/audio/audio_engine.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qn {

AudioEngine::AudioEngine(std::uint32_t voices) : shared_(std::make_shared<Shared>()) {
  shared_->voice_count = voices;
  shared_->mixer.voices.resize(voices);
}

AudioEngine new_audio_engine(std::uint32_t voices) { return AudioEngine(voices); }

namespace {

// The caller must hold the lock for as long as it uses the pointer.
Voice* voice_at(Mixer& m, std::uint32_t voice) { return voice < m.voices.size() ? &m.voices[voice] : nullptr; }

// What a start replaces. It is released after the lock, so freeing a long
// piece of music never holds up the audio thread.
struct Released {
  SampleList samples;
  std::optional<SeqState> seq;
};

// Resets the voice for a new sound; the caller holds the lock and must keep the result until it
// has let go of it.
Released start(Voice& v, SampleList samples, std::uint64_t group, std::uint32_t rate, bool loop, float volume,
               std::optional<SeqState> seq) {
  // Taken out before the fields are overwritten, or the old data would be freed right here under
  // the lock.
  Released old{std::move(v.samples), std::move(v.seq)};
  v.samples = std::move(samples);
  v.group = group;
  v.position = 0.0;
  v.seq = std::move(seq);
  v.fade_state = kNoFade;
  v.rate = rate;
  v.volume = volume;
  v.pan = 0.0f;
  v.looping = loop ? 1 : 0;
  ++v.starts;
  return old;
}

}  // namespace

void AudioEngine::play(std::uint32_t voice, const Sound& sound, bool loop, float volume) {
  // Must stay above the guard, so that it is destroyed after the unlock.
  Released old;
  std::lock_guard<std::mutex> guard(shared_->lock);
  Voice* v = voice_at(shared_->mixer, voice);
  if (!v) return;
  // A group past the last is clamped to it, so group 7 plays in group 3.
  old = start(*v, sound.samples, std::min<std::uint64_t>(sound.group, kMixerGroups - 1), sound.sample_rate, loop,
              volume, std::nullopt);
}

void AudioEngine::play_music(std::uint32_t voice, const Music& music, bool loop, float volume) {
  if (const Sound* sound = std::get_if<Sound>(&music.content)) {
    play(voice, *sound, loop, volume);
    return;
  }
  const auto& data = std::get<std::shared_ptr<const SeqData>>(music.content);
  // Checked first: the first piece may write the shared flags.
  if (!data || voice >= shared_->voice_count) return;
  // The first piece is found here, on the game thread, before the lock.
  SeqState seq;
  seq.data = data;
  // The sequence shares the engine's flags instead of copying them, so later set_music_flags calls
  // reach it while it plays.
  seq.flags = shared_->flags;
  SampleList first = next_piece(seq);
  if (!first) return;
  Released old;
  std::lock_guard<std::mutex> guard(shared_->lock);
  Voice* v = voice_at(shared_->mixer, voice);
  if (!v) return;
  old = start(*v, std::move(first), 1, data->rate, loop, volume, std::move(seq));
}

void AudioEngine::fade(std::uint32_t voice, float from, float to, float seconds, std::uint8_t mode) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  Voice* v = voice_at(shared_->mixer, voice);
  if (!v) return;
  if (from < 0.0f) from = v->volume;
  // Both ends are settled before the volume is overwritten. At volume 0.8, a fade from 0 to -1
  // ends at 0.8; read after the next line, the end would be 0.
  if (to < 0.0f) to = v->volume;
  v->volume = from;
  v->fade_start = from;
  v->fade_delta = to - from;
  v->fade_duration = seconds > 0.001f ? seconds : 0.001f;  // NaN too
  v->fade_elapsed = 0.0f;
  v->fade_state = mode;
}

void AudioEngine::stop(std::uint32_t voice) {
  SampleList old;
  std::lock_guard<std::mutex> guard(shared_->lock);
  Voice* v = voice_at(shared_->mixer, voice);
  // Taking the samples is what silences the voice.
  if (v) old = std::move(v->samples);  // the sequence state stays until the next start
}

void AudioEngine::stop_all(std::optional<std::uint8_t> group) {
  std::vector<SampleList> old;
  std::lock_guard<std::mutex> guard(shared_->lock);
  for (Voice& v : shared_->mixer.voices) {
    // The group is compared as given, not clamped: 9 stops nothing that play started, since play
    // stores at most 3.
    if (v.samples && (!group || v.group == *group)) old.push_back(std::move(v.samples));
  }
}

void AudioEngine::set_group_volume(float volume, std::optional<std::uint8_t> group) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  auto& g = shared_->mixer.group_volume;
  if (group && *group < kMixerGroups) g[*group] = volume;
  else g.fill(volume);
}

void AudioEngine::mute_groups(bool mute, std::optional<std::uint8_t> group) {
  // One bit per group: group 2 gives 0x4. The remainder keeps the shift below 32, where it is
  // defined.
  const std::uint32_t bits = group ? 1u << (*group % 32) : 0xFFFFFFFFu;
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (mute) shared_->mixer.muted |= bits;
  else shared_->mixer.muted &= ~bits;
}

void AudioEngine::set_paused(bool paused) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->mixer.paused = paused ? 1 : 0;
}

void AudioEngine::set_music_flags(const std::array<std::uint8_t, 8>& flags) {
  // Relaxed order is enough because each byte stands alone; a reader may see some new bytes beside
  // old ones.
  for (std::size_t i = 0; i < flags.size(); ++i) (*shared_->flags)[i].store(flags[i], std::memory_order_relaxed);
}

void AudioEngine::mix(std::span<float> out) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  mix_block(shared_->mixer, out);
}

// Needs no lock, as the count is written only in the constructor.
std::uint32_t AudioEngine::voice_count() const { return shared_->voice_count; }

Mixer AudioEngine::snapshot() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  // The copy is made before the guard is destroyed, so it shows one moment between blocks.
  return shared_->mixer;
}

std::array<std::uint8_t, 8> AudioEngine::music_flags() const {
  std::array<std::uint8_t, 8> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*shared_->flags)[i].load(std::memory_order_relaxed);
  return out;
}

}  // namespace qn
