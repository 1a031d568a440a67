/*
 * Moves the option rows' values between the profile, the live settings and the text shown for
 * them. Loading reads the Option section, clamps what it finds, reads the key strings and ends in
 * apply_options, which pushes volumes, flag bits and the rule key into the game state. Display,
 * mouse, touch and pad settings take another path: load_settings_rows turns them into row indices
 * and apply_option_row turns an index back into a setting. Both paths meet in OptionModel::values,
 * from which the row texts are built, so values must be current before a text is rebuilt.
 */
#include "shooter/game/fn_option/option_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/gfx/scale/viewport.h"
#include "engine/platform/sdl/display_info.h"
#include "shooter/game/input/key_config.h"
#include "shooter/game/profile/profile.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/settings/game_settings.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

namespace r = option_row;

// Indexed by the game mode row's value; entry 4, CUSTOM, goes with presets[4], which loading and
// saving use for the custom rule.
constexpr std::array<std::string_view, 5> kGameModes{"NORMAL", "3 SHIPS", "SUDDEN DEATH", "5 MINUTES ATTACK", "CUSTOM"};
constexpr std::array<std::string_view, 2> kTimerModes{"NORMAL", "COUNT DOWN ONLY"};
constexpr std::array<std::string_view, 3> kExtends{"NO EXTEND", "BY STAGE CLEAR", "BY 100 PARTS"};
constexpr std::array<std::string_view, 2> kArenas{"CLASSIC", "HD"};
constexpr std::array<std::string_view, 3> kWindowModes{"WINDOWED", "BORDERLESS", "FULLSCREEN"};
constexpr std::array<std::string_view, 3> kShowFps{"OFF", "ON", "ON (GPU MS)"};
constexpr std::array<std::string_view, 2> kOffOn{"OFF", "ON"};
// The touch speed row's value indexes both this table and kTouchSpeeds, so the two must keep the
// same order.
constexpr std::array<std::string_view, 7> kTouchSpeedTexts{"0.5X", "0.75X", "1X", "1.25X", "1.5X", "2X", "3X"};
// Style names by PadStyle value.
constexpr std::array<std::string_view, 5> kStyleNames{"GENERIC", "XBOX", "STEAM DECK", "PLAYSTATION", "NINTENDO"};

// An index outside the table shows the nearest end instead of reading past it: with kOffOn, -1
// gives OFF and 7 gives ON.
template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& table, std::int32_t v) {
  return table[static_cast<std::size_t>(std::clamp<std::int32_t>(v, 0, N - 1))];
}

// Keeps the low 16 bits, so a large stored number wraps before any range check sees it: 65541
// becomes 5 and 40000 becomes -25536.
std::int16_t low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Returns a reference into g, so assigning to the result changes the settings. 0 is shot, 1 is
// slow, and any other number lands on weapon.
PadList& pad_list(GameSettings& g, std::uint8_t list) {
  return list == 0 ? g.pad_shot : list == 1 ? g.pad_slow : g.pad_weapon;
}

// Old pad slots of the three actions.
constexpr std::array<std::size_t, 3> kOldPadSlot{8 + 0, 8 + 1, 8 + 3};

PadStyle shown_pad_style(const GameState& s) {
  return pad_style_for(s.settings.pad_names, static_cast<PadStyle>(s.pad_style));
}

std::string aspect_text(Aspect a) { return std::to_string(a.w) + ":" + std::to_string(a.h); }
std::string size_text(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + "X" + std::to_string(h); }

// The display mode decides which size is written, so a mode change has to be stored before this is
// called. Raising display_changed is left to the caller.
void set_display_size(GameSettings& g, PixelSize size) {
  if (g.display.mode == DisplayMode::Fullscreen) {
    g.display.fullscreen_size = size;
  } else {
    set_window_size(g.display, size.first, size.second);
  }
}

std::vector<PixelSize> platform_sizes(const DisplayFacts& f) { return fullscreen_sizes(f.fullscreen); }

}  // namespace

// A desktop size that can't be had stays an empty optional, which the size rows show as DISPLAY in
// borderless mode.
DisplayFacts current_display_facts() {
  DisplayFacts f;
  f.refresh_rate = desktop_refresh_rate();
  if (const auto d = desktop_size()) f.desktop = PixelSize{d->first, d->second};
  for (const DisplaySize& m : fullscreen_modes()) f.fullscreen.push_back(PixelSize{m.first, m.second});
  return f;
}

