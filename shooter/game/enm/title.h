#pragma once
// Boss names (English and katakana) and the stage result texts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shooter/game/enm/boss.h"

namespace qn {

// Width of a text in the title font as the text layer lays it out (widest
// line, colour codes skipped). Stands in for the text module's measure_text
// with the title font; boss_name_en takes the measure as a parameter so that
// one can be passed instead.
float measure_title_width(std::string_view text);
using TextWidthFn = float (*)(std::string_view);

// Picks the boss's name after an evolution; may draw from seed.
void choose_boss_name(Boss& boss, std::uint32_t& seed);

// The English name; lines break where the title font would pass 240 units.
std::string boss_name_en(const Boss& boss, TextWidthFn measure = measure_title_width);
// The katakana name as Shift_JIS bytes.
std::string boss_name_ja(const Boss& boss);

// Converts the katakana, the prolonged sound mark and the ideographic space
// of UTF-8 text to Shift_JIS; ASCII passes through. Anything else is an
// internal error (the name tables hold nothing else).
std::string kana_to_sjis(std::string_view utf8);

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
