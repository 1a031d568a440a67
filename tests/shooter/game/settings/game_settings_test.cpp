/*
 * Checks the game settings from ini text to struct, back to text, and on into the input bindings.
 * Most tests parse a small text and inspect the struct; others change pad lists, map frame rate
 * presets to caps and back, or choose the pad's name style. The last one takes a real file through
 * load, save and load again. Two flags matter throughout: pad_lists_custom decides whether the pad
 * lists are saved, and input_changed is set when a load or an edit touches the input settings.
 */
#include "shooter/game/settings/game_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "shooter/game/settings/input_settings_load.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

// Goes through the ini parser, so headings and blanks around the equals sign are covered too.
GameSettings load(std::string_view text) {
  Settings s;
  settings_parse(s, text);
  return load_game_settings(s);
}

TEST(GameSettings, EmptyStoreGivesDefaultsAndSavesNoPadLists) {
  const GameSettings g = load_game_settings(Settings{});
  EXPECT_EQ(g, default_game_settings());
  EXPECT_TRUE(g.input_changed);
  EXPECT_FALSE(g.pad_lists_custom);
  Settings out;
  save_game_settings(g, out);
  // Untouched pad lists are left out of the store. The check uses contains because operator[]
  // would itself insert the key.
  EXPECT_FALSE(out.key_values.contains("input.pad_shot"));
  EXPECT_EQ(out.key_values["ui.input_guide"], "touch");
  EXPECT_EQ(out.key_values["gfx.sprite_cache"], "on");
  EXPECT_EQ(out.key_values["ui.hide_names"], "false");
  EXPECT_EQ(out.key_values["input.touch_aim"], "finger");
  EXPECT_EQ(out.key_values["input.dead_zone"], "0.35");
  EXPECT_EQ(out.key_values["display.fps_custom"], "90");
}

