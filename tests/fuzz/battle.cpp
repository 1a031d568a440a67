#include "tests/fuzz/battle.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "shooter/art/art.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/plan.h"
#include "shooter/game/replay/replay.h"
#include "shooter/game/task/game_state.h"
#include "shooter/main/game_app.h"
#include "tools/sim/battle_run.h"

namespace qn::fuzz {

namespace fs = std::filesystem;

namespace {

// The folder's name outlives the path object, for the removal at exit.
char scratch_name[4096];

void remove_scratch() {
  std::error_code ec;
  fs::remove_all(scratch_name, ec);
}

}  // namespace

const fs::path& scratch_dir() {
  static const fs::path dir = [] {
    fs::path p = fs::temp_directory_path() / ("qn_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(p);
    std::snprintf(scratch_name, sizeof scratch_name, "%s", p.c_str());
    std::atexit(remove_scratch);
    return p;
  }();
  return dir;
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// The stand-in data the build makes; QN_FUZZ_DATA names another file.
fs::path data_path() {
  if (const char* p = std::getenv("QN_FUZZ_DATA")) return p;
  return QN_FUZZ_STANDIN_DATA;
}

std::unique_ptr<GameState> new_state() {
  static const Art art{};
  const fs::path data = data_path();
  auto s = game_state_from_data(art, DataSource{DataKind::Loose, data}, data.parent_path());
  if (!s.ok()) {
    std::fprintf(stderr, "fuzz: no stand-in data at %s: %s\n", data.c_str(), s.error().c_str());
    std::abort();
  }
  return std::move(s.value());
}

// Runs the battle scene with the autopilot. The stage intro takes about 256
// steps of banner and fade before the fight; a run goes that far and then
// fights for a short while, so every input reaches the battle proper.
void run_steps(GameState& s, std::uint32_t steps) {
  SceneSlot slot;
  if (!install_scene(slot, s, new_battle_scene())) return;
  for (std::uint32_t i = 0; i < steps && slot.current; ++i) {
    const std::uint16_t word = autopilot_word(s, i);
    s.key_edges = static_cast<std::uint16_t>(word & ~s.prev_keys);
    s.keys = word;
    s.prev_keys = word;
    if (!run_frame(slot, s)) break;
  }
  if (slot.current) slot.current->leave(s);
}

struct QuietLog {
  QuietLog() { set_log_level(LogLevel::Error); }
};

}  // namespace

void battle_plan(const std::uint8_t* d, std::size_t n) {
  static QuietLog quiet;
  auto plan = decode_plan(std::span<const std::uint8_t>(d, n));
  if (!plan) return;
  std::unique_ptr<GameState> s = new_state();
  s->boss = new_boss(*plan);
  reset_boss(s->boss, s->seed);
  run_steps(*s, 700);
}

void battle_replay(const std::uint8_t* d, std::size_t n) {
  static QuietLog quiet;
  std::unique_ptr<GameState> s = new_state();
  const fs::path rec = scratch_dir() / "fuzz.rec";
  write_file(rec, std::span<const std::uint8_t>(d, n));
  s->home = scratch_dir();
  set_play_mode(*s, 2, rec.string());
  run_steps(*s, 700);
}

}  // namespace qn::fuzz