// The first variable with text decides alone: LC_ALL=C gives 1 even when LANG is ja_JP.UTF-8,
// because the search stops there.
std::int16_t locale_boss_name(const EnvLookup& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // Calling an empty std::function would throw, so a missing lookup is treated like an unset
    // variable and the result is 1.
    const char* v = env ? env(name) : nullptr;
    if (!v || !*v) continue;
    const std::string_view text(v);
    return text.size() >= 2 && text.substr(0, 2) == "ja" ? 0 : 1;
  }
  return 1;
}

// One step is a ninth of full volume, so 3 gives about 0.33. Nothing is clamped here; the range
// comes from the row value.
float option_volume(std::int16_t value) { return static_cast<float>(value) * 0.11111111f; }

// Falls back to the exit row when the tab index is out of range or the tab has no rows. The empty
// test must come before the cursor is limited, since size() - 1 would wrap to a huge index on an
// empty list.
std::size_t current_option_row(const GameState& s) {
  const OptionModel& m = s.options;
  if (m.current_tab >= m.tabs.size()) return r::kExit;
  const std::vector<std::uint8_t>& rows = m.tabs[m.current_tab].rows;
  if (rows.empty()) return r::kExit;
  return rows[std::min(m.cursors[m.current_tab], rows.size() - 1)];
}

// Repeats the tab checks so that the exit row, returned as a fallback, is not taken for a row that
// is really selected.
bool on_pad_binding_row(const GameState& s) {
  const OptionModel& m = s.options;
  if (m.current_tab >= m.tabs.size() || m.tabs[m.current_tab].rows.empty()) return false;
  return is_pad_row(current_option_row(s));
}

// Must run after any change to the key table or pad lists and before binding_row_text, which reads
// only the row values.
void load_binding_rows(GameState& s) {
  for (std::size_t row = 0; row < kOptionRows; ++row) {
    const OptionRow& def = kOptionRowTable[row];
    // step_x means different things by kind. For a key row it is the key_table slot; for a pad row
    // it packs action and position, so 7 is list 7 / 3 = 2 (weapon), place 7 % 3 = 1.
    if (def.kind == OptionKind::KeyBinding) {
      s.options.values[row] = key_code_value(s.key_table[def.step_x]);
    } else if (def.kind == OptionKind::PadBinding) {
      const PadList& list = pad_list(s.settings, static_cast<std::uint8_t>(def.step_x / 3));
      s.options.values[row] = pad_code_value(list[def.step_x % 3]);
    }
  }
}

void load_option_section(GameState& s) {
  load_option_section(s, [](const char* name) -> const char* { return std::getenv(name); });
}

