#pragma once
// The stand-in sheet tables, written from art/sheet_patterns.tsv.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "tools/standin/lib/writers.h"

namespace qn::standin {

struct SheetPattern {
  std::string sheet;
  int pattern = 0;
  std::string sprite;
  int cell_x = 0, cell_y = 0, cell_w = 0, cell_h = 0;
  int anchor_x = 0, anchor_y = 0;
  int hit_hw = 0, hit_hh = 0;
};

// Parses the table (header line, tab-separated columns by name).
Result<std::vector<SheetPattern>> parse_sheet_patterns(std::string_view tsv);

// The compiled-in table.
std::string_view builtin_sheet_patterns();

// The six .pat members (sys0.pat ... etc2.pat): rect = the cell, extra = the
// anchor, hit box = twice the half-size.
Result<std::vector<Member>> sheet_members(const std::vector<SheetPattern>& patterns);

}  // namespace qn::standin
