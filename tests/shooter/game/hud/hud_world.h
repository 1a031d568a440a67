#pragma once
// A bare game state with the built-in art and fonts and one HUD task,
// stepped by hand with scripted keys and menu input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shooter/art/art.h"
#include "shooter/game/hud/hud_task.h"
#include "shooter/game/task/game_state.h"
#include "tests/shooter/game/test_game_state.h"

namespace qn::test {

inline const Art& builtin_art() {
  static const Art art = load_art();
  return art;
}

struct HudWorld {
  std::unique_ptr<GameState> owner = std::make_unique<GameState>();
  GameState& s = *owner;
  HudTask hud;

  HudWorld() {
    set_up_test_game(s);
    s.art = builtin_art();
    s.fonts = load_fonts(s.art);
    EXPECT_TRUE(hud.enter(s));
  }

  // One step of the task with the held keys (live and battle words alike).
  void step(std::uint16_t keys = 0) {
    s.key_edges = static_cast<std::uint16_t>(keys & ~s.prev_keys);
    s.keys = keys;
    s.prev_keys = keys;
    s.battle_keys = keys;
    s.battle_edges = s.key_edges;
    hud.step(s);
    s.menu_input.clicked = 0;
    s.menu_input.right_clicked = 0;
    s.menu_input.back_pressed = 0;
    s.menu_input.pointer_moved = 0;
    s.menu_input.scroll_dir = 0;
  }
  // A key pressed for one step and released in the next.
  void tap(std::uint16_t keys) {
    step(keys);
    step(0);
  }

  // The states the message went through with the steps spent in each,
  // until it ends (or `limit` steps). `keys` are tapped (pressed every
  // other step) while the state is within [from, to].
  std::vector<std::pair<std::int32_t, int>> run_message(std::uint32_t kind, int limit = 5000,
                                                        std::uint16_t keys = 0, std::int32_t from = 0,
                                                        std::int32_t to = 1000) {
    s.hud_state_b = kind;
    std::vector<std::pair<std::int32_t, int>> states;
    for (int n = 0; n < limit; ++n) {
      const std::int32_t state = n == 0 ? 0 : hud.msg_state;
      const bool press = keys != 0 && state >= from && state <= to && n % 2 == 0;
      step(press ? keys : 0);
      if (states.empty() || states.back().first != state) states.emplace_back(state, 0);
      states.back().second += 1;
      if (s.hud_state_a == 0 && s.hud_state_b == 0) break;
    }
    return states;
  }

  void draw() {
    s.canvas.clear();
    s.hud_items.clear();
    hud.draw(s);
  }
  const HudItem* item(const std::string& name) const {
    for (const HudItem& i : s.hud_items)
      if (i.name == name) return &i;
    return nullptr;
  }
  // The sprite items drawn with glyph `ch` of `font`.
  std::vector<const SpriteItem*> glyphs(const Font& font, char ch) const {
    std::vector<const SpriteItem*> out;
    const auto cell = static_cast<std::size_t>(static_cast<std::uint8_t>(ch) - font.first_code);
    for (const DrawItem& d : s.canvas.items) {
      const auto* sp = std::get_if<SpriteItem>(&d);
      if (sp != nullptr && cell < font.glyphs.size() && sp->sprite == font.glyphs[cell].sprite) out.push_back(sp);
    }
    return out;
  }
};

}  // namespace qn::test
