#pragma once
// The perf report's settings from the environment: which steps are sampled,
// whether the sprite cache is warmed up before a measurement, and whether
// the summary dumps the dynamic shapes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qn {

struct PerfSettings {
  std::uint32_t every = 1;  // QN_PERF_EVERY: sample every this many steps
  std::uint32_t from = 0;   // QN_PERF_FROM: the first step that may be sampled
  bool warm = true;         // QN_PERF_WARM other than exactly "0"
  bool shapes = false;      // QN_PERF_SHAPES set, even empty
};

// Unsigned 32-bit decimal with an optional leading "+"; none for anything
// else (a sign "-", blanks, an empty text, a value beyond 32 bits).
std::optional<std::uint32_t> parse_perf_u32(std::string_view text);

// A variable's value, none when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
PerfSettings read_perf_settings(const EnvLookup& env);
PerfSettings perf_settings_from_environment();

}  // namespace qn
