// qn-sim: builds a game state from a data file without window, GPU or audio
// output, runs a number of steps and writes the state hash log.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "shooter/art/art.h"
#include "shooter/game/assets/asset_set.h"
#include "shooter/game/hashlog/hash_log.h"
#include "shooter/game/task/game_state.h"
#include "shooter/main/entry.h"
#include "shooter/main/game_app.h"
#include "shooter/main/launch_options.h"
#include "tools/sim/actor_demo.h"
#include "tools/sim/battle_run.h"
#include "tools/sim/boss_growth.h"

namespace {

constexpr const char* kUsage =
    "usage: qn-sim --data FILE [--frames N] [--script FRAME[-LAST]:KEY,...] [--seed N]\n"
    "              [--hash-log FILE] [--actor-demo] [--bench] [--boss-growth STAGES]\n";

// The optional fields tell an option that was not given from one given as 0, so --boss-growth 0
// still selects that mode.
struct SimOptions {
  std::string data;
  std::uint32_t frames = 60;
  std::vector<qn::ScriptEntry> script;
  std::optional<std::uint32_t> seed;
  std::optional<std::string> hash_log;
  bool actor_demo = false;
  bool bench = false;
  std::optional<int> boss_growth;
};

// Accepts plain decimal digits that fill the whole text: "12x", "-1" and 4294967296 all fail.
// After a failure out may already hold the leading digits (12 for "12x"), so callers use it only
// on success.
bool parse_u32(std::string_view text, std::uint32_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

// Returns none for an unknown option, a missing or malformed value, or no --data. A later --frames
// or --seed replaces an earlier one.
std::optional<SimOptions> parse(int argc, char** argv) {
  SimOptions o;
  bool have_data = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Moves i on to the value, so the loop does not read it again as an option. The flags without
    // a value must therefore be handled before this is called.
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--actor-demo") {
      o.actor_demo = true;
      continue;
    }
    if (arg == "--bench") {
      o.bench = true;
      continue;
    }
    const auto v = value();
    if (!v) return std::nullopt;
    std::uint32_t n = 0;
    if (arg == "--data") {
      o.data = std::string(*v);
      have_data = true;
    } else if (arg == "--frames") {
      if (!parse_u32(*v, n)) return std::nullopt;
      o.frames = n;
    } else if (arg == "--script") {
      if (!qn::parse_script(*v, o.script)) return std::nullopt;
    } else if (arg == "--seed") {
      if (!parse_u32(*v, n)) return std::nullopt;
      o.seed = n;
    } else if (arg == "--hash-log") {
      o.hash_log = std::string(*v);
    } else if (arg == "--boss-growth") {
      // The limit also keeps the cast to int in range.
      if (!parse_u32(*v, n) || n > 100000) return std::nullopt;
      o.boss_growth = static_cast<int>(n);
    } else {
      return std::nullopt;
    }
  }
  if (!have_data) return std::nullopt;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  qn::init_log_level();
  // Without a mode of its own the tool runs the battle.
  bool other_mode = false;
  // Looks at the raw arguments before parse runs, because the battle mode has its own options that
  // parse would reject.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    other_mode = other_mode || a == "--actor-demo" || a == "--boss-growth";
  }
  if (!other_mode) return qn::run_battle_main(argc, argv);
  const auto options = parse(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const SimOptions& o = *options;

  // Comes before the game state is built, since this mode reads the data file itself and needs
  // only the plan. It wins if --actor-demo is given too, and the seed defaults to 1.
  if (o.boss_growth) {
    return qn::run_boss_growth(o.data, *o.boss_growth, o.seed.value_or(1));
  }

  const std::filesystem::path data_path(o.data);
  // Nothing is drawn to pixels here: sprites need only their sheet
  // patterns, so the tool runs without the built-in art.
  const qn::Art art{};
  // The directory passed along is the data file's own; for a bare file name it is an empty path.
  auto built = qn::game_state_from_data(art, qn::given_data_source(data_path), data_path.parent_path());
  if (!built.ok()) {
    std::fprintf(stderr, "ERROR: %s\n", built.error().c_str());
    return 1;
  }
  auto state = std::move(built.value());
  // Replaces the seed from the build before the log is opened and the first step runs; without
  // --seed the built one stays.
  if (o.seed) state->seed = *o.seed;
  qn::set_arena(*state, qn::kClassicArena);
  if (o.hash_log) {
    const qn::Status s = qn::open_hash_log(*state, *o.hash_log);
    if (!s.ok()) {
      std::fprintf(stderr, "ERROR: %s\n", s.error().c_str());
      return 1;
    }
  }

  if (!o.actor_demo) return qn::run_battle_main(argc, argv);
  qn::run_actor_demo(*state, o.frames, o.script, o.bench);
  return 0;
}
