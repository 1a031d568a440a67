// The stand-in data set's music: its bgm.seq plays the pieces in order
// through the mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_engine.h"
#include "engine/audio/bgm.h"
#include "tools/standin/lib/music.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

TEST(StandinMusic, PlaysItsPiecesInTheSequencesOrder) {
  std::string t = (fs::temp_directory_path() / "qn-standin-music-XXXXXX").string();
  ASSERT_NE(::mkdtemp(t.data()), nullptr);
  const fs::path dir = t;
  auto files = standin::standin_music();
  ASSERT_TRUE(files.ok()) << files.error();
  for (const standin::MusicFile& f : *files) {
    std::ofstream(dir / f.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data.data()), static_cast<std::streamsize>(f.data.size()));
  }
  testing::internal::CaptureStderr();
  const std::optional<Music> music = load_bgm(dir);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // every piece plays
  fs::remove_all(dir);
  ASSERT_TRUE(music.has_value());
  const auto* seq = std::get_if<std::shared_ptr<const SeqData>>(&music->content);
  ASSERT_TRUE(seq != nullptr);
  ASSERT_EQ((*seq)->pieces.size(), 3u);  // keyed by name offset, in the order of the names
  EXPECT_EQ((*seq)->rate, 44100u);

  AudioEngine audio = new_audio_engine(40);
  audio.play_music(32, *music, true, 1.0f);
  std::string order;
  double energy = 0.0;
  std::size_t frames = 0;
  std::vector<float> block(2048);
  const float* last = nullptr;
  double last_position = 0.0;
  while (order.size() < 8) {
    audio.mix(block);
    for (float s : block) {
      EXPECT_LE(std::fabs(s), 0.61f);
      energy += static_cast<double>(s) * s;
    }
    frames += 1024;
    const Voice v = audio.snapshot().voices[32];
    ASSERT_TRUE(v.playing());
    // A new piece, or the same one again: its position starts over.
    if (v.samples->data() != last || v.position < last_position) {
      last = v.samples->data();
      for (std::size_t i = 0; i < 3; ++i) {
        if ((*seq)->pieces[i].second == v.samples) order += "IAB"[i];
      }
    }
    last_position = v.position;
  }
  // The intro once, then theme A twice and B once, for ever.
  EXPECT_EQ(order, "IAABAABA");
  EXPECT_GT(std::sqrt(energy / (2.0 * frames)), 0.05);  // music, not silence
}

}  // namespace
}  // namespace qn
