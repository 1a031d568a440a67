// The boss banner at the start of each stage: warning stripes, the boss's
// picture, its six-cornered chart and weapon levels, and its name sliding in.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "shooter/game/actor/actors.h"
#include "shooter/game/enm/title.h"
#include "shooter/game/hud/draw_util.h"
#include "shooter/game/hud/hud_task.h"
#include "shooter/game/task/sine.h"
#include "shooter/game/text/strip.h"

namespace qn {

using hud::alpha_color;
using hud::kHudColor;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSqrt3 = 1.7320508f;

// Weapon icon source rectangles by kind; kinds above 6 use 6.
constexpr SheetQuad kWeaponIcons[7] = {
    sheet_rect(96, 128, 176, 152),  sheet_rect(96, 152, 176, 176),  sheet_rect(96, 176, 176, 200),
    sheet_rect(96, 200, 176, 224),  sheet_rect(96, 224, 176, 248),  sheet_rect(176, 128, 256, 152),
    sheet_rect(176, 152, 256, 176),
};

// The sum is made in 32 bits and capped before narrowing, so it can't wrap. From 0 to a target of
// 200 it goes 64, 128, 192, 200.
std::int16_t grow(std::int16_t value, std::int16_t target) {
  return static_cast<std::int16_t>(std::min<std::int32_t>(value + 64, target));
}

}  // namespace

void HudTask::chart_points() {
  // Centre, corner 0 straight up, each next one 60 degrees on clockwise.
  fan[0] = {0, 0};
  // Every corner lies v / 8 from the centre; the slanted ones split that into sqrt(3) / 16 across
  // and 1 / 16 up or down. A value of 64 gives a radius of 8, with corner 1 at about (6.9, -4).
  for (int k = 0; k < 6; ++k) {
    const float v = values[static_cast<std::size_t>(k)];
    Vec2 p;
    switch (k) {
      case 0: p = {0, -v / 8}; break;
      case 1: p = {kSqrt3 * v / 16, -v / 16}; break;
      case 2: p = {kSqrt3 * v / 16, v / 16}; break;
      case 3: p = {0, v / 8}; break;
      case 4: p = {-kSqrt3 * v / 16, v / 16}; break;
      default: p = {-kSqrt3 * v / 16, -v / 16}; break;
    }
    fan[static_cast<std::size_t>(k + 1)] = p;
  }
  // The fan needs its first corner again at the end, or the triangle between corners 5 and 0 would
  // be missing.
  fan[7] = fan[1];
}

