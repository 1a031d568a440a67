#pragma once
// Boss names (English and katakana) and the stage result texts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shooter/game/enm/boss.h"

namespace qn {

struct Font;

// Picks the boss's name after an evolution; may draw from seed.
void choose_boss_name(Boss& boss, std::uint32_t& seed);

// The English name; lines break where `font` (the title font) would reach
// 240 units.
std::string boss_name_en(const Boss& boss, const Font& font);
// The katakana name as Shift_JIS bytes.
std::string boss_name_ja(const Boss& boss);

// The evolution summary numbers; returns how many were written (6 + specials).
int boss_stats_summary(const Boss& boss, std::array<std::int16_t, 14>& out);

struct StageResultText {
  std::string text;
  int number = 32;
  int lines = 6;
};
// The stage result panel; the dead-penalty line shows in mode 0 with a time limit.
StageResultText stage_result_text(const Boss& boss, std::int32_t stage, std::int16_t mode,
                                  std::int16_t time_limit);

}  // namespace qn
