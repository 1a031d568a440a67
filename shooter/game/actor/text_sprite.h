#pragma once
// Drawing of Text sprites: an entry of the game state's actor_texts at a
// point, in the actor's colour and blend, without a glyph limit.
#include <cstdint>

#include "engine/gfx/canvas/canvas.h"

namespace qn {

struct GameState;
struct ActorText;

void draw_actor_text(GameState& state, const ActorText& text, float x, float y, std::uint32_t color,
                     BlendMode blend);

}  // namespace qn
