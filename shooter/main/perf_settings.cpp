/*
 * Reads the report's settings through a lookup function, so the parsing works on any source of
 * values and only perf_settings_from_environment touches the process environment.
 */
#include "shooter/main/perf_settings.h"

#include <cstdlib>

namespace qn {

std::optional<std::uint32_t> parse_perf_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so value is at most 4294967295 before the next multiplication and
    // cannot overflow 64 bits.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

PerfSettings read_perf_settings(const EnvLookup& env) {
  PerfSettings s;
  if (const auto v = env("QN_PERF_EVERY")) {
    const auto n = parse_perf_u32(*v);
    // 0, 1 and malformed text all leave the default of 1; a 0 would be a division by zero where
    // steps are picked.
    if (n && *n >= 2) s.every = *n;
  }
  if (const auto v = env("QN_PERF_FROM")) s.from = parse_perf_u32(*v).value_or(0);
  if (const auto v = env("QN_PERF_WARM")) s.warm = *v != "0";
  s.shapes = env("QN_PERF_SHAPES").has_value();
  return s;
}

PerfSettings perf_settings_from_environment() {
  return read_perf_settings([](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  });
}

}  // namespace qn
