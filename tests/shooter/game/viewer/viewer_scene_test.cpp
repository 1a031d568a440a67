/*
 * Runs the sprite viewer as a real scene inside a game state, feeding key presses frame by frame.
 * Each test builds its own world, presses keys, and then looks either at the scene's fields or at
 * what the last frame left on the canvas. Text on the canvas is read back by matching sprite ids
 * to the cells of the small font. The tests cover paging and selection, the sound list, the blend
 * switch, scaling and labels.
 */
#include <gtest/gtest.h>

#include <memory>

#include "shooter/art/art.h"
#include "shooter/game/assets/asset_set.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/viewer/viewer_scene.h"
#include "tests/shooter/game/test_game_state.h"

namespace qn {
namespace {

// Loaded on first use and shared by the tests of this program; each world takes its own copy into
// its state.
const Art& art() {
  static const Art a = load_art();
  return a;
}

// A game state with the viewer installed and ready for its first frame. The members depend on
// their order: owner has to exist before s can refer to the state it holds.
struct ViewerWorld {
  std::unique_ptr<GameState> owner = std::make_unique<GameState>();
  GameState& s = *owner;
  SceneSlot slot;

  ViewerWorld() {
    test::set_up_test_game(s);
    s.art = art();
    // Has to follow the art, because the fonts are looked up in its pack.
    s.fonts = load_fonts(s.art);
    s.sounds.resize(kSoundSlots);
    Sound snd;
    snd.samples = std::make_shared<const std::vector<float>>(std::vector<float>(8, 0.25f));
    // Slots 0 and 28 get samples because the sound test checks the voices of these two.
    s.sounds[0] = snd;
    s.sounds[28] = snd;
    slot.title_factory = new_viewer_scene;
    EXPECT_TRUE(install_scene(slot, s, new_viewer_scene()));
  }
  ViewerScene& v() { return *dynamic_cast<ViewerScene*>(slot.current.get()); }
  // Runs one frame with the keys down and one with them up. Without the second, prev_keys would
  // still hold the key and pressing it again would give no edge. The canvas read afterwards is
  // that of the released frame, and press(0) runs two idle frames.
  void press(std::uint16_t keys) {
    for (std::uint16_t k : {keys, std::uint16_t{0}}) {
      s.key_edges = static_cast<std::uint16_t>(k & ~s.prev_keys);
      s.keys = s.prev_keys = k;
      run_frame(slot, s);
    }
  }
  // The glyph items of the small text font drawn at the given y, as text.
  std::string small_text_at(float y) const {
    std::string out;
    const Font& f = s.fonts.small_text();
    for (const DrawItem& item : s.canvas.items) {
      const auto* sp = std::get_if<SpriteItem>(&item);
      if (!sp || sp->transform.ty() != y) continue;
      // Goes back from sprite id to character by searching the font, so cell 33 reads as 'A'.
      // Cells without a glyph are passed over, since their sprite id means nothing.
      for (std::size_t cell = 0; cell < f.glyphs.size(); ++cell) {
        if (f.glyphs[cell].present && f.glyphs[cell].sprite == sp->sprite) out += static_cast<char>(0x20 + cell);
      }
    }
    return out;
  }
};

TEST(Viewer, ListsEverySpriteButTheFontGlyphs) {
  ViewerWorld w;
  ViewerScene& v = w.v();
  ASSERT_FALSE(v.sprites.empty());
  for (std::uint32_t id : v.sprites) EXPECT_NE(sprite_name(w.s.art.pack, id).substr(0, 5), "font/");
  std::uint32_t fonts = 0;
  for (std::uint32_t id = 0; id < w.s.art.pack.sprite_count; ++id) fonts += sprite_name(w.s.art.pack, id).substr(0, 5) == "font/";
  // With no font sprite in the list, equal counts mean that nothing else was left out.
  EXPECT_EQ(v.sprites.size() + fonts, w.s.art.pack.sprite_count);
  EXPECT_EQ(w.s.screen_fade.length, 30);
}

TEST(Viewer, PagesWrapAndTheTextPageComesLast) {
  ViewerWorld w;
  ViewerScene& v = w.v();
  v.sprites.resize(61);  // three sprite pages, the last with one sprite
  ASSERT_EQ(v.sprite_pages(), 3u);
  // Page 0 is the first, so going left wraps to the last, index 3, which is the text page after
  // the sprite pages 0 to 2.
  w.press(key::kLeft);
  EXPECT_EQ(v.page, 3u);
  w.press(0);
  // The page number is shown counting from 1. The N belongs to the blend name that follows.
  EXPECT_EQ(w.small_text_at(16).substr(0, 8), "PAGE4/4N");  // blanks draw no glyph
  w.press(key::kDown);
  EXPECT_EQ(v.selected, 0u);  // the text page has one item
  w.press(key::kRight);
  EXPECT_EQ(v.page, 0u);
  w.press(key::kDown);
  w.press(key::kDown);
  EXPECT_EQ(v.selected, 2u);
  w.press(key::kUp);
  EXPECT_EQ(v.selected, 1u);
  w.press(key::kLeft);
  w.press(key::kLeft);
  // Two steps left from page 0 pass the text page and reach page 2. The selection was 1 and goes
  // back to 0 with the page change, where one item is all there is.
  EXPECT_EQ(v.page, 2u);
  EXPECT_EQ(v.selected, 0u);
  EXPECT_EQ(v.page_items(), 1u);
  w.press(key::kUp);
  EXPECT_EQ(v.selected, 0u);
  w.press(key::kDown);
  EXPECT_EQ(v.selected, 0u);
}

TEST(Viewer, SoundsCycleThroughTheTable) {
  ViewerWorld w;
  ViewerScene& v = w.v();
  // The table has 25 sounds, so this loop plays each one once and ends on the last, which is in
  // slot 28.
  for (int n = 0; n < 25; ++n) w.press(key::kShot);
  EXPECT_EQ(v.sound_name, "trans2.ogg");
  EXPECT_EQ(w.s.audio.snapshot().voices.at(28).starts, 1u);
  w.press(key::kShot);  // the 26th press plays the first sound again
  EXPECT_EQ(v.sound_count, 26u);
  EXPECT_EQ(v.sound_name, "bomb_1.ogg");
  // Started by the first press and again by the 26th.
  EXPECT_EQ(w.s.audio.snapshot().voices.at(0).starts, 2u);
  EXPECT_NE(w.small_text_at(16).find("SOUND:BOMB_1.OGG"), std::string::npos);
}

TEST(Viewer, SlowSwitchesTheBlendOfTheSprites) {
  ViewerWorld w;
  ViewerScene& v = w.v();
  const auto blends = [&] {
    int additive = 0;
    for (const DrawItem& item : w.s.canvas.items) {
      if (const auto* sp = std::get_if<SpriteItem>(&item); sp && sp->blend == BlendMode::Additive) ++additive;
    }
    return additive;
  };
  // Draws a frame first, so there are sprites on the canvas to count.
  w.press(0);
  EXPECT_EQ(blends(), 0);
  EXPECT_NE(w.small_text_at(16).find("NORMAL"), std::string::npos);
  w.press(key::kSlow);
  EXPECT_EQ(v.additive, 1);
  EXPECT_EQ(blends(), 31);  // 30 in the grid and the large one
  EXPECT_NE(w.small_text_at(16).find("ADDITIVE"), std::string::npos);
}

TEST(Viewer, FitScales) {
  struct Case {
    float bounds[4];
    float cell, large;
  };
  // The longer side decides: 56 / 200 = 0.28 and 220 / 200 = 1.1. A side of 2 would give 28, but
  // the scale is capped at 4.
  const Case cases[] = {
      {{0, 0, 200, 50}, 0.28f, 1.1f},
      {{-1, -1, 1, 1}, 4.0f, 4.0f},
      {{5, 5, 5, 5}, 4.0f, 4.0f},  // empty bounds count as one unit
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(viewer_fit_scale(c.bounds, 56), c.cell);
    EXPECT_FLOAT_EQ(viewer_fit_scale(c.bounds, 220), c.large);
  }
}

TEST(Viewer, PatternSpritesShowTheirHitSize) {
  ViewerWorld w;
  // The test game's sheet 0 patterns have 8x8 half sizes.
  EXPECT_EQ(viewer_sprite_label(w.s, "sys0_001"), "SYS0_001  HIT 16X16");
  EXPECT_EQ(viewer_sprite_label(w.s, "sys0_999"), "SYS0_999");   // no such pattern
  EXPECT_EQ(viewer_sprite_label(w.s, "etc0_001"), "ETC0_001");   // the sheet has no patterns here
  EXPECT_EQ(viewer_sprite_label(w.s, "etc2_001_character"), "ETC2_001_CHARACTER");
  EXPECT_EQ(viewer_sprite_label(w.s, "shape/hexagon"), "SHAPE/HEXAGON");
  EXPECT_EQ(viewer_sprite_label(w.s, "sys0_"), "SYS0_");
}

TEST(Viewer, TextPageDrawsTheLargeGlyphs) {
  ViewerWorld w;
  w.press(key::kLeft);
  // Makes sure the pack really has glyphs for the text font; otherwise a count of large glyphs
  // would say nothing about the page.
  const SpriteLookup a = find_sprite(w.s.art.pack, "font/text/033");
  ASSERT_TRUE(a.found);
  int large = 0;
  for (const DrawItem& item : w.s.canvas.items) {
    if (const auto* sp = std::get_if<SpriteItem>(&item); sp && sp->transform.ty() == 350.0f) {
      EXPECT_FLOAT_EQ(sp->transform.at(0, 0), 3.0f);
      large += 1;
    }
  }
  EXPECT_EQ(large, 6);
}

}  // namespace
}  // namespace qn
