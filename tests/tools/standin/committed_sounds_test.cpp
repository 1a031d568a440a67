// The committed sound encodings the stand-in embeds must be encodings of the
// sounds as they are designed now: a change to a design without a re-made file
// (qn-standin --encode-sounds tools/standin/sounds) fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/ogg.h"
#include "tools/standin/lib/music.h"
#include "tools/standin/lib/sounds.h"
#include "tools/standin/lib/standin.h"

namespace qn {
namespace {

struct Source {
  std::string name;
  std::vector<float> samples;
};

std::vector<Source> sources() {
  std::vector<Source> out;
  for (const char* name : standin::kSoundMembers) out.push_back({name, standin::synth_effect(name)});
  for (const char* name : standin::kMusicPieces) out.push_back({name, standin::synth_music_piece(name)});
  return out;
}

TEST(CommittedSounds, EachIsAnEncodingOfItsDesign) {
  for (const Source& s : sources()) {
    SCOPED_TRACE(s.name);
    ASSERT_FALSE(s.samples.empty());
    const auto ogg = standin::committed_sound(s.name);
    ASSERT_FALSE(ogg.empty()) << "no committed file";
    auto sound = decode_ogg(ogg, 0);
    ASSERT_TRUE(sound.ok()) << sound.error();
    EXPECT_EQ(sound->sample_rate, standin::kSoundRate);
    ASSERT_EQ(sound->frames(), s.samples.size());
    double energy = 0.0, err = 0.0;
    for (std::size_t f = 0; f < s.samples.size(); ++f) {
      const double d = (*sound->samples)[2 * f] - s.samples[f];
      energy += static_cast<double>(s.samples[f]) * s.samples[f];
      err += d * d;
    }
    // A lossy copy of the same sound (noisy ones lose up to 8% at this quality);
    // another design misses by far more.
    EXPECT_LT(err, energy * 0.15) << err / energy;
  }
}

TEST(CommittedSounds, UnknownNameHasNone) {
  EXPECT_TRUE(standin::committed_sound("bgm.seq").empty());
  EXPECT_TRUE(standin::committed_sound("").empty());
  EXPECT_TRUE(standin::committed_sound("../sounds/switch.ogg").empty());
}

TEST(CommittedSounds, TheStandinCarriesThemAsTheyAre) {
  auto members = standin::standin_members({});
  ASSERT_TRUE(members.ok()) << members.error();
  std::size_t sounds = 0;
  for (const standin::Member& m : *members) {
    const auto ogg = standin::committed_sound(m.name);
    if (ogg.empty()) continue;
    ++sounds;
    EXPECT_TRUE(std::equal(m.data.begin(), m.data.end(), ogg.begin(), ogg.end())) << m.name;
  }
  EXPECT_EQ(sounds, std::size(standin::kSoundMembers));
  auto music = standin::standin_music();
  ASSERT_TRUE(music.ok()) << music.error();
  ASSERT_EQ(music->size(), 1 + std::size(standin::kMusicPieces));
  for (std::size_t i = 1; i < music->size(); ++i) {
    const auto ogg = standin::committed_sound((*music)[i].name);
    EXPECT_TRUE(std::equal((*music)[i].data.begin(), (*music)[i].data.end(), ogg.begin(), ogg.end()));
  }
}

}  // namespace
}  // namespace qn