TEST(GameSettings, ReadsEachKey) {
  using Check = std::function<void(const GameSettings&)>;
  struct Case {
    const char* text;
    Check check;
  };
  // An unused slot holds kPadEmpty. The lambdas below capture this list by reference, so it must
  // live as long as the cases.
  const PadList empty{kPadEmpty, kPadEmpty, kPadEmpty};
  const std::vector<Case> cases = {
      {"[input]\npad_shot = b, start, x, y, lb\n",
       [](auto& g) {
         // b, x and y are codes 1, 2 and 3. start is skipped without using up a slot, and lb is
         // dropped because the three slots are full by then.
         EXPECT_EQ(g.pad_shot, (PadList{1, 2, 3}));
         EXPECT_TRUE(g.pad_lists_custom);
       }},
      {"[input]\npad_slow =\n", [&](auto& g) { EXPECT_EQ(g.pad_slow, empty); }},
      {"[input]\npad_weapon = dpup, back, East\n", [&](auto& g) { EXPECT_EQ(g.pad_weapon, empty); }},
      {"[input]\npad_weapon = south , rightstick\n", [](auto& g) { EXPECT_EQ(g.pad_weapon, (PadList{0, 9, kPadEmpty})); }},
      {"[display]\nfps_custom = 0\n", [](auto& g) { EXPECT_EQ(g.fps_custom, 1.0); }},
      {"[display]\nfps_custom = 5000\n", [](auto& g) { EXPECT_EQ(g.fps_custom, 1000.0); }},
      {"[display]\nfps_custom = fast\n", [](auto& g) { EXPECT_EQ(g.fps_custom, 90.0); }},
      {"[display]\nfps_custom = nan\n", [](auto& g) { EXPECT_EQ(g.fps_custom, 90.0); }},
      {"[ui]\ninput_guide = AUTO\n", [](auto& g) { EXPECT_EQ(g.input_guide, InputGuideMode::Touch); }},
      {"[ui]\ninput_guide = Always\n", [](auto& g) { EXPECT_EQ(g.input_guide, InputGuideMode::Always); }},
      {"[ui]\ninput_guide = off\nhide_names = on\nperf_overlay = 1\n",
       [](auto& g) {
         EXPECT_EQ(g.input_guide, InputGuideMode::Off);
         EXPECT_TRUE(g.hide_names);
         EXPECT_TRUE(g.perf_overlay);
       }},
      {"[gfx]\nsprite_cache = off\nanalytic_shapes = no\n",
       [](auto& g) {
         EXPECT_FALSE(g.sprite_cache);
         EXPECT_FALSE(g.analytic_shapes);
       }},
      {"[input]\nmouse_right = Pause\nmouse_left = kick\n",
       [](auto& g) {
         // Action names ignore case. The unknown "kick" leaves the left button on Shot.
         EXPECT_EQ(g.mouse_right, MouseAction::Pause);
         EXPECT_EQ(g.mouse_left, MouseAction::Shot);
       }},
      {"[input]\npad_names = SteamDeck\ntouch_aim = DRAG\n",
       [](auto& g) {
         EXPECT_EQ(g.pad_names, 4);
         EXPECT_EQ(g.touch_aim, TouchAim::Drag);
       }},
      {"[input]\ndead_zone = nan\ntouch_scale = 0.1\nmouse_steering = false\n",
       [](auto& g) {
         // NaN gives the default 0.35, whereas 0.1 is a number and is raised to the minimum 0.25.
         EXPECT_FLOAT_EQ(g.dead_zone, 0.35f);
         EXPECT_FLOAT_EQ(g.touch_scale, 0.25f);
         EXPECT_FALSE(g.mouse_steering);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(load(c.text));
  }
}

TEST(GameSettings, SavesPadListsJoined) {
  GameSettings g = load("[input]\npad_shot = b, start, x, y, lb\npad_slow =\n");
  Settings s;
  save_game_settings(g, s);
  EXPECT_EQ(s.key_values["input.pad_shot"], "b, x, y");
  EXPECT_EQ(s.key_values["input.pad_slow"], "");
  // Only shot and slow were set, yet weapon is saved as well: once one list is custom, all three
  // are written. The empty slow list is kept as an empty text, so that it loads as empty and not
  // as the default.
  EXPECT_EQ(s.key_values["input.pad_weapon"], "y, lb, lt");
}

TEST(GameSettings, AppliesToInputSettings) {
  GameSettings g = load("[input]\nmouse_right = Pause\nmouse_middle = none\npad_slow = x, rs\n");
  g.dead_zone = 0.5f;
  InputSettings in = default_input_settings();
  apply_game_settings_to_input(g, in);
  std::vector<Binding> mouse, slow_pads;
  for (const Binding& b : in.bindings) {
    if (b.source == BindSource::Mouse) mouse.push_back(b);
    if (b.source == BindSource::Pad && b.action == BindAction::Button && b.button == 1) slow_pads.push_back(b);
  }
  // The left button is not in the text and keeps Shot, which is button 0. Pause is button 7, and
  // "none" makes no binding for the middle button. Comparing whole lists also shows that no
  // earlier mouse binding is left over.
  EXPECT_EQ(mouse, (std::vector<Binding>{{BindSource::Mouse, 0, BindAction::Button, 0},
                                         {BindSource::Mouse, 2, BindAction::Button, 7}}));
  // x and rs are pad codes 2 and 9; both now press button 1, and the former pads of that button
  // are gone.
  EXPECT_EQ(slow_pads, (std::vector<Binding>{{BindSource::Pad, 2, BindAction::Button, 1},
                                             {BindSource::Pad, 9, BindAction::Button, 1}}));
  EXPECT_FLOAT_EQ(in.dead_zone, 0.5f);
  // The other bindings keep their order: the first four are the arrow keys.
  EXPECT_EQ(in.bindings[0], default_input_settings().bindings[0]);
}

TEST(GameSettings, AssignPadButtonMovesTheCode) {
  GameSettings g;
  // Cleared first, so that the check below proves the assignment set it.
  g.input_changed = false;
  // The arguments are pad code, list (0 shot, 1 slow, 2 weapon) and slot. A code may sit in one
  // place only, so rb leaves the shot list; its slot stays empty and 15 does not move up.
  assign_pad_button(g, 5, 1, 0);  // rb into slow's first slot
  EXPECT_EQ(g.pad_shot, (PadList{0, kPadEmpty, 15}));
  EXPECT_EQ(g.pad_slow, (PadList{5, kPadEmpty, kPadEmpty}));
  EXPECT_TRUE(g.pad_lists_custom);
  EXPECT_TRUE(g.input_changed);
  // Assigning kPadEmpty clears a slot: weapon loses its third button and keeps y and lb.
  assign_pad_button(g, kPadEmpty, 2, 2);
  EXPECT_EQ(g.pad_weapon, (PadList{3, 4, kPadEmpty}));
  reset_pad_lists(g);
  EXPECT_EQ(g.pad_shot, kDefaultPadShot);
  EXPECT_EQ(g.pad_slow, kDefaultPadSlow);
}

TEST(GameSettings, FrameRatePresets) {
  GameSettings g;
  g.fps_custom = 75;
  struct Case {
    std::uint32_t index;
    std::optional<float> rate;
    FpsCap want;
  };
  // Index 6 follows the display: a rate of 59.9401 gives the 59.94 cap, and an unknown rate falls
  // back to vsync. Index 7 is the custom rate, and so is an index past the end such as 9.
  const Case caps[] = {
      {0, 60.0f, FpsCap::off()},          {1, {}, FpsCap::vsync()},        {2, {}, FpsCap::fixed(60)},
      {5, {}, FpsCap::fixed(240)},        {6, 59.9401f, FpsCap::fixed(59.94)}, {6, {}, FpsCap::vsync()},
      {7, {}, FpsCap::fixed(75)},         {9, {}, FpsCap::fixed(75)},
  };
  for (const Case& c : caps) EXPECT_EQ(fps_preset_cap(g, c.index, c.rate), c.want) << c.index;
  struct Back {
    FpsCap cap;
    std::optional<float> rate;
    std::uint32_t want;
  };
  // The way back depends on the display as well. 59.94 is preset 6 when the display runs at that
  // rate, but custom, 7, when the rate is unknown. The float 59.94f is not equal to the double
  // 59.94, so an exact comparison would miss the match.
  const Back backs[] = {
      {FpsCap::off(), {}, 0},       {FpsCap::vsync(), {}, 1},          {FpsCap::fixed(60), {}, 2},
      {FpsCap::fixed(144), {}, 4},  {FpsCap::fixed(59.94), 59.94f, 6}, {FpsCap::fixed(75), 60.0f, 7},
      {FpsCap::fixed(59.94), {}, 7},
  };
  for (const Back& b : backs) EXPECT_EQ(fps_preset_index(b.cap, b.rate), b.want) << fps_cap_text(b.cap);
}

TEST(GameSettings, PadStyleOfTheNameChoice) {
  // Choice 0 keeps the style passed in; the other choices override it.
  EXPECT_EQ(pad_style_for(0, PadStyle::Nintendo), PadStyle::Nintendo);
  EXPECT_EQ(pad_style_for(1, PadStyle::Nintendo), PadStyle::Xbox);
  EXPECT_EQ(pad_style_for(2, PadStyle::Xbox), PadStyle::PlayStation);
  EXPECT_EQ(pad_style_for(4, PadStyle::Xbox), PadStyle::SteamDeck);
  EXPECT_EQ(pad_style_for(5, PadStyle::Xbox), PadStyle::Generic);
}

// Every key this program reads, set to an unusual value, survives a load,
// a save and a second load.
TEST(GameSettings, FileRoundTrip) {
  std::string tmpl = (fs::temp_directory_path() / "qn-gamesettings-XXXXXX").string();
  // mkdtemp replaces the X characters inside the buffer, so the path is taken from tmpl only after
  // the call.
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const fs::path file = dir / "qn-vode.ini";
  {
    // The inner scope closes the stream, so everything is on disk before the load. The text mixes
    // both kinds of line ending and writes one heading with a capital.
    std::ofstream out(file, std::ios::binary);
    out << "[Display]\r\nwidth = 1366\r\nheight = 777\r\nmode = Borderless\r\nfullscreen_width = 2560\r\n"
           "fullscreen_height = 1080\r\nfps_cap = 59.94\r\nrender_scale = 0.6\r\nshow_fps = YES\r\n"
           "fps_custom = 333.5\r\n"
           "[ui]\ninput_guide = ALWAYS\nhide_names = 1\nperf_overlay = on\n"
           "[gfx]\nsprite_cache = no\nanalytic_shapes = false\n"
           "[input]\nmouse_left = none\nmouse_middle = Pause\nmouse_right = shot\npad_names = nintendo\n"
           "pad_shot = rt\npad_slow = lb, rb, ls\npad_weapon =\nmouse_steering = off\n"
           "dead_zone = 0.8\ntouch_scale = 3.5\ntouch_aim = button\n"
           "bind.pause = key:q, pad:back\n"
           "[game]\narena = hd\n";
  }
  const Settings first = settings_load(file);
  const GameSettings g = load_game_settings(first);
  EXPECT_EQ(g.display.width, 1366u);
  EXPECT_EQ(g.display.mode, DisplayMode::Borderless);
  EXPECT_EQ(g.display.fps_cap, FpsCap::fixed(59.94));
  EXPECT_FLOAT_EQ(g.display.render_scale, 0.6f);
  EXPECT_EQ(g.fps_custom, 333.5);
  EXPECT_EQ(g.input_guide, InputGuideMode::Always);
  EXPECT_EQ(g.mouse_left, MouseAction::None);
  EXPECT_EQ(g.pad_slow, (PadList{4, 5, 8}));
  EXPECT_EQ(g.touch_aim, TouchAim::Button);
  EXPECT_FLOAT_EQ(g.dead_zone, 0.8f);

  // Starting from a copy of the loaded store keeps the foreign keys, and also the path that
  // settings_save needs, since it is given nothing else.
  Settings store = first;
  save_game_settings(g, store);
  ASSERT_TRUE(settings_save(store).ok());
  const Settings second = settings_load(file);
  EXPECT_EQ(second.key_values, store.key_values);
  EXPECT_EQ(load_game_settings(second), g);
  // Keys the game settings do not own survive unchanged.
  EXPECT_EQ(second.key_values.at("game.arena"), "hd");
  EXPECT_EQ(second.key_values.at("input.bind.pause"), "key:q, pad:back");
  // The input loader reads the same file, so its bindings must not change through a save of the
  // game settings.
  EXPECT_EQ(input_settings_load(second).bindings, input_settings_load(first).bindings);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qn
