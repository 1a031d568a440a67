// The display information read from SDL for the window's display.
#include "engine/platform/sdl/platform_state.h"

namespace qn {

void refresh_display_info(SDL_Window* window) {
  std::optional<int> display = sdl::display_for_window(window);
  if (!display) return;
  std::optional<DisplayModeInfo> desktop;
  if (auto m = sdl::desktop_display_mode(*display)) desktop = sdl::mode_info(*m);
  std::optional<std::vector<DisplayModeInfo>> modes;
  if (auto list = sdl::fullscreen_display_modes(*display)) {
    modes.emplace();
    for (const SDL_DisplayMode& m : *list) modes->push_back(sdl::mode_info(m));
  }
  update_display_info(desktop, modes);
}

}  // namespace qn
