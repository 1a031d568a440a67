#pragma once
// Our own boss plan (plan.dat layout): a core with two structures per flank,
// growable parts of both subtypes, the three weapon groups, decoration pieces
// and an extra table of fixed leaves.
#include <cstdint>
#include <vector>

namespace qn {

std::vector<std::uint8_t> standin_plan_dat();

}  // namespace qn

// qn-standin's entry calls it unqualified.
using qn::standin_plan_dat;
