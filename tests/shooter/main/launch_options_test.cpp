/*
 * Checks how command-line arguments and two environment values become launch options, by calling
 * the parser directly, with no window or game started. The option tests go through parse(), whose
 * result pairs an outcome with the options. Two tables hold most of the rules, one row an input,
 * and a failure names the row it came from. Script values are tested as parsed entries of first
 * step, last step and key number, then through script_holds, which tells whether a key is down at
 * a step. The last test pins the version and usage texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shooter/main/launch_options.h"

namespace qn {
namespace {

using Outcome = LaunchParse::Outcome;

// The list holds the arguments alone, with no program name in front. It lives only as long as the
// call, but the views in it point to string literals, which last for the whole run.
LaunchParse parse(std::vector<std::string_view> args, LaunchEnvironment env = {}) {
  return parse_launch_options(env, args);
}

// With nothing given the run takes 60 frames in the current directory, and everything else stays
// unset or off.
TEST(LaunchOptions, DefaultsWithoutArgumentsOrEnvironment) {
  const LaunchParse p = parse({});
  ASSERT_EQ(p.outcome, Outcome::Run);
  const LaunchOptions& o = p.options;
  EXPECT_EQ(o.home_dir, ".");
  EXPECT_EQ(o.frames, 60u);
  // Settings such as size and caps are tested for holding a value at all, not for what that value
  // is.
  EXPECT_FALSE(o.data || o.size || o.fps_cap || o.display_mode || o.render_scale || o.arena || o.sprite_cache ||
               o.analytic_shapes || o.guide || o.caps || o.bench || o.perf || o.screenshot || o.replay ||
               o.hash_log);
  EXPECT_FALSE(o.show_fps || o.perf_overlay || o.headless || o.viewer);
  EXPECT_TRUE(o.script.empty());
}

TEST(LaunchOptions, EnvironmentGivesDataAndHomeUnchanged) {
  // The first value is the data path, the second the home folder. A shell would expand the tilde;
  // here it stays a plain character of the path.
  const LaunchParse p = parse({}, {std::string("some/where/data.bin"), std::string("~/not expanded")});
  ASSERT_EQ(p.outcome, Outcome::Run);
  EXPECT_EQ(p.options.data, (DataSource{DataKind::Loose, "some/where/data.bin"}));
  EXPECT_EQ(p.options.home_dir, "~/not expanded");

  // The command line replaces both.
  const LaunchParse q = parse({"--data", "x.bin", "--home", "h"}, {std::string("e.bin"), std::string("eh")});
  EXPECT_EQ(q.options.data, (DataSource{DataKind::Loose, "x.bin"}));
  EXPECT_EQ(q.options.home_dir, "h");
}

// Arguments are read from left to right and the first one that settles the outcome ends the parse:
// "--version bad" gives Version, "bad --version" a usage error. An option that takes a value
// swallows the next argument whatever it looks like, so "--data --version" is a run with a path of
// that name.
TEST(LaunchOptions, OptionTable) {
  using Check = std::function<void(const LaunchOptions&)>;
  struct Case {
    std::vector<std::string_view> args;
    Outcome want;
    // May be empty; then the row pins the outcome alone.
    Check check;
  };
  // An empty function converts to false, which is how the loop below knows that a row has nothing
  // more to look at.
  const Check none;
  // What --caps must give: desktop sets all three flags, the mobile names clear them. The lambdas
  // hold references to these, so both must outlive the loop over the rows.
  const std::array<bool, 3> all_set{true, true, true}, all_clear{false, false, false};
  // Numbers may carry a plus sign. Frames end at 4294967295, the largest 32-bit value; one more is
  // an error, not a wrap to 0. The render scale is clamped to 0.25 to 4 instead of refused, so 10
  // and 1e999 give 4 and -INF gives 0.25, while nan and "2x" are errors. Case matters for the
  // words of --arena, --guide and the on/off switches, but not for --caps or --fps-cap, which also
  // drops blanks around its value.
  const Case cases[] = {
      // Order and the version option.
      {{"--version"}, Outcome::Version, none},
      {{"--version", "bad"}, Outcome::Version, none},
      {{"bad", "--version"}, Outcome::UsageError, none},
      {{"--frames", "x", "--version"}, Outcome::UsageError, none},
      {{"--data", "--version"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.data->path, "--version"); }},
      // Names are whole and case-sensitive.
      {{"-h"}, Outcome::UsageError, none},
      {{"--data=x"}, Outcome::UsageError, none},
      {{"data"}, Outcome::UsageError, none},
      {{"--Headless"}, Outcome::UsageError, none},
      {{"--frames"}, Outcome::UsageError, none},
      {{"--headless", "--script"}, Outcome::UsageError, none},
      {{""}, Outcome::UsageError, none},
      // Values.
      {{"--data", "--home"}, Outcome::Run,
       [](auto& o) { EXPECT_EQ(o.data, (DataSource{DataKind::Loose, "--home"})); EXPECT_EQ(o.home_dir, "."); }},
      {{"--home", "a", "--home", "b"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.home_dir, "b"); }},
      {{"--size", "+800x+600"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.size, std::make_pair(800u, 600u)); }},
      {{"--size", "800X600"}, Outcome::UsageError, none},
      {{"--size", "800x600x2"}, Outcome::UsageError, none},
      {{"--size", "x600"}, Outcome::UsageError, none},
      {{"--size", "800x"}, Outcome::UsageError, none},
      {{"--size", "0x600"}, Outcome::UsageError, none},
      {{"--frames", "0"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.frames, 0u); }},
      {{"--frames", "+4294967295"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.frames, 4294967295u); }},
      {{"--frames", "-1"}, Outcome::UsageError, none},
      {{"--frames", "4294967296"}, Outcome::UsageError, none},
      {{"--screenshot", "out.png"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.screenshot, "out.png"); }},
      {{"--fps-cap", " VSync "}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.fps_cap, FpsCap::vsync()); }},
      {{"--fps-cap", "144"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.fps_cap, FpsCap::fixed(144)); }},
      {{"--fps-cap", "unlimited"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.fps_cap, FpsCap::off()); }},
      {{"--fps-cap", "0.5"}, Outcome::UsageError, none},
      // An endless rate is no cap, not a fixed cap with a period of 0.
      {{"--fps-cap", "inf"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.fps_cap, FpsCap::off()); }},
      {{"--fps-cap", "-Infinity"}, Outcome::UsageError, none},
      {{"--fullscreen", "--windowed"}, Outcome::Run,
       [](auto& o) { EXPECT_EQ(o.display_mode, DisplayMode::Windowed); }},
      {{"--windowed", "--borderless"}, Outcome::Run,
       [](auto& o) { EXPECT_EQ(o.display_mode, DisplayMode::Borderless); }},
      {{"--fullscreen"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.display_mode, DisplayMode::Fullscreen); }},
      {{"--show-fps", "--perf-overlay", "--headless", "--viewer"}, Outcome::Run,
       [](auto& o) { EXPECT_TRUE(o.show_fps && o.perf_overlay && o.headless && o.viewer); }},
      {{"--render-scale", "10"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.render_scale, 4.0f); }},
      {{"--render-scale", "0"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.render_scale, 0.25f); }},
      {{"--render-scale", "1e-3"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.render_scale, 0.25f); }},
      {{"--render-scale", "+1.5"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.render_scale, 1.5f); }},
      {{"--render-scale", "-INF"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.render_scale, 0.25f); }},
      {{"--render-scale", "1e999"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.render_scale, 4.0f); }},
      {{"--render-scale", "nan"}, Outcome::UsageError, none},
      {{"--render-scale", "2x"}, Outcome::UsageError, none},
      {{"--arena", "hd"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.arena, true); }},
      {{"--arena", "classic"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.arena, false); }},
      {{"--arena", "HD"}, Outcome::UsageError, none},
      {{"--sprite-cache", "off", "--analytic-shapes", "on"}, Outcome::Run,
       [](auto& o) { EXPECT_EQ(o.sprite_cache, false); EXPECT_EQ(o.analytic_shapes, true); }},
      {{"--sprite-cache", "On"}, Outcome::UsageError, none},
      {{"--analytic-shapes", "1"}, Outcome::UsageError, none},
      {{"--guide", "keyboard"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.guide, InputDevice::Keyboard); }},
      {{"--guide", "mouse"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.guide, InputDevice::Mouse); }},
      {{"--guide", "gamepad"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.guide, InputDevice::Gamepad); }},
      {{"--guide", "touch"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.guide, InputDevice::Touch); }},
      {{"--guide", "Mouse"}, Outcome::UsageError, none},
      {{"--caps", "DESKTOP"}, Outcome::Run, [&](auto& o) { EXPECT_EQ(o.caps, all_set); }},
      {{"--caps", "android"}, Outcome::Run, [&](auto& o) { EXPECT_EQ(o.caps, all_clear); }},
      {{"--caps", "Mobile"}, Outcome::Run, [&](auto& o) { EXPECT_EQ(o.caps, all_clear); }},
      {{"--caps", "ios"}, Outcome::Run, [&](auto& o) { EXPECT_EQ(o.caps, all_clear); }},
      {{"--caps", ""}, Outcome::UsageError, none},
      {{"--caps", "tv"}, Outcome::UsageError, none},
      {{"--bench", "2.5"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.bench, 2.5); }},
      {{"--bench", "-1"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.bench, -1.0); }},
      {{"--bench", "soon"}, Outcome::UsageError, none},
      {{"--perf", "out.csv"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.perf, "out.csv"); }},
      {{"--replay", "rec/../x.rec"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.replay, "rec/../x.rec"); }},
      {{"--hash-log", "h.txt"}, Outcome::Run, [](auto& o) { EXPECT_EQ(o.hash_log, "h.txt"); }},
      {{"--script", "1:z", "--script", "2:x"}, Outcome::Run,
       [](auto& o) {
         // A single step is a range of one: 1:z becomes {1, 1, 12}. A second --script adds to the
         // first, whereas a second --home replaces it.
         EXPECT_EQ(o.script, (std::vector<ScriptEntry>{{1, 1, 12}, {2, 2, 13}}));
       }},
      {{"--script", "10:z,"}, Outcome::UsageError, none},
  };
  for (const Case& c : cases) {
    std::string name;
    for (std::string_view a : c.args) name += std::string(a) + " ";
    // Adds the row's arguments to the message of a failure in this pass, since all rows share the
    // same checks.
    SCOPED_TRACE(name);
    const LaunchParse p = parse(c.args);
    EXPECT_EQ(p.outcome, c.want);
    // The outcome is tested again because a check may dereference an option: o.data->path needs a
    // parse that filled it in.
    if (c.check && p.outcome == Outcome::Run) c.check(p.options);
  }
}

// An item is a step or a first-last range, a colon and a key name of any case; commas part the
// items. 0-59:z gives {0, 59, 12}. A range that runs backwards is kept as written, but an empty
// item, even after a last comma, refuses the value.
TEST(LaunchScript, Items) {
  struct Case {
    const char* value;
    bool ok;
    // Compared only when ok is true; what a refused value leaves in the list is not pinned.
    std::vector<ScriptEntry> want;
  };
  const Case cases[] = {
      {"0-59:z,30:PageUp", true, {{0, 59, 12}, {30, 30, 25}}},
      {"5-3:z", true, {{5, 3, 12}}},
      {"+1-+2:ESC", true, {{1, 2, 20}}},
      {"0:up,0:down,0:left,0:right,0:x,0:d,0:e,0:f,0:f12,0:q,0:pagedown", true,
       {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 13}, {0, 0, 15}, {0, 0, 18}, {0, 0, 19},
        {0, 0, 21}, {0, 0, 24}, {0, 0, 26}}},
      {"10:z,", false, {}},
      {",10:z", false, {}},
      {"1:z,,2:x", false, {}},
      {"", false, {}},
      {"10-:z", false, {}},
      {"-5:z", false, {}},
      {"10", false, {}},
      {"10:", false, {}},
      {"10:space", false, {}},  // not scriptable
      {"10:enter", false, {}},
      {"1-2-3:z", false, {}},
      {"1:z:x", false, {}},
      {"4294967296:z", false, {}},
      {" 1:z", false, {}},
  };
  for (const Case& c : cases) {
    // A fresh list for each row, so that entries of one cannot show up in the next.
    std::vector<ScriptEntry> got;
    EXPECT_EQ(parse_script(c.value, got), c.ok) << '"' << c.value << '"';
    if (c.ok) {
      EXPECT_EQ(got, c.want) << c.value;
    }
  }
}

// Both ends of a range belong to it: 0-59 holds at 0 and 59 but not at 60, and the lone step 30
// holds at 30 only.
TEST(LaunchScript, HoldsKeysInTheirStepsOnly) {
  std::vector<ScriptEntry> script;
  ASSERT_TRUE(parse_script("0-59:z,30:PageUp,5-3:x", script));
  EXPECT_TRUE(script_holds(script, 0, 12));
  EXPECT_TRUE(script_holds(script, 59, 12));
  EXPECT_FALSE(script_holds(script, 60, 12));
  EXPECT_TRUE(script_holds(script, 30, 25));
  EXPECT_FALSE(script_holds(script, 29, 25));
  EXPECT_FALSE(script_holds(script, 31, 25));
  // No step is both at least 5 and at most 3, so 5-3 parses but holds nothing. Swapping the ends
  // would make all three of these steps hold.
  for (std::uint32_t step : {3u, 4u, 5u}) EXPECT_FALSE(script_holds(script, step, 13));
  EXPECT_FALSE(script_holds(script, 10, 0));
}

TEST(LaunchTexts, UsageAndVersion) {
  EXPECT_EQ(version_line(), "Quenvar+ 1.2.0 (based on Quenvar 1.08)\n");
  const std::string usage(usage_text());
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < usage.size()) {
    const std::size_t nl = usage.find('\n', pos);
    // Every line must end in a newline. Going on without one would wrap nl + 1 to 0 and start over
    // from the top for ever.
    ASSERT_NE(nl, std::string::npos);
    lines.push_back(usage.substr(pos, nl - pos));
    pos = nl + 1;
  }
  // Fatal, because the checks below index the lines up to 6.
  ASSERT_EQ(lines.size(), 7u);
  // Searching backwards from position 0 can match only there, so a result of 0 means "starts
  // with".
  EXPECT_EQ(lines[0].rfind("usage: qnplus [--version]", 0), 0u);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(lines[i].rfind("          [", 0), 0u) << i;
  EXPECT_EQ(lines[6], "The settings, scores and replays are kept in --home (QN_HOME, default: the current directory).");
}

}  // namespace
}  // namespace qn
