/*
 * Prints the failed condition with its message and source position, then flushes stderr before
 * aborting so the text isn't lost.
 */
#include "engine/core/check.h"

#include <cstdio>
#include <cstdlib>

namespace qn {

void check_failed(const char* file, int line, const char* cond, const char* msg) {
  std::fprintf(stderr, "internal check failed: %s (%s) at %s:%d\n", msg, cond, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace qn