// The order matters: the custom preset is filled before the game mode is selected, the clamped
// rows and the key table are ready before the old pad slots are examined, and apply_options comes
// last because it acts on the finished values.
void load_option_section(GameState& s, const EnvLookup& env) {
  OptionModel& m = s.options;
  Profile& p = s.profile;
  // 1.
  const std::int16_t english = locale_boss_name(env);
  // 2.
  ini_set_section(p, "Option");
  m.values[r::kBgmVolume] = low16(ini_get_int(p, "BGMVolume", 8));
  m.values[r::kSeVolume] = low16(ini_get_int(p, "SEVolume", 8));
  m.values[r::kBgmMode] = low16(ini_get_int(p, "BGMMode", 0));
  m.values[r::kStageReplay] = ini_get_bool(p, "RecAllStage", false) ? 1 : 0;
  m.values[r::kGameMode] = low16(ini_get_int(p, "GameMode", 0));
  m.values[r::kGamePause] = ini_get_bool(p, "AppPause", false) ? 1 : 0;
  // The locale only supplies the fallback handed to the lookup for the NameEnglish key.
  m.values[r::kBossName] = ini_get_bool(p, "NameEnglish", english != 0) ? 1 : 0;
  // 3.
  OptionPreset& c = m.presets[4];
  // The preset's present numbers serve as fallbacks, so a custom rule missing from the profile
  // keeps the model's own defaults.
  c[0] = ini_get_int(p, "CustomStartTimer", c[0]);
  c[1] = ini_get_int(p, "CustomTimerMode", c[1]);
  c[2] = ini_get_int(p, "CustomStartPlayer", c[2]);
  c[3] = ini_get_int(p, "CustomPlayerExtend", c[3]);
  // The custom rule is clamped before the one-ship rule: a start time of -1
  // with 0 ships would otherwise clamp to INFINITY time with INFINITY ships,
  // a game without end.
  c[0] = std::clamp(c[0], 0, 9);
  // Any positive number counts as 1 and the rest as 0, so a stored 5 becomes 1 and -3 becomes 0.
  c[1] = c[1] > 0 ? 1 : 0;
  c[2] = std::clamp(c[2], 0, 9);
  c[3] = std::clamp(c[3], 0, 2);
  if (c[2] == 0 && c[0] == 0) c[2] = 1;
  // 5.
  for (std::size_t row = 0; row < kOptionRows; ++row) {
    // Rows without a positive count in the table are left alone. For a row with a count of 10, a
    // stored 12 becomes 9 and -1 becomes 0.
    const std::int32_t n = kOptionRowTable[row].count;
    if (n > 0) m.values[row] = static_cast<std::int16_t>(std::clamp<std::int32_t>(m.values[row], 0, n - 1));
  }
  // 7.
  select_game_mode(m, m.values[r::kGameMode]);
  // 8.
  ini_set_section(p, "TriggerMap");
  // The lookups name no section themselves; they read from the one set last, so this must follow
  // the switch to TriggerMap.
  const std::string keyboard = ini_get_str(p, "Keyboard", "");
  const std::string gamepad = ini_get_str(p, "Gamepad", "");
  parse_key_config(s.key_table, keyboard, gamepad);
  // 9. An old pad assignment is taken over while no pad list is stored.
  if (!s.settings.pad_lists_custom) {
    // Each action's list leaves out its own default button (0, 1 and 3, as reset_pad_defaults
    // writes them), so an untouched old slot changes nothing. Codes 6 and 7 are accepted for no
    // action. A 2 in slot 8 makes the shot list {2, empty, empty}, while a 0 there leaves that
    // list as it was.
    constexpr std::array<std::array<std::uint8_t, 7>, 3> allowed{{
        {1, 2, 3, 4, 5, 8, 9}, {0, 2, 3, 4, 5, 8, 9}, {0, 1, 2, 4, 5, 8, 9}}};
    for (std::uint8_t a = 0; a < 3; ++a) {
      const std::uint8_t v = s.key_table[kOldPadSlot[a]];
      if (std::find(allowed[a].begin(), allowed[a].end(), v) == allowed[a].end()) continue;
      pad_list(s.settings, a) = PadList{v, kPadEmpty, kPadEmpty};
      s.settings.input_changed = true;
    }
  }
  // 10.
  m.values[r::kScoreReset] = 0;
  m.values[r::kExit] = 0;
  // Codes 13 to 19 become values 1 to 7, so 15 gives 3. Everything else, 12 included, becomes 0,
  // which is also the value of the first key.
  for (std::size_t row = r::kKeyShot; row < r::kKeyShot + 4; ++row) {
    const std::uint8_t code = s.key_table[kOptionRowTable[row].step_x];
    m.values[row] = code >= 13 && code <= 19 ? static_cast<std::int16_t>(code - 12) : 0;
  }
  // 11.
  apply_options(s);
}

