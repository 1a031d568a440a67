/*
 * Writes a picture as a PNG into the directory named by QN_TEST_DUMP, or nothing when that is
 * unset.
 */
#include <cstdlib>

#include "engine/image/png.h"
#include "tests/engine/gfx/renderer/render_fixture.h"

namespace qn::test {
void dump_png(const std::string& name, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
  if (const char* dir = std::getenv("QN_TEST_DUMP")) (void)write_png(std::string(dir) + "/" + name + ".png", w, h, rgba);
}
}  // namespace qn::test
