// Layer-by-layer drawing of the actors, with hit flashes and damage tints,
// and the hit rectangles that the next step's hit tests read.
#include <algorithm>

#include "engine/core/check.h"
#include "shooter/game/actor/actors.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/actor/text_sprite.h"

namespace qn {
namespace {

constexpr std::uint32_t kFlashColor = 0xFF80FFFF;
constexpr std::uint32_t kDamageTint = 0xFFFF4000;

std::optional<std::int32_t> trunc_i32(float v) {
  // The lower bound is the next float below -2^31, so -2^31 itself still passes. NaN fails both
  // comparisons, and the negated test turns it into nullopt as well.
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

void draw_pat(GameState& state, std::uint8_t sheet, std::uint16_t id, const Transform& t,
              std::uint32_t color, BlendMode blend) {
  const PatSprite* p = find_pat(state.sheet_sprites, sheet, id);
  if (p == nullptr || p->empty) return;
  if (p->found == 1) {
    if (p->special) {
      state.canvas.push_sprite_clipped(p->sprite, t, ClipRect{p->sub_rect[0], p->sub_rect[1], p->sub_rect[2], p->sub_rect[3]},
                                       color, blend);
    } else {
      state.canvas.push_sprite(p->sprite, t, color, blend);
    }
  }
  // The overlay is pushed after the main picture so that it lies on top, and it is drawn even when
  // the main picture was not found.
  if (p->overlay_found) state.canvas.push_sprite(p->overlay, t, color, blend);
}

}  // namespace

void draw_actor_sprite(GameState& state, const Sprite& sprite, const Transform& t,
                       std::uint32_t color, BlendMode blend) {
  switch (sprite.tag) {
    case SpriteTag::Null:
      return;
    case SpriteTag::Pat:
      draw_pat(state, sprite.sheet, sprite.value, t, color, blend);
      return;
    case SpriteTag::Anm: {
      if (sprite.value >= state.actors.anims.size()) return;
      const AnimSlot& s = state.actors.anims[sprite.value];
      if (s.has_frame) draw_pat(state, s.sheet, s.pattern, t, color, blend);
      // The step comes after the draw, so the current picture is shown before the script moves on.
      // It runs once per call: drawing an actor twice in a frame advances its animation twice.
      step_anim(state, sprite.value);
      return;
    }
    case SpriteTag::Shockwave:
      if ((color >> 24) != 0) state.canvas.push_sprite(state.art.shockwave, t, color, blend);
      return;
    case SpriteTag::Laser: {
      if ((color >> 24) == 0) return;
      const AimRecord& aim = state.spawn.aim;
      const Vec2 pts[3] = {{aim.cone_a[0], aim.cone_a[1]}, {aim.cone_b[0], aim.cone_b[1]}, {aim.cone_c[0], aim.cone_c[1]}};
      // The filled strip gets an eighth of the alpha (0xFF becomes 0x1F) under an outline in the
      // full colour.
      const std::uint32_t faint = (color & 0x00FFFFFFu) | (((color >> 24) >> 3) << 24);
      state.canvas.push_shape(Topology::TriangleStrip, t, pts, faint, blend);
      state.canvas.push_shape(Topology::LineStrip, t, pts, color, blend);
      return;
    }
    case SpriteTag::Text: {
      const std::size_t n = static_cast<std::uint8_t>(sprite.value);
      if (n >= state.actor_texts.size()) return;
      const ActorText& text = state.actor_texts[n];
      draw_actor_text(state, text, t.tx(), t.ty(), color, blend);
      return;
    }
  }
}

// Counts down the current picture and, when its time is up, reads the script from there. A script
// is a row of pairs, picture and duration, mixed with -1 (stop) and -2, target, count (jump back).
// A frames_left of 0 or less freezes the slot on its picture.
void step_anim(GameState& state, std::uint16_t anim_slot) {
  if (state.running != 1) return;
  AnimSlot& s = state.actors.anim(anim_slot);
  if (s.active != 1 || s.frames_left <= 0 || s.script == nullptr) return;
  s.frames_left = static_cast<std::int16_t>(s.frames_left - 1);
  if (s.frames_left > 0) return;
  const std::int16_t* w = s.script->words;
  const std::size_t len = s.script->length;
  // position points at the pair now showing, so the next word to read is two further on.
  std::size_t i = s.position + 2;
  while (i < len) {
    const std::int16_t word = w[i];
    if (word == -1) {
      // frames_left is already 0 here, so later calls return early and the last picture stays.
      s.position = static_cast<std::uint32_t>(i);
      return;
    }
    if (word == -2) {
      if (i + 1 >= len) {  // a marker without a target ends the script
        i = len;
        break;
      }
      const std::size_t target = static_cast<std::uint16_t>(w[i + 1]);
      const std::int16_t count = i + 2 < len ? w[i + 2] : -1;
      // A loop_count of 0 means that no loop is running. With count 3 the first arrival stores 3
      // and jumps, the next two lower it to 2 and 1 and jump, and the fourth resets it to 0 and
      // goes past the marker: three jumps, four plays. A count of -1 jumps without end.
      if (s.loop_count == 0) {
        s.loop_count = count;
        i = target;
      } else if (s.loop_count == 1) {
        s.loop_count = 0;
        i += 3;
      } else if (s.loop_count == -1) {
        i = target;
      } else {
        s.loop_count = static_cast<std::int16_t>(s.loop_count - 1);
        i = target;
      }
      continue;
    }
    s.position = static_cast<std::uint32_t>(i);
    s.has_frame = 1;
    s.pattern = static_cast<std::uint16_t>(word);
    s.sheet = s.script->sheet;
    // A last picture without a duration gets -1, which holds it for good.
    s.frames_left = i + 1 < len ? w[i + 1] : static_cast<std::int16_t>(-1);
    return;
  }
  s.position = static_cast<std::uint32_t>(i);
}

// Writes the actor's hit_id into the grid cells that its picture covers. Sprites other than
// pictures and animations paint nothing. For an animation the pattern is read after the draw has
// stepped it, so it can already be the next picture.
void paint_hit_rect(GameState& state, std::uint16_t slot) {
  ActorPool& pool = state.actors;
  const Actor& a = pool.at(slot);
  std::uint8_t sheet = 0;
  std::uint16_t id = 0;
  if (a.sprite.tag == SpriteTag::Pat) {
    sheet = a.sprite.sheet;
    id = a.sprite.value;
  } else if (a.sprite.tag == SpriteTag::Anm) {
    if (a.sprite.value >= pool.anims.size()) return;
    const AnimSlot& s = pool.anims[a.sprite.value];
    if (!s.has_frame) return;
    sheet = s.sheet;
    id = s.pattern;
  } else {
    return;
  }
  const PatSprite* p = find_pat(state.sheet_sprites, sheet, id);
  if (p == nullptr) return;
  const auto xi = trunc_i32(a.screen.tx());
  const auto yi = trunc_i32(a.screen.ty());
  if (!xi || !yi) return;
  // 64-bit arithmetic keeps the subtraction and the cell ends from overflowing for positions near
  // the int32 limits.
  const std::int64_t hw = p->half_w, hh = p->half_h;
  const std::uint32_t shift = pool.grid_shift;
  // With x 100, half width 16 and shift 3, cx is 84 >> 3 = 10 and x_end is 10 + 2 * 2 = 14, so
  // columns 10 to 13 are painted. The shift rounds negative positions down, and the loops clip
  // them to 0.
  const std::int64_t cx = (static_cast<std::int64_t>(*xi) - hw) >> shift;
  const std::int64_t cy = (static_cast<std::int64_t>(*yi) - hh) >> shift;
  const std::int64_t x_end = std::min<std::int64_t>(cx + 2 * (hw >> shift), pool.grid_width);
  const std::int64_t y_end = std::min<std::int64_t>(cy + 2 * (hh >> shift), pool.grid_height);
  for (std::int64_t y = std::max<std::int64_t>(cy, 0); y < y_end; ++y) {
    for (std::int64_t x = std::max<std::int64_t>(cx, 0); x < x_end; ++x) {
      // Cells are stored row by row. A later actor overwrites an earlier one, so the id that stays
      // is that of the actor drawn last.
      pool.grid[static_cast<std::size_t>(y * pool.grid_width + x)] = a.hit_id;
    }
  }
}

void draw_actors(GameState& state, std::span<const DrawOverride> overrides) {
  ActorPool& pool = state.actors;
  // The grid is rebuilt on each call; without the clearing, ids from the previous draw would
  // remain in it.
  std::fill(pool.grid.begin(), pool.grid.end(), 0);
  Canvas& canvas = state.canvas;
  const bool blink = pool.at(0).low_hit_points != 0;
  for (std::size_t layer = 0; layer < kDrawLayers; ++layer) {
    for (std::uint16_t slot = pool.draw_heads[layer]; slot != kNoSlot;) {
      bool overridden = false;
      for (const DrawOverride& o : overrides) {
        if (o.slot == slot) {
          canvas.offset = Vec2{o.x, o.y};
          canvas.scale = 1.0f;
          overridden = true;
          break;
        }
      }
      Actor& a = pool.at(slot);
      const std::uint32_t id_part = static_cast<std::uint32_t>((slot + 1) & 0xFFFF) * 37190065u;
      const std::uint32_t age_part = (state.frame_counter - a.age) * 32229995u;
      // While age rises in step with frame_counter their difference is constant, so an actor keeps
      // its group from frame to frame, and a new actor in the same slot gets another one. The
      // lowest bit is set so that a group is never 0, the value restored after the actor.
      canvas.group = ((id_part ^ age_part) & 0x3FFFFFEu) | 1u;
      canvas.counter = 0;
      const Sprite sprite = a.sprite;
      const Transform screen = a.screen;
      if (a.flags & kFlagAdditive) {
        draw_actor_sprite(state, sprite, screen, a.color, BlendMode::Additive);
      } else if (a.hit_points < 0) {
        // Both passes step the animation: a flashed actor's runs at twice the pace.
        draw_actor_sprite(state, sprite, screen, a.color, BlendMode::Normal);
        draw_actor_sprite(state, sprite, screen, kFlashColor, BlendMode::Additive);
        Actor& b = pool.at(slot);
        // A negative hit_points asks for the flash, and turning the sign back limits it to one
        // draw. Additive actors take the branch above and keep their sign.
        b.hit_points = -b.hit_points;
      } else if (a.hit_points <= a.low_hit_points && blink) {
        draw_actor_sprite(state, sprite, screen, kDamageTint, BlendMode::Normal);
      } else {
        draw_actor_sprite(state, sprite, screen, a.color, BlendMode::Normal);
      }
      if (pool.at(slot).team & kTeamPaints) paint_hit_rect(state, slot);
      canvas.group = 0;
      canvas.counter = 0;
      if (overridden) {
        canvas.offset = Vec2{0.0f, 0.0f};
        canvas.scale = 1.0f;
      }
      slot = pool.at(slot).draw_next;
    }
  }
}

void lerp_color(Actor& actor, std::uint32_t from, std::uint32_t to, std::int32_t step,
                std::int32_t steps) {
  // steps 0 is outside the domain: the colour jumps to `to`.
  if (steps == 0) {
    actor.color = to;
    return;
  }
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::int32_t f = static_cast<std::int32_t>((from >> shift) & 0xFF);
    const std::int32_t t = static_cast<std::int32_t>((to >> shift) & 0xFF);
    // The division truncates toward zero: from 0 to 255 at step 1 of 4 gives 63, from 255 to 0
    // gives 192. A step between 0 and steps keeps v within 0 to 255; outside that range the mask
    // below would wrap it.
    const std::int32_t v = f + static_cast<std::int32_t>(static_cast<std::int64_t>(step) * (t - f) / steps);
    out |= (static_cast<std::uint32_t>(v) & 0xFFu) << shift;
  }
  actor.color = out;
}

}  // namespace qn
