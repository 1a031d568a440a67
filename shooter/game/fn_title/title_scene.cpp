/*
 * Plays the title screen as a state machine: a splash, the logo sliding and parting, the title
 * being typed, then the menu with its score table, and at last a fade into the next scene. Each
 * step counts a frame, runs the current state, and resets the count when the state has changed, so
 * the durations in the states are counted from their own start. Menu input arrives as keys,
 * scroll, clicks or touch and is merged into key bits before the menu acts on it. Drawing and hit
 * testing both use title_layout, which ties the menu to the bottom and the scores to the top of
 * the visible area. The actors made in enter are used by slot for as long as the scene runs.
 */
#include "shooter/game/fn_title/title_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/log.h"
#include "shooter/game/actor/actors.h"
#include "shooter/game/assets/arena.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/fn_option/options_scene.h"
#include "shooter/game/replay/replay.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/task/bg_grid.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/text/text.h"

namespace qn {
namespace {

namespace ts = title_state;
namespace th = title_hover;

// Indexed by menu_index. The leading blanks centre the shorter words within the ten characters of
// the first entry.
constexpr std::array<const char*, 4> kMenuEntries{"GAME_START", "  REPLAY", "  OPTION", "   EXIT"};
constexpr std::array<std::int16_t, 4> kClear{0, 0, 0, 0};
constexpr std::array<std::int16_t, 4> kBlack{0, 0, 0, 255};

constexpr std::uint16_t kConfirmKeys = key::kShot | key::kSlow | key::kWeapon;
constexpr std::uint32_t kSeCursor = 16;
constexpr std::uint32_t kSeConfirm = 12;

bool fade_done(const GameState& s) { return s.screen_fade.length == 0; }

// Drops a running fade at once and leaves the screen clear.
void clear_fade(GameState& s) {
  s.screen_fade.current = kClear;
  s.screen_fade.length = 0;
  s.screen_fade.step = 0;
}

// Lets a new fade start from the colour on screen, so a fade that is cut short does not jump.
std::array<std::int16_t, 4> fade_now(const GameState& s) { return s.screen_fade.current; }

std::uint8_t guide_device(const GameState& s) {
  return s.settings.guide_device ? static_cast<std::uint8_t>(*s.settings.guide_device) : s.menu_input.input_device;
}

bool is_pointer_device(std::uint8_t d) {
  return d == static_cast<std::uint8_t>(InputDevice::Mouse) || d == static_cast<std::uint8_t>(InputDevice::Touch);
}

// The upper bound is left out, so boxes that touch, such as 378 to 397 and 397 to 419, never both
// match.
bool in(float v, float lo, float hi) { return v >= lo && v < hi; }

// An actor is placed by one of two transforms depending on relative_tf. Code that moves the
// title's actors has to write to the one in use.
Transform& position(Actor& a) { return a.relative_tf ? a.relative : a.screen; }

std::optional<std::uint16_t> spawn_title_actor(GameState& s, Sprite sprite, float x, float y, std::uint32_t color) {
  SpawnTemplate t;
  t.sprite = sprite;
  t.x = x;
  t.y = y;
  t.color = color;
  t.layer = 4;
  t.hit_points = 1;
  return spawn_from_template(s, t);
}

// Pattern `id` of `sheet` when the data has art for it, else no sprite.
Sprite pattern_or_none(const GameState& s, std::uint8_t sheet, std::uint16_t id) {
  const PatSprite* p = find_pat(s.sheet_sprites, sheet, id);
  return p && p->found == 1 ? Sprite::pat(sheet, id) : Sprite::null();
}

std::string arena_size_text(const GameState& s) {
  float w = std::round(s.logical_width);
  // Written as a negated comparison so that a NaN width also ends up at 270. A logical width of
  // 853.3 is shown as 853.
  if (!(w >= 270.0f)) w = 270.0f;
  if (w > 1920.0f) w = 1920.0f;
  char text[48];
  std::snprintf(text, sizeof text, "%dX480 ARENA, FITS THE WINDOW", static_cast<int>(w));
  return text;
}

}  // namespace

// Fits the 640 layout into the window's proportions. A logical width of 960 gives a 960 x 480 view
// with x0 at -160 and no vertical shift. A width of 480 gives 640 x 640, where the menu moves down
// by 80 and the scores up by 80. With the guide band the height becomes 500, but g takes the 20
// back out of menu_y, so the menu stays put and the room opens below it.
TitleLayout title_layout(const GameState& s) {
  const float a = std::max(s.logical_width, 1.0f) / 480.0f;
  const std::uint8_t device = guide_device(s);
  const bool band = s.canvas.full_window != 0 &&
                    (s.settings.input_guide == InputGuideMode::Always ||
                     (s.settings.input_guide == InputGuideMode::Touch &&
                      device == static_cast<std::uint8_t>(InputDevice::Touch)));
  const float v = band ? 500.0f : 480.0f;
  const float g = band ? 20.0f : 0.0f;
  TitleLayout l;
  if (a * v >= 640.0f) {
    l.width = a * v;
    l.height = v;
  } else {
    l.width = 640.0f;
    l.height = 640.0f / a;
  }
  l.x0 = (640.0f - l.width) / 2.0f;
  l.menu_y = l.height - g + (v - l.height) / 2.0f - 480.0f;
  l.scores_y = (v - l.height) / 2.0f;
  return l;
}

std::unique_ptr<Scene> new_title_scene() { return std::make_unique<TitleScene>(); }

// The blanks centre both names in the same field as the menu entries.
void TitleScene::arena_label(bool hd) { label = hd ? "    HD" : " CLASSIC"; }

void TitleScene::show_scores(GameState& s) {
  // Slot 0 must hold the table of the chosen arena, because region_at and draw read its hd flag to
  // pick the header.
  if (s.score_tables[0].hd != (s.hd_arena == 1)) std::swap(s.score_tables[0], s.score_tables[1]);
  ScoreScreenText t = score_screen_text(s.score_tables[0], s.settings.hide_names);
  scores_text = std::move(t.text);
  // Capped because the counter is a signed 16-bit number.
  reveal_total = static_cast<std::int16_t>(std::min<std::size_t>(t.visible_length, 0x7FFF));
  // Letters already revealed stay visible when the table changes. If 400 were shown and the new
  // text has 350, the count drops to 350.
  if (revealed > reveal_total) revealed = reveal_total;
}

// Old actors are removed before the new ones are spawned, and the text entry is created before the
// actor that refers to it as text 0.
bool TitleScene::enter(GameState& s) {
  // 1.
  s.actors.hit_tests |= 1;
  remove_all_actors(s);
  clear_fade(s);

  // 2.
  const AddedTask grid = add_task(s, 0, std::make_unique<BgGridTask>(kGridSpeed, kGridColor), kPriorityScene,
                                  TaskPosition::End);
  if (grid.added) grid_task = grid.id;

  // 3, 4.
  s.actor_texts.assign(1, ActorText{"", kFontText});
  show_scores(s);
  letter_count = static_cast<std::int16_t>(std::strlen(kTitleText));

  // 5.
  const auto a = spawn_title_actor(s, pattern_or_none(s, 3, 1), 800, 240, 0xFFFFFFFFu);
  // The halves start 480 units to either side of the centre at 320, the same distance the slide
  // begins with.
  const auto b = spawn_title_actor(s, pattern_or_none(s, 3, 2), -160, 240, 0xFFFFFFFFu);
  const auto t = spawn_title_actor(s, Sprite::text(0), 184, 304, 0xFFFFD000u);
  const auto sa = spawn_title_actor(s, pattern_or_none(s, 5, 1), 320, 220, 0x00FFFFFFu);
  const auto sb = spawn_title_actor(s, pattern_or_none(s, 5, 2), 320, 220, 0x00FFFFFFu);
  // One failed spawn fails the whole scene, since the later states look up all five slots without
  // checking them.
  if (!a || !b || !t || !sa || !sb) {
    log_error("the title's actors could not be created");
    return false;
  }
  logo_a = *a;
  logo_b = *b;
  title_text = *t;
  splash_a = *sa;
  splash_b = *sb;

  // 6.
  hexagon_scale = 0;
  flags = 0;
  letters = 0;
  revealed = 0;
  menu_index = 0;
  // Puts the menu line at 48 - 240 = -192, outside the 640 layout, until it slides in.
  menu_offset = -240;
  state = ts::kWaitFadeIn;
  frames = 0;
  blink = 0;
  splash_alpha = 0;
  label = kMenuEntries[0];

  // 7.
  start_fade(s.screen_fade, kBlack, kClear, 120);
  return true;
}

void TitleScene::leave(GameState& s) {
  s.actors.hit_tests |= 1;
  remove_all_actors(s);
  s.actor_texts.clear();
  if (grid_task) {
    // The index is found from the stored id, since other tasks may have come or gone in the
    // meantime.
    const std::size_t i = s.tasks[0].find(*grid_task);
    if (i < s.tasks[0].size()) remove_task_at(s, 0, i);
    grid_task.reset();
  }
}

// The moved flag is set along with the position here and in move_actor, so a new way of placing
// actors should set it too.
void TitleScene::set_actor_x(GameState& s, std::uint16_t slot, float x) {
  Actor& a = s.actors.at(slot);
  position(a).at(2, 0) = x;
  a.flags |= kFlagMoved;
}

void TitleScene::move_actor(GameState& s, std::uint16_t slot, float dx, float dy) {
  Actor& a = s.actors.at(slot);
  Transform& t = position(a);
  t.at(2, 0) += dx;
  t.at(2, 1) += dy;
  a.flags |= kFlagMoved;
}

void TitleScene::step(GameState& s) {
  // Kept so that a change of state can be noticed at the end, whether it came from run_state or
  // from the skip. The count then restarts at 0, and a new state sees 1 on its first run.
  const std::uint16_t before = state;
  // 1.
  frames = static_cast<std::uint16_t>(frames + 1);
  // 2.
  run_state(s);
  // 3. A confirm key skips the opening.
  if ((flags & 0x2) == 0 && (s.key_edges & kConfirmKeys) != 0) {
    // A zero offset makes the menu slide finish at once, so a skip goes almost straight to the
    // menu. The flag tested here is set by kOpeningDone, after which confirm keys belong to the
    // menu.
    menu_offset = 0;
    state = ts::kOpeningDone;
  }
  // 4.
  if (flags & 0x1) {
    blink = static_cast<std::int16_t>(blink - 4);
    if (blink <= 0) blink = 255;
    // One more character of the score table appears every second frame.
    if ((s.frame_counter & 1) != 0 && revealed < reveal_total) revealed = static_cast<std::int16_t>(revealed + 1);
  }
  // 5.
  if (state != before) frames = 0;
  // 6.
  update_actors(s);
}

void TitleScene::run_state(GameState& s) {
  // The two splash actors share one alpha value and fade as a single picture.
  const auto splash_color = [&] {
    const std::uint32_t c = static_cast<std::uint32_t>(splash_alpha) << 24 | 0xFFFFFFu;
    s.actors.at(splash_a).color = c;
    s.actors.at(splash_b).color = c;
  };
  switch (state) {
    case ts::kWaitFadeIn:
      if (fade_done(s)) {
        splash_alpha = 0;
        state = ts::kSplashIn;
      }
      break;
    case ts::kSplashIn:
      // Takes 64 steps to pass 255 and is then held at 255, so the alpha shifted into the colour
      // stays within one byte.
      splash_alpha = static_cast<std::int16_t>(splash_alpha + 4);
      if (splash_alpha >= 255) {
        splash_alpha = 255;
        state = ts::kSplashHold;
      }
      splash_color();
      break;
    case ts::kSplashHold:
      if (frames == 120) state = ts::kSplashOut;
      break;
    case ts::kSplashOut:
      splash_alpha = static_cast<std::int16_t>(splash_alpha - 4);
      if (splash_alpha <= 0) {
        splash_alpha = 0;
        state = ts::kSplashPause;
      }
      splash_color();
      break;
    case ts::kSplashPause:
      if (frames == 60) state = ts::kWaitFade;
      break;
    case ts::kWaitFade:
      if (fade_done(s)) {
        slide = 480;
        state = ts::kLogoSlide;
      }
      break;
    case ts::kLogoSlide:
      // Each step keeps four fifths of the distance, so 480 falls below 1 after 28 steps. It is
      // then snapped to 0 and both halves meet exactly at 320.
      slide *= 0.8f;
      if (slide < 1.0f) {
        slide = 0;
        state = ts::kLogoPart;
      }
      set_actor_x(s, logo_a, 320 + slide);
      set_actor_x(s, logo_b, 320 - slide);
      break;
    case ts::kLogoPart:
      move_actor(s, logo_a, 0, -4);
      move_actor(s, logo_b, 0, 4);
      // Thirteen steps of 4 move the halves 52 units each, to y 188 and 292.
      if (frames == 13) state = ts::kTyping;
      break;
    case ts::kTyping:
      // A letter is added every third frame, and the count is limited to the length of the title
      // so that assign never reads past its end.
      if (frames % 3 == 0) {
        letters = static_cast<std::uint16_t>(letters + 1);
        const std::size_t n = std::min<std::size_t>(letters, static_cast<std::size_t>(letter_count));
        if (!s.actor_texts.empty()) s.actor_texts[0].bytes.assign(kTitleText, n);
        if (letters >= static_cast<std::uint16_t>(letter_count)) state = ts::kMoveDown;
      }
      break;
    case ts::kMoveDown:
      for (std::uint16_t slot : {logo_a, logo_b, title_text}) move_actor(s, slot, 0, 8);
      // Eight steps of 8 lower the logo and title by 64 units.
      if (frames == 8) state = ts::kMoveRight;
      break;
    case ts::kMoveRight:
      for (std::uint16_t slot : {logo_a, logo_b, title_text}) move_actor(s, slot, 11, 0);
      // Fourteen steps of 11 move them 154 units to the right, which takes the logo halves from x
      // 320 to 474.
      if (frames == 14) state = ts::kHexagon;
      break;
    case ts::kHexagon:
      hexagon_scale += 4;
      if (hexagon_scale >= 65) {
        hexagon_scale = 65;
        state = ts::kOpeningDone;
      }
      break;
    case ts::kOpeningDone: {
      // These are the places where the full animation ends: for logo_a, 320 + 154 = 474 and 240 -
      // 52 + 64 = 252. Writing them here gives a skipped opening the same picture, so a change to
      // the movement above needs new numbers here.
      const std::pair<std::uint16_t, std::array<float, 2>> places[] = {
          {logo_a, {474, 252}}, {logo_b, {474, 356}}, {title_text, {338, 368}}};
      for (const auto& [slot, p] : places) {
        Actor& a = s.actors.at(slot);
        position(a).at(2, 0) = p[0];
        position(a).at(2, 1) = p[1];
        a.flags |= kFlagMoved;
      }
      s.actors.at(splash_a).color = 0x00FFFFFFu;
      s.actors.at(splash_b).color = 0x00FFFFFFu;
      if (!s.actor_texts.empty()) s.actor_texts[0].bytes = kTitleText;
      hexagon_scale = 65;
      // A skip may arrive during the opening fade, which would otherwise keep covering the menu.
      clear_fade(s);
      flags |= 0x2;
      state = ts::kMenuSlide;
      break;
    }
    case ts::kMenuSlide:
      if (menu_offset != 0) {
        // The angle reaches 256, a quarter turn, after 15 frames. The sine is then at its peak and
        // the offset becomes 0, so the line starts fast and slows as it arrives.
        const float k = 1.0f - sine(static_cast<std::int32_t>(frames) * 256 / 15 & 1023);
        menu_offset = static_cast<std::int16_t>(k * -240.0f);
      }
      if (menu_offset == 0) {
        // This bit starts the cursor blinking and the scores appearing.
        flags |= 0x1;
        state = ts::kMenu;
      }
      // Input is accepted during the slide too. It has to come after the state is set above, or a
      // choice made on the last slide frame would be overwritten.
      menu_input(s);
      break;
    case ts::kMenu:
      menu_input(s);
      break;
    case ts::kDemoFade:
    case ts::kChoiceFade:
      start_fade(s.screen_fade, fade_now(s), kBlack, 60);
      // The fade states last a single step: they start the fade and pass on to the state that
      // waits for its end.
      state = state == ts::kDemoFade ? ts::kDemoStart : ts::kChoiceStart;
      break;
    case ts::kDemoStart:
      if (fade_done(s)) {
        // If there is no replay to show, the title starts again from its opening.
        if (const auto next = next_replay(s)) {
          set_play_mode(s, 2, *next);
          request_scene(s, new_battle_scene(new_title_scene));
        } else {
          request_scene(s, new_title_scene());
        }
      }
      break;
    case ts::kChoiceStart:
      if (fade_done(s)) {
        switch (menu_index) {
          case 3: request_no_scene(s); break;
          case 2: request_scene(s, new_options_scene()); break;
          // In practice this is the replay entry, whose play mode was set when it was chosen.
          // Starting a game goes through the arena choice, which requests the battle itself.
          default: request_scene(s, new_battle_scene(new_title_scene)); break;
        }
      }
      break;
    default:
      break;
  }
}

// Maps a point to what lies under it. Menu parts are measured from menu_y and the score header
// from scores_y, because the two groups are anchored to different edges.
std::uint8_t TitleScene::region_at(const GameState& s, const TitleLayout& l, float px, float py) const {
  const float x = px - l.x0, y = py - l.menu_y;
  if (in(x, 112, 144)) {
    if (in(y, 378, 397)) return th::kUpArrow;
    if (in(y, 419, 438)) return th::kDownArrow;
  }
  // The box ends 8 units after the label but is never narrower than the x 144 where the arrows
  // end.
  const float lw = std::max(56.0f + measure_text(s.fonts.text(), label).width, 144.0f);
  if (in(x, 40, lw) && in(y, 397, 419)) return th::kMenuLine;
  if (arena_open && in(x, 172, 228) && in(y, 364, 380)) return th::kBack;
  // The right edge follows the header text at 8 units a letter plus a margin of 4: 32 + 9 * 8 + 4
  // = 108, or 32 + 14 * 8 + 4 = 148.
  const float pw = s.score_tables[0].hd ? 108.0f : 148.0f;
  if (in(x, 28, pw) && in(py - l.scores_y, 20, 36)) return th::kScoreHeader;
  return th::kNothing;
}

void TitleScene::cursor_moved(GameState& s) {
  blink = 255;
  play_se(s, kSeCursor);
  // The demo starts once the count passes 959, so moving the cursor leaves at least 480 more
  // frames before it. Smaller counts are not touched, which also leaves the menu slide
  // undisturbed.
  if (frames > 480) frames = 480;
}

// Gathers all input into key bits, then gives them to the arena choice if it is open, or else to
// the main menu.
void TitleScene::menu_input(GameState& s) {
  const MenuInput& m = s.menu_input;
  const bool pointer_device = is_pointer_device(m.input_device);
  // 1. Mouse and touch act through the pointer, not through their buttons.
  std::uint16_t keys = s.key_edges;
  if (pointer_device) keys &= static_cast<std::uint16_t>(~kConfirmKeys);
  if (m.scroll_dir < 0) keys |= key::kUp;
  if (m.scroll_dir > 0) keys |= key::kDown;

  // 2, 3.
  const TitleLayout l = title_layout(s);
  // Cleared on every call, so the highlight goes away when the pointer leaves or the device
  // changes.
  hover = th::kNothing;
  if (m.input_device == static_cast<std::uint8_t>(InputDevice::Mouse) && m.pointer_active) {
    hover = region_at(s, l, m.pointer_pos.x, m.pointer_pos.y);
    if (hover == th::kUpArrow || hover == th::kDownArrow) blink = 255;
  }

  // 4, 5.
  if (m.right_clicked || m.back_pressed) {
    // Back closes the arena choice. On the main menu it just moves to EXIT, which still has to be
    // confirmed, and it does nothing once EXIT is selected.
    if (arena_open) {
      keys |= key::kSlow;
    } else if (menu_index != 3) {
      menu_index = 3;
      label = kMenuEntries[3];
      blink = 255;
      play_se(s, kSeCursor);
    }
  } else if (m.clicked) {
    switch (region_at(s, l, m.click_point.x, m.click_point.y)) {
      case th::kUpArrow: keys |= key::kUp; break;
      case th::kDownArrow: keys |= key::kDown; break;
      case th::kMenuLine: keys |= key::kShot; break;
      case th::kBack: keys |= key::kSlow; break;
      case th::kScoreHeader:
        s.hd_arena = s.hd_arena == 1 ? 0 : 1;
        if (arena_open) arena_label(s.hd_arena == 1);
        show_scores(s);
        play_se(s, kSeCursor);
        break;
      default:
        // A tap outside the known regions counts as confirm, while a mouse click there is ignored.
        if (m.input_device == static_cast<std::uint8_t>(InputDevice::Touch)) keys |= key::kShot;
        break;
    }
  }

  // 6. The arena choice.
  if (arena_open) {
    // This key cancels here although it confirms in the main menu, so it has to be tested before
    // the confirm keys.
    if (keys & key::kSlow) {
      arena_open = 0;
      label = kMenuEntries[static_cast<std::size_t>(menu_index)];
      play_se(s, kSeCursor);
    } else if (keys & (key::kShot | key::kWeapon)) {
      arena_open = 0;
      // The arena is stored once it is confirmed, not on each toggle. The battle is then requested
      // directly, without the fade the other entries use.
      save_arena(s);
      set_play_mode(s, 0, std::nullopt);
      play_se(s, kSeConfirm);
      request_scene(s, new_battle_scene(new_title_scene));
    } else if (keys & (key::kUp | key::kDown)) {
      // With two arenas, up and down both switch to the other one.
      s.hd_arena = s.hd_arena == 1 ? 0 : 1;
      arena_label(s.hd_arena == 1);
      show_scores(s);
      cursor_moved(s);
    }
    // Returning here also keeps the demo from starting while the arena choice is open.
    return;
  }

  // 7. The main menu.
  if (keys & kConfirmKeys) {
    switch (menu_index) {
      case 0:
        arena_open = 1;
        arena_label(s.hd_arena == 1);
        blink = 255;
        break;
      case 1:
        s.last_replay.clear();
        // If no replay is found the state does not change, and the sound is the one response.
        if (const auto next = next_replay(s)) {
          set_play_mode(s, 1, *next);
          state = ts::kChoiceFade;
        }
        break;
      default:
        state = ts::kChoiceFade;
        break;
    }
    play_se(s, kSeConfirm);
  } else if (keys & (key::kUp | key::kDown)) {
    // Adding 3 is a step up without a negative remainder: 0 becomes 3, and 3 becomes 2.
    menu_index = static_cast<std::int16_t>((keys & key::kDown) ? (menu_index + 1) % 4 : (menu_index + 3) % 4);
    label = kMenuEntries[static_cast<std::size_t>(menu_index)];
    cursor_moved(s);
  } else if (frames > 959) {
    state = ts::kDemoFade;
  }
}

// Changes the canvas offset between parts, so the order matters: hexagon, menu, scores, then the
// actors with the offset back at zero.
void TitleScene::draw(GameState& s) {
  Canvas& c = s.canvas;
  const Fonts& f = s.fonts;
  // 1.
  s.guide_mode = arena_open;
  const TitleLayout l = title_layout(s);

  // 2. The hexagon turns clockwise behind the logo.
  if (hexagon_scale > 0) {
    const std::int32_t a = static_cast<std::int32_t>(3u * s.frame_counter & 1023u);
    const float cs = cosine(a) * hexagon_scale, sn = sine(a) * hexagon_scale;
    const Transform t{{cs, sn, 0, -sn, cs, 0, 300, 320, 1}};
    c.push_sprite(s.art.hexagon, t, 0x8000FF80u, BlendMode::Normal);
  }

  // 3-6. The menu, anchored to the bottom of the visible area.
  c.offset = {l.x0, l.menu_y};
  c.scale = 1.0f;
  if (flags & 0x1) {
    const std::uint32_t alpha = static_cast<std::uint32_t>(std::clamp<int>(blink, 0, 255));
    c.push_sprite(s.art.menu_cursor, Transform::translation(128, 408), alpha << 24 | 0xFFDD00u, BlendMode::Normal);
  }
  draw_text(f.text(), c, 48.0f + menu_offset, 400, label, nullptr,
            hover == th::kMenuLine ? 0xFFFFFFFFu : 0x80FFFFFFu);
  if (arena_open) {
    // The HD size follows the window, while the classic arena has a fixed text.
    const std::string size = s.hd_arena == 1 ? arena_size_text(s) : std::string("640X480 ARENA");
    draw_text(f.small_text(), c, 48, 440, size, nullptr, 0x8000FF80u);
    draw_text(f.small_text(), c, 48, 368, "SELECT ARENA", nullptr, 0x80FFC800u);
    if (is_pointer_device(guide_device(s))) {
      draw_text(f.small_text(), c, 176, 368, "< BACK", nullptr, hover == th::kBack ? 0xFFFFFFFFu : 0x8000FF80u);
    }
  }

  // 7. The score table, anchored to the top.
  c.offset = {l.x0, l.scores_y};
  // Relies on the state constants being in order, with all the menu and fade states placed after
  // kOpeningDone.
  if (state > ts::kOpeningDone) {
    // Falls from 255 to 3 in steps of 4 and repeats every 64 frames.
    const std::uint32_t t = ~(4u * s.frame_counter) & 0xFFu;
    Palette palette{};
    palette[0] = 0x8000FF80u;
    // Both alpha and red follow t, so this colour starts at 0xFFFFFF80 and sinks almost to the
    // plain table colour 0x8000FF80 before it starts over.
    palette[1] = (0x80u | (t >> 1)) << 24 | t << 16 | 0xFF00u | 0x80u;
    const std::uint32_t shown = static_cast<std::uint32_t>(std::max<int>(revealed, 0));
    draw_text(f.small_text(), c, 32, 48, scores_text, &palette, 0x8000FF80u, shown);
    const std::string_view header = s.score_tables[0].hd ? "HD SCORES" : "CLASSIC SCORES";
    draw_text(f.small_text(), c, 32, 24, header, nullptr, hover == th::kScoreHeader ? 0xFF00FF80u : 0x8000FF80u,
              std::min<std::uint32_t>(static_cast<std::uint32_t>(header.size()), shown));
  }

  // 8. While they slide in, the logo halves come from the edges of a wide view.
  c.offset = {0, 0};
  if (state < ts::kLogoPart && l.width > 640.0f) {
    std::array<DrawOverride, 2> shifted;
    std::size_t n = 0;
    for (std::uint16_t slot : {logo_a, logo_b}) {
      const float x = position(s.actors.at(slot)).at(2, 0);
      // At x 800 in a view 960 wide the shift is 1 * 320 / 2 = 160, which keeps the half as far
      // outside the wider edge as it would be at 640. The shift shrinks to 0 as the half nears
      // 320, and the actor's own position is not changed.
      shifted[n++] = DrawOverride{slot, (x - 320.0f) / 480.0f * (l.width - 640.0f) / 2.0f, 0.0f};
    }
    draw_actors(s, shifted);
  } else {
    draw_actors(s);
  }

  // 9.
  if (!s.actor_texts.empty() && s.actor_texts[0].bytes == kTitleText) {
    const Actor& a = s.actors.at(title_text);
    const Transform& p = a.relative_tf ? a.relative : a.screen;
    // Characters here are 16 units wide, which puts the sign right after the last letter. It waits
    // until the title has been typed in full.
    draw_text(f.text(), c, p.at(2, 0) + 16.0f * static_cast<float>(std::strlen(kTitleText)), p.at(2, 1), "+", nullptr,
              0xFF7A5CFFu);
  }
}

}  // namespace qn
