#pragma once
// The run's launch options: the environment and the command line read into
// one record before anything starts.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/input_state.h"
#include "shooter/game/settings/fps_cap.h"

namespace qn {

// Loose: a data.bin file. Zip: the older game's archive, read in place.
enum class DataKind : std::uint8_t { Loose = 0, Zip = 1 };

struct DataSource {
  DataKind kind = DataKind::Loose;
  std::filesystem::path path;
  bool operator==(const DataSource&) const = default;
};

// Game key `key` is held in steps first..last (inclusive).
struct ScriptEntry {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint8_t key = 0;
  bool operator==(const ScriptEntry&) const = default;
};

struct LaunchOptions {
  std::optional<DataSource> data;
  std::filesystem::path home_dir = ".";
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  std::optional<FpsCap> fps_cap;
  std::optional<DisplayMode> display_mode;
  bool show_fps = false;
  bool perf_overlay = false;
  std::optional<float> render_scale;  // 0.25 .. 4.0
  std::optional<bool> arena;          // true: HD arena
  std::optional<bool> sprite_cache;
  std::optional<bool> analytic_shapes;
  std::optional<InputDevice> guide;
  std::optional<std::array<bool, 3>> caps;
  bool headless = false;
  std::optional<double> bench;  // seconds
  std::optional<std::filesystem::path> perf;
  std::vector<ScriptEntry> script;  // command-line order, never sorted
  std::uint32_t frames = 60;
  std::optional<std::filesystem::path> screenshot;
  std::optional<std::string> replay;  // relative to home_dir
  std::optional<std::filesystem::path> hash_log;
  bool viewer = false;
};

// The environment variables the options start from.
struct LaunchEnvironment {
  std::optional<std::string> data;  // QN_DATA
  std::optional<std::string> home;  // QN_HOME
};
LaunchEnvironment read_launch_environment();

struct LaunchParse {
  enum class Outcome : std::uint8_t { Run, Version, UsageError };
  Outcome outcome = Outcome::Run;
  LaunchOptions options;  // meaningful for Run
};

// Reads the arguments after the program's name, left to right. --version
// ends the reading where it stands; any fault before it is a usage error.
// The data search is not part of this: it runs afterwards on `data` absent.
LaunchParse parse_launch_options(const LaunchEnvironment& env, std::span<const std::string_view> args);

// Appends one entry per comma-separated FRAME[-LAST]:KEY item; false on any
// bad item (entries appended before it are then meaningless).
bool parse_script(std::string_view value, std::vector<ScriptEntry>& out);
// The game key index of a script key name (already lower case), or none.
std::optional<std::uint8_t> script_key_index(std::string_view name);
// Whether the script holds game key `key` down in headless step `step`.
bool script_holds(std::span<const ScriptEntry> script, std::uint32_t step, std::uint8_t key);

// The usage text (seven lines) and the version line, each with its line feed.
std::string_view usage_text();
std::string_view version_line();

}  // namespace qn
