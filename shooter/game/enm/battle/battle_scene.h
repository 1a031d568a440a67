#pragma once
// The battle: a run of stages against the evolving boss, played live (and
// recorded), as a demo or as a chosen replay. Its step is a phase machine
// over the game state's stage_phase.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "shooter/game/task/task.h"

namespace qn {

struct Boss;
struct Game;
struct GameState;

// Stage phases.
inline constexpr std::uint16_t kPhaseStart = 10;
inline constexpr std::uint16_t kPhaseWait = 11;
inline constexpr std::uint16_t kPhaseIntro = 20;
inline constexpr std::uint16_t kPhaseIntroWait = 21;
inline constexpr std::uint16_t kPhaseBattleStart = 30;
inline constexpr std::uint16_t kPhaseBattle = 31;
inline constexpr std::uint16_t kPhaseClear = 40;
inline constexpr std::uint16_t kPhaseClearWait = 41;
inline constexpr std::uint16_t kPhaseEvolve = 42;
inline constexpr std::uint16_t kPhaseGameOver = 50;
inline constexpr std::uint16_t kPhaseGameOverWait = 51;

// Bits of GameState::battle_bits.
inline constexpr std::uint32_t kBattleReplay = 0x1;
inline constexpr std::uint32_t kBattleDemoCycle = 0x2;
inline constexpr std::uint32_t kBattleMusic = 0x4;

inline constexpr std::int32_t kTimerMax = 59940;

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

class BattleScene final : public Scene {
 public:
  // `title` makes the scene that follows a battle that cannot start or has
  // faded out; without one the run ends there.
  explicit BattleScene(SceneFactory title = {});

  bool enter(GameState& state) override;
  void leave(GameState& state) override;
  void step(GameState& state) override;
  void draw(GameState& state) override;
  bool fixed_view(GameState&) override { return false; }

  std::optional<std::uint64_t> grid_task;
  std::optional<std::uint64_t> hud_task;
  std::uint32_t guide_until = 0;

 private:
  void request_title(GameState& state);
  void run_phases(GameState& state, bool& timer_ran);
  void start_end_fade(GameState& state, std::int16_t length, std::int16_t picture_steps);

  SceneFactory title_;
};

std::unique_ptr<Scene> new_battle_scene(SceneFactory title = {});

// Places a new ship, taking it from the stock; sets game.player.
void respawn_player(GameState& state);

// One step of the timer rule (count up, or down with the bonus flow).
void step_timer(Game& game);

// A boss part destroyed with chain multiplier 1, for extra ships by rule 2.
void count_part_for_extend(Game& game);

// Music flags [1] and [2] of the stage: the boss class and its name value.
std::pair<std::uint8_t, std::uint8_t> boss_music_class(const Boss& boss);

}  // namespace qn
