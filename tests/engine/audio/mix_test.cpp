// The mixer's arithmetic, through AudioEngine::mix called directly.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_engine.h"

namespace qn {
namespace {

// One sound of the given stereo frames.
Sound sound_of(std::vector<float> frames, std::uint32_t rate = 44100, std::uint8_t group = 0) {
  Sound s;
  s.samples = std::make_shared<const std::vector<float>>(std::move(frames));
  s.group = group;
  s.sample_rate = rate;
  return s;
}

// A constant sound: left l, right r, for n frames.
Sound constant(float l, float r, std::size_t n, std::uint8_t group = 0) {
  std::vector<float> f;
  for (std::size_t i = 0; i < n; ++i) f.insert(f.end(), {l, r});
  return sound_of(std::move(f), 44100, group);
}

// A ramp whose frame i holds i / 1000 on both sides.
Sound ramp(std::size_t n) {
  std::vector<float> f;
  for (std::size_t i = 0; i < n; ++i) f.insert(f.end(), {i / 1000.0f, i / 1000.0f});
  return sound_of(std::move(f));
}

std::vector<float> mix(AudioEngine& a, std::size_t frames) {
  std::vector<float> out(2 * frames, 123.0f);  // mix overwrites whatever is there
  a.mix(out);
  return out;
}

struct GainCase {
  const char* what;
  float volume;
  float group_volume;
  float pan;
  float left;   // for a sample of 0.5 on both sides
  float right;
};

TEST(Mix, GainAndPan) {
  const GainCase cases[] = {
      {"full", 1.0f, 1.0f, 0.0f, 0.5f, 0.5f},
      {"half the control is -25 dB", 0.5f, 1.0f, 0.0f, 0.5f * 0.0562341f, 0.5f * 0.0562341f},
      {"the group scales the control", 1.0f, 0.5f, 0.0f, 0.5f * 0.0562341f, 0.5f * 0.0562341f},
      {"just above 0 is -50 dB", 1e-6f, 1.0f, 0.0f, 0.5f * 0.00316228f, 0.5f * 0.00316228f},
      {"0 is silent", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
      {"below 0 is silent", -0.5f, 1.0f, 0.0f, 0.0f, 0.0f},
      {"above 1 is 0 dB", 3.0f, 1.0f, 0.0f, 0.5f, 0.5f},
      {"right lowers the left by 50 dB", 1.0f, 1.0f, 1.0f, 0.5f * 0.00316228f, 0.5f},
      {"left lowers the right by 50 dB", 1.0f, 1.0f, -1.0f, 0.5f, 0.5f * 0.00316228f},
      {"half right is 25 dB", 1.0f, 1.0f, 0.5f, 0.5f * 0.0562341f, 0.5f},
      {"pan past 1 counts as 1", 1.0f, 1.0f, -4.0f, 0.5f, 0.5f * 0.00316228f},
  };
  for (const GainCase& c : cases) {
    // No operation of the game sets pan, so the voice is set up by hand.
    Mixer m;
    m.voices.resize(2);
    m.group_volume[0] = c.group_volume;
    Voice& v = m.voices[1];
    v.samples = constant(0.5f, 0.5f, 100).samples;
    v.rate = 44100;
    v.volume = c.volume;
    v.pan = c.pan;
    std::vector<float> out(8);
    mix_block(m, out);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(out[2 * i], c.left, 1e-6f) << c.what;
      EXPECT_NEAR(out[2 * i + 1], c.right, 1e-6f) << c.what;
    }
  }
}

TEST(Mix, SilentVoicesStillAdvanceAndEnd) {
  AudioEngine a = new_audio_engine(1);
  a.play(0, constant(0.5f, 0.5f, 10), false, 0.0f);
  EXPECT_EQ(mix(a, 5), std::vector<float>(10, 0.0f));
  EXPECT_EQ(a.snapshot().voices[0].position, 5.0);
  mix(a, 5);
  EXPECT_FALSE(a.snapshot().voices[0].playing());
}

TEST(Mix, AZeroSecondFadeEndsOnThe45thFrame) {
  AudioEngine a = new_audio_engine(1);
  a.play(0, constant(1.0f, 1.0f, 1000), false, 1.0f);
  a.fade(0, 1.0f, 0.0f, 0.0f, 1);
  const std::vector<float> out = mix(a, 100);
  for (int i = 0; i < 44; ++i) EXPECT_GT(out[2 * i], 0.0f) << "frame " << i;
  for (int i = 44; i < 100; ++i) EXPECT_EQ(out[2 * i], 0.0f) << "frame " << i;  // stopped, already silent
  EXPECT_FALSE(a.snapshot().voices[0].playing());

  // Mode 0 keeps playing at the end volume.
  a.play(0, constant(1.0f, 1.0f, 1000), false, 1.0f);
  a.fade(0, 1.0f, 0.5f, 0.0f, 0);
  mix(a, 44);
  Voice v = a.snapshot().voices[0];
  EXPECT_EQ(v.fade_state, kFading);
  EXPECT_GT(v.volume, 0.5f);
  mix(a, 1);
  v = a.snapshot().voices[0];
  EXPECT_EQ(v.fade_state, kNoFade);
  EXPECT_EQ(v.volume, 0.5f);
  EXPECT_TRUE(v.playing());
}

TEST(Mix, FadeFromTheCurrentVolumeToSilence) {
  AudioEngine a = new_audio_engine(1);
  a.play(0, constant(1.0f, 1.0f, 1000), false, 1.0f);
  a.fade(0, -1.0f, 0.0f, 0.01f, 0);  // 441 frames
  mix(a, 220);
  const float halfway = a.snapshot().voices[0].volume;
  EXPECT_NEAR(halfway, 0.5f, 0.01f);
  const std::vector<float> out = mix(a, 300);
  EXPECT_EQ(out[2 * 299], 0.0f);
  EXPECT_TRUE(a.snapshot().voices[0].playing());
}

TEST(Mix, AMutedGroupIsFrozenAndResumes) {
  AudioEngine a = new_audio_engine(2);
  a.play(0, ramp(1000), false, 1.0f);
  a.play(1, constant(0.25f, 0.25f, 1000, 1), false, 1.0f);
  a.fade(1, 1.0f, 0.0f, 1.0f, 0);
  a.mute_groups(true, 1);
  std::vector<float> out = mix(a, 10);
  EXPECT_NEAR(out[2 * 9], 0.009f, 1e-6f);  // group 0 plays on
  Voice v = a.snapshot().voices[1];
  EXPECT_EQ(v.position, 0.0);
  EXPECT_EQ(v.fade_elapsed, 0.0f);

  a.mute_groups(true, 0);
  a.mute_groups(false, 1);
  out = mix(a, 10);
  EXPECT_NEAR(out[0], 0.25f, 1e-3f);  // the fade starts only now
  EXPECT_EQ(a.snapshot().voices[0].position, 10.0);

  a.mute_groups(false, 0);
  out = mix(a, 1);
  EXPECT_NEAR(out[0], 0.010f + 0.25f * gain_of(1.0f - 11.0f / 44100.0f), 1e-5f);  // resumes where it was
}

TEST(Mix, PauseIsSilentAndNothingAdvances) {
  AudioEngine a = new_audio_engine(1);
  a.play(0, ramp(1000), false, 1.0f);
  a.fade(0, 1.0f, 0.0f, 1.0f, 1);
  mix(a, 3);
  a.set_paused(true);
  EXPECT_EQ(mix(a, 50), std::vector<float>(100, 0.0f));
  const Voice v = a.snapshot().voices[0];
  EXPECT_EQ(v.position, 3.0);
  EXPECT_EQ(v.fade_elapsed, 3.0f * (1.0f / 44100.0f));
  a.set_paused(false);
  EXPECT_NEAR(mix(a, 1)[0], 0.003f * gain_of(1.0f - 4.0f / 44100.0f), 1e-6f);
}

TEST(Mix, OutputIsClippedToPlusOrMinusOne) {
  AudioEngine a = new_audio_engine(3);
  a.play(0, constant(0.8f, -0.8f, 10), false, 1.0f);
  a.play(1, constant(0.8f, -0.8f, 10), false, 1.0f);
  a.play(2, constant(-0.1f, 0.1f, 10), false, 1.0f);
  const std::vector<float> out = mix(a, 2);
  EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f, 1.0f, -1.0f}));  // 1.5 and -1.5, clipped
}

