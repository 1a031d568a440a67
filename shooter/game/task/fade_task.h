#pragma once
// The fade task (task list 1, priority 1, for the whole run): advances the
// game state's screen_fade and lays its colour over the picture. Screens
// fade by writing screen_fade (start_fade).
#include "shooter/game/task/game_state.h"
#include "shooter/game/task/task.h"

namespace qn {

inline constexpr TaskTypeId kFadeTaskType{0x7166616465000000ull, 0x0000000000000001ull};

// One fade step: nothing without a running fade; else the next colour, and
// the exact target (fade over) once `step` reaches `length`.
void advance_fade(FadeState& fade);

// The fade's current colour as ARGB, each channel clamped to 0..255.
std::uint32_t fade_color(const FadeState& fade);

class FadeTask final : public Task {
 public:
  TaskTypeId type_id() const override { return kFadeTaskType; }
  bool enter(GameState& state) override;
  void leave(GameState& state) override;
  bool step(GameState& state) override;
  void draw(GameState& state) override;
  bool visible() const override { return true; }
};

}  // namespace qn
