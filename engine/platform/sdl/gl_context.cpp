// The window's OpenGL context for the GPU layer.
#include "engine/platform/sdl/platform_state.h"

namespace qn {

struct GlContext::State {
  SDL_GLContext context = nullptr;
  ~State() {
    if (context) SDL_GL_DeleteContext(context);
  }
};

// Takes over the state, whose destructor deletes the context, so a moved-from GlContext deletes
// nothing.
GlContext::GlContext(std::unique_ptr<State> state) : state_(std::move(state)) {}
GlContext::GlContext(GlContext&&) noexcept = default;
GlContext& GlContext::operator=(GlContext&&) noexcept = default;
GlContext::~GlContext() = default;

void* GlContext::get_proc_address(const char* name) { return SDL_GL_GetProcAddress(name); }

Result<GlContext> make_gl_context(Platform& platform) {
  SDL_GLContext ctx = SDL_GL_CreateContext(platform.state_->window);
  if (!ctx) return make_error(std::string("SDL error: ") + SDL_GetError());
  auto state = std::make_unique<GlContext::State>();
  // The state owns the context before it is made current, so the error return below deletes it.
  // The SDL text is copied into the error before that deletion runs.
  state->context = ctx;
  if (!sdl::ok(SDL_GL_MakeCurrent(platform.state_->window, ctx)))
    return make_error(std::string("SDL error: ") + SDL_GetError());
  return GlContext(std::move(state));
}

void swap_window(Platform& platform) { SDL_GL_SwapWindow(platform.state_->window); }

bool set_swap_interval(Platform&, int interval) {
  // An interval belongs to the current context, so without one there is nothing to set or compare.
  if (!SDL_GL_GetCurrentContext()) return false;
  if (sdl::ok(SDL_GL_SetSwapInterval(interval))) return true;
  // Some GLX servers (Xvfb's) cannot change the interval at all; asking for
  // the one already in effect is still granted.
  return SDL_GL_GetSwapInterval() == interval;
}

std::vector<int> supported_swap_intervals(Platform& platform) {
  std::vector<int> out;
  if (!SDL_GL_GetCurrentContext()) return out;
  // Each granted trial below really changes the interval. Without this saved value the window
  // would be left at 0, the last one tried.
  const int before = SDL_GL_GetSwapInterval();
  for (int interval : {1, 0})
    if (set_swap_interval(platform, interval)) out.push_back(interval);
  SDL_GL_SetSwapInterval(before);
  return out;
}

}  // namespace qn
