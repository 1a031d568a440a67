#pragma once
// The bindings and tuning values of the section input of qn-vode.ini, over
// the built-in defaults. The program reads these keys but never writes the
// binding keys back.
#include "engine/app/bindings.h"
#include "shooter/game/settings/settings.h"

namespace qn {

InputSettings input_settings_load(const Settings& settings);

// The loader's limits; a NaN is the default.
float clamp_dead_zone(float value);
float clamp_touch_scale(float value);

}  // namespace qn
