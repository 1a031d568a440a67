/*
 * Feeds arbitrary bytes to the readers of packs, sounds, art, settings, scores and text, one
 * function per target. A refused input is an ordinary end and the function just returns; a crash
 * or a call to property_broken is what counts as a finding. Several functions go on after the
 * read, writing the result out and reading it again to see that both agree. kTargets ties each
 * function to the name by which find_target picks it. Targets that need a file use fixed names
 * below scratch_dir, so two runs in one process must not overlap.
 */
#include "tests/fuzz/entries.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/ogg.h"
#include "engine/audio/seq.h"
#include "engine/audio/wav.h"
#include "shooter/art/art.h"
#include "shooter/data/pack.h"
#include "shooter/data_import/data_file.h"
#include "shooter/data_import/import.h"
#include "shooter/game/assets/pat.h"
#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/evolve.h"
#include "shooter/game/enm/plan.h"
#include "shooter/game/profile/profile.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/settings/number_text.h"
#include "shooter/game/settings/settings.h"
#include "shooter/main/launch_options.h"
#include "tests/fuzz/battle.h"
#include "tests/fuzz/props.h"
#include "tools/artcook/cook.h"
#include "tools/render/canvas_text.h"
#include "tools/standin/standin_plan.h"
#include "vector_art/lib/aligned_bytes.h"
#include "vector_art/lib/art_pack.h"

