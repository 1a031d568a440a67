#include "shooter/main/entry.h"

#if defined(__SANITIZE_ADDRESS__)
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif

// Leak-checker defaults of the sanitizer build (nothing calls them in other
// builds): as for the GPU layer's test programs, thread-local storage is not
// scanned (the software GL driver's worker threads crash the scan), what only
// it holds (the loader's and dlerror's blocks) and the driver's own resize
// table (and the loader's own blocks of libraries SDL unloads) are not
// reported, and the list of what was suppressed is not printed,
// so the program's standard error stream stays its own.
extern "C" {
__attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "use_tls=0:print_suppressions=0";
}
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:add_to_global_resize\nleak:_dlerror_run\nleak:_dl_exception_create\nleak:_dl_map_object_deps\n";
}
}

#if defined(__SANITIZE_ADDRESS__)
namespace {
// Sanitizer build only: one EGL display stays initialised for the whole run,
// so Mesa's driver stays loaded when SDL_Quit unloads SDL's EGL; otherwise
// the checker reports the driver's blocks as lost once their library is
// unmapped.
void keep_gl_driver_loaded() {
  auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get) return;
  EGLDisplay d = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (d != EGL_NO_DISPLAY) eglInitialize(d, &major, &minor);
}
}  // namespace
#endif

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
  keep_gl_driver_loaded();
#endif
  return qn::run_program(argc, argv);
}
