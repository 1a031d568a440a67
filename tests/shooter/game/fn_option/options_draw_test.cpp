#include <gtest/gtest.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "shooter/game/fn_option/options_scene.h"
#include "shooter/game/task/game_state.h"
#include "tests/shooter/game/fn_option/option_world.h"

namespace qn {
namespace {

using test::OptionWorld;

// The band of a 1280x720 window (logical width 853): tiles 768 wide, moved
// left by 2 per frame modulo 128, from the left edge of the visible span to
// its right edge, centred 30 above the bottom.
TEST(OptionsDraw, TheBandCoversTheWholeWideView) {
  OptionWorld w;
  w.load();
  ASSERT_TRUE(w.open());
  w.settle();
  w.s.logical_width = 853.0f;
  w.s.frame_counter = 10;  // p = 20
  w.s.running = 0;         // keep the frame counter where it is
  w.step();
  const SpriteLookup strip = find_sprite(w.s.art.pack, "font/strip/001");
  ASSERT_TRUE(strip.found);
  std::vector<float> xs;
  for (const DrawItem& item : w.s.canvas.clone_items()) {
    const auto* sp = std::get_if<SpriteItem>(&item);
    if (!sp || sp->sprite != strip.index) continue;
    xs.push_back(sp->transform.tx());
    EXPECT_EQ(sp->transform.ty(), 450.0f - 8.0f);
    EXPECT_EQ(sp->color, 0xC800FF80u);
  }
  // L = -106.5: the tiles start at -788 and -20 (748 is past L + w), six
  // periods of 128 each.
  ASSERT_EQ(xs.size(), 12u);
  EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), -788.0f);
  EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), -20.0f + 640.0f);
}

// The chosen value of every enabled value row is marked; GAME MODE NORMAL
// is 48 wide at 464 + 16.
TEST(OptionsDraw, TheChosenValueIsMarked) {
  OptionWorld w;
  w.load();
  ASSERT_TRUE(w.open());
  w.settle();
  w.step();
  bool marked = false;
  for (const DrawItem& item : w.s.canvas.clone_items()) {
    const auto* sh = std::get_if<ShapeItem>(&item);
    if (!sh || sh->color != 0x6400FF80u || sh->points.size() != 4) continue;
    const auto [lo, hi] = std::minmax_element(sh->points.begin(), sh->points.end(),
                                              [](Vec2 a, Vec2 b) { return a.x + a.y < b.x + b.y; });
    if (lo->x + sh->transform.tx() == 480.0f && lo->y + sh->transform.ty() == 140.0f &&
        hi->x + sh->transform.tx() == 528.0f && hi->y + sh->transform.ty() == 148.0f)
      marked = true;
  }
  EXPECT_TRUE(marked);
}

}  // namespace
}  // namespace qn
