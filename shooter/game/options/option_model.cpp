#include "shooter/game/options/option_model.h"

namespace qn {

// The rows and their defaults come with the options screen; until then the
// model starts on the first tab with no rows.
OptionModel new_option_model() { return OptionModel{}; }

}  // namespace qn
