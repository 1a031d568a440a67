// The stage result after a cleared stage: the panel types itself over a
// scrolling band and waits for a skip key.
#include <algorithm>

#include "shooter/game/enm/title.h"
#include "shooter/game/hud/draw_util.h"
#include "shooter/game/hud/hud_task.h"
#include "shooter/game/text/strip.h"

namespace qn {

using hud::alpha_color;

// Phases run 0 to 3, 10, 20, 21. The text is typed while the band still has no height; the band
// opens afterwards, and both fade together once a key is seen.
void HudTask::step_result(GameState& state) {
  const std::int32_t n = msg_steps;
  switch (msg_state) {
    case 0: {
      const StageResultText r =
          stage_result_text(state.boss, state.stage, state.game.rules.mode, state.game.rules.time_limit);
      text_a = r.text;
      result_band = 0;
      result_alpha = 1;
      typed = 0;
      type_total = static_cast<std::int16_t>(r.number * r.lines);
      result_height = 16 * r.lines;
      go(1);
      return;
    }
    case 1:
      // n starts at 0, so this pause lasts 32 steps.
      if (n >= 31) go(2);
      return;
    case 2:
      typed = static_cast<std::int16_t>(typed + 1);
      if (typed > type_total) {
        // Drops key presses made during the typing, which would otherwise dismiss the panel at
        // once. One made while the band opens is kept and acts in phase 10.
        skip = 0;
        go(3);
      }
      return;
    case 3:
      // The band grows by tenths from 0 to 0.9 and reaches full height on the eleventh step.
      if (n < 10) {
        result_band = static_cast<float>(n) / 10.0f;
      } else {
        result_band = 1;
        go(10);
      }
      return;
    case 10:
      if (skip) {
        play_se(state, 12);
        go(20);
      }
      return;
    case 20:
      if (n < 10) {
        result_alpha = result_band = 1.0f - static_cast<float>(n) / 10.0f;
      } else {
        result_alpha = result_band = 0;
        go(21);
      }
      return;
    case 21:
      if (n >= 31) {
        // Clearing hud_state_a ends the message, so step and draw stop calling these handlers.
        state.hud_state_a = 0;
        go(0);
      }
      return;
    default:
      return;
  }
}

void HudTask::draw_result(GameState& state, const HudLayout& l) {
  Canvas& c = state.canvas;
  const std::uint32_t f = state.frame_counter;
  const int n = hud::band_repeats(state, l.w, 768);
  for (int k = -n; k <= n; ++k) {
    Transform t = Transform::scaling(1, result_band);
    // Scrolls left by 2 per frame and starts over after 64: frame 63 gives 126, frame 64 gives 0.
    t.m[6] = -static_cast<float>(f * 2 & 126) + static_cast<float>(k) * 768;
    t.m[7] = 460 - l.guide;
    draw_strip(c, state.art.pack, kStripResultBand, t, canvas_rect(0, -8, 768, 8), sheet_rect(0, 0, 768, 16),
               0xC800FF80u);
  }

  c.offset = {l.left, (1 - l.scale) * 448 - l.guide};
  c.scale = l.scale;
  Palette pal{};
  pal[0] = alpha_color(result_alpha, 128, 0xFFFFFF);
  pal[1] = alpha_color(result_alpha, 200, 0xFFC800);
  // The text rises as it is typed: with a height of 64 and half the characters out, y is 416. The
  // lower bound of 1 avoids dividing by zero for an empty text.
  const std::int32_t y = 448 - result_height * typed / std::max<std::int32_t>(type_total, 1);
  draw_text(state.fonts.small_text(), c, 16, static_cast<float>(y), text_a, &pal, pal[0],
            static_cast<std::uint32_t>(std::max<std::int16_t>(typed, 0)));
  hud::reset_view(c);
}

}  // namespace qn
