#pragma once
// The evolving boss: a tree of up to 128 parts built from the boss plan, its
// long-lived evolution counters and the battle-time counters the core, the
// parts and the boss AI share.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shooter/game/enm/plan.h"

namespace qn {

inline constexpr std::size_t kBossSlots = 128;
inline constexpr std::size_t kBossDestroyedMax = 257;
inline constexpr std::size_t kBossNamesMax = 32;
inline constexpr std::size_t kBossMilestonesMax = 19;
inline constexpr std::size_t kBossBlockHeaderSize = 124;  // after the i32 `used`
inline constexpr std::size_t kBossSlotRecordSize = 24;

// Part ids: bits 30-31 the side (3 centre, 1 and 2 the flanks), bits 0-29 the
// path in octal digits; 0 marks a free slot.
inline constexpr std::int32_t kCentreRoot = static_cast<std::int32_t>(0xC0000000u);
inline constexpr std::int32_t kFlank1Root = 0x40000000;
inline constexpr std::int32_t kFlank2Root = static_cast<std::int32_t>(0x80000000u);

// Slot state bits.
inline constexpr std::uint32_t kSlotCanGrow = 0x1;
inline constexpr std::uint32_t kSlotBranch = 0x2;
inline constexpr std::uint32_t kSlotKeepsType = 0x4;
inline constexpr std::uint32_t kSlotHardened = 0x8;
inline constexpr std::uint32_t kSlotGroup1 = 0x1000;
inline constexpr std::uint32_t kSlotGroup2 = 0x2000;
inline constexpr std::uint32_t kSlotGroup4 = 0x4000;

// Definition kinds of the weapon groups and of extra-table parts.
inline constexpr std::int32_t kGroup1Kind = 0x4010001;
inline constexpr std::int32_t kGroup2Kind = 0x4020001;
inline constexpr std::int32_t kGroup4Kind = 0x4040001;
inline constexpr std::int32_t kExtraKind = 0x8000001;

struct PartSlot {
  std::int16_t table = -1;  // 0 core, 1 parts, 2 extra_parts, -1 none (core stands in)
  std::uint16_t index = 0;
  std::int32_t id = 0;
  std::int32_t kind = 0;
  std::uint32_t state = 0;
  std::int16_t depth = 0;
  std::int16_t angle_min = 0;
  std::int16_t angle_max = 0;
  std::int16_t rapid_count = 0;
  std::int16_t level = 0;
  std::int16_t last_angle = 0;
  std::int8_t type = 0;
  std::int8_t countdown = 0;
};

struct DestroyedPart {
  std::uint16_t slot = 0;
  std::int16_t chain = 0;
  std::int16_t rapid = 0;
};

// One flank's weapon-group progress.
struct BossSide {
  std::int16_t group = 0;  // 0 none, 1, 2, 4, or 3 for groups 1 and 2
  std::int16_t grown1 = 0;
  std::int16_t grown2 = 0;
  std::int16_t percent = 0;
  std::int16_t grown4 = 0;
};

struct MilestoneEntry {
  std::uint8_t code = 0;
  std::uint8_t weight = 0;  // running sum of the weights up to this entry
};

// 0xFF / -1 mean absent.
struct BossName {
  std::uint8_t word = 0;
  std::uint8_t second = 0;
  std::int16_t type = 0;
  std::int16_t count = 0;
  std::int16_t variant = 0;
};

struct NameEntry {
  std::uint16_t words = 0;  // word + 256 * second
  std::int16_t type = 0;
  std::int16_t count = 0;
  std::int16_t variant = 0;
};

// One command slot of the boss core.
struct CoreCommand {
  std::int32_t param = 0;
  std::int32_t count = 0;
  std::uint32_t code = 0;
  std::uint32_t step = 0;
};

// The core's last announced move, read by the trail emitters.
struct MoveAnnouncement {
  std::int32_t counter = 0;
  std::int32_t heading = 0;
  std::int32_t steps = 0;
  float factor = 0.0f;
};

struct Boss {
  std::vector<PartSlot> slots;           // 128, filled from 127 down; 0 never used
  std::vector<DestroyedPart> destroyed;  // 257
  Plan plan;

  // Battle counters (reset at each battle start).
  std::array<std::int32_t, 2> side_parts{};
  std::array<std::int32_t, 2> side_hardened{};
  std::array<std::int32_t, 2> side_flagged{};
  std::array<std::int32_t, 2> side_parts_start{};
  std::array<std::int32_t, 2> cool_down{};
  CoreCommand move_command;
  CoreCommand main_command;
  std::array<CoreCommand, 2> side_commands{};
  std::int32_t ai_repeat = 0;
  std::int32_t ai_wait = 0;
  std::int32_t ai_pattern = 0;
  std::int32_t ai_step = 0;
  float last_player_x = 0.0f;
  float last_player_y = 0.0f;
  std::int32_t cool_down_recovery = 0;
  std::int32_t hatch_count = 0;
  std::int32_t depth_limit = 0;
  std::int32_t parts_at_start = 0;
  std::int32_t player_direction = 0;
  MoveAnnouncement announcement;

