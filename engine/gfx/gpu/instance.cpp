// Instance, adapter and device: an EGL surfaceless context (Mesa) for
// headless work, or a window's GL context handed in by the platform.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#include "engine/gfx/gpu/gpu.h"
#include "engine/gfx/gpu/gpu_internal.h"

namespace qn::gpu {

// A state built by from_current_context never sets egl_display, so the platform's window context
// is left alone here.
Instance::State::~State() {
  if (egl_display) {
    auto dpy = static_cast<EGLDisplay>(egl_display);
    // eglDestroyContext only marks a context that is still current, so it is released from this
    // thread first.
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl_context) eglDestroyContext(dpy, static_cast<EGLContext>(egl_context));
    // The display stays initialised: EGL displays are shared by the whole
    // process, and terminating one unloads the driver while it still owns
    // allocations (which leak checkers then report as ours).
  }
}

static void* egl_proc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// Last step shared by both ways of making an Instance. The context must already be current on this
// thread: the GL functions are loaded first and everything after calls through them. On success it
// hands back the same state it was given, now with its strings filled in.
static Result<std::shared_ptr<Instance::State>> finish_context(std::shared_ptr<Instance::State> st,
                                                               void* (*get_proc)(const char*)) {
  if (const char* missing = gl::load_functions(get_proc)) {
    return make_error(std::string("OpenGL 4.5 function missing: ") + missing);
  }
  GLint major = 0, minor = 0;
  gl::glGetIntegerv(GL_MAJOR_VERSION, &major);
  gl::glGetIntegerv(GL_MINOR_VERSION, &minor);
  // 4.5 and 4.6 pass; 4.4 fails on the minor number and 3.3 on the major.
  if (major < 4 || (major == 4 && minor < 5)) {
    return make_error("OpenGL 4.5 needed, the context has " + std::to_string(major) + "." + std::to_string(minor));
  }
  auto str = [](GLenum e) {
    const GLubyte* s = gl::glGetString(e);
    // glGetString gives null on an error, and a std::string must not be built from null.
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  st->renderer = str(GL_RENDERER);
  st->vendor = str(GL_VENDOR);
  st->version = str(GL_VERSION);
  // WebGPU's clip space: y up with the origin of the target at the top left,
  // depth 0..1.
  gl::glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Each call returns and clears one error flag, so it takes a loop to keep old errors from being
  // blamed on later calls.
  while (gl::glGetError() != GL_NO_ERROR) {
  }
  return st;
}

Result<Instance> Instance::create_headless() {
  auto st = std::make_shared<State>();
  EGLDisplay dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) return make_error("EGL: no surfaceless Mesa display");
  EGLint maj = 0, min = 0;
  if (!eglInitialize(dpy, &maj, &min)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "EGL: eglInitialize failed (0x%04x)", eglGetError());
    return make_error(buf);
  }
  // Stored only once initialisation has worked; from here on an early return leaves the clean-up
  // to the state's destructor.
  st->egl_display = dpy;
  // The bound API is per thread and starts as OpenGL ES, so this has to come before
  // eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) return make_error("EGL: OpenGL API not available");
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                            4,
                            EGL_CONTEXT_MINOR_VERSION,
                            5,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            EGL_NONE};
  // No config is needed because the context is made current without any surface.
  EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (ctx == EGL_NO_CONTEXT) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "EGL: no OpenGL 4.5 core context (0x%04x)", eglGetError());
    return make_error(buf);
  }
  // The state owns the context before it is made current, so a failure in either of the next two
  // steps still destroys it.
  st->egl_context = ctx;
  if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) return make_error("EGL: eglMakeCurrent failed");
  auto done = finish_context(st, egl_proc);
  if (!done) return make_error(done.error());
  Instance inst;
  inst.state_ = std::move(st);
  return inst;
}

// get_proc must resolve names for the context that is current on the calling thread.
Result<Instance> Instance::from_current_context(void* (*get_proc)(const char*)) {
  auto done = finish_context(std::make_shared<State>(), get_proc);
  if (!done) return make_error(done.error());
  Instance inst;
  inst.state_ = std::move(done.value());
  return inst;
}

Result<Adapter> request_adapter(const Instance& instance, const RequestAdapterOptions& options) {
  (void)options;  // one GL context, one adapter
  if (!instance.state_) return make_error("no GL context");
  Adapter a;
  // The adapter shares the state, so the context outlives the Instance it came from.
  a.inst_ = instance.state_;
  return a;
}

AdapterInfo Adapter::get_info() const {
  AdapterInfo info;
  info.name = inst_->renderer;
  info.backend = Backend::Gl;
  const auto& r = inst_->renderer;
  // The type is read from the renderer string: one containing "llvmpipe" gives Cpu, while hardware
  // of every kind gives Other.
  info.device_type = (r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                      r.find("swrast") != std::string::npos)
                         ? DeviceType::Cpu
                         : DeviceType::Other;
  info.driver = inst_->vendor;
  info.driver_info = inst_->version;
  return info;
}

Limits Adapter::limits() const {
  Limits l;
  GLint v = 0;
  gl::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  l.max_texture_dimension_1d = l.max_texture_dimension_2d = static_cast<uint32_t>(v);
  gl::glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &v);
  l.max_texture_dimension_3d = static_cast<uint32_t>(v);
  l.max_buffer_size = 0x7fffffffull;
  l.max_storage_buffer_binding_size = 0x7fffffffu;
  gl::glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &v);
  l.max_uniform_buffer_binding_size = static_cast<uint32_t>(v);
  return l;
}

uint32_t Adapter::features() const {
  GLint bits = 0;
  // bits stays 0 if the query fails, so the feature is then not offered; the loop below clears the
  // error it left.
  gl::glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &bits);
  while (gl::glGetError() != GL_NO_ERROR) {
  }
  return bits > 0 ? FEATURE_TIMESTAMP_QUERY : 0;
}

Result<std::pair<Device, Queue>> Adapter::request_device(const DeviceDescriptor& desc) const {
  const Limits have = limits();
  const Limits& want = desc.required_limits;
  // Equal limits pass: 16384 is granted by an adapter that has 16384 and refused by one that has
  // 8192.
  if (want.max_texture_dimension_2d > have.max_texture_dimension_2d ||
      want.max_texture_dimension_1d > have.max_texture_dimension_1d ||
      want.max_texture_dimension_3d > have.max_texture_dimension_3d || want.max_buffer_size > have.max_buffer_size ||
      want.max_uniform_buffer_binding_size > have.max_uniform_buffer_binding_size) {
    return make_error("a required limit exceeds what the adapter supports");
  }
  // Leaves the bits that are asked for but not offered: 0b11 wanted with 0b01 available gives
  // 0b10, an error.
  if (desc.required_features & ~features()) return make_error("a required feature is not supported");
  auto d = std::make_shared<DeviceState>();
  d->instance = inst_;
  d->label = desc.label;
  // The device carries the limits that were asked for, not the larger ones the adapter may have.
  d->limits = want;
  d->features = desc.required_features;
  d->links_on_first_use = get_info().device_type == DeviceType::Cpu;
  Device dev;
  // Device and Queue share one DeviceState, which lives until the last copy of either is gone.
  dev.dev_ = d;
  Queue q;
  q.dev_ = d;
  return std::make_pair(dev, q);
}

}  // namespace qn::gpu
