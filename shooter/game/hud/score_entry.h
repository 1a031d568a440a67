#pragma once
// Entering a finished run into a score table and keeping it in its file.
#include <array>
#include <cstdint>

#include "shooter/game/score_table/score_table.h"

namespace qn {

// A score equal to older ones goes above them; below the eighth row nothing
// is entered and new_entry is -1 (insert_score).
void enter_score(ScoreTable& table, std::uint32_t score, std::uint32_t time, std::uint16_t stage,
                 std::uint16_t dead, const std::array<char, 4>& name, float arena_width, float arena_height);

// Stores the table's record in its file (save_scores); false when nothing
// was written.
bool keep_scores(ScoreTable& table);

}  // namespace qn
