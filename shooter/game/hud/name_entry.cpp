// The name entry after a game over whose score reaches the table: three
// characters picked from one row of cells, then the run goes into the table.
#include <cstdio>

#include "shooter/game/hud/draw_util.h"
#include "shooter/game/hud/hud_task.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/text/strip.h"

namespace qn {

using hud::alpha_color;

namespace {

constexpr std::int32_t kCells = 51;
constexpr const char* kRankLabels[8] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH", "8TH"};

bool blank_cell(std::int32_t c) { return c == 26 || c == 37 || c == 48; }

// The cell under a point, or -1. The point is taken into the entry's own
// 640-wide space as it is drawn (offset, then the centring scale), so in an
// HD arena narrower than 640 a click lands on the cell it shows.
std::int32_t cell_at(Vec2 p, const HudLayout& l) {
  const float x = (p.x - (l.w / 2 + l.left - 320 * l.scale)) / l.scale;
  const float y = (p.y - (1 - l.scale) * 240) / l.scale;
  if (!(x >= 116 && x < 524 && y >= 264 && y < 280)) return -1;
  return static_cast<std::int32_t>((x - 116) / 8);
}

std::int32_t cell_of(char ch) {
  for (std::int32_t c = 0; c < kCells; ++c)
    if (kNameCells[c] == ch && !blank_cell(c)) return c;
  return 0;
}

}  // namespace

bool name_cell_allowed(std::int32_t cell, std::int32_t len) {
  if (cell < 0 || cell >= kCells) return false;
  if (len <= 0) return cell <= 47;
  if (len < 3) return true;
  return cell == kCellDelete || cell == kCellEnd;
}

void HudTask::step_name_entry(GameState& state) {
  const std::int32_t n = msg_steps;
  switch (msg_state) {
    case 0: {
      const ScoreTable& table = state.score_tables[0];
      if (state.score < table.entries[kScoreRows - 1].score) {
        state.hud_state_a = 0;
        return;
      }
      std::int32_t rank = 0;
      for (const ScoreEntry& row : table.entries) rank += row.score > state.score ? 1 : 0;
      char buf[48];
      std::snprintf(buf, sizeof buf, "%s: %012u", kRankLabels[rank], static_cast<unsigned>(state.score));
      text_a = buf;
      text_b = "PLEASE ENTER YOUR NAME!";
      text_c = "A-- ";
      text_d = kNameCells;
      name_len = 0;
      cursor = 0;
      name = {};  // nothing from an earlier entry may reach the table
      band_height = backdrop_alpha = text_alpha = 0;
      go(1);
      return;
    }
    case 1:
    case 2:
    case 3: {
      float& factor = msg_state == 1 ? band_height : msg_state == 2 ? backdrop_alpha : text_alpha;
      if (n < 10) {
        factor = static_cast<float>(n) / 10.0f;
      } else {
        factor = 1;
        go(msg_state == 3 ? 10 : msg_state + 1);
      }
      return;
    }
    case 10:
      held_dirs = 0;
      held_steps = 0;
      cursor_shown = 1;
      go(11);
      name_input(state);
      return;
    case 11:
      name_input(state);
      return;
    case 20:
      if (n < 10) {
        text_alpha = backdrop_alpha = 1.0f - static_cast<float>(n) / 10.0f;
      } else {
        text_alpha = backdrop_alpha = 0;
        go(21);
      }
      return;
    case 21:
      if (n < 10) {
        band_height = 1.0f - static_cast<float>(n) / 10.0f;
      } else {
        band_height = 0;
        state.hud_state_a = 0;
        go(0);
      }
      return;
    default:
      return;
  }
}

void HudTask::delete_char() {
  if (name_len <= 0) return;
  text_c[static_cast<std::size_t>(name_len)] = name_len == 3 ? ' ' : '-';
  name_len -= 1;
  char& removed = name[static_cast<std::size_t>(name_len)];
  cursor = cell_of(removed);
  removed = 0;  // a deleted character never reaches the table
}

void HudTask::name_input(GameState& state) {
  const MenuInput& m = state.menu_input;
  const auto device = static_cast<InputDevice>(m.input_device);
  std::uint16_t k = state.key_edges;
  if (device == InputDevice::Touch) k &= static_cast<std::uint16_t>(~key::kShot);  // taps act through clicks

  if (device == InputDevice::Mouse || device == InputDevice::Touch) {
    if (m.scroll_dir == 1) k |= key::kDown;
    if (m.scroll_dir == -1) k |= key::kUp;
    const HudLayout l = hud_layout(state);
    if (device == InputDevice::Mouse && m.pointer_moved && m.pointer_active) {
      const std::int32_t c = cell_at(m.pointer_pos, l);
      if (name_cell_allowed(c, name_len) && !blank_cell(c) && c != cursor) {
        cursor = c;
        play_se(state, 16);
      }
    }
    if (m.back_pressed || m.right_clicked) k |= key::kSlow;
    if (m.clicked) {
      // A blank between the groups is no character, for a click either.
      const std::int32_t c = cell_at(m.click_point, l);
      if (name_cell_allowed(c, name_len) && !blank_cell(c)) cursor = c;
      k |= key::kShot;
    }
  }

  // Held directions repeat from the 32nd step, every 4 steps.
  const auto dirs = static_cast<std::int16_t>(state.keys & 0xF);
  if (dirs == held_dirs) {
    held_steps = static_cast<std::int16_t>(held_steps + 1);
    if (held_steps >= 31 && held_steps % 4 == 0) k |= static_cast<std::uint16_t>(dirs);
  } else {
    held_dirs = dirs;
    held_steps = 0;
  }

  if (k & (key::kRight | key::kDown | key::kLeft | key::kUp)) {
    const std::int32_t dir = (k & (key::kRight | key::kDown)) ? 1 : -1;
    std::int32_t c = cursor;
    for (std::int32_t tries = 0; tries < kCells; ++tries) {
      c = (c + dir + kCells) % kCells;
      if (name_cell_allowed(c, name_len) && !blank_cell(c)) break;
    }
    cursor = c;
    play_se(state, 16);
  } else if ((k & key::kSlow) && !(k & key::kShot)) {
    play_se(state, 12);
    delete_char();
  } else if (k & key::kShot) {
    play_se(state, 12);
    if (cursor == kCellDelete) {
      delete_char();
    } else if (cursor == kCellEnd) {
      end_entry(state);
      return;
    } else {
      // The display takes the stored character too: a click may have moved
      // the cursor since the preview was last drawn.
      const char ch = kNameCells[cursor];
      name[static_cast<std::size_t>(name_len)] = ch;
      text_c[static_cast<std::size_t>(name_len)] = ch;
      name_len += 1;
      if (name_len == 3) cursor = kCellEnd;
    }
  }
  text_c[static_cast<std::size_t>(name_len)] = kNameCells[cursor];
}

void HudTask::end_entry(GameState& state) {
  name[static_cast<std::size_t>(name_len)] = 0;
  text_c.resize(static_cast<std::size_t>(name_len));
  cursor_shown = 0;
  state.entered_name = name;
  if (state.settings.hide_names) {
    for (char& ch : text_c) ch = '*';
  }
  ScoreTable& table = state.score_tables[0];
  insert_score(table, state.score, state.final_frames, state.final_stage, state.dead_count, name, state.arena.width,
               state.arena.height);
  // A failed save is logged there, and the table keeps the row for its next
  // save in the run.
  (void)save_scores(table);
  go(20);
}

void HudTask::draw_name_entry(GameState& state, const HudLayout& l) {
  if (msg_state == 0) return;  // the score did not reach the table
  Canvas& c = state.canvas;
  const std::uint32_t f = state.frame_counter;
  c.offset = {l.w / 2 + l.left - 320 * l.scale, (1 - l.scale) * 240};
  c.scale = l.scale;
  const std::uint32_t color_a = alpha_color(text_alpha, 200, 0xFFC800);
  const std::uint32_t color_b = alpha_color(text_alpha, 128, 0xFFFFFF);

  c.push_sprite(state.art.backdrop, Transform::translation(320, 240), alpha_color(backdrop_alpha, 160, 0),
                BlendMode::Normal);

  // Two bands above and below, the second the first turned about the centre.
  const int n = hud::band_repeats(state, l.w, 768);
  for (int half = 0; half < 2; ++half) {
    for (int k = -n; k <= n; ++k) {
      Transform t = Transform::scaling(1, band_height);
      t.m[6] = 320 - static_cast<float>(f * 2 & 126) + static_cast<float>(k) * 768;
      t.m[7] = 188;
      if (half == 1) {
        t.m[6] -= 320;
        t.m[7] -= 240;
        rotate(t, 3.14159265358979f);
        t.m[6] += 320;
        t.m[7] += 240;
      }
      draw_strip(c, state.art.pack, kStripNameBand, t, canvas_rect(-320, -8, 448, 8), sheet_rect(0, 32, 768, 48),
                 0xC800FF80u);
    }
  }

  if (cursor_shown) {
    const float blink = 1.0f - static_cast<float>(msg_steps & 63) / 63.0f;
    c.push_sprite(state.art.name_cursor, Transform::translation(296 + 16 * static_cast<float>(name_len), 244),
                  alpha_color(blink, 200, 0xFFC800), BlendMode::Normal);
    c.push_sprite(state.art.char_cursor, Transform::translation(116 + 8 * static_cast<float>(cursor), 268),
                  0x6400FF80u, BlendMode::Normal);
  }

  const Fonts& fonts = state.fonts;
  draw_text(fonts.text(), c, 184, 204, text_a, nullptr, color_a);
  draw_text(fonts.small_text(), c, 228, 228, text_b, nullptr, color_b);
  draw_text(fonts.text(), c, 296, 244, text_c, nullptr, color_a);
  draw_text(fonts.small_text(), c, 116, 268, text_d, nullptr, color_b);

  char buf[48];
  if (state.arena.hd) {
    std::snprintf(buf, sizeof buf, "HD SCORES (%dX%d)", static_cast<int>(state.arena.width),
                  static_cast<int>(state.arena.height));
  } else {
    std::snprintf(buf, sizeof buf, "CLASSIC SCORES");
  }
  const std::string table_name = buf;
  draw_text(fonts.small_text(), c, 320 - 4 * static_cast<float>(table_name.size()), 168, table_name, nullptr,
            color_b);
  hud::reset_view(c);
}

}  // namespace qn
