/*
 * Checks the layer drawn over the game: the input guide, the frame rate text and the touch fire
 * button. Planning works out areas, texts and colours from the game state, and drawing then turns
 * the plan into canvas items and records the occupied rectangles. Tests mostly check the plan,
 * since it can be repeated after changing one setting, and draw only to confirm item counts,
 * clipping and recorded names. Text positions follow from a fixed width of 8 units per character.
 */
#include "shooter/game/input/overlay/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <variant>

#include "shooter/game/task/game_state.h"
#include "shooter/game/text/fonts.h"
#include "vector_art/lib/art_pack.h"

namespace qn {
namespace {

// Every glyph present, so each drawn character is one sprite item.
void give_fonts(GameState& s) {
  s.fonts = load_fonts(ArtPack{});
  for (Font& f : s.fonts.all)
    for (std::size_t i = 0; i < f.glyphs.size(); ++i) f.glyphs[i] = Glyph{1, static_cast<std::uint32_t>(i)};
}

// Counts the sprites and also checks that each uses clip 2, the overlay's clip. The tests that
// draw check separately that the canvas is back at clip 1 afterwards.
std::size_t sprites(const Canvas& c) {
  std::size_t n = 0;
  for (const DrawItem& d : c.items) {
    if (const auto* sp = std::get_if<SpriteItem>(&d)) {
      EXPECT_EQ(sp->clip, 2);
      ++n;
    }
  }
  return n;
}

// Blanks draw no sprite, so this is the number of items a text should add to the canvas.
std::size_t non_blank(std::string_view t) { return t.size() - static_cast<std::size_t>(std::count(t.begin(), t.end(), ' ')); }

std::unique_ptr<GameState> title_state() {
  auto s = std::make_unique<GameState>();
  give_fonts(*s);
  s->canvas.full_window = 1;
  s->logical_width = 640;  // a 4:3 window
  s->guide_mode = kGuideTitle;
  s->menu_input.input_device = 0;
  return s;
}

// Gives null if the item is of another kind; an index past the end throws instead of returning
// null.
const ShapeItem* shape(const Canvas& c, std::size_t i) { return std::get_if<ShapeItem>(&c.items.at(i)); }

TEST(Overlay, KeyboardGuideOnTheTitleInA43Window) {
  auto s = title_state();
  s->settings.input_guide = InputGuideMode::Always;
  const OverlayPlan plan = plan_overlay(*s);
  ASSERT_TRUE(plan.band);
  // The band adds 20 units below the 480, so the view is 500 high and 500 x 4 / 3 = 666.67 wide.
  // Centred on the 640, it overhangs by 13.33 on each side.
  EXPECT_NEAR(plan.band->x0, -13.333f, 1e-3);
  EXPECT_FLOAT_EQ(plan.band->y0, 480);
  EXPECT_NEAR(plan.band->x1, 653.333f, 1e-3);
  EXPECT_FLOAT_EQ(plan.band->y1, 500);
  ASSERT_TRUE(plan.guide);
  EXPECT_EQ(plan.guide->text, "UP/DOWN: SELECT   Z: OK   ESC: EXIT");
  EXPECT_EQ(plan.guide->text.size(), 35u);
  // The 35 characters take 280 units, and centring them gives (640 - 280) / 2 = 180. The right
  // edge is then 460, the value recorded after drawing.
  EXPECT_NEAR(plan.guide->x, 180, 1e-3);
  EXPECT_FLOAT_EQ(plan.guide->y, 486);
  EXPECT_FALSE(plan.fps);

  draw_overlay(*s);
  ASSERT_EQ(s->canvas.items.size(), 1 + non_blank(plan.guide->text));  // the band, then the text
  EXPECT_EQ(sprites(s->canvas), non_blank(plan.guide->text));
  const ShapeItem* band = shape(s->canvas, 0);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->topology, Topology::TriangleStrip);
  EXPECT_EQ(band->color, 0xC0000000u);
  EXPECT_EQ(band->clip, 2);
  EXPECT_EQ(s->canvas.clip, 1);
  ASSERT_EQ(s->hud_items.size(), 1u);
  EXPECT_EQ(s->hud_items[0].name, "guide");
  EXPECT_NEAR(s->hud_items[0].right, 460, 1e-3);
}

TEST(Overlay, TouchModeWithAKeyboardShowsOnlyTheFrameRate) {
  auto s = title_state();
  s->settings.display.show_fps = true;
  s->settings.fps = 59.6f;
  const OverlayPlan plan = plan_overlay(*s);
  EXPECT_FALSE(plan.band);
  EXPECT_FALSE(plan.guide);
  ASSERT_TRUE(plan.fps);
  EXPECT_EQ(plan.fps->text, "60 FPS");
  // H = 480, k = 4/3: W = 640, V = 480.
  EXPECT_FLOAT_EQ(plan.fps->x, 640 - 6 - 48);
  EXPECT_FLOAT_EQ(plan.fps->y, 480 - 14);
}

TEST(Overlay, FrameRateTextMovesUpClearOfHudRects) {
  auto s = title_state();
  s->guide_mode = kGuideNone;
  s->settings.display.show_fps = true;
  s->hud_items.push_back({"score", 500, 460, 640, 470});
  s->hud_items.push_back({"lives", 580, 450, 600, 452});
  const OverlayPlan plan = plan_overlay(*s);
  ASSERT_TRUE(plan.fps);
  // 466 hits the score, 454 the score, 442 the lives (the search restarts at the first rect).
  EXPECT_FLOAT_EQ(plan.fps->y, 466 - 36);
  // Rects everywhere: it stops at 0 or below.
  s->hud_items = {{"wall", -1000, -1000, 1000, 1000}};
  EXPECT_LE(plan_overlay(*s).fps->y, 0);
}

TEST(Overlay, GuideKeepsClearOfTheFrameRateButNotOfTheLeftEdge) {
  auto s = title_state();
  s->settings.input_guide = InputGuideMode::Always;
  s->settings.display.show_fps = true;
  s->settings.perf_overlay = true;
  s->settings.frame_ms = 16.66f;
  s->settings.fps = 60;
  const OverlayPlan plan = plan_overlay(*s);
  ASSERT_TRUE(plan.fps && plan.guide);
  EXPECT_EQ(plan.fps->text, "60 FPS 16.7MS FRAME");
  // The guide would normally be centred, but here its right edge has to end at least 16 units
  // before the frame rate text.
  EXPECT_LE(plan.guide->x + 8 * 35, plan.fps->x - 16);
  s->settings.gpu_ms = 4.25f;
  // Once a GPU time is set it replaces the frame time. 4.25 lies exactly between two tenths and
  // comes out as 4.2.
  EXPECT_EQ(fps_text(s->settings), "60 FPS 4.2MS GPU");
  // A long gamepad options text on a narrow screen starts at x0 + 6 and may overlap.
  s->menu_input.input_device = 1;
  s->guide_mode = kGuideOptions;
  s->logical_width = 540;  // narrower than 4:3: W = 640
  const OverlayPlan wide = plan_overlay(*s);
  const OverlayArea a = overlay_area(*s);
  EXPECT_FLOAT_EQ(wide.guide->x, a.x0 + 6);
}

TEST(Overlay, GuideTexts) {
  auto s = title_state();
  s->input.snapshot.pad_style = PadStyle::Xbox;
  struct Case {
    std::uint8_t screen;
    InputDevice device;
    const char* want;
  };
  // The battle row asks for the keyboard yet expects pad names: the battle guide describes the pad
  // here whatever device is passed.
  const Case cases[] = {
      {kGuideTitle, InputDevice::Touch, "SWIPE UP/DOWN: MENU   TAP: OK   BACK: EXIT"},
      {kGuideTitle, InputDevice::Gamepad, "D-PAD: SELECT   A: OK"},
      {kGuideArena, InputDevice::Keyboard, "UP/DOWN: ARENA   Z: START   X: BACK"},
      {kGuideOptions, InputDevice::Gamepad, "D-PAD: SELECT/CHANGE   B: BACK"},
      {kGuidePaused, InputDevice::Keyboard, "PAUSED   F: RESUME"},
      {kGuidePaused, InputDevice::Gamepad, "PAUSED   START: RESUME"},
      {kGuideSkip, InputDevice::Mouse, "CLICK: SKIP"},
      {kGuideNameEntry, InputDevice::Gamepad, "D-PAD: LETTER   A: ENTER   B: DELETE"},
      {kGuideBattle, InputDevice::Keyboard, "SHOT: A/RB/RT   SLOW: B   WEAPON: Y/LB/LT   START: TITLE"},
  };
  for (const Case& c : cases) EXPECT_EQ(guide_text(*s, c.screen, c.device, false), c.want) << int(c.screen);
  EXPECT_EQ(guide_text(*s, kGuideOptions, InputDevice::Gamepad, true), "PRESS A BUTTON: BIND   BACK: CLEAR   START: BACK");
  // With pause in the mask, START reads PAUSE instead of TITLE. A button whose three pad slots are
  // all empty shows a dash.
  s->pause_mask = game_key::kPause;
  s->settings.pad_slow = {kPadEmpty, kPadEmpty, kPadEmpty};
  EXPECT_EQ(guide_text(*s, kGuideBattle, InputDevice::Gamepad, false),
            "SHOT: A/RB/RT   SLOW: -   WEAPON: Y/LB/LT   START: PAUSE");
}

// With a pad on the options screen, the pad-slot rows (SHOT 1 to WEAPON 3)
// say how to bind; the other rows give the plain pad text.
TEST(Overlay, PadGuideOnTheOptionsBindingRows) {
  auto s = title_state();
  s->guide_mode = kGuideOptions;
  s->settings.input_guide = InputGuideMode::Always;
  s->menu_input.input_device = static_cast<std::uint8_t>(InputDevice::Gamepad);
  // One tab holds three rows, of which only the middle one is a pad slot, so moving the cursor
  // from 0 to 2 enters and leaves the binding text.
  s->options.tabs = {OptionTab{"PAD", {option_row::kTouchAim, option_row::kPadFirst + 1, option_row::kButtonNames}}};
  const auto guide_on = [&](std::size_t cursor) {
    s->options.cursors[0] = cursor;
    const OverlayPlan plan = plan_overlay(*s);
    return plan.guide ? plan.guide->text : std::string("(none)");
  };
  const std::string plain = "D-PAD: SELECT/CHANGE   B: BACK";
  EXPECT_EQ(guide_on(0), plain);
  EXPECT_EQ(guide_on(1), "PRESS A BUTTON: BIND   BACK: CLEAR   START: BACK");  // SHOT 2
  EXPECT_EQ(guide_on(2), plain);
  // The keyboard's text on the same row.
  s->menu_input.input_device = static_cast<std::uint8_t>(InputDevice::Keyboard);
  EXPECT_EQ(guide_on(1), "UP/DOWN: SELECT   LEFT/RIGHT: CHANGE   X: BACK");
}

TEST(Overlay, ButtonLabels) {
  auto s = title_state();
  s->input.snapshot.pad_style = PadStyle::PlayStation;
  s->key_table[0] = 23;  // a key the older game had no letter for
  s->key_table[1] = 19;
  EXPECT_EQ(button_label(*s, false, 0), "Z");
  EXPECT_EQ(button_label(*s, false, 1), "F");
  EXPECT_EQ(button_label(*s, true, 0), "CROSS");  // fixed view: always a
  // Outside the fixed view the label comes from the player's own slots. The empty first slot is
  // skipped and 5 gives R1; the later slot 15 is not shown in this single label.
  s->canvas.full_window = 0;
  s->settings.pad_shot = {kPadEmpty, 5, 15};
  EXPECT_EQ(button_label(*s, true, 0), "R1");
  EXPECT_EQ(button_label(*s, true, 2), "-");
  s->settings.pad_names = 3;  // nintendo whatever the pad says
  EXPECT_EQ(button_label(*s, true, 7), "+");
  // Unlike the single label, the list joins all the bound slots with slashes, here under the names
  // forced by the setting.
  EXPECT_EQ(pad_list_label(*s, 3), "X/L/ZL");
}

TEST(Overlay, GuideModes) {
  struct Case {
    InputGuideMode mode;
    InputDevice device;
    std::uint8_t screen;
    bool want;
  };
  // Off hides the guide even for touch and in battle. Touch mode hides it for a keyboard on the
  // title but shows it for a pad in battle, so the mode does not mean touch devices alone.
  const Case cases[] = {
      {InputGuideMode::Off, InputDevice::Touch, kGuideTitle, false},
      {InputGuideMode::Off, InputDevice::Gamepad, kGuideBattle, false},
      {InputGuideMode::Always, InputDevice::Keyboard, kGuideTitle, true},
      {InputGuideMode::Touch, InputDevice::Keyboard, kGuideTitle, false},
      {InputGuideMode::Touch, InputDevice::Touch, kGuideTitle, true},
      {InputGuideMode::Touch, InputDevice::Gamepad, kGuideBattle, true},
  };
  for (const Case& c : cases) EXPECT_EQ(guide_shows(c.mode, c.device, c.screen), c.want);
}

TEST(Overlay, FireButton) {
  auto s = std::make_unique<GameState>();
  give_fonts(*s);
  s->input.button_area = AreaRect{650.67f, 416, 738.67f, 456};
  OverlayPlan plan = plan_overlay(*s);
  ASSERT_TRUE(plan.fire && plan.fire_text);
  EXPECT_EQ(plan.fire_color, 0x6000A040u);
  EXPECT_EQ(plan.fire_text->text, "FIRE ON");
  EXPECT_EQ(plan.fire_text->color, 0xE0FFFFFFu);
  // FIRE ON takes 7 x 8 = 56 of the 88 units, leaving 16 on each side. The button is 40 high, so a
  // text 8 high also sits 16 below its top.
  EXPECT_NEAR(plan.fire_text->x, 650.67f + (88 - 56) / 2.0f, 1e-3);
  EXPECT_FLOAT_EQ(plan.fire_text->y, 416 + 16);
  s->input.fire_off = true;
  // Planning again is needed to see the switch, because a plan is a result of its own and does not
  // follow later changes to the state.
  plan = plan_overlay(*s);
  EXPECT_EQ(plan.fire_color, 0x60404040u);
  EXPECT_EQ(plan.fire_text->text, "FIRE OFF");
  EXPECT_EQ(plan.fire_text->color, 0xA0FFFFFFu);
  draw_overlay(*s);
  ASSERT_EQ(s->canvas.items.size(), 1u + 7u);  // the quad and FIRE OFF
  EXPECT_EQ(shape(s->canvas, 0)->color, 0x60404040u);
  EXPECT_EQ(sprites(s->canvas), 7u);
  EXPECT_EQ(s->canvas.clip, 1);
  ASSERT_EQ(s->hud_items.size(), 1u);
  EXPECT_EQ(s->hud_items[0].name, "fire");
}

TEST(Overlay, BattleArea) {
  auto s = std::make_unique<GameState>();
  s->window_pixels = {1920, 1080};
  OverlayArea a = overlay_area(*s);
  // The width follows the window: 480 x 1920 / 1080 = 853.33. Centring it on 640 puts the left
  // edge at (640 - 853.33) / 2 = -106.67.
  EXPECT_NEAR(a.width, 853.333f, 1e-3);
  EXPECT_NEAR(a.x0, -106.667f, 1e-3);
  EXPECT_FLOAT_EQ(a.bottom, 480);
  // With an arena of its own width, coordinates start at 0 and the arena's 853 replaces the width
  // derived from the window.
  s->arena = Arena{853, 480, 1};
  a = overlay_area(*s);
  EXPECT_FLOAT_EQ(a.x0, 0);
  EXPECT_FLOAT_EQ(a.width, 853);
}

}  // namespace
}  // namespace qn
