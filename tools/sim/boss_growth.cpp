/*
 * Plays out a boss's growth without a real battle: it loads plan.dat from a data file or archive,
 * sets up a boss from it and prints it. Each round then books invented battle results on the boss,
 * passes the gain to evolve_boss and prints the changed tree. The Boss object carries the state
 * from round to round, so the booking has to come before the evolution. Two random states run side
 * by side, one for setup and evolution and one for the invented battles, so the same seed and data
 * repeat the same output.
 */
#include "tools/sim/boss_growth.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "shooter/data/file_bytes.h"
#include "shooter/data/pack.h"
#include "shooter/data_import/data_file.h"
#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/evolve.h"
#include "shooter/game/enm/title.h"
#include "shooter/game/task/random.h"
#include "shooter/game/text/fonts.h"
#include "vector_art/lib/art_pack.h"

namespace qn {
namespace {

constexpr const char* kTypeNames[7] = {"VULCAN", "CANNON", "BEAM", "POD", "SMASH", "BOMBER", "NEEDLE"};
// The same 256 MiB limit is given for reading the file and for unpacking the archive member, since
// a small archive can hold a much larger member.
constexpr std::uint64_t kMaxDataBytes = 256ull << 20;

const char* type_name(int t) { return t >= 0 && t < 7 ? kTypeNames[t] : "-"; }

// Octal because parent_id drops three bits per level, so one digit is one step down the tree. A
// 32-bit value needs at most 11 digits, which fits the buffer.
std::string octal_path(std::int32_t id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%o", static_cast<unsigned>(part_path(id)));
  return buf;
}

// Keeps the top two bits and drops the last octal digit of the low 30: 0x40000053 (path 123 octal)
// gives 0x4000000A (path 12). An id whose low bits are zero is its own parent, which print_subtree
// has to guard against.
std::int32_t parent_id(std::int32_t id) {
  const auto u = static_cast<std::uint32_t>(id);
  return static_cast<std::int32_t>((u & 0xC0000000u) | ((u & 0x3FFFFFFFu) >> 3));
}

// Prints one slot, then finds its children by scanning the slots for ids whose parent_id is this
// one, and recurses with a deeper indent. The tree is read from the ids alone, not from links
// between slots.
void print_subtree(const Boss& boss, std::uint16_t slot, int indent) {
  const PartSlot& s = boss.slots[slot];
  const char* side = part_side(s.id) == 3 ? "C" : part_side(s.id) == 1 ? "L" : "R";
  std::printf("  %*s%s%-6s slot %3u kind %08X table %2d:%-2u %s type %-6s level %4d cd %d%s%s\n", indent * 2, "",
              side, octal_path(s.id).c_str(), slot, static_cast<unsigned>(s.kind), s.table, s.index,
              (s.state & kSlotBranch) ? "branch" : (s.state & kSlotCanGrow) ? "leaf  " : "fixed ", type_name(s.type),
              s.level, s.countdown, (s.state & kSlotHardened) ? " hardened" : "",
              (s.state & kSlotKeepsType) ? " keeps" : "");
  // Counts down to 1 and leaves slot 0 out; stopping at 1 also keeps the unsigned index from
  // wrapping.
  for (std::size_t i = 127; i >= 1; --i) {
    const PartSlot& c = boss.slots[i];
    // Without the c.id != s.id test, a slot that is its own parent would recurse forever.
    if (c.id != 0 && c.id != s.id && parent_id(c.id) == s.id) print_subtree(boss, static_cast<std::uint16_t>(i), indent + 1);
  }
}

void print_boss(const Boss& boss, int stage) {
  std::printf("stage %d: parts %d, depth %d, speed %d, pressure %d, reach %d, tempo %d\n", stage, boss.used,
              boss.max_depth, boss.speed, boss.pressure, boss.reach, boss.tempo);
  std::printf("  specials:");
  for (int k = 0; k < boss.special_count; ++k) std::printf(" %s", type_name(boss.specials[k]));
  std::printf("  (this stage: %s)\n", boss.forced_type >= 0 ? type_name(boss.forced_type) : "none");
  for (int f = 0; f < 2; ++f) {
    const BossSide& sd = boss.side[f];
    std::printf("  flank %d: group %d, %d%%, grown %d/%d/%d\n", f, sd.group, sd.percent, sd.grown1, sd.grown2,
                sd.grown4);
  }
  std::printf("  milestones:");
  for (int k = 0; k < boss.milestone_count; ++k) std::printf(" %d", boss.milestone_log[k].code);
  std::printf("  (weight %d)\n", boss.milestone_weight);
  static const Fonts fonts = load_fonts(ArtPack{});  // measuring needs the metrics only
  std::string name = boss_name_en(boss, fonts.title());
  // The name may hold line breaks; blanks keep it on one output line.
  std::replace(name.begin(), name.end(), '\n', ' ');
  std::printf("  name: %s\n", name.c_str());
  std::printf("  leaves by type:");
  for (int t = 0; t < 7; ++t) std::printf(" %s %d", kTypeNames[t], boss.stats[t]);
  std::printf("\n");
  // A root without a slot is skipped, so a boss lacking a flank still prints.
  for (std::int32_t root : {kCentreRoot, kFlank1Root, kFlank2Root}) {
    if (auto s = find_slot(boss, root)) print_subtree(boss, *s, 0);
  }
}

// Base points of a part destroyed as a weapon of its type.
std::uint32_t weapon_points(int type) {
  switch (type) {
    case 0: return 1000;
    case 1:
    case 2: return 1200;
    case 3:
    case 5: return 2000;
    default: return 2500;
  }
}

// Books a made-up battle the way the battle code would: destroyed flank
// parts with their chain and rapid multipliers, the player's positions and
// travel, and the points. Draws from its own generator only.
std::uint32_t fight(Boss& boss, std::uint32_t& rng, int stage) {
  // Clears the previous stage's tallies first, as the bookings below add to them.
  boss.destroyed_count = 0;
  // Slots keep the low half of their state, while the boss flags on the next line keep the high
  // half.
  for (PartSlot& s : boss.slots) s.state &= 0xFFFFu;
  boss.flags &= 0xFFFF0000u;
  boss.stats = {};
  boss.base_points = boss.rapid_points = boss.chain_points = 0;
  boss.chain_destroys = boss.rapid_destroys = boss.deaths = 0;
  boss.player_side = {};
  boss.close_frames = boss.samples = 0;
  boss.travel = 0.0f;

  std::uint64_t score = 0;
  // Gives 35 to 84. A part is hit when its own draw from 0 to 99 is below this.
  const std::uint32_t hit_rate = 35 + lcg_rand(rng) % 50;  // percent of the parts destroyed
  for (std::size_t i = 127; i >= 1; --i) {
    PartSlot& s = boss.slots[i];
    const std::uint32_t side = part_side(s.id);
    // Only parts on sides 1 and 2 below their root can be destroyed; empty slots, the centre and
    // the flank roots use up no draws.
    if (s.id == 0 || (side != 1 && side != 2) || part_path(s.id) == 0) continue;
    if (lcg_rand(rng) % 100 >= hit_rate) continue;
    const bool branch = (s.state & kSlotBranch) != 0;
    // One part in five gets a chain multiplier of 2 or 4. Only the rest can get a rapid one, 2, 4
    // or 8 for one in three, so the two never combine.
    const std::int16_t chain = static_cast<std::int16_t>(lcg_rand(rng) % 5 == 0 ? 2 << (lcg_rand(rng) % 2) : 1);
    std::int16_t rapid = 1;
    if (chain == 1 && lcg_rand(rng) % 3 == 0) rapid = static_cast<std::int16_t>(2 << (lcg_rand(rng) % 3));
    if (chain == 1) s.rapid_count = static_cast<std::int16_t>(s.rapid_count + (rapid > 1 ? 1 : 0));
    s.last_angle = static_cast<std::int16_t>(lcg_rand(rng) % 1024);
    record_destroyed_part(boss, static_cast<std::uint16_t>(i), chain, rapid);
    // Raised after record_destroyed_part, so that call sees the old level; 1010 becomes 1024, not
    // 1030. The type_level maximum below uses the raised level.
    if (chain == 1) s.level = static_cast<std::int16_t>(std::min(1024, s.level + 20));
    const std::uint32_t base = branch ? part_def(boss, i).points : weapon_points(s.type);
    if (!branch && s.type >= 0 && s.type < 7)
      boss.type_level[s.type] = std::max(boss.type_level[s.type], s.level);
    // A negative result is held at 0 before the cast, which would otherwise turn it into a huge
    // unsigned score.
    score += static_cast<std::uint64_t>(std::max<std::int64_t>(book_part_points(boss, base, chain, rapid), 0));
  }
  // Stage 3 with speed 5 gives 35 * 1000 - 10000 = 25000; stage 1 with speed 0 gives 0.
  const std::int64_t core = (10 * std::int64_t{stage} + boss.speed) * 1000 - 10000;
  score += static_cast<std::uint64_t>(std::max<std::int64_t>(core, 0));

  // A battle lasts 2400 to 7199 frames, the player is close for 0 to 59 percent of them, and one
  // sample stands for 32 frames, so 2400 frames make 75.
  boss.frames = 2400 + static_cast<std::int32_t>(lcg_rand(rng) % 4800);
  boss.close_frames = boss.frames * static_cast<std::int32_t>(lcg_rand(rng) % 60) / 100;
  boss.samples = boss.frames / 32;
  boss.travel = static_cast<float>(boss.samples) * static_cast<float>(10 + lcg_rand(rng) % 40);
  // The player favours one direction a stage; sometimes two tie.
  const int favoured = static_cast<int>(lcg_rand(rng) % 4);
  // Each direction gets 0 to 299, and the favoured one at least 1200 more, so it clearly leads. A
  // draw of 3 favours none.
  for (int k = 0; k < 3; ++k) boss.player_side[k] = static_cast<std::int32_t>(lcg_rand(rng) % 300);
  if (favoured < 3) boss.player_side[favoured] += boss.frames / 2;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(score, 0xFFFFFFFFu));
}

}  // namespace