// Expects row values already in range. The score reset row acts as a one-time command: 1 resets
// the tables, then the row returns to 0 so that the next call does not wipe them again.
void apply_options(GameState& s) {
  OptionModel& m = s.options;
  // 1.
  s.bgm_volume = option_volume(m.values[r::kBgmVolume]);
  // Audio group 1 carries the music and group 0 the sound effects.
  s.audio.set_group_volume(s.bgm_volume, 1);
  s.se_volume = option_volume(m.values[r::kSeVolume]);
  s.audio.set_group_volume(s.se_volume, 0);
  // 2, 3.
  s.music_mode = static_cast<std::uint32_t>(std::max<std::int16_t>(m.values[r::kBgmMode], 0));
  // Only the low three bits are rebuilt; the higher ones belong to others and survive. With 0xF8
  // before, replay and English names on and pause off, the result is 0xFD.
  s.option_bits = (s.option_bits & ~0x7u) | (m.values[r::kStageReplay] != 0 ? 0x1u : 0u) |
                  (m.values[r::kGamePause] != 0 ? 0x2u : 0u) | (m.values[r::kBossName] != 0 ? 0x4u : 0u);
  // 4.
  GameRules rules = rules_from_key(s.rule_key);
  // The rules start from the current key, so fields not set here keep their old setting. The row
  // holds a step, not seconds, hence the conversion.
  rules.time_limit = start_time_seconds(m.values[r::kStartTime]);
  rules.stock = m.values[r::kShips];
  // A value of 2 or more keeps the mode already in the key instead of storing one the game has no
  // rule for; the extend row works likewise with 3.
  if (m.values[r::kTimerMode] < 2) rules.mode = m.values[r::kTimerMode];
  if (m.values[r::kExtend] < 3) rules.extend = m.values[r::kExtend];
  s.rule_key = rules_to_key(rules);
  // 5.
  key_score_tables(s.score_tables, s.rule_key);
  // 6. Saving one key's record keeps the other keys' records in the file.
  if (m.values[r::kScoreReset] == 1) {
    // Runs after the tables have been given the new rule key, so the defaults are saved for the
    // rule just chosen and not for the one before it.
    for (ScoreTable& t : s.score_tables) {
      default_scores(t);
      t.new_entry = -1;
      save_scores(t);
    }
  }
  // 7.
  m.values[r::kScoreReset] = 0;
}

// Writes the row values as they stand, without clamping; the ranges are enforced again on the next
// load.
void save_option_section(GameState& s) {
  const OptionModel& m = s.options;
  Profile& p = s.profile;
  // One write of qn.ini for all keys.
  ProfileChanges batch(p);
  ini_set_section(p, "Option");
  ini_set_int(p, "BGMVolume", m.values[r::kBgmVolume]);
  ini_set_int(p, "SEVolume", m.values[r::kSeVolume]);
  ini_set_int(p, "BGMMode", m.values[r::kBgmMode]);
  ini_set_bool(p, "RecAllStage", m.values[r::kStageReplay] != 0);
  ini_set_bool(p, "AppPause", m.values[r::kGamePause] != 0);
  ini_set_bool(p, "NameEnglish", m.values[r::kBossName] != 0);
  ini_set_int(p, "GameMode", m.values[r::kGameMode]);
  // For the rule, the file gets the mode and presets[4], not the four rule rows. An edit to those
  // rows must therefore have reached the preset before this runs.
  ini_set_int(p, "CustomStartTimer", m.presets[4][0]);
  ini_set_int(p, "CustomTimerMode", m.presets[4][1]);
  ini_set_int(p, "CustomStartPlayer", m.presets[4][2]);
  ini_set_int(p, "CustomPlayerExtend", m.presets[4][3]);
  // Both strings come from key_table and are what load_option_section hands to parse_key_config,
  // so the two functions must agree on the format.
  const auto [keyboard, gamepad] = join_key_config(s.key_table);
  ini_set_section(p, "TriggerMap");
  ini_set_str(p, "Keyboard", keyboard);
  ini_set_str(p, "Gamepad", gamepad);
}

// In fullscreen a chosen size wins, then the desktop size, and the window size is the last resort.
// Borderless mode also returns the stored window size, though its rows show the desktop.
std::pair<std::uint32_t, std::uint32_t> current_display_size(const GameState& s, const DisplayFacts& f) {
  const DisplaySettings& d = s.settings.display;
  if (d.mode == DisplayMode::Fullscreen) {
    if (d.fullscreen_size) return *d.fullscreen_size;
    if (f.desktop) return {f.desktop->first, f.desktop->second};
  }
  return {d.width, d.height};
}

// The resolution list holds only sizes with the aspect of w by h, so it changes whenever the
// aspect does. Both row values are indices into these lists and are set again here, because old
// indices mean nothing after a rebuild.
void rebuild_size_lists(OptionModel& m, std::uint32_t w, std::uint32_t h, std::span<const PixelSize> reported) {
  std::vector<PixelSize> list = fullscreen_sizes(reported);
  // A window size the display does not report, such as one from a resized window, still needs an
  // entry of its own to be found below.
  list.push_back(PixelSize{w, h});
  m.aspects.clear();
  for (const Aspect& x : distinct_aspects(list)) m.aspects.push_back(OptionSize{x.w, x.h});
  const Aspect a = aspect_ratio(w, h);
  m.sizes.clear();
  for (const PixelSize& x : sizes_with_aspect(list, a)) m.sizes.push_back(OptionSize{x.first, x.second});
  const auto ai = std::find(m.aspects.begin(), m.aspects.end(), OptionSize{a.w, a.h});
  m.values[r::kAspect] = ai == m.aspects.end() ? 0 : static_cast<std::int16_t>(ai - m.aspects.begin());
  const auto si = std::find(m.sizes.begin(), m.sizes.end(), OptionSize{w, h});
  m.values[r::kResolution] = si == m.sizes.end() ? 0 : static_cast<std::int16_t>(si - m.sizes.begin());
}

