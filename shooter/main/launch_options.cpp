/*
 * Reads the environment and the command line into one LaunchOptions record, and answers which game
 * keys a script holds in a step. parse_launch_options takes the environment first and then walks
 * the arguments, sending each name to apply_value or apply_flag depending on takes_value. Those
 * return false on bad input, which ends the walk as a usage error. Nothing here opens a file or
 * checks that a path exists; script entries are only stored, and script_holds looks them up later
 * for each step.
 */
#include "shooter/main/launch_options.h"

#include <cstdlib>

#include "shooter/game/settings/number_text.h"
#include "shooter/game/settings/text_fold.h"

namespace qn {
namespace {

// Adjacent literals join into one text, so a line feed stands only where a printed line ends. The
// text is not derived from the option tables: a new option has to be added here by hand too.
constexpr std::string_view kUsage =
    "usage: qnplus [--version] [--data <data.bin>] [--home <dir>] [--size WxH] [--frames N --screenshot out.png]\n"
    "          [--fps-cap off|vsync|N] [--fullscreen|--borderless|--windowed] [--show-fps] [--perf-overlay] "
    "[--render-scale K] [--arena classic|hd]\n"
    "          [--sprite-cache on|off] [--analytic-shapes on|off] [--guide keyboard|gamepad|mouse|touch] "
    "[--caps desktop|android]\n"
    "          [--headless [--bench SECONDS] [--perf out.csv] --script FRAME[-LAST]:KEY,...] "
    "[--replay rec/<file>.rec] [--hash-log out.txt] [--viewer]\n"
    "data.bin also comes from QN_DATA, else data.bin in the working directory, --home, next to the executable or in\n"
    "Downloads, else qn108.zip (read in place) there; with none, a window asks for the download.\n"
    "The settings, scores and replays are kept in --home (QN_HOME, default: the current directory).\n";

constexpr std::string_view kVersion = "Quenvar+ 1.2.0 (based on Quenvar 1.08)\n";

// A key name as written in a script, in lower case, with the index that ScriptEntry stores.
struct ScriptKey {
  std::string_view name;
  std::uint8_t index;
};
// Game key indices in the order of the platform's key table.
constexpr ScriptKey kScriptKeys[] = {
    {"up", 0},  {"down", 1}, {"left", 2},  {"right", 3}, {"z", 12},      {"x", 13},        {"d", 15},
    {"e", 18},  {"f", 19},   {"esc", 20},  {"f12", 21},  {"q", 24},      {"pageup", 25},   {"pagedown", 26},
};

// Splits at the first lower-case "x": "1280x720" gives 1280 and 720, while "1280X720" has no
// separator and is refused.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_size(std::string_view v) {
  const std::size_t x = v.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = parse_u32(v.substr(0, x));
  const auto h = parse_u32(v.substr(x + 1));
  // A zero side would reach the window or the render target as is; refuse it.
  if (!w || !h || *w == 0 || *h == 0) return std::nullopt;
  return std::make_pair(*w, *h);
}

std::optional<bool> parse_on_off(std::string_view v) {
  if (v == "on") return true;
  if (v == "off") return false;
  return std::nullopt;
}

// The match is exact and case-sensitive, unlike parse_caps, which folds its word to lower case
// first.
std::optional<InputDevice> parse_guide(std::string_view v) {
  if (v == "keyboard") return InputDevice::Keyboard;
  if (v == "mouse") return InputDevice::Mouse;
  if (v == "gamepad") return InputDevice::Gamepad;
  if (v == "touch") return InputDevice::Touch;
  return std::nullopt;
}

// The entries are read by position: build_game takes the first as leave to keep a display mode
// other than windowed, and the second as leave to keep the saved window size.
std::optional<std::array<bool, 3>> parse_caps(std::string_view v) {
  const std::string word = ascii_lower(v);
  if (word == "desktop") return std::array<bool, 3>{true, true, true};
  if (word == "android" || word == "mobile" || word == "ios") return std::array<bool, 3>{false, false, false};
  return std::nullopt;
}

// Applies one option that takes a value; false when the value is bad.
bool apply_value(LaunchOptions& o, std::string_view name, std::string_view v) {
  // Replaces a path from QN_DATA. The kind is set to Loose without opening the file; telling an
  // archive from a loose file is left to classify_given_data.
  if (name == "--data") {
    o.data = DataSource{DataKind::Loose, std::filesystem::path(std::string(v))};
  } else if (name == "--home") {
    o.home_dir = std::filesystem::path(std::string(v));
  } else if (name == "--size") {
    // Options stored as optionals take the parser's result directly, and an empty result doubles
    // as the failure report. The half-filled record does no harm, because the caller stops at the
    // first false.
    o.size = parse_size(v);
    return o.size.has_value();
  } else if (name == "--frames") {
    const auto n = parse_u32(v);
    if (!n) return false;
    o.frames = *n;
  } else if (name == "--screenshot") {
    o.screenshot = std::filesystem::path(std::string(v));
  } else if (name == "--fps-cap") {
    o.fps_cap = fps_cap_parse(v);
    return o.fps_cap.has_value();
  } else if (name == "--render-scale") {
    const auto k = parse_f32(v);
    // NaN would pass any clamp and reach the renderer's sizes; refuse it.
    if (!k || *k != *k) return false;
    // Out-of-range scales are pulled to the nearest limit instead of being refused: 0.1 becomes
    // 0.25 and 10 becomes 4.
    o.render_scale = *k < 0.25f ? 0.25f : (*k > 4.0f ? 4.0f : *k);
  } else if (name == "--arena") {
    if (v == "classic") {
      o.arena = false;
    } else if (v == "hd") {
      o.arena = true;
    } else {
      return false;
    }
  } else if (name == "--sprite-cache") {
    o.sprite_cache = parse_on_off(v);
    return o.sprite_cache.has_value();
  } else if (name == "--analytic-shapes") {
    o.analytic_shapes = parse_on_off(v);
    return o.analytic_shapes.has_value();
  } else if (name == "--guide") {
    o.guide = parse_guide(v);
    return o.guide.has_value();
  } else if (name == "--caps") {
    o.caps = parse_caps(v);
    return o.caps.has_value();
  } else if (name == "--bench") {
    o.bench = parse_f64(v);
    return o.bench.has_value();
  } else if (name == "--perf") {
    o.perf = std::filesystem::path(std::string(v));
  } else if (name == "--script") {
    // Entries are appended to o.script, so repeated --script options add up. For the other options
    // here a later value replaces the earlier one.
    return parse_script(v, o.script);
  } else if (name == "--replay") {
    o.replay = std::string(v);
  } else if (name == "--hash-log") {
    o.hash_log = std::filesystem::path(std::string(v));
  } else {
    return false;
  }
  return true;
}

// Has to list the same names as apply_value. A name missing here would go to apply_flag and be
// refused, and a name listed only here would fall through to the last branch of apply_value.
bool takes_value(std::string_view name) {
  static constexpr std::string_view kValued[] = {
      "--data",         "--home",         "--size",  "--frames", "--screenshot", "--fps-cap",
      "--render-scale", "--arena",        "--sprite-cache", "--analytic-shapes", "--guide",
      "--caps",         "--bench",        "--perf",  "--script", "--replay",     "--hash-log",
  };
  for (std::string_view v : kValued) {
    if (v == name) return true;
  }
  return false;
}

// Options without a value; false for a name that is no such option.
bool apply_flag(LaunchOptions& o, std::string_view name) {
  // The three window modes share one field, so the last one on the command line wins.
  if (name == "--fullscreen") {
    o.display_mode = DisplayMode::Fullscreen;
  } else if (name == "--borderless") {
    o.display_mode = DisplayMode::Borderless;
  } else if (name == "--windowed") {
    o.display_mode = DisplayMode::Windowed;
  } else if (name == "--show-fps") {
    o.show_fps = true;
  } else if (name == "--perf-overlay") {
    o.perf_overlay = true;
  } else if (name == "--headless") {
    o.headless = true;
  } else if (name == "--viewer") {
    o.viewer = true;
  } else {
    return false;
  }
  return true;
}

// An unset variable gives nothing, while one that is set but empty gives an empty string and so
// counts as present. The text is copied because later changes to the environment may invalidate
// the pointer from getenv.
std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace

LaunchEnvironment read_launch_environment() { return {env_value("QN_DATA"), env_value("QN_HOME")}; }

LaunchParse parse_launch_options(const LaunchEnvironment& env, std::span<const std::string_view> args) {
  LaunchParse parse;
  LaunchOptions& o = parse.options;
  // The environment is applied before the arguments so that --data and --home can replace it.
  // Without QN_HOME, the home folder is the working directory.
  if (env.data) o.data = DataSource{DataKind::Loose, std::filesystem::path(*env.data)};
  o.home_dir = env.home ? std::filesystem::path(*env.home) : std::filesystem::path(".");

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Tested only where an option name is expected. In "--home --version" the second word is
    // consumed as the folder and does not end the parse.
    if (arg == "--version") {
      parse.outcome = LaunchParse::Outcome::Version;
      return parse;
    }
    bool ok = false;
    if (takes_value(arg)) {
      // The bounds test comes first, so an option at the very end of the line fails without
      // reading past the arguments. The value is taken as it stands, even if it begins with
      // dashes.
      ok = i + 1 < args.size() && apply_value(o, arg, args[i + 1]);
      // Skips the value, so that the loop's own increment lands on the next option name.
      ++i;
    } else {
      ok = apply_flag(o, arg);
    }
    if (!ok) {
      parse.outcome = LaunchParse::Outcome::UsageError;
      return parse;
    }
  }
  return parse;
}

