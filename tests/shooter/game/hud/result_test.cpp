#include <gtest/gtest.h>

#include "shooter/game/enm/title.h"
#include "tests/shooter/game/hud/hud_world.h"

namespace qn {
namespace {

using test::HudWorld;
using States = std::vector<std::pair<std::int32_t, int>>;

TEST(StageResult, StatesWaitForASkipKey) {
  HudWorld w;
  w.s.stage = 3;
  w.s.hud_state_b = kHudStageResult;
  w.step();
  const StageResultText r = stage_result_text(w.s.boss, 3, w.s.game.rules.mode, w.s.game.rules.time_limit);
  EXPECT_EQ(w.hud.text_a, r.text);
  EXPECT_EQ(w.hud.type_total, 32 * r.lines);
  EXPECT_EQ(w.hud.result_height, 16 * r.lines);

  // No time-out: a long wait stays in state 10; a key held from before
  // the panel finished typing does not count either.
  States st;
  for (int n = 0; n < 10000; ++n) {
    const std::int32_t s = w.hud.msg_state;
    w.step(n < 100 ? key::kShot : 0);
    if (st.empty() || st.back().first != s) st.emplace_back(s, 0);
    st.back().second += 1;
  }
  const int typing = 32 * r.lines + 1;
  EXPECT_EQ(st, (States{{1, 32}, {2, typing}, {3, 11}, {10, 10000 - 32 - typing - 11}}));
  EXPECT_EQ(w.s.hud_state_a, kHudStageResult);
  EXPECT_EQ(w.hud.result_band, 1.0f);

  st.clear();
  w.tap(key::kSlow);
  while (w.s.hud_state_a != 0) {
    const std::int32_t s = w.hud.msg_state;
    w.step();
    if (st.empty() || st.back().first != s) st.emplace_back(s, 0);
    st.back().second += 1;
  }
  EXPECT_EQ(st, (States{{20, 10}, {21, 32}}));  // the tap's own two steps ran 10 and 20's first
  EXPECT_EQ(w.hud.result_alpha, 0.0f);
}

TEST(StageResult, TextTypesItselfUpward) {
  HudWorld w;
  w.s.game.lives = -1;  // no small text of the HUD's own
  w.s.hud_state_b = kHudStageResult;
  while (!(w.hud.msg_state == 2 && w.hud.typed == 40)) w.step();
  w.draw();
  // 40 characters processed (blanks count, codes do not): the glyphs drawn
  // are those of the first 40 characters.
  std::size_t glyphs = 0;
  const Font& small = w.s.fonts.small_text();
  for (const DrawItem& d : w.s.canvas.items) {
    const auto* sp = std::get_if<SpriteItem>(&d);
    if (sp == nullptr) continue;
    for (const Glyph& g : small.glyphs)
      if (g.present && g.sprite == sp->sprite) ++glyphs;
  }
  std::size_t want = 0, count = 0;
  for (std::size_t i = 0; i < w.hud.text_a.size() && count < 40; ++i) {
    const char c = w.hud.text_a[i];
    if (c == '@' && w.hud.text_a[i + 1] == '@') {
      i += 2;
      continue;
    }
    if (c == '\n') continue;
    ++count;
    if (c != ' ') ++want;
  }
  EXPECT_EQ(glyphs, want);
  // The first line rises as the text grows: y = 448 - height x typed / total.
  const auto s_glyphs = w.glyphs(small, 'S');
  ASSERT_FALSE(s_glyphs.empty());
  EXPECT_EQ(s_glyphs[0]->transform.ty(), static_cast<float>(448 - w.hud.result_height * 40 / w.hud.type_total));
  EXPECT_EQ(s_glyphs[0]->color, 0xC8FFC800u);  // "@@1": palette entry 1 at full alpha
}

}  // namespace
}  // namespace qn