// Turns settings into row values without changing the settings. A scale, dead zone or touch speed
// between two presets shows as the nearest one, but the exact number stays in force until the row
// is applied.
void load_settings_rows(GameState& s, const DisplayFacts& f) {
  OptionModel& m = s.options;
  const GameSettings& g = s.settings;
  m.values[r::kArena] = s.hd_arena == 1 ? 1 : 0;
  m.values[r::kWindowMode] = g.display.mode == DisplayMode::Fullscreen ? 2 : g.display.mode == DisplayMode::Borderless ? 1 : 0;
  m.values[r::kRenderScale] = static_cast<std::int16_t>(nearest_index(kRenderScales, g.display.render_scale));
  m.values[r::kDeadZone] = static_cast<std::int16_t>(nearest_index(kDeadZones, g.dead_zone));
  m.values[r::kTouchSpeed] = static_cast<std::int16_t>(nearest_index(kTouchSpeeds, g.touch_scale));
  m.values[r::kFpsCap] = static_cast<std::int16_t>(fps_preset_index(g.display.fps_cap, f.refresh_rate));
  // The overlay outranks the plain counter, so both flags set give 2, the inverse of what
  // apply_option_row stores.
  m.values[r::kShowFps] = g.perf_overlay ? 2 : g.display.show_fps ? 1 : 0;
  m.values[r::kHideNames] = g.hide_names ? 1 : 0;
  // The enum's number is used directly as the row value, so reordering MouseAction would change
  // what the rows show.
  m.values[r::kMouseLeft] = static_cast<std::int16_t>(g.mouse_left);
  m.values[r::kMouseLeft + 1] = static_cast<std::int16_t>(g.mouse_middle);
  m.values[r::kMouseLeft + 2] = static_cast<std::int16_t>(g.mouse_right);
  m.values[r::kMouseSteering] = g.mouse_steering ? 1 : 0;
  m.values[r::kTouchAim] = static_cast<std::int16_t>(g.touch_aim);
  m.values[r::kButtonNames] = static_cast<std::int16_t>(std::min<std::uint8_t>(g.pad_names, 5));
  // The size lists depend on the mode and sizes in the settings, and this also sets the aspect and
  // resolution values.
  const auto [w, h] = current_display_size(s, f);
  rebuild_size_lists(m, w, h, f.fullscreen);
}

void refresh_size_rows(OptionTexts& texts, GameState& s, const DisplayFacts& f) {
  const auto [w, h] = current_display_size(s, f);
  rebuild_size_lists(s.options, w, h, f.fullscreen);
  const bool borderless = s.settings.display.mode == DisplayMode::Borderless;
  // Set before the texts are built, because value_row_text leaves out the arrows of a disabled
  // row.
  s.options.enabled[r::kAspect] = !borderless;
  s.options.enabled[r::kResolution] = !borderless;
  value_row_text(texts, s, r::kAspect, f);
  value_row_text(texts, s, r::kResolution, f);
}

