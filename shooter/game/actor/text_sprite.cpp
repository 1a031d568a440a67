/*
 * Draws an actor's text at a point in the font it names; a font index past the loaded fonts draws
 * nothing.
 */
#include "shooter/game/actor/text_sprite.h"

#include "shooter/game/task/game_state.h"
#include "shooter/game/text/text.h"

namespace qn {

void draw_actor_text(GameState& state, const ActorText& text, float x, float y, std::uint32_t color,
                     BlendMode blend) {
  if (text.font >= state.fonts.all.size()) return;
  draw_text(state.fonts.all[text.font], state.canvas, x, y, text.bytes, nullptr, color, kNoLimit, blend);
}

}  // namespace qn
