// The engine's operations, seen through the mixer's voices.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "engine/audio/audio_engine.h"

namespace qn {
namespace {

// Four equal samples, enough for a voice to have something to play; group and rate are what the
// tests vary.
Sound sound_of(std::uint8_t group, std::uint32_t rate = 44100) {
  Sound s;
  s.samples = std::make_shared<const std::vector<float>>(std::vector<float>(4, 0.25f));
  s.group = group;
  s.sample_rate = rate;
  return s;
}

// A sequence of a single command. Op 0 plays the one piece, op 16 ends at once without a piece.
// The rate of 22050 differs from sound_of's default, so a test can tell which of the two a voice
// took over.
std::shared_ptr<const SeqData> one_piece_seq(std::uint8_t op) {
  auto d = std::make_shared<SeqData>();
  d->commands = {SeqCommand{op, 0, 0, 0, 0}};
  d->pieces = {{0, sound_of(1).samples}};
  d->rate = 22050;
  return d;
}

TEST(AudioEngine, PlayRestartsTheVoice) {
  AudioEngine a = new_audio_engine(4);
  a.play(1, sound_of(0), true, 0.5f);
  // The fade and the mixed block give the voice a state of its own, which the second play must
  // reset to no fade and position 0.
  a.fade(1, -1, 0, 2, 1);
  std::vector<float> out(64);
  a.mix(out);
  a.play(1, sound_of(7, 22050), false, 0.75f);
  const Voice v = a.snapshot().voices[1];
  EXPECT_TRUE(v.playing());
  EXPECT_EQ(v.looping, 0);
  EXPECT_EQ(v.fade_state, kNoFade);  // a start has no fade
  EXPECT_EQ(v.volume, 0.75f);
  EXPECT_EQ(v.group, 3u);  // groups past the last are clamped
  EXPECT_EQ(v.rate, 22050u);
  EXPECT_EQ(v.position, 0.0);
  EXPECT_EQ(v.pan, 0.0f);
  // Counts both plays: a restart of a busy voice is a start too.
  EXPECT_EQ(v.starts, 2u);
}

TEST(AudioEngine, VoicesPastTheLastAreIgnored) {
  AudioEngine a = new_audio_engine(2);
  // Two voices have the indexes 0 and 1, so 2 is the first one outside. Each operation here must
  // leave the voices untouched, with music tried both as a sound and as a sequence.
  a.play(2, sound_of(0), false, 1);
  a.play_music(7, Music{sound_of(1)}, true, 1);
  a.play_music(2, Music{one_piece_seq(0)}, true, 1);
  a.fade(2, 0, 1, 1, 0);
  a.stop(99);
  const Mixer m = a.snapshot();
  ASSERT_EQ(m.voices.size(), 2u);
  for (const Voice& v : m.voices) {
    EXPECT_FALSE(v.playing());
    EXPECT_EQ(v.starts, 0u);
  }
}

TEST(AudioEngine, SequencedMusicStartsAtItsFirstPieceInGroupOne) {
  AudioEngine a = new_audio_engine(40);
  // The voice first gets a sound in group 0 at 44100 Hz, so the group and rate checked below must
  // come from the music.
  a.play(32, sound_of(0), false, 1);
  a.play_music(32, Music{one_piece_seq(0)}, true, 0.5f);
  const Voice v = a.snapshot().voices[32];
  EXPECT_TRUE(v.playing());
  ASSERT_TRUE(v.seq.has_value());
  EXPECT_EQ(v.seq->repeat_counter, -1);  // the first piece was already asked for
  EXPECT_EQ(v.group, 1u);
  EXPECT_EQ(v.rate, 22050u);  // the sequence's rate
  EXPECT_EQ(v.volume, 0.5f);
  EXPECT_EQ(v.looping, 1);

  // A sound drops the sequence state.
  a.play_music(32, Music{sound_of(1)}, false, 1);
  EXPECT_FALSE(a.snapshot().voices[32].seq.has_value());
}

TEST(AudioEngine, ASequenceWithoutAFirstPieceLeavesTheVoiceAsItWas) {
  AudioEngine a = new_audio_engine(40);
  a.play(32, sound_of(0), false, 0.25f);
  // The sequence asks for volume 1 and looping, but as it yields no piece the start is dropped:
  // the count stays at 1 and the volume at 0.25.
  a.play_music(32, Music{one_piece_seq(16)}, true, 1);  // starts with "end"
  const Voice v = a.snapshot().voices[32];
  EXPECT_EQ(v.starts, 1u);
  EXPECT_EQ(v.volume, 0.25f);
  EXPECT_FALSE(v.seq.has_value());
}

TEST(AudioEngine, StopKeepsTheSequenceStateUntilTheNextStart) {
  AudioEngine a = new_audio_engine(40);
  a.play_music(32, Music{one_piece_seq(0)}, true, 1);
  // Stopping ends playback but leaves seq in place, so its presence alone does not mean that the
  // voice is playing.
  a.stop(32);
  const Voice v = a.snapshot().voices[32];
  EXPECT_FALSE(v.playing());
  EXPECT_TRUE(v.seq.has_value());
}

TEST(AudioEngine, FadeReadsNegativeAsTheCurrentVolumeAndHasAMinimumLength) {
  AudioEngine a = new_audio_engine(2);
  a.play(0, sound_of(0), false, 0.6f);
  // The arguments are voice, from, to, seconds, and whether to stop at the end. From -1 becomes
  // the current 0.6, and a length of 0 is raised to 0.001.
  a.fade(0, -1, 0.2f, 0, 1);
  Voice v = a.snapshot().voices[0];
  EXPECT_EQ(v.fade_state, kFadingThenStop);
  EXPECT_EQ(v.fade_start, 0.6f);
  EXPECT_EQ(v.fade_delta, 0.2f - 0.6f);
  EXPECT_EQ(v.fade_duration, 0.001f);
  EXPECT_EQ(v.fade_elapsed, 0.0f);
  // The target -1 is read before the start value overwrites the volume: it becomes 0.6, not 1, and
  // the voice then jumps to 1 at once.
  a.fade(0, 1, -1, 3, 0);
  v = a.snapshot().voices[0];
  EXPECT_EQ(v.fade_start, 1.0f);
  EXPECT_EQ(v.fade_delta, 0.6f - 1.0f);  // to: the volume before this fade
  EXPECT_EQ(v.volume, 1.0f);
  EXPECT_EQ(v.fade_duration, 3.0f);
  EXPECT_EQ(v.fade_state, kFading);
  // NaN fails every ordered comparison, so the lower bound has to catch it explicitly or by the
  // way its test is written.
  a.fade(0, 1, 0, std::numeric_limits<float>::quiet_NaN(), 0);
  EXPECT_EQ(a.snapshot().voices[0].fade_duration, 0.001f);
  // Just above the minimum, so the length is kept as given.
  a.fade(0, 1, 0, 0.0015f, 0);
  EXPECT_EQ(a.snapshot().voices[0].fade_duration, 0.0015f);
}

TEST(AudioEngine, StopAllByGroup) {
  AudioEngine a = new_audio_engine(3);
  a.play(0, sound_of(0), false, 1);
  a.play(1, sound_of(1), false, 1);
  a.play(2, sound_of(0), false, 1);
  // Voices 0 and 2 are in group 0 and stop; voice 1 plays on until the call without a group.
  a.stop_all(0);
  Mixer m = a.snapshot();
  EXPECT_FALSE(m.voices[0].playing());
  EXPECT_TRUE(m.voices[1].playing());
  EXPECT_FALSE(m.voices[2].playing());
  a.stop(0);  // idle: no effect
  a.stop_all();
  EXPECT_FALSE(a.snapshot().voices[1].playing());
}

TEST(AudioEngine, GroupVolumes) {
  AudioEngine a = new_audio_engine(1);
  // Without a group the volume goes to all four; the next call then changes group 1 alone.
  a.set_group_volume(0.5f);
  a.set_group_volume(0.25f, 1);
  Mixer m = a.snapshot();
  EXPECT_EQ(m.group_volume, (std::array<float, 4>{0.5f, 0.25f, 0.5f, 0.5f}));
  a.set_group_volume(0.9f, 7);  // no such group: all four
  EXPECT_EQ(a.snapshot().group_volume, (std::array<float, 4>{0.9f, 0.9f, 0.9f, 0.9f}));
}

TEST(AudioEngine, MuteBits) {
  AudioEngine a = new_audio_engine(1);
  a.mute_groups(true, 1);
  EXPECT_EQ(a.snapshot().muted, 0x2u);
  // 33 modulo 32 is 1, so this sets the bit that is already set and the mask stays 0x2.
  a.mute_groups(true, 33);  // modulo 32
  EXPECT_EQ(a.snapshot().muted, 0x2u);
  // Muting without a group sets all 32 bits; clearing bit 2 then leaves 0xFFFFFFFF - 4 =
  // 0xFFFFFFFB.
  a.mute_groups(true);
  a.mute_groups(false, 2);
  EXPECT_EQ(a.snapshot().muted, 0xFFFFFFFBu);
  a.mute_groups(false);
  EXPECT_EQ(a.snapshot().muted, 0u);
}

TEST(AudioEngine, CopiesShareOneMixerAcrossThreads) {
  AudioEngine game = new_audio_engine(8);
  AudioEngine output = game;  // the audio side's handle
  // The lambda takes its own copy of the handle, which still reaches the same mixer as game does.
  std::thread t([output]() mutable {
    std::vector<float> block(2048);
    // 1024 is a count of stereo frames, which fill the 2048 floats of the block.
    for (int i = 0; i < 200; ++i) output.mix(block.data(), 1024);
  });
  for (int i = 0; i < 1000; ++i) {
    game.play(static_cast<std::uint32_t>(i % 8), sound_of(0), true, 1);
    game.set_group_volume(static_cast<float>(i % 3) / 2.0f, 0);
  }
  // Mixing must have ended before the closing checks, which set flags through one handle and read
  // them through the other.
  t.join();
  game.set_music_flags({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(output.music_flags(), (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  // 1000 plays spread over 8 voices make 125 starts each; a lost update would lower the count.
  EXPECT_EQ(output.snapshot().voices[3].starts, 125u);
}

}  // namespace
}  // namespace qn
