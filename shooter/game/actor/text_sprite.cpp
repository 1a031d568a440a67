#include "shooter/game/actor/text_sprite.h"

#include "shooter/game/task/game_state.h"

namespace qn {

void draw_actor_text(GameState&, const ActorText&, float, float, std::uint32_t, BlendMode) {
  // The text layer's draw_text is not in the tree yet; Text sprites draw
  // nothing until it lands.
}

}  // namespace qn