std::optional<std::uint8_t> script_key_index(std::string_view name) {
  // Names are compared exactly, which is why parse_script lowers the text before calling.
  for (const ScriptKey& k : kScriptKeys) {
    if (k.name == name) return k.index;
  }
  return std::nullopt;
}

// Walks the items from comma to comma. "5:z,10-20:left" appends {5, 5, 12} and then {10, 20, 2}.
bool parse_script(std::string_view value, std::vector<ScriptEntry>& out) {
  std::size_t pos = 0;
  for (;;) {
    std::size_t comma = value.find(',', pos);
    const bool last_item = comma == std::string_view::npos;
    // The last item has no comma after it, so its end is the end of the text.
    if (last_item) comma = value.size();
    const std::string_view item = value.substr(pos, comma - pos);

    const std::size_t colon = item.find(':');
    // An empty item has no colon either, so an empty value, a doubled comma or a trailing comma
    // makes the whole script fail.
    if (colon == std::string_view::npos) return false;
    const std::string_view steps = item.substr(0, colon);
    const std::size_t dash = steps.find('-');
    // Without a dash, substr takes the whole step text, and the line below reuses that number as
    // the last step.
    const auto first = parse_u32(steps.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : parse_u32(steps.substr(dash + 1));
    const auto key = script_key_index(ascii_lower(item.substr(colon + 1)));
    if (!first || !last || !key) return false;
    out.push_back(ScriptEntry{*first, *last, *key});

    if (last_item) return true;
    pos = comma + 1;
  }
}

// Entries may overlap and stand in any order, since one match is enough. Both ends count: for
// 10-20 the key is down in steps 10 and 20 and up in step 21.
bool script_holds(std::span<const ScriptEntry> script, std::uint32_t step, std::uint8_t key) {
  for (const ScriptEntry& e : script) {
    if (e.key == key && e.first <= step && step <= e.last) return true;
  }
  return false;
}

// Both views point at constants with static storage, so callers may keep them for the whole run.
std::string_view usage_text() { return kUsage; }
std::string_view version_line() { return kVersion; }

}  // namespace qn
