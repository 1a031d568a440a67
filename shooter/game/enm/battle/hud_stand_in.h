#pragma once
// A stand-in for the HUD task until the HUD lands: it takes the battle's
// message requests and clears them after the message's run time, so the
// stage phases that wait on the HUD advance. It draws nothing. The HUD task
// replaces it.
#include <cstdint>

#include "shooter/game/task/task.h"

namespace qn {

inline constexpr TaskTypeId kHudStandInTaskType{0x7168756473746e64ull, 0x0000000000000001ull};

// Steps a message keeps the HUD busy: the banner's stripes, chart and hold,
// the result panel's bands, and a short pause where name entry will wait.
std::uint32_t hud_message_steps(std::uint32_t message);

class HudStandInTask final : public Task {
 public:
  TaskTypeId type_id() const override { return kHudStandInTaskType; }
  bool enter(GameState& state) override;
  void leave(GameState& state) override;
  bool step(GameState& state) override;
  void draw(GameState&) override {}
  bool visible() const override { return false; }

 private:
  std::uint32_t steps_left_ = 0;
};

}  // namespace qn
