/*
 * Defines the pointers listed in QN_GL_FUNCTIONS, null until load_functions fills them in list
 * order, stopping at the first name not found.
 */
#include "engine/gfx/gpu/gl.h"

namespace qn::gl {

#define QN_GL_DEFINE(type, name) type name = nullptr;
QN_GL_FUNCTIONS(QN_GL_DEFINE)
#undef QN_GL_DEFINE

const char* load_functions(GetProcAddress get) {
#define QN_GL_LOAD(type, name)                                   \
  name = reinterpret_cast<type>(get(#name));                     \
  if (name == nullptr) return #name;
  QN_GL_FUNCTIONS(QN_GL_LOAD)
#undef QN_GL_LOAD
  return nullptr;
}

}  // namespace qn::gl
