#pragma once
// A small game state for the actor tests: a fresh pool, sheet patterns of
// known hit boxes, 32 sound slots and the spawn templates.
#include <memory>

#include "shooter/game/actor/actors.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/task/game_state.h"

namespace qn::test {

// Pattern with a picture: sprite id = 1000 + sheet * 100 + pattern.
inline PatSprite pattern(std::uint8_t sheet, std::uint16_t id, std::uint16_t hw, std::uint16_t hh) {
  PatSprite p;
  p.found = 1;
  p.sprite = 1000u + sheet * 100u + id;
  p.half_w = hw;
  p.half_h = hh;
  return p;
}

struct World {
  std::unique_ptr<GameState> owner = std::make_unique<GameState>();
  GameState& s = *owner;

  World() {
    s.actors = new_actor_pool();
    s.audio = AudioEngine(40);
    Sound sound;
    sound.samples = std::make_shared<const std::vector<float>>(std::vector<float>(64, 0.0f));
    s.sounds.assign(32, sound);
    s.sheet_sprites.rows.assign(6, {});
    for (std::uint8_t sheet = 0; sheet < 3; ++sheet) {
      for (std::uint16_t id = 0; id < 70; ++id) s.sheet_sprites.rows[sheet].push_back(pattern(sheet, id, 8, 8));
    }
    s.sheet_sprites.rows[0][5].found = -1;  // a pattern the sheet lacks
    init_spawn_templates(s);
  }

  Actor& at(std::uint16_t slot) { return s.actors.at(slot); }

  std::uint32_t starts(std::uint32_t voice) const { return s.audio.snapshot().voices[voice].starts; }
  bool playing(std::uint32_t voice) const { return s.audio.snapshot().voices[voice].playing(); }

  // A free actor without kind code at (x, y).
  std::uint16_t plain(float x, float y, std::uint16_t layer = 0, Sprite sprite = Sprite::null()) {
    SpawnTemplate t;
    t.x = x;
    t.y = y;
    t.layer = layer;
    t.sprite = sprite;
    auto slot = spawn_from_template(s, t);
    EXPECT_TRUE(slot.has_value());
    return *slot;
  }

  // A child of `parent` at the relative position (x, y).
  std::uint16_t child(std::uint16_t parent, float x, float y, std::uint16_t layer = 0) {
    SpawnTemplate t;
    t.mode = 1;
    t.parent = parent;
    t.x = x;
    t.y = y;
    t.layer = layer;
    auto slot = spawn_from_template(s, t);
    EXPECT_TRUE(slot.has_value());
    return *slot;
  }

  // Slots of the children of `parent`, oldest first.
  std::vector<std::uint16_t> children(std::uint16_t parent) {
    std::vector<std::uint16_t> out;
    for (std::uint16_t c = at(parent).first_child; c != kNoSlot; c = at(c).prev_sibling) out.push_back(c);
    return out;
  }

  std::vector<std::uint16_t> draw_list(std::uint16_t layer) {
    std::vector<std::uint16_t> out;
    for (std::uint16_t c = s.actors.draw_heads[layer]; c != kNoSlot; c = at(c).draw_next) out.push_back(c);
    return out;
  }
};

}  // namespace qn::test
