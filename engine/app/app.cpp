#include "engine/app/app.h"

namespace qn {

// Anchors the vtable in this library.
App::~App() = default;

}  // namespace qn
