#pragma once
// The windowed roads: the data-missing window (road C), which hands over to
// the windowed game (road D) in the same window when the user supplies the
// data, and the windowed game itself.
#include "shooter/main/launch_options.h"

namespace qn {

// Roads C and D; returns the exit code (0, or 1 after a fatal line).
int run_windowed_roads(LaunchOptions& options);

}  // namespace qn