TEST(Mix, TheLastFrameIsNeverTheBaseOfAnInterpolation) {
  AudioEngine a = new_audio_engine(1);
  a.play(0, sound_of({0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f}), false, 1.0f);
  const std::vector<float> out = mix(a, 4);
  EXPECT_EQ(out, (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(a.snapshot().voices[0].playing());
}

TEST(Mix, HalfRateInterpolatesBetweenNeighbours) {
  AudioEngine a = new_audio_engine(1);
  a.play(0, sound_of({0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f}, 22050), false, 1.0f);
  const std::vector<float> out = mix(a, 5);
  EXPECT_EQ(out, (std::vector<float>{0.0f, 1.0f, 0.25f, 0.5f, 0.5f, 0.0f, 0.75f, 0.5f, 0.0f, 0.0f}));
}

// A looping sound of two frames a, b: the wrap leaves the position at -1, and
// frame 0 is then extrapolated backwards (2a - b): frame b is never heard, and
// a two-frame loop clicks. That is the mixer's pinned arithmetic.
TEST(Mix, ALoopingTwoFrameSound) {
  AudioEngine a = new_audio_engine(1);
  a.play(0, sound_of({0.25f, -0.25f, 0.5f, -0.5f}), true, 1.0f);
  std::vector<float> out = mix(a, 4);
  EXPECT_EQ(out, (std::vector<float>{0.25f, -0.25f, 0.0f, 0.0f, 0.25f, -0.25f, 0.0f, 0.0f}));
  EXPECT_TRUE(a.snapshot().voices[0].playing());

  // At half the rate the fraction carries over the wrap.
  a.play(0, sound_of({0.25f, -0.25f, 0.5f, -0.5f}, 22050), true, 1.0f);
  out = mix(a, 5);
  EXPECT_EQ(out, (std::vector<float>{0.25f, -0.25f, 0.375f, -0.375f, 0.0f, 0.0f, 0.125f, -0.125f, 0.25f, -0.25f}));
}

TEST(Mix, AVeryFastShortLoopStaysInsideItsData) {
  AudioEngine a = new_audio_engine(1);
  a.play(0, sound_of({0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f}, 44100 * 7), true, 1.0f);
  const std::vector<float> out = mix(a, 64);
  for (float x : out) EXPECT_TRUE(std::isfinite(x) && std::fabs(x) <= 0.5f) << x;
  const double pos = a.snapshot().voices[0].position;
  EXPECT_GE(pos, -1.0);
  EXPECT_LT(pos, 3.0 + 7.0);
}

TEST(Mix, AnEmptyOrOddBlock) {
  AudioEngine a = new_audio_engine(1);
  a.play(0, constant(0.5f, 0.5f, 100), false, 1.0f);
  std::vector<float> out(3, 9.0f);
  a.mix(out);
  EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 0.0f}));
  a.mix(std::span<float>());
  EXPECT_EQ(a.snapshot().voices[0].position, 1.0);
}

