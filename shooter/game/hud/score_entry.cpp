#include "shooter/game/hud/score_entry.h"

#include <algorithm>

namespace qn {

void enter_score(ScoreTable& table, std::uint32_t score, std::uint32_t time, std::uint16_t stage,
                 std::uint16_t dead, const std::array<char, 4>& name, float arena_width, float arena_height) {
  table.width = std::clamp(arena_width, 0.0f, 65535.0f);
  table.height = std::clamp(arena_height, 0.0f, 65535.0f);
  if (score < table.rows[kScoreRows - 1].score) {
    table.new_entry = -1;
    return;
  }
  std::size_t place = 0;
  while (place < kScoreRows && table.rows[place].score > score) ++place;
  for (std::size_t i = kScoreRows - 1; i > place; --i) table.rows[i] = table.rows[i - 1];
  table.rows[place] = ScoreRow{score, time, stage, dead, name};
  table.rows[place].name[3] = 0;
  table.new_entry = static_cast<std::int32_t>(place);
}

bool keep_scores(ScoreTable&) { return false; }

}  // namespace qn