// Runs one state per call. The ramps use n below their limit and so stop one step short, for
// example at 19/20; the step that leaves a state sets the exact end value.
void HudTask::step_banner(GameState& state) {
  const std::int32_t n = msg_steps;
  switch (msg_state) {
    case 0: {
      std::array<std::int16_t, 14> summary{};
      // At most 14 values are used: 0 to 5 are the chart's corners, 6 to 13 the levels of up to
      // eight weapons.
      summary_count = static_cast<std::uint64_t>(std::clamp(boss_stats_summary(state.boss, summary), 0, 14));
      targets = {};
      values = {};
      // The floor of 64 keeps a zero or tiny value visible, as a radius of 8 on the chart.
      for (std::size_t i = 0; i < summary_count; ++i) targets[i] = std::max<std::int16_t>(summary[i], 64);
      chart_points();
      banner_slide = 400;
      stripe_height = 0;
      ring_scale = 0;
      chart_alpha = 1;
      text_a = "NAME:";
      char buf[32];
      std::snprintf(buf, sizeof buf, "STAGE:%02d", static_cast<int>(state.stage));
      text_b = buf;
      const bool english = (state.option_bits & 0x4) != 0;
      text_c = english ? boss_name_en(state.boss, state.fonts.title()) : boss_name_ja(state.boss);
      // The font must match the language of text_c, because it is used both to measure the name
      // here and to draw it later.
      name_font = english ? kFontTitle : kFontKana;
      picture_alpha = 0;
      name_x = 360 + static_cast<std::int32_t>(banner_slide);
      // Subtracting the measured height puts the foot of the name at 400, just above the line
      // drawn at 404, whatever the font's size.
      name_y = 400 - static_cast<std::int32_t>(measure_text(state.fonts.all[name_font], text_c).height);
      play_se(state, 10);
      go(1);
      return;
    }
    case 1:
      if (n < 20) {
        stripe_height = sine((n * 256 / 20) & 1023);
      } else {
        stripe_height = sine(256);
        go(2);
      }
      return;
    case 2:
      if (n < 20) {
        ring_scale = static_cast<float>(n * 78) / 20.0f;
      } else {
        ring_scale = 78;
        go(3);
      }
      return;
    case 3:
      if (n < 10) {
        picture_alpha = static_cast<float>(n) / 10.0f;
      } else {
        picture_alpha = 1;
        // Drops a skip set earlier; one set during state 4 stays and ends the hold in state 10 at
        // once.
        skip = 0;
        go(4);
      }
      return;
    case 4: {
      bool chart_full = true;
      // Only the first unfinished corner grows in a step, so the chart fills corner by corner. The
      // fan is rebuilt each time because drawing uses fan, not values.
      for (std::size_t k = 0; k < 6; ++k) {
        if (values[k] < targets[k]) {
          values[k] = grow(values[k], targets[k]);
          chart_points();
          chart_full = false;
          break;
        }
      }
      if (chart_full) {
        // The weapon levels wait for all six corners and then grow together, 64 a step.
        for (std::size_t k = 6; k < summary_count; ++k) values[k] = grow(values[k], targets[k]);
      }
      bool full = true;
      for (std::size_t k = 0; k < summary_count; ++k) full = full && values[k] >= targets[k];
      if (n < 20) {
        banner_slide = (1.0f - sine(n * 256 / 20)) * 400.0f;
      } else {
        banner_slide = 0;
        // The slide takes 20 steps, but the state lasts until every value is full: six corners at
        // 1024 need 16 steps each, 96 in all, before the weapon levels start.
        if (full) go(10);
      }
      return;
    }
    case 10:
      if (n >= 180 || skip) go(20);
      return;
    case 20:
      if (n < 20) {
        picture_alpha = chart_alpha = 1.0f - static_cast<float>(n) / 20.0f;
      } else {
        picture_alpha = chart_alpha = 0;
        go(21);
      }
      return;
    case 21:
      if (n < 20) {
        banner_slide = static_cast<float>(n * 400) / 20.0f;
        stripe_height = 1.0f - static_cast<float>(n) / 20.0f;
        ring_scale = 78.0f - static_cast<float>(n * 78) / 20.0f;
      } else {
        banner_slide = 400;
        stripe_height = 0;
        ring_scale = 0;
        state.hud_state_a = 0;
        // State 0 sets everything up afresh, so nothing of this showing carries over to the next
        // one.
        go(0);
      }
      return;
    default:
      return;
  }
}