namespace qn::fuzz {
namespace {

namespace fs = std::filesystem;

// Both helpers only view the input: nothing is copied, the text has no closing zero, and the views
// end with the caller's buffer.
std::span<const std::uint8_t> bytes(const std::uint8_t* d, std::size_t n) { return {d, n}; }
std::string_view text(const std::uint8_t* d, std::size_t n) { return {reinterpret_cast<const char*>(d), n}; }

void data_dir(const std::uint8_t* d, std::size_t n) {
  auto pack = read_data_bin_directory(std::vector<std::uint8_t>(d, d + n));
  if (!pack.ok()) return;
  // The name list and the lookup have to agree, whatever the directory bytes say.
  for (const std::string& name : pack.value().names()) {
    const auto member = pack_lookup(pack.value(), name);
    if (!member) property_broken("a listed member cannot be looked up");
  }
}

void archive(const std::uint8_t* d, std::size_t n) {
  (void)extract_data_bin_member(bytes(d, n), 64u << 20);
  (void)decode_data_file(bytes(d, n));
}

void import_file(const std::uint8_t* d, std::size_t n) {
  const fs::path dir = scratch_dir();
  write_file(dir / "import.src", bytes(d, n));
  const auto error = import_data_file(dir / "import.src", dir / "import" / "data.bin");
  // The import folder is kept between runs, so later inputs import over an earlier data.bin. Only
  // a failure is checked for the part file.
  if (error && fs::exists(dir / "import" / "data.bin.part")) property_broken("a failed import left its part file");
}

void pat(const std::uint8_t* d, std::size_t n) { (void)parse_pat(bytes(d, n)); }

void plan_evolve(const std::uint8_t* d, std::size_t n) {
  // The first 8 bytes steer the evolution: seed and the gain per stage.
  if (n < 8) return;
  // Copied with memcpy because the input has no promised alignment.
  std::uint32_t seed = 0, gain = 0;
  std::memcpy(&seed, d, 4);
  std::memcpy(&gain, d + 4, 4);
  auto plan = decode_plan(bytes(d + 8, n - 8));
  if (!plan) return;
  Boss boss = new_boss(*plan);
  reset_boss(boss, seed);
  // The product is unsigned and wraps: a gain of 0x80000000 gives 0 at stage 2. Extreme gains are
  // therefore well defined here and reach evolve_boss as they come.
  for (int stage = 1; stage <= 6; ++stage) evolve_boss(boss, gain * static_cast<std::uint32_t>(stage), stage, seed);
  std::vector<std::uint8_t> out;
  write_boss_state(boss, out);
}

// Decoded once and shared by later runs. The result is dereferenced without a check, so the
// built-in plan has to decode.
const Plan& standin_plan() {
  static const Plan plan = *decode_plan(standin_plan_dat());
  return plan;
}

void boss_block(const std::uint8_t* d, std::size_t n) {
  Boss boss = new_boss(standin_plan());
  std::uint32_t seed = 1;
  reset_boss(boss, seed);
  std::size_t pos = 0;
  const std::vector<std::uint8_t> in(d, d + n);
  if (!read_boss_state(boss, in, pos)) return;
  // A successful read may end at n at the latest; pos is the reader's own account of how far it
  // went.
  if (pos > n) property_broken("read past the block");
  // What a replay then does with it: write it back and evolve on.
  std::vector<std::uint8_t> out;
  write_boss_state(boss, out);
  // Set up from the same plan and seed as the first boss, so a refusal can only come from the
  // block just written.
  Boss again = new_boss(standin_plan());
  reset_boss(again, seed);
  std::size_t pos2 = 0;
  if (!read_boss_state(again, out, pos2)) property_broken("a written block is refused");
  evolve_boss(boss, 1000000, 2, seed);
}

void art_pack(const std::uint8_t* d, std::size_t n) {
  // Packs are read from 16-byte aligned memory.
  const AlignedBytes store = aligned_copy({d, n});
  ParsedArtPack parsed = parse_art_pack(store);
  if (!parsed) return;
  const ArtPack& pack = parsed.value();
  // The count comes from the input, so the cap bounds the time one run can take.
  for (std::uint32_t i = 0; i < pack.sprite_count && i < 4096; ++i) {
    const std::string name(sprite_name(pack, i));
    (void)find_sprite(pack, name);
  }
}

void wav(const std::uint8_t* d, std::size_t n) { (void)decode_wav(bytes(d, n), 0); }
void ogg(const std::uint8_t* d, std::size_t n) { (void)decode_ogg(bytes(d, n), 0); }

void settings_file(const std::uint8_t* d, std::size_t n) {
  Settings s;
  settings_parse(s, text(d, n));
  const std::string written = settings_text(s);
  Settings back;
  settings_parse(back, written);
  // What is written reads back unchanged, and writes the same text again.
  for (const auto& [key, value] : back.key_values) {
    const auto it = s.key_values.find(key);
    if (it == s.key_values.end() || it->second != value) property_broken("settings text reads back another entry");
  }
  if (settings_text(back) != written) property_broken("settings text is not stable");
}

void profile_scores(const std::uint8_t* d, std::size_t n) {
  // The first byte picks the reader: the older profile, or a score file.
  if (n == 0) return;
  const fs::path dir = scratch_dir() / "profile";
  // Emptied for each run, so a score file saved by an earlier input cannot change what this one
  // does.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Bit 0 picks the profile text; otherwise bit 1 picks between the two score readers. So 1 and 3
  // parse a profile, 2 opens the file as the current table and 0 imports it as old scores.
  if (d[0] & 1) {
    Profile p;
    parse_ini_text(p, text(d + 1, n - 1));
    (void)ini_text(p);
    return;
  }
  write_file(dir / "score.dat", bytes(d + 1, n - 1));
  ScoreTable table = empty_score_table();
  if (d[0] & 2) {
    open_hd_scores(table, dir / "score.dat");
  } else {
    Profile p;
    import_old_scores(table, dir / "score.dat", p);
  }
  (void)load_scores(table);
  (void)save_scores(table);
}

void numbers_cli(const std::uint8_t* d, std::size_t n) {
  const std::string_view t = text(d, n);
  (void)parse_u32(t);
  (void)parse_f32(t);
  (void)parse_f64(t);
  (void)ini_parse_int(t);
  std::vector<ScriptEntry> script;
  (void)parse_script(t, script);
  // Arguments split at zero bytes.
  std::vector<std::string_view> args;
  std::size_t start = 0;
  // Runs one past the end so that the last argument is added without a zero after it. "a", zero,
  // zero, "b" gives "a", "" and "b", and an empty input gives one empty argument.
  for (std::size_t i = 0; i <= t.size(); ++i) {
    if (i == t.size() || t[i] == '\0') {
      args.push_back(t.substr(start, i - start));
      start = i + 1;
    }
  }
  (void)parse_launch_options(LaunchEnvironment{}, args);
}

void svg(const std::uint8_t* d, std::size_t n) {
  const fs::path path = scratch_dir() / "fuzz.svg";
  write_file(path, bytes(d, n));
  // One font set serves all runs instead of being made anew for each input.
  static cook::FontSet fonts;
  (void)cook::read_svg(path.string(), "fuzz/sprite", fonts);
}

void canvas_text(const std::uint8_t* d, std::size_t n) {
  // value() is taken unchecked, so the built-in art has to parse; the pack is then kept for all
  // runs.
  static const ArtPack pack = parse_art_pack(builtin_art_blob()).value();
  (void)parse_canvas_text(std::string(text(d, n)), pack);
}

// The names are an interface: fuzz_main looks its target up by name and aborts when it is not
// here, so a renamed entry needs the build's target name changed too.
const Target kTargets[] = {
    {"data_dir", data_dir},         {"archive", archive},
    {"import", import_file},        {"pat", pat},
    {"plan_evolve", plan_evolve},   {"boss_block", boss_block},
    {"art_pack", art_pack},         {"wav", wav},
    {"ogg", ogg},                   {"music", music},
    {"settings", settings_file},    {"profile_scores", profile_scores},
    {"numbers_cli", numbers_cli},   {"svg", svg},
    {"canvas_text", canvas_text},   {"battle_plan", battle_plan},
    {"battle_replay", battle_replay},
    {"score_file", score_file},
    {"ini_rewrite", ini_rewrite},
    {"settings_store", settings_store},
    {"replay_record", replay_record},
};

}  // namespace

std::span<const Target> targets() { return kTargets; }

// Compares contents exactly, case included. The pointer leads into the static table and stays
// valid; an unknown name gives nullptr, which the caller has to check.
const Target* find_target(std::string_view name) {
  for (const Target& t : kTargets) {
    if (name == t.name) return &t;
  }
  return nullptr;
}

}  // namespace qn::fuzz
