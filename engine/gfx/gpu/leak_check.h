#pragma once
// Leak-checker defaults for programs that drive the software GL driver. In
// the sanitizer build the checker's exit scan crashes on the thread-local
// blocks that the driver's worker threads leave behind; these defaults skip
// thread-local storage (heap, stacks and globals are still scanned); what
// only thread-local storage holds then looks lost, so the C library's own
// blocks of that kind (the loader's and dlerror's) are not reported. Include this header
// in exactly one file of a program; outside the sanitizer build nothing
// calls the two functions.
extern "C" {
__attribute__((used, visibility("default"))) const char* __lsan_default_options() { return "use_tls=0"; }
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:add_to_global_resize\nleak:_dlerror_run\nleak:_dl_exception_create\n";
}
}
