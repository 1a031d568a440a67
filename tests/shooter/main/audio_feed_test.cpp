#include "shooter/main/audio_feed.h"

#include <gtest/gtest.h>

#include <vector>

namespace qn {
namespace {

TEST(GameAudioMix, PullsTheGamesMixerThroughItsOwnHandle) {
  AudioMix mix;
  {
    AudioEngine game = new_audio_engine(4);
    Sound tone;
    tone.samples = std::make_shared<const std::vector<float>>(4096, 0.5f);
    game.play(1, tone, true, 1.0f);
    mix = game_audio_mix(game);
  }  // the game's handle is gone; the device's keeps the mixer
  std::vector<float> out(512, -7.0f);
  mix(out);
  bool sound = false;
  for (float v : out) {
    EXPECT_NE(v, -7.0f);
    sound = sound || v != 0.0f;
  }
  EXPECT_TRUE(sound);
}

}  // namespace
}  // namespace qn