// Stores one row's new value in the settings and raises display_changed or input_changed where the
// change must be picked up elsewhere. Rows not listed, such as the volumes and game rules, do
// nothing here; they take effect through apply_options.
void apply_option_row(GameState& s, std::size_t row, std::int16_t value, const DisplayFacts& f) {
  GameSettings& g = s.settings;
  OptionModel& m = s.options;
  const auto idx = static_cast<std::size_t>(std::max<std::int16_t>(value, 0));
  switch (row) {
    case r::kArena: s.hd_arena = value == 1 ? 1 : 0; break;
    case r::kWindowMode:
      g.display.mode = value == 2 ? DisplayMode::Fullscreen : value == 1 ? DisplayMode::Borderless : DisplayMode::Windowed;
      // Forgetting the earlier choice makes current_display_size start from the desktop size each
      // time fullscreen is selected.
      if (value == 2) g.display.fullscreen_size.reset();
      g.display_changed = true;
      break;
    case r::kAspect: {
      if (idx >= m.aspects.size()) break;
      const auto [cw, ch] = current_display_size(s, f);
      const double area = static_cast<double>(cw) * ch;
      const std::vector<PixelSize> all = platform_sizes(f);
      const std::vector<PixelSize> cands = sizes_with_aspect(all, Aspect{m.aspects[idx].w, m.aspects[idx].h});
      // sizes_with_aspect sorts; the first of equals is taken in that order.
      std::optional<PixelSize> best;
      double best_d = 0;
      for (const PixelSize& c : cands) {
        // Picks the size whose area is nearest by ratio, so half and double the area count as
        // equally far. From 1280x720 to 4:3, 1024x768 scores about 0.16 and 1280x960 about 0.29,
        // so 1024x768 wins.
        const double d = std::fabs(std::log(static_cast<double>(c.first) * c.second / area));
        if (!best || d < best_d) {
          best = c;
          best_d = d;
        }
      }
      // An aspect can be listed only because the current size has it. That size is not among the
      // candidates, so there may be nothing to choose and the settings stay unchanged.
      if (!best) break;
      set_display_size(g, *best);
      // The resolution list still holds sizes of the old aspect, so it is rebuilt around the new
      // size, which also moves both row values.
      rebuild_size_lists(m, best->first, best->second, f.fullscreen);
      g.display_changed = true;
      break;
    }
    case r::kResolution:
      // The lists need no rebuild after this choice, since every size in m.sizes shares the
      // current aspect.
      if (idx >= m.sizes.size()) break;
      set_display_size(g, PixelSize{m.sizes[idx].w, m.sizes[idx].h});
      g.display_changed = true;
      break;
    case r::kRenderScale:
      g.display.render_scale = kRenderScales[std::min<std::size_t>(idx, kRenderScales.size() - 1)];
      g.display_changed = true;
      break;
    case r::kFpsCap:
      g.display.fps_cap = fps_preset_cap(g, static_cast<std::uint32_t>(idx), f.refresh_rate);
      g.display_changed = true;
      break;
    case r::kShowFps:
      // Three values make two flags: 0 clears both, 1 sets only show_fps, and 2 sets both.
      g.display.show_fps = value != 0;
      g.perf_overlay = value == 2;
      g.display_changed = true;
      break;
    case r::kHideNames: g.hide_names = value != 0; break;
    case r::kMouseLeft:
    case r::kMouseLeft + 1:
    case r::kMouseLeft + 2: {
      const auto a = static_cast<MouseAction>(std::min<std::size_t>(idx, 4));
      (row == r::kMouseLeft ? g.mouse_left : row == r::kMouseLeft + 1 ? g.mouse_middle : g.mouse_right) = a;
      g.input_changed = true;
      break;
    }
    case r::kMouseSteering: g.mouse_steering = value != 0; g.input_changed = true; break;
    case r::kDeadZone:
      g.dead_zone = kDeadZones[std::min<std::size_t>(idx, kDeadZones.size() - 1)];
      g.input_changed = true;
      break;
    case r::kTouchSpeed:
      g.touch_scale = kTouchSpeeds[std::min<std::size_t>(idx, kTouchSpeeds.size() - 1)];
      g.input_changed = true;
      break;
    case r::kTouchAim: g.touch_aim = static_cast<TouchAim>(std::min<std::size_t>(idx, 2)); break;
    case r::kButtonNames: g.pad_names = static_cast<std::uint8_t>(std::min<std::size_t>(idx, 5)); break;
    default: break;
  }
}

// Updates the binding values but not the texts, which the caller has to rebuild. Setting
// pad_lists_custom stops the next load from taking over the old pad slots.
void set_pad_binding(GameState& s, std::uint8_t action, std::uint8_t position, std::optional<std::uint8_t> code) {
  GameSettings& g = s.settings;
  assign_pad_button(g, code.value_or(kPadEmpty), action, position);
  g.pad_lists_custom = true;
  g.input_changed = true;
  const PadList& list = pad_list(g, action);
  // The old slot follows the first filled place if its code is at most 9. With {12, 2, empty} the
  // search stops at 12 and the slot keeps its old button; an empty list leaves it alone too.
  for (std::uint8_t c : list) {
    if (c == kPadEmpty) continue;
    if (c <= 9) s.key_table[kOldPadSlot[action]] = c;
    break;
  }
  load_binding_rows(s);
}

