#pragma once
// The title screen: the opening (logo fade, the title logo sliding together,
// the title typing itself), then the four-entry menu with the arena choice,
// the score table of the chosen arena and, after 960 quiet steps, a demo.
// Drawn in the fixed 640-wide view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shooter/game/task/task.h"

namespace qn {

struct GameState;

// States of the screen; each counts its steps in `frames` from 0.
namespace title_state {
inline constexpr std::uint16_t kWaitFadeIn = 100;
inline constexpr std::uint16_t kSplashIn = 101;
inline constexpr std::uint16_t kSplashHold = 102;
inline constexpr std::uint16_t kSplashOut = 103;
inline constexpr std::uint16_t kSplashPause = 104;
inline constexpr std::uint16_t kWaitFade = 200;
inline constexpr std::uint16_t kLogoSlide = 201;
inline constexpr std::uint16_t kLogoPart = 202;
inline constexpr std::uint16_t kTyping = 203;
inline constexpr std::uint16_t kMoveDown = 204;
inline constexpr std::uint16_t kMoveRight = 205;
inline constexpr std::uint16_t kHexagon = 206;
inline constexpr std::uint16_t kOpeningDone = 300;
inline constexpr std::uint16_t kMenuSlide = 301;
inline constexpr std::uint16_t kMenu = 302;
inline constexpr std::uint16_t kDemoFade = 400;
inline constexpr std::uint16_t kDemoStart = 401;
inline constexpr std::uint16_t kChoiceFade = 500;
inline constexpr std::uint16_t kChoiceStart = 501;
}  // namespace title_state

// What the mouse is over (TitleScene::hover).
namespace title_hover {
inline constexpr std::uint8_t kUpArrow = 0;
inline constexpr std::uint8_t kDownArrow = 1;
inline constexpr std::uint8_t kMenuLine = 2;
inline constexpr std::uint8_t kBack = 3;
inline constexpr std::uint8_t kScoreHeader = 4;
inline constexpr std::uint8_t kNothing = 255;
}  // namespace title_hover

inline constexpr const char* kTitleText = "QUENVAR";

// The visible part of the fixed view and the anchors of the screen's groups:
// the menu hangs from the bottom (x0, menu_y), the score texts from the top
// (x0, scores_y).
struct TitleLayout {
  float x0 = 0;
  float width = 640;
  float height = 480;
  float menu_y = 0;
  float scores_y = 0;
};
TitleLayout title_layout(const GameState& state);

class TitleScene final : public Scene {
 public:
  bool enter(GameState& s) override;
  void leave(GameState& s) override;
  void step(GameState& s) override;
  void draw(GameState& s) override;
  bool fixed_view(GameState&) override { return true; }

  // Makes the chosen arena's table the shown one.
  void show_scores(GameState& s);
  void arena_label(bool hd);

  std::optional<std::uint64_t> grid_task;
  std::string label;
  std::string scores_text;
  std::uint16_t splash_a = 0, splash_b = 0;
  std::uint16_t logo_a = 0, logo_b = 0;
  std::uint16_t title_text = 0;
  float slide = 0;
  float hexagon_scale = 0;
  std::uint32_t flags = 0;  // 0x1 the menu is live, 0x2 the opening is over
  std::int16_t blink = 0;
  std::int16_t splash_alpha = 0;
  std::uint16_t letters = 0;
  std::int16_t letter_count = 0;
  std::int16_t revealed = 0;
  std::int16_t reveal_total = 0;
  std::int16_t menu_index = 0;
  std::int16_t menu_offset = 0;
  std::uint16_t state = 0;
  std::uint16_t frames = 0;
  std::uint8_t arena_open = 0;
  std::uint8_t hover = title_hover::kNothing;

 private:
  void run_state(GameState& s);
  void menu_input(GameState& s);
  void cursor_moved(GameState& s);
  void set_actor_x(GameState& s, std::uint16_t slot, float x);
  void move_actor(GameState& s, std::uint16_t slot, float dx, float dy);
  std::uint8_t region_at(const GameState& s, const TitleLayout& l, float px, float py) const;
};

std::unique_ptr<Scene> new_title_scene();

}  // namespace qn
