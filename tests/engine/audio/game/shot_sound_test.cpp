// From the shot key to the samples the audio device gets: the shot sound
// starts in the first audio buffer mixed after the step that fired.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/sdl/platform.h"
#include "shooter/main/game_app.h"
#include "tests/support/test_dirs.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kShotVoice = 16;
constexpr int kBufferBytes = 8192;  // what SDL's callback asks for: 1024 stereo f32 frames

using qn::test::build_dir;

TEST(ShotSound, StartsInTheFirstBufferAfterTheShotKeysStep) {
  std::string t = (fs::temp_directory_path() / "qn-shot-sound-XXXXXX").string();
  ASSERT_NE(::mkdtemp(t.data()), nullptr);
  LaunchOptions options;
  options.data = DataSource{DataKind::Loose, build_dir() / "standin" / "data.bin"};
  options.home_dir = t;  // an empty home: the stand-in music beside data.bin plays
  const Art art = load_art();
  auto app = build_game(options, art);
  ASSERT_TRUE(app.ok()) << app.error();
  GameApp& game = **app;
  ASSERT_TRUE(game.state->music.has_value());

  // The device's handle of the game's mixer, as the program hands it over.
  AudioEngine device_side = game.state->audio;
  const AudioMix mix = [device_side](std::span<float> out) mutable { device_side.mix(out); };
  std::vector<std::uint8_t> buffer(kBufferBytes);
  double energy = 0.0;

  // The title's menu to the battle (confirm in steps 0, 2 and 4), then the
  // shot key goes down in step 6 and stays down.
  constexpr std::uint32_t kShotKeyStep = 6;
  std::optional<std::uint32_t> shot_step;
  for (std::uint32_t step = 0; step < 60 && !shot_step; ++step) {
    InputState input;
    if (step == 0 || step == 2 || step == 4 || step >= kShotKeyStep) input.held = 0x100;
    game.update(input);
    const bool started = game.state->audio.snapshot().voices[kShotVoice].starts > 0;
    // The buffer that the device asks for next.
    audio_feed(mix, buffer.data(), kBufferBytes);
    const float* out = reinterpret_cast<const float*>(buffer.data());
    for (int i = 0; i < kBufferBytes / 4; ++i) energy += static_cast<double>(out[i]) * out[i];
    if (!started) continue;
    shot_step = step;
    // It started at the first frame of that buffer: a whole buffer of it
    // played (or the sound ended inside it).
    const Voice v = game.state->audio.snapshot().voices[kShotVoice];
    if (v.playing()) EXPECT_EQ(v.position, 1024.0);
    else EXPECT_LT(game.state->sounds[kShotVoice]->frames(), 1025u);
  }
  // The ship fires in the step the key went down.
  EXPECT_EQ(shot_step, std::optional<std::uint32_t>(kShotKeyStep));
  EXPECT_GT(energy, 0.0);
  // The battle's music, the stand-in sequence, plays beside it.
  const Voice music = game.state->audio.snapshot().voices[32];
  EXPECT_TRUE(music.playing() && music.seq.has_value() && music.position > 0.0);
  fs::remove_all(t);
}

}  // namespace
}  // namespace qn
