#pragma once
// A virtual game controller with every axis and button, as a player's pad
// would be seen by SDL. Returns its device index (-1 on failure).
#include <SDL.h>

namespace qn::test {

inline int attach_virtual_pad(const char* name) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name;
  return SDL_JoystickAttachVirtualEx(&desc);
}

}  // namespace qn::test
