// The audio device: one F32 stereo 44,100 Hz output pulling from a mix.
#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/sdl/platform_state.h"

namespace qn {

namespace {

void SDLCALL audio_callback(void* user, Uint8* stream, int bytes) {
  audio_feed(*static_cast<const AudioMix*>(user), stream, bytes);
}

}  // namespace

void audio_feed(const AudioMix& mix, std::uint8_t* stream, int bytes) {
  if (bytes <= 0 || !stream) return;
  std::size_t n = std::size_t(bytes / 4) & ~std::size_t(1);  // whole stereo frames
  std::size_t filled = 0;
  if (n > 0 && mix && reinterpret_cast<std::uintptr_t>(stream) % alignof(float) == 0) {
    // Straight into SDL's buffer (SDL 2 has no stream to put into).
    float* out = reinterpret_cast<float*>(stream);
    std::memset(out, 0, n * sizeof(float));
    mix(std::span<float>(out, n));
    filled = n * sizeof(float);
  } else if (n > 0 && mix) {
    std::vector<float> scratch(n, 0.0f);
    mix(std::span<float>(scratch));
    std::memcpy(stream, scratch.data(), n * sizeof(float));
    filled = n * sizeof(float);
  }
  std::memset(stream + filled, 0, std::size_t(bytes) - filled);
}

void close_audio(AudioDevice& audio) {
  // Closing waits for a running callback, so the mix can go after it.
  if (audio.id != 0) SDL_CloseAudioDevice(audio.id);
  audio.id = 0;
  audio.mix.reset();
}

bool start_audio(Platform& platform, AudioMix mix) {
  Platform::State& s = *platform.state_;
  if (!s.audio_subsystem) return false;
  auto held = std::make_unique<AudioMix>(std::move(mix));
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = audio_callback;
  want.userdata = held.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to the device's own format.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) return false;
  close_audio(s.audio);
  s.audio.id = id;
  s.audio.mix = std::move(held);
  SDL_PauseAudioDevice(id, 0);
  return SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING;
}

void set_audio_paused(Platform& platform, bool paused) {
  Platform::State& s = *platform.state_;
  if (s.audio.id == 0) return;
  SDL_PauseAudioDevice(s.audio.id, paused ? 1 : 0);
  // SDL 2's pause reports nothing; its status says whether it took.
  SDL_AudioStatus want = paused ? SDL_AUDIO_PAUSED : SDL_AUDIO_PLAYING;
  bool ok = SDL_GetAudioDeviceStatus(s.audio.id) == want;
  log_lifecycle(std::string("audio ") + (paused ? "paused" : "resumed") + " (" + (ok ? "ok" : "failed") + ")");
}

}  // namespace qn
