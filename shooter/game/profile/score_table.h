#pragma once
// The top-8 score table of one arena and rule set.
#include <array>
#include <cstdint>
#include <filesystem>

namespace qn {

inline constexpr std::uint64_t kDefaultRuleKey = 0xB40000;
inline constexpr std::size_t kScoreRows = 8;

struct ScoreRow {
  std::uint32_t score = 0;
  std::uint32_t time = 0;   // the run's frames
  std::uint16_t stage = 0;
  std::uint16_t dead = 0;   // player deaths
  std::array<char, 4> name{};
};

struct ScoreTable {
  std::filesystem::path path;  // empty: no file
  std::uint64_t rule_key = kDefaultRuleKey;
  std::array<ScoreRow, kScoreRows> rows{};
  std::int32_t new_entry = -1;  // row of the newest entry, -1 none
  float width = 640.0f;
  float height = 480.0f;
  std::uint8_t hd = 0;  // the HD arena's table
};

}  // namespace qn