void HudTask::draw_banner(GameState& state, const HudLayout& l) {
  Canvas& c = state.canvas;
  const std::uint32_t f = state.frame_counter;
  // Centres the 640-wide view in the visible width and scales it about height 240: at scale 0.5
  // the vertical offset is 120, and 120 + 240 * 0.5 is 240 again.
  c.offset = {l.w / 2 + l.left - 320 * l.scale, (1 - l.scale) * 240};
  c.scale = l.scale;

  // 1. Two warning stripes crossing at (160, 200), scrolling opposite ways.
  const int n = hud::band_repeats(state, l.w, 1024);
  for (int half = 0; half < 2; ++half) {
    for (int k = -n; k <= n; ++k) {
      Transform t = Transform::scaling(1, stripe_height);
      // Copies lie 1024 apart, the width of the strip. The scroll runs from 0 to -252 and jumps
      // back after 64 frames, so the picture has to repeat every 256 for the jump not to show.
      t.m[6] = -static_cast<float>(f & 63) * 4 + static_cast<float>(k) * 1024;
      t.m[7] = -200;
      rotate(t, kPi / 6);
      if (half == 1) rotate(t, kPi);
      // The centre is added after the rotations so that it isn't turned with the stripe.
      t.m[6] += 160;
      t.m[7] += 200;
      draw_strip(c, state.art.pack, kStripWarning, t, canvas_rect(-256, -24, 768, 24),
                 sheet_rect(0, 208, 1024, 256), 0xC8FF4000u);
    }
  }

  // 2, 3. The boss's picture and its chart.
  const std::uint32_t picture = alpha_color(picture_alpha, 200, 0x00FF80);
  const std::uint32_t chart = alpha_color(chart_alpha, 128, 0xFF8000);
  draw_actor_sprite(state, Sprite::pat(4, 1), Transform::translation(160, 200), picture, BlendMode::Normal);
  c.push_shape(Topology::TriangleFan, Transform::translation(160, 200), fan, chart, BlendMode::Normal);

  // 4. The turning ring.
  if (ring_scale > 0) {
    const std::int32_t a = -3 * static_cast<std::int32_t>(f);
    const float co = cosine(a), si = sine(a);
    Transform t{{ring_scale * co, ring_scale * si, 0, -ring_scale * si, ring_scale * co, 0, 160, 200, 1}};
    c.push_sprite(state.art.hexagon, t, 0xC800FF80u, BlendMode::Normal);
  }

  // 5. The special weapons with their levels.
  const int specials = std::clamp<int>(state.boss.special_count, 0, 8);
  for (int i = 0; i < specials; ++i) {
    const float x = 360.0f - 21.0f * static_cast<float>(i), y = 172.0f + 36.0f * static_cast<float>(i);
    const std::uint8_t kind = std::min<std::uint8_t>(state.boss.specials[static_cast<std::size_t>(i)], 6);
    draw_strip(c, state.art.pack, kStripWeaponIcons, Transform::translation(x, y), canvas_rect(-16, 0, 64, 24),
               kWeaponIcons[kind], picture);
    // Levels follow the six corners in values, so weapon 0 reads entry 6. A level of 512 draws the
    // bar at half its length.
    const std::size_t vi = 6 + static_cast<std::size_t>(i);
    Transform bar = Transform::scaling(vi < values.size() ? static_cast<float>(values[vi]) / 1024.0f : 0.0f, 1);
    bar.m[6] = x;
    bar.m[7] = y;
    c.push_sprite(state.art.weapon_bar, bar, chart, BlendMode::Normal);
  }

  // 6. The name block slides in from the right; its x follows the slide at
  // every draw, so it never stays where the slide started.
  c.offset.y -= l.guide;
  // On views wider than 640 the block starts further right by half the extra width, 110 for a
  // width of 860, so that it still begins outside the edge. The addition shrinks with the slide
  // and is 0 at rest.
  const float shift = (banner_slide / 400.0f) * std::max(l.w - 640.0f, 0.0f) / 2.0f;
  name_x = 360 + static_cast<std::int32_t>(banner_slide);
  const float x = static_cast<float>(name_x) + shift;
  c.push_sprite(state.art.title_line, Transform::translation(360 + banner_slide + shift, 404), kHudColor,
                BlendMode::Normal);
  draw_text(state.fonts.text(), c, x, static_cast<float>(name_y - 20), text_a, nullptr, kHudColor);
  draw_text(state.fonts.all[name_font], c, x + 20, static_cast<float>(name_y), text_c, nullptr, kHudColor);
  draw_text(state.fonts.text(), c, x + 144, 408, text_b, nullptr, kHudColor);
  hud::reset_view(c);
}

}  // namespace qn
