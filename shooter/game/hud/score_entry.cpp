/*
 * Forwards the two steps of recording a run, insert_score and then save_scores, and adds no checks
 * of its own.
 */
#include "shooter/game/hud/score_entry.h"

namespace qn {

void enter_score(ScoreTable& table, std::uint32_t score, std::uint32_t time, std::uint16_t stage,
                 std::uint16_t dead, const std::array<char, 4>& name, float arena_width, float arena_height) {
  insert_score(table, score, time, stage, dead, name, arena_width, arena_height);
}

bool keep_scores(ScoreTable& table) { return save_scores(table); }

}  // namespace qn