// A sequence of piece A (4 frames of 0.1) played twice, then B (0.2) for ever.
TEST(Mix, ASequenceChangesPiecesInsideTheBlock) {
  auto d = std::make_shared<SeqData>();
  d->commands = {SeqCommand{0, 2, 0, 0, 0}, SeqCommand{0, 0, 0, 0, 1}};
  d->pieces = {{0, constant(0.1f, 0.1f, 4).samples}, {1, constant(0.2f, 0.2f, 4).samples}};
  d->rate = 44100;
  AudioEngine a = new_audio_engine(40);
  a.play_music(32, Music{d}, true, 1.0f);
  const std::vector<float> out = mix(a, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[2 * i], i < 6 ? 0.1f : 0.2f) << "frame " << i;
  EXPECT_TRUE(a.snapshot().voices[32].playing());
}

TEST(Mix, ASequenceThatEndsRestartsWhenLoopingAndKeepsItsVariables) {
  // add 1 to var 0; play A once if var 0 <= 1, else B once; end.
  auto d = std::make_shared<SeqData>();
  d->commands = {SeqCommand{33, 0, 0, 1, 0}, SeqCommand{4, 1, 0, 1, 0}, SeqCommand{0, 1, 0, 0, 1},
                 SeqCommand{16, 0, 0, 0, 0}};
  d->pieces = {{0, constant(0.1f, 0.1f, 3).samples}, {1, constant(0.2f, 0.2f, 3).samples}};
  d->rate = 44100;
  AudioEngine a = new_audio_engine(40);
  a.play_music(32, Music{d}, true, 1.0f);
  std::vector<float> out = mix(a, 6);
  // Each piece gives two frames: A, B, then after the restart (var 0 kept,
  // now 2) B again. A restart from fresh variables would have played A.
  EXPECT_EQ(out[2 * 0], 0.1f);
  EXPECT_EQ(out[2 * 2], 0.2f);
  EXPECT_EQ(out[2 * 4], 0.2f);
  EXPECT_EQ(a.snapshot().voices[32].seq->vars[0], 2);

  a.play_music(32, Music{d}, false, 1.0f);  // not looping: ends after the first pass
  out = mix(a, 6);
  EXPECT_EQ(out[2 * 0], 0.1f);
  EXPECT_EQ(out[2 * 2], 0.2f);
  EXPECT_EQ(out[2 * 4], 0.0f);
  EXPECT_FALSE(a.snapshot().voices[32].playing());
}

TEST(Mix, MusicFlagsReachTheSequence) {
  // For ever: A once while flag 0 is 0, else B once.
  auto d = std::make_shared<SeqData>();
  d->commands = {SeqCommand{50, 0, 16, 0, 3}, SeqCommand{0, 1, 0, 0, 0}, SeqCommand{48, 0, 0, 0, 0},
                 SeqCommand{0, 1, 0, 0, 1}, SeqCommand{48, 0, 0, 0, 0}};
  d->pieces = {{0, constant(0.1f, 0.1f, 3).samples}, {1, constant(0.2f, 0.2f, 3).samples}};
  d->rate = 44100;
  AudioEngine a = new_audio_engine(40);
  a.play_music(32, Music{d}, true, 1.0f);
  EXPECT_EQ(mix(a, 4)[6], 0.1f);
  a.set_music_flags({5, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(mix(a, 2)[2], 0.2f);
}

}  // namespace
}  // namespace qn
