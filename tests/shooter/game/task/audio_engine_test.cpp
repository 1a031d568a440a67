/*
 * Drives the audio engine without any sound output: commands change the mixer's state, and
 * snapshot returns that state for checking. No audio is mixed here, so volumes and fades stay
 * where the commands put them. The engine object is a handle, and copies of it work on the same
 * mixer, which the last test uses from two threads.
 */
#include "engine/audio/audio_engine.h"

#include <gtest/gtest.h>

#include <thread>

namespace qn {
namespace {

Sound sound_of(std::uint8_t group) {
  Sound s;
  s.samples = std::make_shared<const std::vector<float>>(std::vector<float>(4, 0.25f));
  s.group = group;
  return s;
}

TEST(AudioEngine, PlayRestartsTheVoice) {
  AudioEngine a = new_audio_engine(4);
  a.play(1, sound_of(0), true, 0.5f);
  // A fade is left running so that the second play has something to clear; volume, loop and group
  // must also come from the new call alone.
  a.fade(1, -1, 0, 2, 1);
  a.play(1, sound_of(2), false, 0.75f);
  const VoiceState v = a.snapshot().voices[1];
  EXPECT_TRUE(v.playing);
  EXPECT_FALSE(v.loop);
  EXPECT_FALSE(v.fading);  // a start has no fade
  EXPECT_EQ(v.volume, 0.75f);
  EXPECT_EQ(v.group, 2);
  EXPECT_EQ(v.pan, 0.0f);
  EXPECT_EQ(v.starts, 2u);
}

TEST(AudioEngine, VoicesPastTheLastAreIgnored) {
  // Two voices means indexes 0 and 1, so 2 is the first one out of range. Commands there do
  // nothing and must not grow the list.
  AudioEngine a = new_audio_engine(2);
  a.play(2, sound_of(0), false, 1);
  a.play_music(7, Music{sound_of(1)}, true, 1);
  a.fade(2, 0, 1, 1, 0);
  a.stop(99);
  const MixerState m = a.snapshot();
  ASSERT_EQ(m.voices.size(), 2u);
  for (const VoiceState& v : m.voices) EXPECT_FALSE(v.playing);
}

TEST(AudioEngine, SequencedMusicPlaysInGroupOne) {
  AudioEngine a = new_audio_engine(40);
  a.play_music(32, Music{std::make_shared<const SeqData>()}, true, 1);
  const VoiceState v = a.snapshot().voices[32];
  EXPECT_TRUE(v.playing);
  EXPECT_TRUE(v.is_music);
  EXPECT_NE(v.sequence, nullptr);
  EXPECT_EQ(v.group, 1);
}

TEST(AudioEngine, FadeReadsNegativeAsTheCurrentVolumeAndHasAMinimumLength) {
  AudioEngine a = new_audio_engine(2);
  a.play(0, sound_of(0), false, 0.6f);
  // The arguments are voice, from, to, seconds and mode. From -1 takes the current 0.6, and a
  // length of 0 is raised to 0.001.
  a.fade(0, -1, 0.2f, 0, 1);
  VoiceState v = a.snapshot().voices[0];
  EXPECT_TRUE(v.fading);
  EXPECT_EQ(v.fade_from, 0.6f);
  EXPECT_EQ(v.fade_to, 0.2f);
  EXPECT_EQ(v.fade_seconds, 0.001f);
  EXPECT_EQ(v.fade_mode, 1);
  // Starting a fade sets the volume to its from value at once, here 1. The -1 for the target must
  // therefore be resolved first, to 0.6.
  a.fade(0, 1, -1, 3, 0);
  v = a.snapshot().voices[0];
  EXPECT_EQ(v.fade_to, 0.6f);  // the volume before this fade
  EXPECT_EQ(v.volume, 1.0f);
  EXPECT_EQ(v.fade_seconds, 3.0f);
}

TEST(AudioEngine, StopAllByGroup) {
  AudioEngine a = new_audio_engine(3);
  a.play(0, sound_of(0), false, 1);
  a.play(1, sound_of(1), false, 1);
  a.play(2, sound_of(0), false, 1);
  a.stop_all(0);
  MixerState m = a.snapshot();
  EXPECT_FALSE(m.voices[0].playing);
  EXPECT_TRUE(m.voices[1].playing);
  EXPECT_FALSE(m.voices[2].playing);
  a.stop(0);  // idle: no effect
  a.stop_all();
  EXPECT_FALSE(a.snapshot().voices[1].playing);
}

TEST(AudioEngine, GroupVolumeAndMute) {
  AudioEngine a = new_audio_engine(1);
  // With no group named, the call sets all groups, so it has to come before the one for group 1,
  // which it would otherwise overwrite.
  a.set_group_volume(0.5f);
  a.set_group_volume(0.25f, 1);
  a.set_group_volume(0.9f, 7);  // no such group
  a.mute_groups(true, 1);
  MixerState m = a.snapshot();
  EXPECT_EQ(m.groups[0].volume, 0.5f);
  EXPECT_EQ(m.groups[1].volume, 0.25f);
  EXPECT_EQ(m.groups[3].volume, 0.5f);
  EXPECT_TRUE(m.groups[1].muted);
  EXPECT_FALSE(m.groups[0].muted);
  a.mute_groups(true);
  a.mute_groups(false, 2);
  m = a.snapshot();
  EXPECT_TRUE(m.groups[0].muted && m.groups[1].muted && m.groups[3].muted);
  EXPECT_FALSE(m.groups[2].muted);
}

TEST(AudioEngine, CopiesShareOneMixerAcrossThreads) {
  AudioEngine game = new_audio_engine(8);
  AudioEngine output = game;  // the audio side's handle
  std::thread t([&] {
    for (int i = 0; i < 1000; ++i) output.set_group_volume(static_cast<float>(i % 3), 0);
  });
  for (int i = 0; i < 1000; ++i) game.play(static_cast<std::uint32_t>(i % 8), sound_of(0), false, 1);
  // The join comes before the final checks, so no command is still running when the state is read.
  t.join();
  game.set_music_flags({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(output.music_flags(), (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  // 1000 plays spread over 8 voices make 125 starts each; a lower count would mean that an update
  // was lost between the threads.
  EXPECT_EQ(output.snapshot().voices[3].starts, 125u);
}

}  // namespace
}  // namespace qn