void reset_key_mouse_defaults(GameState& s, OptionTexts& texts, const DisplayFacts& f) {
  // Slots 0 to 7 get codes 12 to 19, the range that the key rows map to values 0 to 7.
  for (std::uint8_t i = 0; i < 8; ++i) s.key_table[i] = static_cast<std::uint8_t>(12 + i);
  s.settings.mouse_left = MouseAction::Shot;
  s.settings.mouse_middle = MouseAction::Weapon;
  s.settings.mouse_right = MouseAction::Slow;
  s.settings.input_changed = true;
  // The mouse rows need their values reloaded before the texts are built; the key rows are
  // reloaded inside rebuild_row_texts.
  load_settings_rows(s, f);
  rebuild_row_texts(texts, s, f);
}

void reset_pad_defaults(GameState& s, OptionTexts& texts, const DisplayFacts& f) {
  reset_pad_lists(s.settings);
  // A reset counts as a choice of its own, so the next load keeps these lists instead of
  // consulting the old slots.
  s.settings.pad_lists_custom = true;
  s.settings.input_changed = true;
  s.key_table[kOldPadSlot[0]] = 0;
  s.key_table[kOldPadSlot[1]] = 1;
  s.key_table[kOldPadSlot[2]] = 3;
  rebuild_row_texts(texts, s, f);
}

// Builds a Custom row as label, left arrow or blanks, value, right arrow. Inline and Action rows
// get just their label, and rows of other kinds, bindings included, keep the text they had.
void value_row_text(OptionTexts& texts, GameState& s, std::size_t row, const DisplayFacts& f) {
  OptionModel& m = s.options;
  const OptionRow& def = kOptionRowTable[row];
  if (def.kind != OptionKind::Custom) {
    if (def.kind == OptionKind::Inline || def.kind == OptionKind::Action) texts[row] = std::string(def.label);
    return;
  }
  const std::int16_t v = m.values[row];
  const GameSettings& g = s.settings;
  const bool borderless = g.display.mode == DisplayMode::Borderless;
  std::string t;
  switch (row) {
    case r::kGameMode: t = pick(kGameModes, v); break;
    case r::kStartTime: t = v <= 0 ? "INFINITY" : std::to_string(start_time_seconds(v)) + " SECONDS"; break;
    case r::kTimerMode: t = pick(kTimerModes, v); break;
    case r::kShips: t = v <= 0 ? "INFINITY" : v == 1 ? "1 SHIP" : std::to_string(v) + " SHIPS"; break;
    case r::kExtend: t = pick(kExtends, v); break;
    case r::kArena: t = pick(kArenas, v); break;
    case r::kWindowMode: t = pick(kWindowModes, v); break;
    case r::kAspect:
      // A borderless window fills the desktop, so the row shows the desktop's aspect and not that
      // of the stored window size.
      if (borderless) {
        t = f.desktop ? aspect_text(aspect_ratio(f.desktop->first, f.desktop->second)) : "DISPLAY";
      } else if (v >= 0 && static_cast<std::size_t>(v) < m.aspects.size()) {
        const OptionSize& x = m.aspects[static_cast<std::size_t>(v)];
        t = aspect_text(Aspect{x.w, x.h});
      } else {
        // When the index fits no list entry, the size actually in use is shown instead.
        const auto [w, h] = current_display_size(s, f);
        t = aspect_text(aspect_ratio(w, h));
      }
      break;
    case r::kResolution:
      if (borderless) {
        t = f.desktop ? size_text(f.desktop->first, f.desktop->second) : "DISPLAY";
      } else if (v >= 0 && static_cast<std::size_t>(v) < m.sizes.size()) {
        t = size_text(m.sizes[static_cast<std::size_t>(v)].w, m.sizes[static_cast<std::size_t>(v)].h);
      } else {
        const auto [w, h] = current_display_size(s, f);
        t = size_text(w, h);
      }
      break;
    case r::kRenderScale: {
      // The pixel size in brackets is worked out from the current window, so this text goes stale
      // when the window is resized.
      const float scale = kRenderScales[static_cast<std::size_t>(std::clamp<int>(v, 0, 9))];
      const Size2 px = scaled_size(s.window_pixels.width, s.window_pixels.height, scale);
      t = std::to_string(static_cast<int>(scale * 100.0f)) + "% (" + size_text(px.width, px.height) + ")";
      break;
    }
    case r::kFpsCap:
      // Values below 6 are fixed presets, 6 follows the display's refresh rate, and 7 or more
      // shows the player's own cap from fps_custom. Without a known rate, 6 is shown as MAX
      // (VSYNC).
      if (v == 6) {
        t = f.refresh_rate ? "MAX (" + fps_cap_text(fps_preset_cap(g, 6, f.refresh_rate)) + ")" : "MAX (VSYNC)";
      } else if (v >= 7) {
        t = "CUSTOM (" + fps_cap_text(FpsCap::fixed(g.fps_custom)) + ")";
      } else {
        t = fps_cap_text(fps_preset_cap(g, static_cast<std::uint32_t>(std::max<int>(v, 0)), f.refresh_rate));
      }
      break;
    case r::kShowFps: t = pick(kShowFps, v); break;
    case r::kHideNames:
    case r::kMouseSteering: t = pick(kOffOn, v); break;
    case r::kMouseLeft:
    case r::kMouseLeft + 1:
    case r::kMouseLeft + 2: t = mouse_action_label(static_cast<MouseAction>(std::clamp<int>(v, 0, 4))); break;
    case r::kDeadZone:
      t = std::to_string(static_cast<int>(std::lround(kDeadZones[static_cast<std::size_t>(std::clamp<int>(v, 0, 9))] * 100.0f))) + "%";
      break;
    case r::kTouchSpeed: t = pick(kTouchSpeedTexts, v); break;
    case r::kTouchAim: t = touch_aim_label(static_cast<TouchAim>(std::clamp<int>(v, 0, 2))); break;
    case r::kButtonNames:
      // AUTO names the style in s.pad_style, so the player sees which button names the automatic
      // choice yields.
      if (v <= 0) {
        t = "AUTO (" + std::string(kStyleNames[std::min<std::size_t>(s.pad_style, 4)]) + ")";
      } else {
        t = pad_names_label(static_cast<std::uint8_t>(std::min<int>(v, 5)));
      }
      break;
    default: break;
  }
  // An arrow appears only where another value exists. With a count of 3, the FPS row shows "  OFF
  // >", "< ON >" and "< ON (GPU MS)"; the two blanks keep the value in the same column.
  const std::int32_t count = option_value_count(m, row);
  std::string text(def.label);
  if (m.enabled[row]) {
    text += v > 0 ? "< " : "  ";
    text += t;
    if (v < count - 1) text += " >";
  } else {
    text += "  ";
    text += t;
  }
  texts[row] = std::move(text);
  // Counts 8 units per character of the value alone, without label or arrows, so ON is 16 wide.
  // The cap keeps a long text from wrapping in 16 bits.
  m.widths[row] = static_cast<std::uint16_t>(std::min<std::size_t>(8 * t.size(), 0xFFFF));
}

