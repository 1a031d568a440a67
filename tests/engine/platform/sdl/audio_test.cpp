// The audio feed's block rule, and the device through SDL's disk driver
// (raw samples into a file) and with no driver at all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/sdl/platform.h"
#include "tests/engine/platform/sdl/sdl_env.h"

namespace qn {
namespace {

using namespace std::chrono_literals;

// A stereo frame is two 4-byte floats, so the mix gets only whole groups of 8 bytes. A 441-byte
// block holds 55 frames, or 110 samples, and its last byte is zeroed; 7 bytes hold no frame and
// are all zeroed.
TEST(AudioFeed, MixesWholeStereoFramesAndZeroesTheTail) {
  struct Case {
    int bytes;
    std::size_t samples;  // handed to the mix
  };
  const Case cases[] = {{441, 110}, {12, 2}, {8192, 2048}, {7, 0}, {3, 0}, {0, 0}, {-4, 0}};
  for (const Case& c : cases) {
    for (std::size_t offset : {std::size_t(0), std::size_t(1)}) {  // SDL's buffer, and a misaligned one
      // The 0xAB fill shows which bytes were written: those just before and after the block must
      // keep it, and those inside must lose it.
      std::vector<std::uint8_t> buf(16 + 8192, 0xAB);
      std::uint8_t* stream = buf.data() + 8 + offset;
      // No case asks for this many samples, so the value survives only if the mix is never called.
      std::size_t asked = 99999;
      bool zeroed = true;
      AudioMix mix = [&](std::span<float> out) {
        asked = out.size();
        for (float v : out) zeroed &= v == 0.0f;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = float(i + 1);
      };
      audio_feed(mix, stream, c.bytes);
      const std::string what = std::to_string(c.bytes) + " bytes at +" + std::to_string(offset);
      EXPECT_EQ(asked, c.samples == 0 ? 99999u : c.samples) << what;
      EXPECT_TRUE(zeroed) << what;
      for (std::size_t i = 0; i < c.samples; ++i) {
        float v;
        // Copied rather than read through a float pointer, because the stream is misaligned at
        // offset 1.
        std::memcpy(&v, stream + 4 * i, 4);
        ASSERT_EQ(v, float(i + 1)) << what << " sample " << i;
      }
      // A negative length counts as an empty block, so the guard check below then looks at the
      // block's very first byte.
      const std::size_t end = c.bytes > 0 ? std::size_t(c.bytes) : 0;
      for (std::size_t i = 4 * c.samples; i < end; ++i) ASSERT_EQ(stream[i], 0) << what << " byte " << i;
      EXPECT_EQ(stream[-1], 0xAB) << what;  // nothing outside the block
      EXPECT_EQ(stream[end], 0xAB) << what;
    }
  }
}

TEST(AudioFeed, WithoutAMixTheBlockIsSilent) {
  // Starts non-zero, so silence has to be written and not merely left in place.
  std::vector<std::uint8_t> buf(64, 0xAB);
  audio_feed(AudioMix{}, buf.data(), 64);
  for (std::uint8_t b : buf) ASSERT_EQ(b, 0);
}

// Keeps the order of events but drops those of other subsystems, so tests can compare the whole
// list.
std::vector<std::string> audio_lifecycle() {
  std::vector<std::string> out;
  for (const std::string& e : recent_lifecycle_events())
    if (e.rfind("audio ", 0) == 0) out.push_back(e);
  return out;
}

TEST(AudioDevice, TheDiskDriverReceivesTheMixedSamples) {
  const std::string file = "/tmp/qn-audio-" + std::to_string(::getpid()) + ".raw";
  test::use_headless_sdl("disk");
  // Has to be set before the device opens, since SDL's disk driver takes its output path from this
  // variable.
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  // SDL runs the mix on its own audio thread, hence the atomics. They stand outside the block
  // below because the mix refers to them until the platform is gone.
  std::atomic<int> blocks{0};
  std::atomic<bool> odd{false};
  {
    auto p = platform_start("Audio test", 64, 64);
    ASSERT_TRUE(p.ok()) << p.error();
    Platform platform = std::move(p).value();
    set_audio_paused(platform, true);  // no device yet: nothing happens
    EXPECT_TRUE(audio_lifecycle().empty());
    ASSERT_TRUE(start_audio(platform, [&](std::span<float> out) {
      odd = odd || out.size() % 2 != 0;
      for (std::size_t i = 0; i < out.size(); i += 2) {
        out[i] = 0.25f;      // left
        out[i + 1] = -0.5f;  // right
      }
      ++blocks;
    }));
    // Waits at most 5 seconds and stops as soon as three blocks have been mixed.
    for (int i = 0; i < 500 && blocks < 3; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GE(blocks.load(), 3);
    set_audio_paused(platform, true);
    set_audio_paused(platform, false);
    EXPECT_EQ(audio_lifecycle(), (std::vector<std::string>{"audio paused (ok)", "audio resumed (ok)"}));
  }  // dropping the platform closes the device before the mix goes
  EXPECT_FALSE(odd.load());
  // Read only after the device has closed, so the driver has finished writing the file.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
  std::remove(file.c_str());
  // SDL 2 writes silence while the device is paused (before the start, and
  // in the pause above); every other frame is the mix's.
  ASSERT_EQ(raw.size() % 8, 0u);
  std::size_t mixed = 0;
  for (std::size_t i = 0; i + 8 <= raw.size(); i += 8) {
    float l, r;
    std::memcpy(&l, raw.data() + i, 4);
    std::memcpy(&r, raw.data() + i + 4, 4);
    if (l == 0.0f && r == 0.0f) continue;
    ASSERT_EQ(l, 0.25f) << "frame " << i / 8;
    ASSERT_EQ(r, -0.5f) << "frame " << i / 8;
    ++mixed;
  }
  EXPECT_GE(mixed, 2u * 1024);
}

TEST(AudioDevice, WithoutAnAudioDriverTheGameRunsSilent) {
  // SDL knows no driver of this name. The platform must still start, and only start_audio reports
  // the lack of sound by returning false.
  test::use_headless_sdl("no-such-driver");
  auto p = platform_start("Silent test", 64, 64);
  ASSERT_TRUE(p.ok()) << p.error();
  bool called = false;
  EXPECT_FALSE(start_audio(*p, [&](std::span<float>) { called = true; }));
  // Starting the platform may log events of its own, so the list is compared with a snapshot and
  // not with an empty one.
  auto before = recent_lifecycle_events();
  set_audio_paused(*p, true);
  EXPECT_EQ(recent_lifecycle_events(), before);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qn
