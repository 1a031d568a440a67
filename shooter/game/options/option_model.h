#pragma once
// The option model of the options screen: one value per row.
#include <cstdint>
#include <vector>

namespace qn {

struct OptionModel {
  std::vector<std::int32_t> values;  // one per row, in table order
  std::int32_t tab = 0;
  std::int32_t row = 0;
};

OptionModel new_option_model();

}  // namespace qn