// Reads the row value, not the key table, so load_binding_rows must have run since the last
// change.
void binding_row_text(OptionTexts& texts, GameState& s, std::size_t row) {
  const OptionRow& def = kOptionRowTable[row];
  const std::int16_t v = s.options.values[row];
  std::string text(def.label);
  if (def.kind == OptionKind::KeyBinding) {
    // The slot's label without its padding blank, so that the cursor line
    // ends under the letter.
    text += "KEY ";
    text += key_config_label(static_cast<std::uint8_t>(std::clamp<int>(v, 0, 7))).front();
  } else if (def.kind == OptionKind::PadBinding) {
    // 0 means no button, and 1 to 10 are one more than the index into kPadValueCodes: 3 uses entry
    // 2.
    if (v <= 0 || v > 10) {
      text += "NONE";
    } else {
      text += pad_button_label(kPadValueCodes[static_cast<std::size_t>(v - 1)], shown_pad_style(s));
    }
  }
  texts[row] = std::move(text);
}

void rebuild_row_texts(OptionTexts& texts, GameState& s, const DisplayFacts& f) {
  // Binding values are refreshed here, but the other rows' values and the size lists are taken as
  // they are, so those must be loaded first.
  load_binding_rows(s);
  for (std::size_t row = 0; row < kOptionRows; ++row) {
    if (is_binding_row(row)) {
      binding_row_text(texts, s, row);
    } else {
      value_row_text(texts, s, row, f);
    }
  }
}

}  // namespace qn
