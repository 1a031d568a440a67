#pragma once
// The sprite, font and sound viewer (--viewer): pages of the art pack's
// sprites (the font glyphs left out), a page of the six fonts with colour
// codes, and the sound effects played one after another. Drawn in the arena
// view; there is no way back to the game from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shooter/game/task/task.h"

namespace qn {

struct GameState;

inline constexpr std::uint64_t kViewerPerPage = 30;

class ViewerScene final : public Scene {
 public:
  bool enter(GameState& s) override;
  void leave(GameState&) override {}
  void step(GameState& s) override;
  void draw(GameState& s) override;
  bool fixed_view(GameState&) override { return false; }

  // Sprite pages; the text page comes after them.
  std::uint64_t sprite_pages() const;
  // Items on the current page.
  std::uint64_t page_items() const;

  std::vector<std::uint32_t> sprites;
  std::string sound_name;
  std::uint64_t page = 0;
  std::uint64_t selected = 0;
  std::uint64_t sound_count = 0;
  std::uint8_t additive = 0;

 private:
  void draw_text_page(GameState& s);
  void draw_sprite_page(GameState& s);
};

std::unique_ptr<Scene> new_viewer_scene();

// The name shown under the large sprite: the plain name, or for a pattern of
// an older sheet that the data has, the name with its hit size doubled.
std::string viewer_sprite_label(const GameState& s, std::string_view name);

// Scale of a sprite of the given bounds fitted into `box` units, at most 4.
float viewer_fit_scale(const float bounds[4], float box);

}  // namespace qn
