/*
 * Checks how input bindings and tuning values are read from ini text. Each test parses a text,
 * loads it over the default input settings and then looks at the bindings of one action or at the
 * plain values. A binding line replaces what its action had before, and names that are not known
 * change nothing.
 */
#include "shooter/game/settings/input_settings_load.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qn {
namespace {

// The button number counts only for BindAction::Button; for other actions it is ignored. Order is
// kept, so the expected lists must follow the order of the bindings.
std::vector<Binding> of_action(const InputSettings& s, BindAction a, std::uint8_t button = 0) {
  std::vector<Binding> out;
  for (const Binding& b : s.bindings) {
    if (b.action == a && (a != BindAction::Button || b.button == button)) out.push_back(b);
  }
  return out;
}

InputSettings load(std::string_view text) {
  Settings s;
  settings_parse(s, text);
  return input_settings_load(s);
}

TEST(InputSettingsLoad, BindingLines) {
  using B = Binding;
  struct Case {
    const char* text;
    BindAction action;
    std::uint8_t button;
    std::vector<Binding> want;
  };
  // An empty line removes all bindings of its action. Bad items are dropped one by one: in "key:z,
  // key:nokey, pad: a" only z remains, as the blank after the colon spoils the last item.
  const Case cases[] = {
      {"[input]\nbind.shot = Key:Space , pad:A\n", BindAction::Button, 0,
       {B{BindSource::Key, 23, BindAction::Button, 0}, B{BindSource::Pad, 0, BindAction::Button, 0}}},
      {"[input]\nbind.shot =\n", BindAction::Button, 0, {}},
      {"[input]\nbind.trigger2 = key:q\n", BindAction::Button, 2, {B{BindSource::Key, 24, BindAction::Button, 2}}},
      {"[input]\nbind.trigger+3 = touch\n", BindAction::Button, 3, {B{BindSource::Touch, 0, BindAction::Button, 3}}},
      {"[input]\nbind.shot = key:z, key:nokey, pad: a\n", BindAction::Button, 0,
       {B{BindSource::Key, 12, BindAction::Button, 0}}},
      // "confirm" sorts before "shot": shot's line decides.
      {"[input]\nbind.shot = key:x\nbind.confirm = key:q\n", BindAction::Button, 0,
       {B{BindSource::Key, 13, BindAction::Button, 0}}},
      {"[input]\nbind.up = key:w\n", BindAction::Up, 0, {B{BindSource::Key, 17, BindAction::Up, 0}}},
      {"[input]\nbind.quit = key:q, mouse:right\n", BindAction::Quit, 0,
       {B{BindSource::Key, 24, BindAction::Quit, 0}, B{BindSource::Mouse, 2, BindAction::Quit, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(of_action(load(c.text), c.action, c.button), c.want) << c.text;
}

TEST(InputSettingsLoad, UnknownNamesChangeNothing) {
  // Trigger numbers 8 and -1 are out of range and are ignored just like the unknown name "fire".
  const InputSettings s = load("[input]\nbind.trigger8 = key:q\nbind.trigger-1 = key:q\nbind.fire = key:q\nfoo = 1\n");
  EXPECT_EQ(s.bindings, default_input_settings().bindings);
}

TEST(InputSettingsLoad, UpKeyStaysOnItsButton) {
  const InputSettings s = load("[input]\nbind.up = key:w\n");
  // One line yields two bindings: the key moves up and also presses button 5, where it replaces
  // the earlier up key.
  EXPECT_EQ(of_action(s, BindAction::Button, 5), (std::vector<Binding>{{BindSource::Key, 17, BindAction::Button, 5}}));
  EXPECT_EQ(of_action(s, BindAction::Up).size(), 1u);  // the up arrow and the d-pad are gone
}

TEST(InputSettingsLoad, TuningValues) {
  struct Case {
    const char* text;
    float dead_zone, touch_scale;
    bool mouse_steering, touch;
  };
  // The dead zone is held to 0.05..0.95 and the touch scale to 0.25..4, so 2 becomes 0.95 and 9
  // becomes 4. Text that is no number, and NaN, give the defaults 0.35 and 1.
  const Case cases[] = {
      {"", 0.35f, 1.0f, true, true},
      {"[input]\ndead_zone = 2\n", 0.95f, 1.0f, true, true},
      {"[input]\ndead_zone = abc\n", 0.35f, 1.0f, true, true},
      {"[input]\ndead_zone = nan\ntouch_scale = NaN\n", 0.35f, 1.0f, true, true},
      {"[input]\ndead_zone = 0.01\ntouch_scale = 0.1\n", 0.05f, 0.25f, true, true},
      {"[input]\ntouch_scale = 9\nmouse_steering = off\ntouch = No\n", 0.35f, 4.0f, false, false},
  };
  for (const Case& c : cases) {
    const InputSettings s = load(c.text);
    EXPECT_FLOAT_EQ(s.dead_zone, c.dead_zone) << c.text;
    EXPECT_FLOAT_EQ(s.touch_scale, c.touch_scale) << c.text;
    EXPECT_EQ(s.mouse_steering, c.mouse_steering) << c.text;
    EXPECT_EQ(s.touch, c.touch) << c.text;
    EXPECT_FALSE(s.ui_mode);
  }
}

}  // namespace
}  // namespace qn
