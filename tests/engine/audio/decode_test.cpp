/*
 * Checks the WAV and Ogg decoders and the choice of the music file against sounds built in memory.
 * The helpers assemble a WAV from the inside out: fmt and s16 make chunk bodies, chunk frames
 * them, and riff wraps the chunks in the file header, so a test can damage one layer and leave the
 * others intact. Decoded sound is stereo float whatever the source held, and the expected values
 * rest on that. The Bgm tests write such bytes to a temporary folder and let load_bgm pick among
 * them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/bgm.h"
#include "engine/audio/ogg.h"
#include "engine/audio/wav.h"
#include "tools/standin/lib/sounds.h"
#include "tools/standin/lib/writers.h"

namespace qn {
namespace {

using standin::Bytes;
using standin::put16;
using standin::put32;

// The stated size is written as given, even where it differs from the body, and no pad byte
// follows; this is how a cut chunk is made.
void chunk(Bytes& b, const char* id, const Bytes& body, std::uint32_t stated) {
  b.insert(b.end(), id, id + 4);
  put32(b, stated);
  b.insert(b.end(), body.begin(), body.end());
}
// The well-formed variant: it states the true size and pads an odd body, since RIFF chunks start
// at even offsets. The pad byte is not part of the stated size.
void chunk(Bytes& b, const char* id, const Bytes& body) {
  chunk(b, id, body, static_cast<std::uint32_t>(body.size()));
  if (body.size() & 1) b.push_back(0);
}

// The fields add up to 16 bytes. Byte rate and frame size are derived from the arguments, so zero
// channels or an odd bit depth still give a full-length body.
Bytes fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes f;
  put16(f, tag);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * bits / 8);
  put16(f, static_cast<std::uint16_t>(channels * bits / 8));
  put16(f, bits);
  return f;
}

Bytes riff(const Bytes& chunks) {
  Bytes b = {'R', 'I', 'F', 'F'};
  // The RIFF size counts the four letters WAVE besides the chunks.
  put32(b, static_cast<std::uint32_t>(chunks.size() + 4));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

Bytes s16(std::initializer_list<int> v) {
  Bytes b;
  // Negative values keep their two's complement bits on the way through the 16-bit casts.
  for (int s : v) put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
  return b;
}

TEST(DecodeWav, Stereo16Bit) {
  Bytes samples;
  for (int i = 0; i < 1000; ++i) {
    // Samples are divided by 32768, so 16384 gives exactly 0.5 and -32768 exactly -1; exact
    // comparison is fine for both.
    put16(samples, 16384);
    put16(samples, static_cast<std::uint16_t>(-32768));
  }
  Bytes c;
  chunk(c, "fmt ", fmt(1, 2, 22050, 16));
  chunk(c, "data", samples);
  auto s = decode_wav(riff(c), 1);
  ASSERT_TRUE(s.ok()) << s.error();
  ASSERT_EQ(s->samples->size(), 2000u);
  EXPECT_EQ((*s->samples)[0], 0.5f);
  EXPECT_EQ((*s->samples)[1], -1.0f);
  EXPECT_EQ(s->sample_rate, 22050u);
  EXPECT_EQ(s->group, 1);
}

TEST(DecodeWav, Mono8BitAfterAnOddChunk) {
  Bytes c;
  chunk(c, "LIST", Bytes{'a', 'b', 'c'});  // odd size: a pad byte follows
  chunk(c, "fmt ", fmt(1, 1, 8000, 8));
  chunk(c, "data", Bytes{128, 255, 0});
  auto s = decode_wav(riff(c), 0);
  ASSERT_TRUE(s.ok()) << s.error();
  // The unsigned bytes are centred on 128: 255 gives 127 / 128 = 0.9921875 and 0 gives -1. Each
  // mono sample appears twice, once for each side.
  EXPECT_EQ(*s->samples, (std::vector<float>{0.0f, 0.0f, 0.9921875f, 0.9921875f, -1.0f, -1.0f}));
}

TEST(DecodeWav, DataCutAtTheEndAndExtraChannels) {
  Bytes c;
  chunk(c, "fmt ", fmt(1, 1, 44100, 16));
  chunk(c, "data", s16({100, 200, 300}), 1000);  // states more than the file holds
  auto s = decode_wav(riff(c), 0);
  ASSERT_TRUE(s.ok()) << s.error();
  // Six bytes are there of the 1000 stated, which makes three 16-bit mono frames.
  EXPECT_EQ(s->frames(), 3u);

  // Six channels keep the first two; a trailing partial frame is dropped.
  Bytes six;
  chunk(six, "fmt ", fmt(1, 6, 44100, 16));
  chunk(six, "data", s16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  auto t = decode_wav(riff(six), 0);
  ASSERT_TRUE(t.ok()) << t.error();
  // Fourteen values are two whole frames of six and two left over; the second frame starts at 7,
  // so 7 and 8 are its first pair.
  EXPECT_EQ(*t->samples, (std::vector<float>{1 / 32768.0f, 2 / 32768.0f, 7 / 32768.0f, 8 / 32768.0f}));

  // A data chunk without one whole frame decodes to no samples.
  Bytes tiny;
  chunk(tiny, "fmt ", fmt(1, 2, 44100, 16));
  // Half a frame, as 16-bit stereo needs four bytes. It is an empty sound, not an error.
  chunk(tiny, "data", Bytes{1, 2});
  auto u = decode_wav(riff(tiny), 0);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->frames(), 0u);

  // Zero channels count as one.
  Bytes zero;
  chunk(zero, "fmt ", fmt(1, 0, 44100, 8));
  chunk(zero, "data", Bytes{128, 128});
  auto z = decode_wav(riff(zero), 0);
  ASSERT_TRUE(z.ok());
  EXPECT_EQ(z->frames(), 2u);
}

TEST(DecodeWav, Errors) {
  Bytes pcm24, ieee, before, nothing, later_fmt;
  chunk(pcm24, "fmt ", fmt(1, 2, 44100, 24));
  chunk(pcm24, "data", Bytes(12, 0));
  chunk(ieee, "fmt ", fmt(3, 2, 44100, 32));
  chunk(ieee, "data", Bytes(8, 0));
  chunk(before, "data", Bytes(4, 0));
  chunk(before, "fmt ", fmt(1, 2, 44100, 16));
  chunk(nothing, "fmt ", fmt(1, 2, 44100, 16));
  Bytes short_fmt;
  chunk(short_fmt, "fmt ", Bytes{1, 0, 1, 0}, 16);  // states 16 bytes, holds 4
  // A small "fmt " chunk is skipped: the data then has no format.
  Bytes small_fmt;
  // 14 bytes is below the 16 that the format fields take up.
  chunk(small_fmt, "fmt ", Bytes(14, 1));
  chunk(small_fmt, "data", Bytes(4, 0));

  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"11 bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, "not a RIFF WAVE file"},
      {"RIFX", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF WAVE file"},
      {"header only", riff({}), "no data chunk"},
      {"24-bit", riff(pcm24), "unsupported 24-bit WAVE"},
      {"float", riff(ieee), "unsupported WAVE format 3"},
      {"data first", riff(before), "data before fmt"},
      {"no data", riff(nothing), "no data chunk"},
      {"small fmt", riff(small_fmt), "data before fmt"},
  };
  for (const Case& c : cases) {
    auto s = decode_wav(c.bytes, 0);
    ASSERT_FALSE(s.ok()) << c.what;
    EXPECT_EQ(s.error(), c.error) << c.what;
  }
  // Here just the failure is pinned, not its text.
  EXPECT_FALSE(decode_wav(riff(short_fmt), 0).ok());
}

// Decoded sizes are bounded, and a rate of 0 (a voice that never advances) is refused.
TEST(DecodeWav, LimitsAndRateZero) {
  Bytes c;
  chunk(c, "fmt ", fmt(1, 1, 8000, 8));
  chunk(c, "data", Bytes(11, 128));
  // The third argument is the most frames allowed, and reaching it exactly still passes: 11 frames
  // decode with a limit of 11 and fail with 10.
  EXPECT_TRUE(decode_wav(riff(c), 1, 11).ok());
  auto s = decode_wav(riff(c), 1, 10);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "longer than the limit of 10 frames");

  Bytes zero;
  chunk(zero, "fmt ", fmt(1, 1, 0, 8));
  chunk(zero, "data", Bytes(4, 128));
  auto z = decode_wav(riff(zero), 1);
  ASSERT_FALSE(z.ok());
  EXPECT_EQ(z.error(), "sample rate 0");
}

TEST(DecodeOgg, LimitIsCheckedWhileDecoding) {
  const std::vector<float> tone = standin::synth_effect("switch.ogg");
  const Bytes ogg = standin::encode_ogg(tone, 44100, 3);
  // The tone is mono, so its sample count is also its frame count and the limit can be set exactly
  // at the edge.
  EXPECT_TRUE(decode_ogg(ogg, 0, tone.size()).ok());
  auto s = decode_ogg(ogg, 0, tone.size() - 1);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "longer than the limit of " + std::to_string(tone.size() - 1) + " frames");
}

TEST(DecodeOgg, GeneratedMonoMember) {
  const std::vector<float> tone = standin::synth_effect("nodamage.ogg");
  ASSERT_FALSE(tone.empty());
  const Bytes ogg = standin::encode_ogg(tone, 44100, 7);
  auto s = decode_ogg(ogg, 0);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->sample_rate, 44100u);
  EXPECT_EQ(s->group, 0);
  // The frame count must match exactly although the coding is lossy; the loop below indexes both
  // sounds by the same frame.
  ASSERT_EQ(s->frames(), tone.size());
  float energy = 0.0f, err = 0.0f;
  for (std::size_t f = 0; f < s->frames(); ++f) {
    const float l = (*s->samples)[2 * f], r = (*s->samples)[2 * f + 1];
    // A mono source is copied to both sides, so comparing the left one with the tone is enough.
    EXPECT_EQ(l, r);
    energy += tone[f] * tone[f];
    err += (l - tone[f]) * (l - tone[f]);
  }
  EXPECT_LT(err, energy * 0.05f);  // a lossy copy of the same sound
}

TEST(DecodeOgg, Errors) {
  EXPECT_FALSE(decode_ogg(Bytes{}, 0).ok());
  EXPECT_FALSE(decode_ogg(Bytes(100, 'x'), 0).ok());
  const Bytes ogg = standin::encode_ogg(standin::synth_effect("switch.ogg"), 44100, 3);
  // Cut inside the headers.
  EXPECT_FALSE(decode_ogg(std::span(ogg).first(60), 0).ok());
}

// Gives each test a new, empty folder and removes it afterwards, so the music files of one test
// are not seen by another.
class Bgm : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "qn-bgm-XXXXXX").string();
    // mkdtemp writes the chosen name over the X letters in place, so it needs the string's own
    // buffer.
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir = t;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void put(const char* name, const Bytes& b) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before load_bgm opens it.
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  std::filesystem::path dir;
};

TEST_F(Bgm, OrderAndFallbacks) {
  EXPECT_FALSE(load_bgm(dir).has_value());
  Bytes wav;
  chunk(wav, "fmt ", fmt(1, 1, 11025, 8));
  chunk(wav, "data", Bytes{200, 100});
  put("bgm.wav", riff(wav));
  auto m = load_bgm(dir);
  ASSERT_TRUE(m.has_value());
  ASSERT_TRUE(std::holds_alternative<Sound>(m->content));
  // The sample rate tells which file was taken: 11025 is the WAV, 44100 the Ogg.
  EXPECT_EQ(std::get<Sound>(m->content).sample_rate, 11025u);
  EXPECT_EQ(std::get<Sound>(m->content).group, 1);

  // A broken bgm.ogg is passed over (with a warning); a good one wins.
  put("bgm.ogg", Bytes(64, 'z'));
  m = load_bgm(dir);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(std::get<Sound>(m->content).sample_rate, 11025u);
  put("bgm.ogg", standin::encode_ogg(standin::synth_effect("switch.ogg"), 44100, 1));
  m = load_bgm(dir);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(std::get<Sound>(m->content).sample_rate, 44100u);

  // A folder named like the music file cannot be read and is skipped.
  std::filesystem::remove(dir / "bgm.ogg");
  std::filesystem::create_directory(dir / "bgm.ogg");
  m = load_bgm(dir);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(std::get<Sound>(m->content).sample_rate, 11025u);
}

// An 8-bit WAV turns each byte into eight: music past its limit is refused
// with the file's name before anything is allocated for it.
TEST_F(Bgm, MusicPastItsLimitIsRefusedWithItsName) {
  Bytes wav;
  chunk(wav, "fmt ", fmt(1, 1, 8000, 8));
  // At one byte a frame this is exactly one frame too many.
  chunk(wav, "data", Bytes(kMaxMusicFrames + 1, 128));
  put("bgm.wav", riff(wav));
  // Capturing starts before the load, and the whole output is compared, so a second warning would
  // fail the test as well.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(load_bgm(dir).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[warn] " + (dir / "bgm.wav").string() + ": longer than the limit of " +
                std::to_string(kMaxMusicFrames) + " frames\n");
}

}  // namespace
}  // namespace qn
