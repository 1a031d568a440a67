#pragma once
// The boss AI: battle statistics for the evolution, and the attack-pattern
// machine that fills the core's four command slots each step.
#include <cstdint>
#include <optional>

namespace qn {

struct Boss;
struct GameState;

// Move codes, main (core turn) codes and side weapon codes of the slots.
inline constexpr std::uint32_t kMoveRoam = 0x10002;
inline constexpr std::uint32_t kMoveRetreat = 0x10003;
inline constexpr std::uint32_t kMoveDash = 0x10005;
inline constexpr std::uint32_t kMainTurn1 = 0x20001;
inline constexpr std::uint32_t kMainTurn2 = 0x20002;
inline constexpr std::uint32_t kMainHold = 0x20003;
inline constexpr std::uint32_t kMainTurn4 = 0x20004;
inline constexpr std::uint32_t kSideFire = 0x30001;
inline constexpr std::uint32_t kSideType4 = 0x30004;
inline constexpr std::uint32_t kSideType6 = 0x30005;

// Boss flags signalled by the core and cleared by the AI every step.
inline constexpr std::uint32_t kBossClose = 0x1;
inline constexpr std::uint32_t kBossTurnEnded = 0x2;
inline constexpr std::uint32_t kBossEntered = 0x100;

// The most weighted draws one pattern choice makes before it settles on a
// pattern other than the running one without the generator.
inline constexpr int kPatternDrawLimit = 1000;

// Resets the battle counters and the AI, spawns the core; its slot or none.
std::optional<std::uint16_t> start_battle(GameState& state, bool player_present, std::uint16_t player);

// One AI step; nothing without a core.
void boss_ai(GameState& state, bool player_present, std::uint16_t player, bool core_present,
             std::uint16_t core);

// Live parts of side s as a percentage of its start count (0 with none at start).
std::int32_t side_percent(const Boss& boss, int side);
// The side rule of the pattern choice: true when pattern 1 is due.
bool side_rule_picks_pattern1(const Boss& boss);
// Chooses and installs the next pattern (repeat, wait and step reset).
void choose_next_pattern(GameState& state);

// The shared opening of patterns 2, 9 and 10 (steps 0..3).
void ai_opening(GameState& state);
// The body of patterns 6 and 16; true when the pattern is over.
bool timed_roam(GameState& state, std::uint16_t core, std::int32_t side_param, bool check_specials);

}  // namespace qn
