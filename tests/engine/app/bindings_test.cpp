/*
 * Pins down the default input bindings, the texts that name actions and sources, the pad button
 * labels, and the two calls that rebind one button. The tests of the defaults and of rebinding
 * start from default_input_settings and look at the flat binding list, mostly through of_button.
 * Positions in that list are part of what is checked, so adding or moving a default binding shows
 * up here.
 */
#include "engine/app/bindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace qn {
namespace {

// Keeps the list's own order, so front() and back() of the result tell which binding of the button
// comes first and last.
std::vector<Binding> of_button(const InputSettings& s, std::uint8_t n) {
  std::vector<Binding> out;
  for (const Binding& b : s.bindings) {
    if (b.action == BindAction::Button && b.button == n) out.push_back(b);
  }
  return out;
}

TEST(Bindings, DefaultsHoldThirtyInOrder) {
  const InputSettings s = default_input_settings();
  // An assert, since the checks below index up to 29 and would read past a shorter list.
  ASSERT_EQ(s.bindings.size(), 30u);
  EXPECT_EQ(s.bindings[4], (Binding{BindSource::Key, 20, BindAction::Quit, 0}));
  EXPECT_EQ(s.bindings[5], (Binding{BindSource::Key, 21, BindAction::Reset, 0}));
  EXPECT_EQ(s.bindings[13].source, BindSource::Touch);
  EXPECT_EQ(s.bindings[29], (Binding{BindSource::Pad, 7, BindAction::Button, 7}));
  EXPECT_EQ(of_button(s, 0).size(), 6u);  // z, pad a, rb, rt, mouse left, touch
  EXPECT_EQ(of_button(s, 3).size(), 5u);  // d, pad y, lb, lt, mouse middle
  EXPECT_FLOAT_EQ(s.dead_zone, 0.35f);
  EXPECT_FLOAT_EQ(s.touch_scale, 1.0f);
  EXPECT_TRUE(s.mouse_steering);
  EXPECT_TRUE(s.touch);
  EXPECT_FALSE(s.ui_mode);
}

TEST(Bindings, ParsesActionNames) {
  struct Case {
    std::string_view name;
    std::optional<ParsedAction> want;
  };
  // The trigger form takes a plus sign and leading zeros but ends at 7: trigger003 is button 3,
  // while trigger8 fails. 256 must fail too, as cutting it to eight bits would give a valid 0.
  // Names are matched with their case, so Shot is unknown.
  const Case cases[] = {
      {"up", ParsedAction{BindAction::Up, 0}},          {"right", ParsedAction{BindAction::Right, 0}},
      {"shot", ParsedAction{BindAction::Button, 0}},    {"confirm", ParsedAction{BindAction::Button, 0}},
      {"laser", ParsedAction{BindAction::Button, 1}},   {"cancel", ParsedAction{BindAction::Button, 1}},
      {"weapon", ParsedAction{BindAction::Button, 3}},  {"pause", ParsedAction{BindAction::Button, 7}},
      {"quit", ParsedAction{BindAction::Quit, 0}},      {"reset", ParsedAction{BindAction::Reset, 0}},
      {"trigger2", ParsedAction{BindAction::Button, 2}}, {"trigger+3", ParsedAction{BindAction::Button, 3}},
      {"trigger003", ParsedAction{BindAction::Button, 3}}, {"trigger7", ParsedAction{BindAction::Button, 7}},
      {"trigger8", std::nullopt},                       {"trigger-1", std::nullopt},
      {"trigger", std::nullopt},                        {"trigger+", std::nullopt},
      {"trigger256", std::nullopt},                     {"Shot", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_action(c.name), c.want) << c.name;
}

TEST(Bindings, ParsesSourceTexts) {
  using P = std::optional<std::pair<BindSource, std::uint8_t>>;
  struct Case {
    std::string_view text;
    P want;
  };
  // Case does not matter here and blanks around the whole text are dropped, but blanks beside the
  // colon are not: " pad:A " parses while "pad: a" and "key :z" fail. Touch stands alone without a
  // colon.
  const Case cases[] = {
      {"Key:Space", P{{BindSource::Key, 23}}},   {" pad:A ", P{{BindSource::Pad, 0}}},
      {"TOUCH", P{{BindSource::Touch, 0}}},      {"mouse:middle", P{{BindSource::Mouse, 1}}},
      {"key:escape", P{{BindSource::Key, 20}}},  {"key:return", P{{BindSource::Key, 22}}},
      {"pad:RightTrigger", P{{BindSource::Pad, 15}}}, {"pad:select", P{{BindSource::Pad, 6}}},
      {"key:nokey", std::nullopt},               {"pad: a", std::nullopt},
      {"key :z", std::nullopt},                  {"keyz", std::nullopt},
      {"joy:a", std::nullopt},                   {"mouse:back", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_binding_source(c.text), c.want) << c.text;
}

TEST(Bindings, NamesAndLabelsOfPadButtons) {
  struct Case {
    std::uint8_t code;
    std::string_view name;
    std::string_view generic, xbox, deck, ps, nintendo;
  };
  // Names stay the same across styles while labels follow what is printed on the pad, so the
  // bottom button, code 0, is A on Xbox and B on Nintendo. Code 16 has neither a name nor a label
  // and gives empty text in each style.
  const Case cases[] = {
      {0, "a", "BOTTOM", "A", "A", "CROSS", "B"},      {1, "b", "RIGHT", "B", "B", "CIRCLE", "A"},
      {2, "x", "LEFT", "X", "X", "SQUARE", "Y"},       {3, "y", "TOP", "Y", "Y", "TRIANGLE", "X"},
      {6, "back", "SELECT", "BACK", "VIEW", "SHARE", "-"}, {7, "start", "START", "START", "MENU", "OPTIONS", "+"},
      {14, "lt", "L2", "LT", "L2", "L2", "ZL"},        {15, "rt", "R2", "RT", "R2", "R2", "ZR"},
      {16, "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pad_button_name(c.code), c.name);
    EXPECT_EQ(pad_button_label(c.code, PadStyle::Generic), c.generic);
    EXPECT_EQ(pad_button_label(c.code, PadStyle::Xbox), c.xbox);
    EXPECT_EQ(pad_button_label(c.code, PadStyle::SteamDeck), c.deck);
    EXPECT_EQ(pad_button_label(c.code, PadStyle::PlayStation), c.ps);
    EXPECT_EQ(pad_button_label(c.code, PadStyle::Nintendo), c.nintendo);
  }
}

TEST(Bindings, SetKeyButtonKeepsPadAndMouse) {
  InputSettings s = default_input_settings();
  // Key 16 already serves button 4, so this also shows that one key may press two buttons at once.
  set_key_button(s, 3, 16);
  const auto b3 = of_button(s, 3);
  EXPECT_EQ(std::count_if(b3.begin(), b3.end(), [](const Binding& b) { return b.source == BindSource::Key; }), 1);
  // The new key goes to the end of the list instead of taking the old key's place, which is why
  // back() finds it.
  EXPECT_EQ(b3.back(), (Binding{BindSource::Key, 16, BindAction::Button, 3}));
  EXPECT_EQ(b3.size(), 5u);  // pad y, lb, lt and the middle mouse button stay
  // The A key of button 4 is untouched.
  EXPECT_EQ(of_button(s, 4).front(), (Binding{BindSource::Key, 16, BindAction::Button, 4}));
}

TEST(Bindings, SetPadButtonsReplacesInListOrder) {
  InputSettings s = default_input_settings();
  // Deliberately not in ascending order: a result sorted by code would fail the two checks below.
  // The two codes replace the three pad buttons that button 0 has by default.
  const std::uint8_t codes[] = {9, 2};
  set_pad_buttons(s, 0, codes);
  std::vector<Binding> pads;
  for (const Binding& b : of_button(s, 0)) {
    if (b.source == BindSource::Pad) pads.push_back(b);
  }
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[0].code, 9);
  EXPECT_EQ(pads[1].code, 2);
  // An empty list is a valid request and leaves the button without pad bindings.
  set_pad_buttons(s, 0, {});
  for (const Binding& b : of_button(s, 0)) EXPECT_NE(b.source, BindSource::Pad);
}

}  // namespace
}  // namespace qn
