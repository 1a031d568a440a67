#pragma once
// Where the HUD's groups sit in the visible area of the battle.
#include <cstdint>
#include <string>

namespace qn {

struct GameState;

struct HudLayout {
  float w = 640;  // the view width
  float left = 0;   // L: the view's left edge
  float right = 0;  // R: how far the right edge lies past 640
  float scale = 1;  // s: the centring scale, at most 1
  float guide = 0;  // G: 20 when the input guide's band is shown
};

HudLayout hud_layout(const GameState& state);

// "YYYY.MM.DD HH:MM" of a FILETIME (100 ns units since 1601) shifted by a
// UTC offset in seconds.
std::string replay_date_text(std::uint32_t low, std::uint32_t high, std::int64_t utc_offset);

}  // namespace qn
