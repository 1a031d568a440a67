// For the whole test program: one EGL display stays initialised, so Mesa's
// driver stays loaded when SDL_Quit unloads SDL's own EGL. Without it the
// sanitizer build reports the driver's blocks as lost once their library is
// unmapped, after every test that made a GL window.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

namespace {

class KeepGlDriverLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get) return;
    EGLDisplay d = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d != EGL_NO_DISPLAY) eglInitialize(d, &major, &minor);
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new KeepGlDriverLoaded);

}  // namespace
