#pragma once
// qn-sim --boss-growth: builds the first boss from a data file's plan and
// evolves it through a number of stages with made-up stage results, printing
// the part tree and the special weapons at each stage.
#include <cstdint>
#include <string>

namespace qn {

// Returns the process exit code (0, or 1 when the data cannot be read).
int run_boss_growth(const std::string& data_path, int stages, std::uint32_t seed);

}  // namespace qn