int run_boss_growth(const std::string& data_path, int stages, std::uint32_t seed) {
  FileRead file = read_file_bounded(data_path, kMaxDataBytes);
  if (file.status != FileRead::Status::Ok) {
    const char* why = file.status == FileRead::Status::NotRegular ? "not a regular file"
                      : file.status == FileRead::Status::TooLarge ? "too large"
                                                                  : file.error.c_str();
    std::fprintf(stderr, "ERROR: cannot read %s: %s\n", data_path.c_str(), why);
    return 1;
  }
  // The archive gives its data.bin member, as the game reads it.
  if (file.bytes.size() >= 2 && file.bytes[0] == 'P' && file.bytes[1] == 'K') {
    // A file starting with "PK" is taken as a zip archive; other files go to the directory reader
    // as they are.
    auto member = extract_data_bin_member(file.bytes, kMaxDataBytes);
    if (const ImportError* e = std::get_if<ImportError>(&member)) {
      std::fprintf(stderr, "ERROR: %s: %s\n", data_path.c_str(), import_error_text(*e).c_str());
      return 1;
    }
    file.bytes = std::move(std::get<std::vector<std::uint8_t>>(member));
  }
  auto pack = read_data_bin_directory(std::move(file.bytes));
  if (!pack.ok()) {
    std::fprintf(stderr, "ERROR: %s: %s\n", data_path.c_str(), pack.error().c_str());
    return 1;
  }
  std::optional<Plan> plan;
  // A missing plan.dat and one that fails to decode both leave plan empty and end in the same
  // error.
  if (auto member = pack->get("plan.dat")) plan = decode_plan(*member);
  if (!plan) {
    std::fprintf(stderr, "ERROR: %s has no usable plan.dat\n", data_path.c_str());
    return 1;
  }
  std::printf("plan: %zu parts, %zu extra, %zu pieces, tags %u %u %u %u %u %u\n", plan->parts.size(),
              plan->extra_parts.size(), plan->pieces.size(), plan->tag_counts[0], plan->tag_counts[1],
              plan->tag_counts[2], plan->tag_counts[3], plan->tag_counts[4], plan->tag_counts[5]);

  Boss boss = new_boss(*plan);
  std::uint32_t rng = seed;
  reset_boss(boss, rng);
  // A separate state for fight, so its number of draws does not move the sequence that evolve_boss
  // uses.
  std::uint32_t battle = seed ^ 0x9E3779B9u;
  print_boss(boss, 0);
  // With 0 stages only the starting boss is printed.
  for (int stage = 1; stage <= stages; ++stage) {
    const std::uint32_t gain = fight(boss, battle, stage);
    std::printf("\nstage %d result: gain %u, %llu parts destroyed (%d rapid, %d chained), %d frames\n", stage, gain,
                static_cast<unsigned long long>(boss.destroyed_count), boss.rapid_destroys, boss.chain_destroys,
                boss.frames);
    evolve_boss(boss, gain, stage, rng);
    print_boss(boss, stage);
  }
  // The final state of the evolution generator lets two runs be compared by one number.
  std::printf("\nseed after %d stages: %u\n", stages, rng);
  return 0;
}

}  // namespace qn
