/*
 * Runs the options screen as a scene: enter rebuilds the tab list and loads the rows, step turns
 * input into changes, draw shows the current tab, and leave applies and stores the result. The row
 * values live in the option model inside GameState, while the scene holds the row texts, the fade
 * and slide timers and the flag bits. Pointer, wheel and scroll input is first turned into the
 * same press bits that keys give, so one path below changes the values. Leaving takes two stages:
 * start_exit begins a fade and sets a flag, and step asks for the title scene once that fade has
 * ended.
 */
#include "shooter/game/fn_option/options_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "shooter/game/actor/actors.h"
#include "shooter/game/assets/arena.h"
#include "shooter/game/fn_title/title_scene.h"
#include "shooter/game/settings/game_settings.h"
#include "shooter/game/task/bg_grid.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/task/sine.h"
#include "shooter/game/text/strip.h"
#include "shooter/game/text/text.h"

namespace qn {
namespace {

namespace r = option_row;

constexpr std::uint32_t kSeCursor = 16;
constexpr std::uint32_t kSeConfirm = 12;
constexpr std::uint16_t kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8;
constexpr std::uint16_t kConfirm = 0x100, kCancel = 0x200, kButton3 = 0x800;

// The art pack draws the options band as a 128 x 16 cell repeating along x;
// it sits in the sheet rows between the result band (000) and the name
// entry band (002).
constexpr SheetStrip kStripOptionsBand{"font/strip/001", 0, 16, 16, 32, 128};

bool pointer_device(std::uint8_t d) {
  return d == static_cast<std::uint8_t>(InputDevice::Mouse) || d == static_cast<std::uint8_t>(InputDevice::Touch);
}

// A device fixed in the settings wins over the one the menu input last reported.
std::uint8_t guide_device(const GameState& s) {
  return s.settings.guide_device ? static_cast<std::uint8_t>(*s.settings.guide_device) : s.menu_input.input_device;
}

// True when the 20 extra units for the guide band are wanted. That takes a full-window canvas as
// well as a guide mode that applies to the current device.
bool tall_view(const GameState& s) {
  const std::uint8_t d = guide_device(s);
  return s.canvas.full_window != 0 &&
         (s.settings.input_guide == InputGuideMode::Always ||
          (s.settings.input_guide == InputGuideMode::Touch && d == static_cast<std::uint8_t>(InputDevice::Touch)));
}

// Length without the trailing blanks, so "AB  " gives 2 and a label of blanks gives 0. The right
// arrow is placed and hit-tested from this length.
std::size_t trimmed_length(std::string_view label) {
  const std::size_t end = label.find_last_not_of(' ');
  return end == std::string_view::npos ? 0 : end + 1;
}

}  // namespace

// Characters are 8 units wide. Three names of five letters total 120 with two gaps, so the spacing
// is capped at 16 and the tabs start at 320, 376 and 432. Long names shrink the spacing to no less
// than 8 and then push the start left of 320, which keeps the right edge at 636.
std::vector<float> option_tab_x(const OptionModel& m) {
  const std::size_t n = m.tabs.size();
  std::vector<float> xs;
  float total = 0;
  for (const OptionTab& t : m.tabs) total += 8.0f * static_cast<float>(t.name.size());
  // Taking at least 2 keeps the divisor at 1 or more for a bar of one tab, and stops the unsigned
  // subtraction from wrapping for none.
  const float gaps = static_cast<float>(std::max<std::size_t>(n, 2) - 1);
  const float spacing = std::clamp(std::floor((316.0f - total) / gaps), 8.0f, 16.0f);
  float x = std::min(636.0f - total - spacing * gaps, 320.0f);
  for (const OptionTab& t : m.tabs) {
    xs.push_back(x);
    x += 8.0f * static_cast<float>(t.name.size()) + spacing;
  }
  return xs;
}

// Drawing and hit testing share option_tab_x, so a change to the spacing moves both together.
std::optional<std::size_t> option_tab_at(const OptionModel& m, float x, float y) {
  if (!(y >= 98.0f && y < 118.0f)) return std::nullopt;
  const std::vector<float> xs = option_tab_x(m);
  // Scanning from the right finds the last tab that starts at or before x. A gap therefore belongs
  // to the tab on its left until 4 units before the next name, and the space after the last name
  // belongs to the last tab.
  for (std::size_t i = xs.size(); i-- > 0;) {
    if (x >= xs[i] - 4.0f) return i;
  }
  return std::nullopt;
}

// Rows are 16 units high from y 136, so y 170 gives 34 / 16 and position 2. Points above 136 are
// refused before the cast because a negative float must not become an unsigned index. The result
// is a position within the tab, not a row id, and the row may be disabled.
std::optional<std::size_t> option_row_at(const OptionModel& m, float x, float y) {
  if (x < 312.0f || y < 136.0f || m.current_tab >= m.tabs.size()) return std::nullopt;
  const auto pos = static_cast<std::size_t>((y - 136.0f) / 16.0f);
  if (pos >= m.tabs[m.current_tab].rows.size()) return std::nullopt;
  return pos;
}

OptionsView options_view(const GameState& s) {
  OptionsView v;
  v.height = tall_view(s) ? 500.0f : 480.0f;
  // The width keeps the window's proportions at the chosen height. A logical width of 960 gives
  // 1000 at height 500, while 480 at height 480 is raised to 640.
  v.width = std::max(640.0f, std::max(s.logical_width, 1.0f) / 480.0f * v.height);
  // Our fixed view already centres the 640 layout in the visible span (it
  // runs from (640 - width) / 2), so the layout needs no shift of its own.
  v.offset = 0;
  return v;
}

std::unique_ptr<Scene> new_options_scene() { return std::make_unique<OptionsScene>(); }

bool OptionsScene::enter(GameState& s) {
  // Facts set beforehand are kept when facts_fixed is on.
  if (!facts_fixed) facts = current_display_facts();
  OptionModel& m = s.options;
  // 1.
  s.actors.hit_tests |= 1;
  remove_all_actors(s);
  // 2.
  s.screen_fade.length = 0;
  s.screen_fade.step = 0;
  const AddedTask grid = add_task(s, 0, std::make_unique<BgGridTask>(kGridSpeed, kGridColor), kPriorityScene,
                                  TaskPosition::End);
  // The id is kept so that leave can remove this same task.
  if (grid.added) bg_task = grid.id;
  // 3.
  select_game_mode(m, m.values[r::kGameMode]);
  // 4. Each tab keeps the row it was on.
  std::vector<OptionTab> tabs = collect_option_tabs(s.settings.caps[0], s.settings.caps[1]);
  std::array<std::size_t, kOptionTabs> cursors{};
  std::size_t current = 0;
  // The new tab list may differ from the previous one, so old tabs are matched by name and the
  // selected row by its row id rather than by position. If the old current tab has gone, the first
  // tab is selected.
  for (std::size_t t = 0; t < tabs.size(); ++t) {
    // A tab with no earlier cursor starts on its last row. This relies on a collected tab having
    // at least one row.
    cursors[t] = tabs[t].rows.size() - 1;
    for (std::size_t o = 0; o < m.tabs.size(); ++o) {
      if (m.tabs[o].name != tabs[t].name) continue;
      if (m.cursors[o] < m.tabs[o].rows.size()) {
        const std::uint8_t row = m.tabs[o].rows[m.cursors[o]];
        const auto it = std::find(tabs[t].rows.begin(), tabs[t].rows.end(), row);
        if (it != tabs[t].rows.end()) cursors[t] = static_cast<std::size_t>(it - tabs[t].rows.begin());
      }
      if (o == m.current_tab) current = t;
    }
  }
  m.tabs = std::move(tabs);
  m.cursors = cursors;
  m.current_tab = current;
  // 5-7.
  load_settings_rows(s, facts);
  // The texts are built from the model, so the rows must be loaded before this call.
  rebuild_row_texts(texts, s, facts);
  refresh_size_rows(texts, s, facts);
  // These remember what the texts were built from. The step compares against them and rebuilds
  // just the rows that a change affects.
  pad_style_seen = static_cast<std::uint8_t>(pad_style_for(s.settings.pad_names, static_cast<PadStyle>(s.pad_style)));
  detected_style_seen = s.pad_style;
  window_pixels = s.window_pixels;
  size_known = true;
  // 8, 9.
  flags = 0;
  // The first step takes this below zero and so wraps it to 255, which starts the pulse at full
  // strength.
  cursor_alpha = 0;
  slide_steps = 0;
  start_fade(s.screen_fade, {0, 0, 0, 255}, {0, 0, 0, 0}, 60);
  return true;
}

void OptionsScene::leave(GameState& s) {
  // The values must reach the game state before the saves below write it out.
  apply_options(s);
  save_option_section(s);
  save_game_settings(s.settings, s.settings_store);
  save_arena(s);  // writes qn-vode.ini once, with the settings above
  if (bg_task) {
    // The task is looked up by id because its index may have shifted since it was added.
    const std::size_t i = s.tasks[0].find(*bg_task);
    if (i < s.tasks[0].size()) remove_task_at(s, 0, i);
  }
}

// The step returns early while the fade runs, so no further input is handled after this. The scene
// change itself waits for the flag set here.
void OptionsScene::start_exit(GameState& s) {
  s.audio.fade(kMusicVoice, 1.0f, 0.0f, 1.0f, 1);
  start_fade(s.screen_fade, {0, 0, 0, 0}, {0, 0, 0, 255}, 60);
  flags |= kOptionsLeaving;
  play_se(s, kSeConfirm);
}

// Restarts the 12-step slide in which draw moves the rows in from the side given by dir, and shows
// the cursor line at full strength.
void OptionsScene::tab_changed(GameState& s, float dir) {
  slide_dir = dir;
  cursor_alpha = 255;
  slide_steps = 12;
  play_se(s, kSeCursor);
}

// Moves a value by one and carries out its side effects. Values stop at the ends instead of
// wrapping: with five choices, raising value 4 clamps back to 4 and returns false with no sound
// and no other effect.
bool OptionsScene::change_value(GameState& s, std::size_t row, int dir) {
  OptionModel& m = s.options;
  const std::int32_t count = option_value_count(m, row);
  const std::int16_t old = m.values[row];
  const std::int32_t next = std::clamp<std::int32_t>(old + dir, 0, std::max(count - 1, 0));
  if (next == old) return false;
  m.values[row] = static_cast<std::int16_t>(next);
  switch (row) {
    case r::kBgmVolume:
      // The first change of this volume starts the music so the new level can be heard. The flag
      // stops later changes from restarting the track.
      if ((flags & kOptionsPreview) == 0 && s.music) {
        s.audio.play_music(kMusicVoice, *s.music, true, 1.0f);
        flags |= kOptionsPreview;
      }
      s.bgm_volume = option_volume(m.values[row]);
      s.audio.set_group_volume(s.bgm_volume, 1);
      break;
    case r::kSeVolume:
      s.se_volume = option_volume(m.values[row]);
      s.audio.set_group_volume(s.se_volume, 0);
      break;
    case r::kGameMode: select_game_mode(m, m.values[row]); break;
    case r::kStartTime:
      // Start time and ships may not both be 0. The row just changed keeps its 0 and the other one
      // is moved to 1; the ships case below mirrors this.
      if (m.values[row] == 0 && m.values[r::kShips] == 0) m.values[r::kShips] = 1;
      break;
    case r::kShips:
      if (m.values[row] == 0 && m.values[r::kStartTime] == 0) m.values[r::kStartTime] = 1;
      break;
    case r::kWindowMode:
    case r::kAspect:
      apply_option_row(s, row, m.values[row], facts);
      // Both of these rows alter what the size rows show, so their texts are refreshed after the
      // new value is applied.
      refresh_size_rows(texts, s, facts);
      break;
    default:
      // The range test depends on the row constants staying in order from kResolution to
      // kButtonNames.
      if (row == r::kArena || (row >= r::kResolution && row <= r::kButtonNames)) {
        apply_option_row(s, row, m.values[row], facts);
      }
      break;
  }
  // Custom rows show their value as text, which must be built again. Inline rows keep their text,
  // since draw marks the choice by moving a box along it.
  if (kOptionRowTable[row].kind == OptionKind::Custom) {
    value_row_text(texts, s, row, facts);
    // Read after the switch, so a change of game mode stores into the newly selected mode's
    // preset. The four rows copied must stay consecutive from kStartTime.
    const std::size_t mode = static_cast<std::size_t>(std::clamp<int>(m.values[r::kGameMode], 0, 4));
    for (std::size_t i = 0; i < 4; ++i) {
      m.presets[mode][i] = m.values[r::kStartTime + i];
      value_row_text(texts, s, r::kStartTime + i, facts);
    }
    if (row == r::kButtonNames) {
      for (std::size_t p = r::kPadFirst; p <= r::kPadLast; ++p) binding_row_text(texts, s, p);
    }
  }
  play_se(s, kSeConfirm);
  return true;
}

// Reads held buttons rather than presses, and runs each step while a binding row is selected. Key
// rows look at keys alone and pad rows at pads alone. The latch makes one press count once: it is
// set on a capture and cleared when nothing relevant is held.
void OptionsScene::capture(GameState& s, std::size_t row) {
  const PlatformInput& in = s.input.snapshot;
  std::optional<std::int16_t> v;
  if (is_key_row(row)) {
    // Values 0 to 7 stand for key positions 12 to 19, and the lowest held key wins.
    for (std::int16_t k = 0; k < 8 && !v; ++k) {
      if (in.keys[static_cast<std::size_t>(12 + k)] != 0) v = k;
    }
  } else {
    bool back = false;
    // This button on any pad clears the binding, so it is tested before the bindable ones and
    // gives value 0.
    for (const PadInput& p : in.pads) back = back || (p.buttons & (1u << 6)) != 0;
    if (back) {
      v = 0;
    } else {
      for (const PadInput& p : in.pads) {
        for (std::size_t i = 0; i < kPadValueCodes.size() && !v; ++i) {
          // Stored one higher than the index because 0 means unbound.
          if (p.buttons & (1u << kPadValueCodes[i])) v = static_cast<std::int16_t>(i + 1);
        }
        if (v) break;
      }
    }
  }
  if (!v) {
    flags &= ~kOptionsLatch;
    return;
  }
  if (flags & kOptionsLatch) return;
  flags |= kOptionsLatch;
  play_se(s, kSeConfirm);
  // Choosing the value already bound still plays the sound and sets the latch, but leaves the
  // tables alone.
  if (*v == s.options.values[row]) return;
  const OptionRow& def = kOptionRowTable[row];
  if (is_key_row(row)) {
    s.options.values[row] = *v;
    // For key rows step_x holds the slot in the key table.
    s.key_table[def.step_x] = static_cast<std::uint8_t>(12 + *v);
    binding_row_text(texts, s, row);
  } else {
    const std::optional<std::uint8_t> code =
        *v == 0 ? std::nullopt : std::optional<std::uint8_t>(kPadValueCodes[static_cast<std::size_t>(*v - 1)]);
    // For pad rows step_x packs two indices in base 3, so 7 means 2 and 1.
    set_pad_binding(s, static_cast<std::uint8_t>(def.step_x / 3), static_cast<std::uint8_t>(def.step_x % 3), code);
    for (std::size_t p = r::kPadFirst; p <= r::kPadLast; ++p) binding_row_text(texts, s, p);
  }
}

// Timers and texts are brought up to date first, even during a fade. After that come tab steps,
// then pointer input, then the keys, with early returns so that a step ends after the action it
// has carried out.
void OptionsScene::step(GameState& s) {
  OptionModel& m = s.options;
  const MenuInput& mi = s.menu_input;
  // 1.
  const int alpha = static_cast<int>(cursor_alpha) - 4;
  cursor_alpha = static_cast<std::uint16_t>(alpha <= 0 ? 255 : alpha);
  if (slide_steps > 0) --slide_steps;
  // 2.
  const auto style = static_cast<std::uint8_t>(pad_style_for(s.settings.pad_names, static_cast<PadStyle>(s.pad_style)));
  // The style in use and the detected style are tracked apart, because a fixed name setting can
  // keep the first unchanged while the second moves.
  if (style != pad_style_seen) {
    for (std::size_t p = r::kPadFirst; p <= r::kPadLast; ++p) binding_row_text(texts, s, p);
    pad_style_seen = style;
  }
  if (s.pad_style != detected_style_seen) {
    value_row_text(texts, s, r::kButtonNames, facts);
    detected_style_seen = s.pad_style;
  }
  if (!size_known || window_pixels.width != s.window_pixels.width || window_pixels.height != s.window_pixels.height) {
    window_pixels = s.window_pixels;
    size_known = true;
    value_row_text(texts, s, r::kRenderScale, facts);
  }
  // 3, 4.
  if (s.screen_fade.length != 0) return;
  // Reached after the exit fade has finished, so the scene is swapped behind a black screen.
  if (flags & kOptionsLeaving) {
    request_scene(s, new_title_scene());
    return;
  }
  if (m.tabs.empty()) return;
  const std::size_t tab_count = m.tabs.size();
  std::uint16_t presses = s.key_edges;
  // For mouse and touch the confirm and cancel bits are dropped here; clicks are given their
  // meaning from their position further down.
  if (pointer_device(mi.input_device)) presses &= static_cast<std::uint16_t>(~(kConfirm | kCancel | kButton3));
  const std::size_t before = m.current_tab;
  bool tab_step = false;
  // 5.
  std::size_t row = current_option_row(s);
  // On a pad row a step of kind 3 is ignored, and on a key row a step of kind 1, so that the press
  // can reach capture instead of switching tabs.
  if (mi.step_dir != 0 && !(is_pad_row(row) && mi.step_kind == 3) && !(is_key_row(row) && mi.step_kind == 1)) {
    const auto n = static_cast<std::int64_t>(tab_count);
    // The double remainder keeps the result in range for negative steps: from tab 0 of 4, a step
    // of -1 gives -1, then 3.
    m.current_tab = static_cast<std::size_t>(((static_cast<std::int64_t>(m.current_tab) + mi.step_dir) % n + n) % n);
    // With a single tab the step lands where it began, so there is no slide or sound, yet the
    // input still counts as used.
    if (m.current_tab != before) tab_changed(s, static_cast<float>(mi.step_dir));
    tab_step = true;
  } else if (mi.pointer_active && mi.wheel_delta != 0 && mi.pointer_pos.y >= 98.0f && mi.pointer_pos.y < 118.0f) {
    // 6.
    const bool next = mi.wheel_delta < 0;
    m.current_tab = next ? (m.current_tab + 1) % tab_count : (m.current_tab + tab_count - 1) % tab_count;
    if (m.current_tab != before) tab_changed(s, next ? 1.0f : -1.0f);
    tab_step = true;
  }
  if (!tab_step) {
    // 7.
    if (mi.start_pressed || (mi.back_pressed && !is_binding_row(row))) {
      start_exit(s);
      return;
    }
    // 8.
    const float off = options_view(s).offset;
    const std::vector<std::uint8_t>& rows = m.tabs[m.current_tab].rows;
    std::size_t& cursor = m.cursors[m.current_tab];
    // Takes raw points and subtracts the view offset itself, so callers must not pass a shifted
    // point.
    const auto enabled_at = [&](Vec2 p) -> std::optional<std::size_t> {
      const auto pos = option_row_at(m, p.x - off, p.y);
      if (pos && m.enabled[rows[*pos]]) return pos;
      return std::nullopt;
    };
    const auto value_at = [&](Vec2 p) -> std::optional<std::size_t> {
      const auto pos = enabled_at(p);
      if (pos && is_value_row(rows[*pos])) return pos;
      return std::nullopt;
    };
    // Hovering selects a row just when the mouse has moved; otherwise a resting pointer would undo
    // each cursor move made with the keys.
    if (mi.pointer_active && mi.pointer_moved && mi.input_device == static_cast<std::uint8_t>(InputDevice::Mouse)) {
      if (const auto pos = enabled_at(mi.pointer_pos); pos && *pos != cursor) {
        cursor = *pos;
        cursor_alpha = 255;
        play_se(s, kSeCursor);
      }
    }
    if (mi.scroll_dir != 0) {
      // Scrolling over a value row changes that value, and anywhere else it moves the cursor.
      if (const auto pos = mi.pointer_active ? value_at(mi.pointer_pos) : std::nullopt) {
        cursor = *pos;
        presses |= mi.scroll_dir < 0 ? kRight : kLeft;
      } else {
        presses |= mi.scroll_dir < 0 ? kUp : kDown;
      }
    } else if (mi.right_clicked) {
      if (const auto pos = value_at(mi.mouse_point)) {
        cursor = *pos;
        cursor_alpha = 255;
        // A right click lowers the value, going through the same path as the left key.
        presses |= kLeft;
      }
    } else if (mi.clicked) {
      const Vec2 p{mi.click_point.x - off, mi.click_point.y};
      if (const auto t = option_tab_at(m, p.x, p.y)) {
        // A click on the tab already shown is swallowed without effect.
        if (*t != m.current_tab) {
          const float dir = *t > m.current_tab ? 1.0f : -1.0f;
          m.current_tab = *t;
          tab_changed(s, dir);
        }
      } else if (const auto pos = enabled_at(mi.click_point)) {
        cursor = *pos;
        cursor_alpha = 255;
        const std::size_t hit = rows[*pos];
        const OptionRow& def = kOptionRowTable[hit];
        if (def.kind == OptionKind::Action) {
          presses |= kConfirm;
        } else if (is_value_row(hit)) {
          bool increase = false;
          // This zone surrounds the left arrow that draw puts at x 456, with 2 units to spare on
          // either side. The next test starts 2 units before the right arrow. Both must move
          // together with the drawing code.
          if (def.kind == OptionKind::Inline && p.x >= 454.0f && p.x < 466.0f) {
            increase = false;
          } else if (def.kind == OptionKind::Inline && p.x >= 8.0f * static_cast<float>(trimmed_length(def.label)) + 326.0f) {
            increase = true;
          } else {
            const float step = def.kind == OptionKind::Inline ? static_cast<float>(def.step_x * std::max<int>(m.values[hit], 0)) : 0.0f;
            // Away from the arrows, the click is compared with the middle of the highlight box.
            // With offset 0, step 40, value 2 and width 32 the middle is 464 + 80 + 16 = 560, so a
            // click at 560 or beyond raises the value.
            const float middle = 464.0f + def.value_offset + step + m.widths[hit] / 2.0f;
            increase = p.x >= middle;
          }
          presses |= increase ? kRight : kLeft;
        }
      }
    }
  }
  // 9.
  if (m.current_tab != before) return;
  // The row is read again because hover, scroll or click may have moved the cursor since the start
  // of the step.
  const std::vector<std::uint8_t>& rows = m.tabs[m.current_tab].rows;
  std::size_t& cursor = m.cursors[m.current_tab];
  if (cursor >= rows.size()) cursor = rows.size() - 1;
  row = rows[cursor];
  // 10.
  if (presses & (kUp | kDown)) {
    const int dir = (presses & kUp) ? -1 : 1;
    const std::size_t n = rows.size();
    std::size_t c = cursor;
    for (std::size_t i = 0; i < n; ++i) {
      // Adding n to the direction keeps the cast from seeing a negative number: going up from 0 in
      // five rows gives (0 + 5 + 4) % 5 = 4. Disabled rows are passed over, and if none is enabled
      // the n tries end on the starting row.
      c = (c + n + static_cast<std::size_t>(dir + static_cast<int>(n))) % n;
      if (m.enabled[rows[c]]) break;
    }
    cursor = c;
    cursor_alpha = 255;
    // Without the latch, the key or button held to reach a binding row would at once be captured
    // as its new binding.
    flags |= kOptionsLatch;
    play_se(s, kSeCursor);
    return;
  }
  // 11.
  if ((presses & kCancel) && !is_binding_row(row)) {
    start_exit(s);
    return;
  }
  const OptionKind kind = kOptionRowTable[row].kind;
  // 12.
  if (kind == OptionKind::Inline || kind == OptionKind::Custom) {
    if (presses & kLeft) {
      change_value(s, row, -1);
    } else if (presses & kRight) {
      change_value(s, row, +1);
    }
    // Value rows end here, so confirm has no effect on them.
    return;
  }
  // 13.
  if (kind == OptionKind::KeyBinding || kind == OptionKind::PadBinding) {
    capture(s, row);
    return;
  }
  // 14.
  if (presses & (kConfirm | kButton3)) {
    if (row == r::kResetKeys) {
      reset_key_mouse_defaults(s, texts, facts);
      play_se(s, kSeConfirm);
    } else if (row == r::kResetPad) {
      reset_pad_defaults(s, texts, facts);
      play_se(s, kSeConfirm);
    } else if (row == r::kExit) {
      start_exit(s);
    }
  }
}

// Reads the state that step prepared and changes no option values. The rows use the 640-wide
// layout, while the band at the bottom spans the whole view.
void OptionsScene::draw(GameState& s) {
  Canvas& c = s.canvas;
  const Font& font = s.fonts.small_text();
  const OptionModel& m = s.options;
  // 1.
  s.guide_mode = 2;
  const OptionsView view = options_view(s);
  // 2.
  {
    // The angle grows by 3 a frame and wraps at 1024, so a turn takes about 341 frames.
    const std::int32_t a = static_cast<std::int32_t>(3u * s.frame_counter & 1023u);
    const float cs = cosine(a) * 65.0f, sn = sine(a) * 65.0f;
    c.push_sprite(s.art.hexagon, Transform{{cs, sn, 0, -sn, cs, 0, 300, 320, 1}}, 0x6400FF80u, BlendMode::Normal);
  }
  // 3.
  c.offset = {view.offset, 0};
  if (!m.tabs.empty() && m.current_tab < m.tabs.size()) {
    // 4.
    const std::vector<float> xs = option_tab_x(m);
    for (std::size_t i = 0; i < m.tabs.size(); ++i) {
      const float x = xs[i], w = 8.0f * static_cast<float>(m.tabs[i].name.size());
      if (i == m.current_tab) {
        // The box reaches 4 units past the name on both sides, which matches the margin in
        // option_tab_at.
        const std::array<Vec2, 4> quad{{{x - 4, 101}, {x + w + 4, 101}, {x - 4, 115}, {x + w + 4, 115}}};
        c.push_shape(Topology::TriangleStrip, Transform::identity(), quad, 0x5000FF80u, BlendMode::Normal);
        const std::array<Vec2, 2> line{{{x - 4, 117}, {x + w + 4, 117}}};
        c.push_shape(Topology::LineList, Transform::identity(), line, 0xC0FFDD00u, BlendMode::Normal);
      }
      draw_text(font, c, x, 104, m.tabs[i].name, nullptr, i == m.current_tab ? 0xE0FFFFFFu : 0x6080FFC0u);
    }
    // 5.
    const std::uint8_t device = guide_device(s);
    // Stays empty for a mouse, so no hint is drawn then.
    std::string_view hint;
    if (device == static_cast<std::uint8_t>(InputDevice::Keyboard)) hint = "Q / E : SWITCH TAB";
    if (device == static_cast<std::uint8_t>(InputDevice::Gamepad)) hint = "LB / RB : SWITCH TAB";
    if (device == static_cast<std::uint8_t>(InputDevice::Touch)) hint = "TAP OR SWIPE : SWITCH TAB";
    if (!hint.empty()) draw_text(font, c, 320, 124, hint, nullptr, 0x5080FFC0u);
    // 6.
    const float k = static_cast<float>(slide_steps) / 12.0f;
    const float f = 1.0f - k;
    // The shift eases out with the square of the time left: 48 units at 12 steps, 12 units at 6
    // and none at 0. Meanwhile f rises from 0 to 1 and fades the rows in.
    const float dx = std::trunc(slide_dir * 48.0f * k * k);
    const std::vector<std::uint8_t>& rows = m.tabs[m.current_tab].rows;
    const std::size_t cursor = std::min(m.cursors[m.current_tab], rows.size() - 1);
    const auto a = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::trunc(v), 0.0f, 255.0f)); };
    const bool pointer = pointer_device(device);
    for (std::size_t j = 0; j < rows.size(); ++j) {
      const std::size_t row = rows[j];
      const OptionRow& def = kOptionRowTable[row];
      const float y = 140.0f + 16.0f * static_cast<float>(j);
      if (is_value_row(row) && m.enabled[row]) {
        const std::int32_t count = option_value_count(m, row);
        const float step = def.kind == OptionKind::Inline ? static_cast<float>(def.step_x) : 0.0f;
        // The click test in step works out the same box position without the slide, so the two
        // formulas have to agree.
        const float x0 = 464.0f + def.value_offset + step * static_cast<float>(std::clamp<std::int32_t>(m.values[row], 0, count - 1)) + dx;
        const float x1 = x0 + m.widths[row];
        const std::array<Vec2, 4> quad{{{x0, y}, {x1, y}, {x0, y + 8}, {x1, y + 8}}};
        c.push_shape(Topology::TriangleStrip, Transform::identity(), quad, a(100 * f) << 24 | 0x00FF80u, BlendMode::Normal);
      }
      if (j == cursor) {
        // The cursor line lies 8 units below the top of the text and is as long as the full text,
        // trailing blanks included.
        const float ly = 148.0f + 16.0f * static_cast<float>(j);
        const std::array<Vec2, 2> line{{{320 + dx, ly}, {320 + dx + 8.0f * static_cast<float>(texts[row].size()), ly}}};
        c.push_shape(Topology::LineList, Transform::identity(), line, static_cast<std::uint32_t>(cursor_alpha) << 24 | 0xFFDD00u,
                     BlendMode::Normal);
      }
      draw_text(font, c, 320 + dx, std::trunc(y), texts[row], nullptr, a(128 * f) << 24 | 0xFFFFFFu);
      if (pointer && def.kind == OptionKind::Inline && m.enabled[row]) {
        const std::uint32_t col = a(192 * f) << 24 | 0xFFDD00u;
        // An arrow is shown just when a step in its direction is possible.
        if (m.values[row] > 0) draw_text(font, c, 456 + dx, y, "<", nullptr, col);
        if (m.values[row] < def.count - 1) {
          draw_text(font, c, 8.0f * static_cast<float>(trimmed_length(def.label)) + 328 + dx, y, ">", nullptr, col);
        }
      }
    }
  }
  // 7.
  c.offset = {0, 0};
  const float left = (640.0f - view.width) / 2.0f;
  // The scroll wraps at 128, the width of the repeating cell, so the jump back after 64 frames
  // cannot be seen.
  const int p = static_cast<int>((2u * s.frame_counter) % 128u);
  // "At least 640 wide" is the game's logical width: narrower windows show
  // the 640 layout with room above and below.
  const float bottom = s.logical_width >= 640.0f
                           ? view.height
                           : (view.height + 640.0f * 480.0f / std::max(s.logical_width, 1.0f)) / 2.0f;
  // The band sits 20 units higher in the 500-high view. For a logical width of 480 at height 480,
  // the bottom is (480 + 640) / 2 = 560 and the centre 530.
  const float centre = bottom - (view.height > 480.0f ? 50.0f : 30.0f);
  // Starts at the last strip edge at or left of the visible span, so the first strip covers the
  // left border. With left -180 and p 10 that is -778, and the next strip follows at -10.
  for (float x = std::floor((left + static_cast<float>(p)) / 768.0f) * 768.0f - static_cast<float>(p); x < left + view.width;
       x += 768.0f) {
    draw_strip(c, s.art.pack, kStripOptionsBand, Transform::translation(x, centre), canvas_rect(0, -8, 768, 8),
               sheet_rect(0, 16, 768, 32), 0xC800FF80u);
  }
}

}  // namespace qn
