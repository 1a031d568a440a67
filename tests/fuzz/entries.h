#pragma once
// Entry functions of the fuzz targets: one per reader of outside bytes. The
// same functions run under libFuzzer (clang builds) and in the regression
// test that feeds them every input that ever failed (all builds).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qn::fuzz {

struct Target {
  const char* name;
  // Never throws; a fault shows as a sanitizer report or an abort.
  void (*run)(const std::uint8_t* data, std::size_t size);
};

std::span<const Target> targets();
const Target* find_target(std::string_view name);

}  // namespace qn::fuzz
