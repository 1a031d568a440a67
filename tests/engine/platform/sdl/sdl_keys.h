#pragma once
// SDL 2 has no call that presses a key, and a pushed key event does not
// reach the state array that the platform reads. A key held through a poll
// has its array byte written the way SDL's own key handler does; the event
// is pushed either way.
#include <SDL.h>
#include <gtest/gtest.h>

namespace qn::test {

inline void sdl_key(SDL_Scancode code, bool down, bool write_state = true) {
  if (write_state) {
    int count = 0;
    auto* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    ASSERT_LT(static_cast<int>(code), count);
    keys[code] = down ? 1 : 0;
  }
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

}  // namespace qn::test
