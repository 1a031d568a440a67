#include "engine/audio/audio_engine.h"

#include <algorithm>

namespace qn {

AudioEngine::AudioEngine(std::uint32_t voices) : shared_(std::make_shared<Shared>()) {
  shared_->state.voices.resize(voices);
}

AudioEngine new_audio_engine(std::uint32_t voices) { return AudioEngine(voices); }

namespace {

VoiceState* voice_at(MixerState& state, std::uint32_t voice) {
  return voice < state.voices.size() ? &state.voices[voice] : nullptr;
}

void start_voice(VoiceState& v, bool loop, float volume, std::uint8_t group) {
  const std::uint32_t starts = v.starts;
  v = VoiceState{};
  v.playing = true;
  v.loop = loop;
  v.volume = volume;
  v.group = static_cast<std::uint8_t>(std::min<int>(group, kMixerGroups - 1));
  v.starts = starts + 1;
}

}  // namespace

void AudioEngine::play(std::uint32_t voice, const Sound& sound, bool loop, float volume) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  VoiceState* v = voice_at(shared_->state, voice);
  if (!v) return;
  start_voice(*v, loop, volume, sound.group);
  v->sound = sound;
}

void AudioEngine::play_music(std::uint32_t voice, const Music& music, bool loop, float volume) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  VoiceState* v = voice_at(shared_->state, voice);
  if (!v) return;
  if (const Sound* sound = std::get_if<Sound>(&music.content)) {
    start_voice(*v, loop, volume, sound->group);
    v->sound = *sound;
  } else {
    start_voice(*v, loop, volume, 1);
    v->sequence = std::get<std::shared_ptr<const SeqData>>(music.content);
  }
  v->is_music = true;
}

void AudioEngine::fade(std::uint32_t voice, float from, float to, float seconds, std::uint8_t mode) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  VoiceState* v = voice_at(shared_->state, voice);
  if (!v) return;
  v->fading = true;
  v->fade_from = from < 0.0f ? v->volume : from;
  v->fade_to = to < 0.0f ? v->volume : to;
  // Also catches NaN: never a zero-length fade.
  v->fade_seconds = seconds >= 0.001f ? seconds : 0.001f;
  v->fade_mode = mode;
  v->volume = v->fade_from;
}

void AudioEngine::stop(std::uint32_t voice) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  VoiceState* v = voice_at(shared_->state, voice);
  if (!v) return;
  v->playing = false;
  v->fading = false;
}

void AudioEngine::stop_all(std::optional<std::uint8_t> group) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  for (VoiceState& v : shared_->state.voices) {
    if (!group || v.group == *group) {
      v.playing = false;
      v.fading = false;
    }
  }
}

void AudioEngine::set_group_volume(float volume, std::optional<std::uint8_t> group) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  for (int g = 0; g < kMixerGroups; ++g) {
    if (!group || *group == g) shared_->state.groups[static_cast<std::size_t>(g)].volume = volume;
  }
}

void AudioEngine::mute_groups(bool mute, std::optional<std::uint8_t> group) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  for (int g = 0; g < kMixerGroups; ++g) {
    if (!group || *group == g) shared_->state.groups[static_cast<std::size_t>(g)].muted = mute;
  }
}

void AudioEngine::set_music_flags(const std::array<std::uint8_t, 8>& flags) {
  for (std::size_t i = 0; i < flags.size(); ++i) {
    shared_->music_flags[i].store(flags[i], std::memory_order_relaxed);
  }
}

std::uint32_t AudioEngine::voice_count() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return static_cast<std::uint32_t>(shared_->state.voices.size());
}

MixerState AudioEngine::snapshot() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->state;
}

std::array<std::uint8_t, 8> AudioEngine::music_flags() const {
  std::array<std::uint8_t, 8> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = shared_->music_flags[i].load(std::memory_order_relaxed);
  }
  return out;
}

}  // namespace qn
