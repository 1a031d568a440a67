#pragma once
// Internal checks stay on in every build: a broken invariant or an index out
// of range prints its message and aborts. Outside data never reaches one.
#include <cstddef>

namespace qn {
[[noreturn]] void check_failed(const char* file, int line, const char* cond, const char* msg);
}

#define QN_CHECK(cond, msg)                                   \
  do {                                                        \
    if (!(cond)) ::qn::check_failed(__FILE__, __LINE__, #cond, (msg)); \
  } while (0)

// Index check: i < n, else abort.
#define QN_CHECK_INDEX(i, n) QN_CHECK(static_cast<std::size_t>(i) < static_cast<std::size_t>(n), "index out of range")
