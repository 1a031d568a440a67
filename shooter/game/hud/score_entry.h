#pragma once
// Entering a finished run into a score table and keeping it.
//
// STAND-IN: the score tables and their files (insert_score, save_scores) are
// being built beside the HUD; until they land this enters the run into
// today's minimal record in memory only, by the same rule, and keeps no file.
#include <array>
#include <cstdint>

#include "shooter/game/profile/score_table.h"

namespace qn {

// A score equal to older ones goes above them; below the eighth row nothing
// is entered and new_entry is -1.
void enter_score(ScoreTable& table, std::uint32_t score, std::uint32_t time, std::uint16_t stage,
                 std::uint16_t dead, const std::array<char, 4>& name, float arena_width, float arena_height);

// Keeps the table; false when nothing was written (always, for now).
bool keep_scores(ScoreTable& table);

}  // namespace qn