  std::array<std::int32_t, 14> stats{};
  std::uint64_t destroyed_count = 0;

  // Persistent evolution state (the header of the replay boss block).
  std::uint32_t flags = 0;
  std::array<BossSide, 2> side{};
  std::uint32_t color = 0;
  std::int16_t speed = 0;
  std::int16_t pressure = 0;
  std::int16_t reach = 0;
  std::int16_t tempo = 0;
  std::int16_t max_depth = 0;
  std::uint32_t taken = 0;
  std::int16_t special_count = 0;
  std::array<std::uint8_t, 8> specials{};
  std::array<std::int16_t, 7> type_level{};
  std::uint32_t milestones = 0;
  std::int16_t milestone_count = 0;
  std::int16_t milestone_weight = 0;
  std::array<MilestoneEntry, kBossMilestonesMax> milestone_log{};
  BossName name;

  std::array<NameEntry, kBossNamesMax> names{};
  std::int32_t used = 0;
  std::int32_t names_count = 0;

  std::int32_t base_points = 0;
  std::int32_t rapid_points = 0;
  std::int32_t chain_points = 0;
  std::int32_t chain_destroys = 0;
  std::int32_t rapid_destroys = 0;
  std::int32_t deaths = 0;
  std::int32_t frames = 0;
  std::array<std::int32_t, 3> player_side{};
  std::int32_t close_frames = 0;
  float travel = 0.0f;
  std::int32_t samples = 0;
  std::int32_t forced_type = 0;
  std::int32_t tempo_level = 0;
  std::int32_t parts_alive = 0;
  std::int32_t hold_length = 0;
  std::int32_t looping_parts = 0;
  std::int32_t facing = 0;
  std::int32_t aimed_shots = 0;
};

// Side bits of an id (0..3).
inline std::uint32_t part_side(std::int32_t id) { return static_cast<std::uint32_t>(id) >> 30; }
// Index of the side tables: 1 for side 2, 0 for sides 1 and 3.
inline int side_index(std::int32_t id) { return id < -0x40000000 ? 1 : 0; }
inline std::int32_t part_path(std::int32_t id) { return id & 0x3FFFFFFF; }
// Byte 2 of a kind: the subtype 1, 2 or 4.
inline int kind_subtype(std::int32_t kind) { return (kind >> 16) & 0xFF; }
// The id of child position j under id (positions past 7 overlap the last digit).
inline std::int32_t child_id(std::int32_t id, std::uint32_t j) {
  const std::uint32_t u = static_cast<std::uint32_t>(id);
  return static_cast<std::int32_t>((u & 0xC0000000u) | (u << 3) | j);
}
// Number of octal digits of a path.
int path_depth(std::int32_t path);

// A boss with 128 free slots and the plan copied in; every counter 0.
Boss new_boss(const Plan& plan);
// Builds the first stage's boss; advances seed.
void reset_boss(Boss& boss, std::uint32_t& seed);
// Finds or creates the slot of id and walks its subtree. group_kind is 0 for
// ordinary children or the kind of the weapon group being attached.
// Returns the visits the walk made: a few per slot at most, whatever the
// plan's child counts.
std::uint32_t attach_parts(Boss& boss, bool from_parent, std::uint16_t parent_slot, std::int32_t id,
                           std::int32_t group_kind, std::uint32_t& seed);
const PartDef& part_def(const Boss& boss, std::size_t slot);
// The highest slot 127..1 holding id; none for id 0.
std::optional<std::uint16_t> find_slot(const Boss& boss, std::int32_t id);
void record_destroyed_part(Boss& boss, std::uint16_t slot, std::int16_t chain, std::int16_t rapid);
// Books a destroyed part worth base points with its chain and rapid
// multipliers into the battle's point counters, which saturate at the i32
// range; returns the points the destruction scores (chain x rapid x base).
// Plan points are outside data, so no product is left to overflow.
std::int64_t book_part_points(Boss& boss, std::int64_t base, std::int32_t chain, std::int32_t rapid);
// score + points held to the u32 range.
std::uint32_t add_points(std::uint32_t score, std::int64_t points);

// The boss block of a replay record.
void write_boss_state(const Boss& boss, std::vector<std::uint8_t>& out);
// Reads a boss block at pos; on success advances pos past it. A block that is
// cut short or inconsistent is refused whole: the boss and pos stay unchanged.
bool read_boss_state(Boss& boss, std::span<const std::uint8_t> bytes, std::size_t& pos);

}  // namespace qn
