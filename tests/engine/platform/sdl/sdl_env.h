#pragma once
// Every SDL test runs without a display or a sound device, whatever the
// shell that started it has set.
#include <cstdlib>

namespace qn::test {

inline void use_headless_sdl(const char* audio_driver = "dummy") {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", audio_driver, 1);
}

}  // namespace qn::test
