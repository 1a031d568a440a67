#include <gtest/gtest.h>

#include "engine/audio/ogg.h"
#include "engine/audio/pending_sound.h"
#include "tools/standin/lib/sounds.h"

namespace qn {
namespace {

// A waiting effect decodes on its first play into exactly what decoding it at
// load would have given; a broken one leaves its slot empty and is not tried
// again; slots without waiting bytes are left alone.
TEST(PendingSound, DecodesOnceIntoItsSlot) {
  const std::vector<std::uint8_t> ogg = standin::encode_ogg(std::vector<float>(882, 0.25f), 22050, 3);
  const auto eager = decode_ogg(ogg, 0);
  ASSERT_TRUE(eager.ok()) << eager.error();

  Sound kept;
  kept.samples = std::make_shared<const std::vector<float>>(std::vector<float>{0.5f, -0.5f});
  std::vector<std::optional<Sound>> sounds(4);
  sounds[3] = kept;
  PendingSounds pending(4);
  pending[0] = ogg;
  pending[1] = std::vector<std::uint8_t>(60, 'x');

  for (int round = 0; round < 2; ++round) {
    for (std::size_t slot = 0; slot < 6; ++slot) decode_pending_sound(sounds, pending, slot);
    ASSERT_TRUE(sounds[0].has_value());
    EXPECT_EQ(*sounds[0]->samples, *eager->samples);
    EXPECT_EQ(sounds[0]->sample_rate, 22050u);
    EXPECT_EQ(sounds[0]->group, 0);
    EXPECT_FALSE(sounds[1].has_value());
    EXPECT_FALSE(sounds[2].has_value());
    ASSERT_TRUE(sounds[3].has_value());
    EXPECT_EQ(sounds[3]->samples, kept.samples);
    for (const auto& bytes : pending) EXPECT_TRUE(bytes.empty());
  }
}

// The background decode takes the waiting slots lowest first, one a call, a
// broken one included, and says when none is left.
TEST(PendingSound, NextDecodesTheLowestWaitingSlot) {
  const std::vector<std::uint8_t> ogg = standin::encode_ogg(std::vector<float>(882, 0.25f), 22050, 3);
  std::vector<std::optional<Sound>> sounds(5);
  PendingSounds pending(5);
  pending[1] = std::vector<std::uint8_t>(60, 'x');
  pending[2] = ogg;
  pending[4] = ogg;

  EXPECT_TRUE(decode_next_pending_sound(sounds, pending));
  EXPECT_TRUE(pending[1].empty());
  EXPECT_FALSE(pending[2].empty());
  EXPECT_FALSE(sounds[1].has_value());

  EXPECT_TRUE(decode_next_pending_sound(sounds, pending));
  EXPECT_TRUE(sounds[2].has_value());
  EXPECT_FALSE(sounds[4].has_value());

  EXPECT_TRUE(decode_next_pending_sound(sounds, pending));
  EXPECT_TRUE(sounds[4].has_value());
  EXPECT_FALSE(decode_next_pending_sound(sounds, pending));
  EXPECT_FALSE(sounds[0].has_value());
  EXPECT_FALSE(sounds[3].has_value());
}

}  // namespace
}  // namespace qn
