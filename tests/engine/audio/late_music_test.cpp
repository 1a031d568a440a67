// Music that loads on a thread of its own: the start-up goes on at once, and
// every read sees the loaded music once it is there.
#include "engine/audio/late_music.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace qn {
namespace {

Music one_sound(std::uint32_t rate) {
  Sound s;
  s.samples = std::make_shared<const std::vector<float>>(std::vector<float>{0.25f, -0.25f});
  s.sample_rate = rate;
  return Music{s};
}

TEST(LateMusic, LoadsOnAnotherThreadWhileTheCallerGoesOn) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread::id loader;
  LateMusic m = LateMusic::load([&]() -> std::optional<Music> {
    loader = std::this_thread::get_id();
    // Bounded, so that a load run in the caller's thread fails the test
    // instead of hanging it.
    if (released.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
    return one_sound(22050);
  });
  release.set_value();  // reached only because load() did not wait
  const LateMusic copy = m;
  ASSERT_TRUE(m.has_value());
  EXPECT_NE(loader, std::this_thread::get_id());
  EXPECT_EQ(std::get<Sound>(m->content).sample_rate, 22050u);
  EXPECT_EQ(std::get<Sound>((*copy).content).samples, std::get<Sound>(m->content).samples);
}

TEST(LateMusic, KnownNowOrNone) {
  EXPECT_FALSE(LateMusic().has_value());
  EXPECT_FALSE(LateMusic(std::nullopt).has_value());
  EXPECT_FALSE(LateMusic::load([] { return std::optional<Music>{}; }));
  const LateMusic now = one_sound(44100);
  ASSERT_TRUE(now);
  EXPECT_EQ(std::get<Sound>(now->content).sample_rate, 44100u);
}

}  // namespace
}  // namespace qn
