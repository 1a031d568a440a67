// The whole input road under the offscreen driver: SDL events and device
// state through the platform layer, the bindings and the mapper, into the
// game's button words, moving the ship and firing in a battle.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <optional>

#include "engine/app/input_mapper.h"
#include "engine/gfx/scale/viewport.h"
#include "engine/platform/sdl/display_info.h"
#include "engine/platform/sdl/platform.h"
#include "shooter/art/art.h"
#include "shooter/game/actor/actor.h"
#include "shooter/game/actor/kinds.h"
#include "shooter/game/settings/screen_sizes.h"
#include "shooter/game/settings/input_settings_load.h"
#include "shooter/main/game_app.h"
#include "tests/engine/platform/sdl/sdl_pads.h"
#include "tests/engine/platform/sdl/sdl_keys.h"
#include "tests/shooter/main/program_run.h"
#include "tests/support/test_dirs.h"

// In the sanitizer build: Mesa's EGL driver keeps a block from its one-time
// set-up when SDL makes the window's GL context, and the driver is unloaded
// with SDL; nothing of ours holds it. The full unwind on malloc lets the
// checker see the driver's frames behind the unloaded one. (Outside the
// sanitizer build nothing calls these.)
extern "C" {
__attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "fast_unwind_on_malloc=0";
}
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa.so\n";
}
}

namespace qn {
namespace {
namespace fs = std::filesystem;

fs::path standin_data() {
  return test::build_dir() / "standin" / "data.bin";
}

class InputEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The offscreen window never has focus; pads must still report.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::string tmpl = (fs::temp_directory_path() / "qn-input-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    home_ = tmpl;
    if (!ini_.empty()) std::ofstream(home_ / "qn-vode.ini", std::ios::binary) << ini_;

    auto p = platform_start("Input test", 640, 480);
    ASSERT_TRUE(p.ok()) << p.error();
    platform_.emplace(std::move(p).value());
    poll_events(*platform_);

    LaunchOptions o;
    o.data = DataSource{DataKind::Loose, standin_data()};
    o.home_dir = home_;
    art_ = load_art();
    auto built = build_game(o, art_);
    ASSERT_TRUE(built.ok()) << built.error();
    app_ = std::move(*built);
    app_->set_window_pixels(640, 480);
    app_->set_logical_width(640, 480);
    mapper_.emplace(input_mapper_new(input_settings_load(app_->state->settings_store)));
    // Three presses of the shot key on the title start a classic game; then
    // the stage intro brings the ship in.
    for (int i = 0; i < 6; ++i) {
      key(SDL_SCANCODE_Z, i % 2 == 0);
      step();
    }
    for (int i = 0; i < 600 && !app_->state->game.player; ++i) step();
    ASSERT_TRUE(app_->state->game.player.has_value());
    for (int i = 0; i < 30; ++i) step();
  }
  void TearDown() override {
    if (pad_) SDL_JoystickClose(pad_);
    if (pad_index_ >= 0) SDL_JoystickDetachVirtual(pad_index_);
    app_.reset();
    platform_.reset();
    fs::remove_all(home_);
  }

  // One step as the windowed loop makes it.
  void step() {
    poll_events(*platform_);
    app_->sync_input(mapper_->input_settings);
    const PlatformInput snapshot = read_input(*platform_);
    const Viewport v = fit_view(app_->canvas().size, snapshot.window_width, snapshot.window_height);
    app_->update(map_input(*mapper_, snapshot, LogicalView{v.origin, v.extent, v.scale}));
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }

  Vec2 ship() const {
    const GameState& s = *app_->state;
    const Transform& t = s.actors.actors.at(*s.game.player).position_tf();
    return {t.tx(), t.ty()};
  }
  int shots() const {
    int n = 0;
    for (const Actor& a : app_->state->actors.actors) {
      if (a.flags != 0 && (a.team & kTeamSideMask) == 0 && (a.team & kTeamConsumed) != 0 && a.id == 0) ++n;
    }
    return n;
  }

  static void key(SDL_Scancode code, bool down) { test::sdl_key(code, down); }
  static void finger(Uint32 type, float x, float y, float dx = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = 7;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  void attach_pad() {
    pad_index_ = test::attach_virtual_pad("Input test pad");
    ASSERT_GE(pad_index_, 0) << SDL_GetError();
    pad_ = SDL_JoystickOpen(pad_index_);
    ASSERT_NE(pad_, nullptr) << SDL_GetError();
  }

  std::string ini_;  // qn-vode.ini of the home folder, when set before SetUp
  fs::path home_;
  std::optional<Platform> platform_;
  Art art_;
  std::unique_ptr<GameApp> app_;
  std::optional<InputMapper> mapper_;
  SDL_Joystick* pad_ = nullptr;
  int pad_index_ = -1;
};

TEST_F(InputEndToEnd, KeyboardMovesAndFires) {
  const Vec2 before = ship();
  key(SDL_SCANCODE_LEFT, true);
  key(SDL_SCANCODE_Z, true);
  steps(20);
  EXPECT_LT(ship().x, before.x - 20);
  EXPECT_GT(shots(), 0);
  EXPECT_EQ(app_->state->menu_input.input_device, static_cast<std::uint8_t>(InputDevice::Keyboard));
  key(SDL_SCANCODE_LEFT, false);
  key(SDL_SCANCODE_Z, false);
  steps(60);
  EXPECT_EQ(shots(), 0);
}

TEST_F(InputEndToEnd, MouseSteersTowardsThePointer) {
  const Vec2 before = ship();
  // Offscreen: the window shows the arena at scale 1 from (0, 0).
  // The platform's one window is the only one alive.
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 1000 && !window; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  // The warp moves SDL's own mouse (the position the platform reads); a
  // pushed motion of some pixels makes the mouse the device in use.
  SDL_WarpMouseInWindow(window, static_cast<int>(before.x), static_cast<int>(before.y) - 150);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<int>(before.x);
  e.motion.y = static_cast<int>(before.y) - 150;
  e.motion.xrel = 3;
  e.motion.yrel = -3;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  steps(15);
  EXPECT_LT(ship().y, before.y - 30);
  EXPECT_EQ(app_->state->menu_input.input_device, static_cast<std::uint8_t>(InputDevice::Mouse));
}

TEST_F(InputEndToEnd, TouchDragsTheShipAndFires) {
  const Vec2 before = ship();
  finger(SDL_FINGERDOWN, 0.5f, 0.5f);
  step();
  float x = 0.5f;
  for (int i = 0; i < 15; ++i) {
    x += 0.01f;  // 6.4 units a step to the right
    finger(SDL_FINGERMOTION, x, 0.5f, 0.01f);
    step();
  }
  EXPECT_GT(ship().x, before.x + 20);
  EXPECT_GT(shots(), 0);
  EXPECT_EQ(app_->state->menu_input.input_device, static_cast<std::uint8_t>(InputDevice::Touch));
  finger(SDL_FINGERUP, x, 0.5f);
  steps(60);
  EXPECT_EQ(shots(), 0);
}

TEST_F(InputEndToEnd, VirtualGamepadMovesAndFires) {
  attach_pad();
  steps(2);
  const Vec2 before = ship();
  SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, 1);
  steps(20);
  EXPECT_GT(ship().y, before.y + 20);
  EXPECT_GT(shots(), 0);
  EXPECT_EQ(app_->state->menu_input.input_device, static_cast<std::uint8_t>(InputDevice::Gamepad));
}

// The options screen's button names follow the pad that arrived, as the
// guide's do (a virtual pad is of no known family: generic).
TEST_F(InputEndToEnd, ThePadInUseNamesTheButtons) {
  ASSERT_EQ(app_->state->pad_style, static_cast<std::uint8_t>(PadStyle::Xbox));
  attach_pad();
  steps(2);
  EXPECT_EQ(app_->state->pad_style, static_cast<std::uint8_t>(PadStyle::Generic));
  EXPECT_EQ(app_->state->input.snapshot.pad_style, PadStyle::Generic);
}

// Unfocused, the loop hands the game no input: held keys are let go, so
// the ship stops instead of running on with the last step's buttons.
TEST_F(InputEndToEnd, UnfocusedGameLetsGoOfTheKeys) {
  key(SDL_SCANCODE_LEFT, true);
  key(SDL_SCANCODE_Z, true);
  steps(5);
  ASSERT_NE(app_->state->keys, 0);
  app_->focus_changed(false);
  ASSERT_FALSE(app_->wants_input());
  app_->update(InputState{});
  const Vec2 at = ship();
  for (int i = 0; i < 20; ++i) app_->update(InputState{});
  EXPECT_EQ(app_->state->keys, 0);
  EXPECT_EQ(ship().x, at.x);
  app_->focus_changed(true);
  steps(5);  // still held: pressed again
  EXPECT_LT(ship().x, at.x);
}

// The resolution rows take the sizes the platform found for the display.
TEST_F(InputEndToEnd, FullscreenSizesComeFromThePlatform) {
  const std::vector<DisplaySize> modes = fullscreen_modes();
  ASSERT_FALSE(modes.empty());  // the offscreen desktop at least
  EXPECT_EQ(fullscreen_sizes(modes), modes);
  EXPECT_FALSE(distinct_aspects(modes).empty());
}

// A binding of the settings file takes effect at the start. (Keys on the
// eight buttons come from the old key configuration, pushed at the first
// step; directions, quit and reset are the file's.)
class InputEndToEndBound : public InputEndToEnd {
 protected:
  void SetUp() override {
    ini_ = "[input]\nbind.up = key:w\n";
    InputEndToEnd::SetUp();
  }
};

TEST_F(InputEndToEndBound, SettingsFileBindingSteers) {
  const Vec2 before = ship();
  key(SDL_SCANCODE_UP, true);
  steps(15);
  EXPECT_EQ(ship().y, before.y);  // the arrow no longer steers
  key(SDL_SCANCODE_UP, false);
  key(SDL_SCANCODE_W, true);
  steps(15);
  EXPECT_LT(ship().y, before.y - 20);
}

// Headless scripted keys go through the same bindings: esc quits the battle
// and f12 resets to the title, and a settings file can move both.
TEST(ScriptedKeys, DoWhatTheirBindingsDo) {
  ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  std::string tmpl = (fs::temp_directory_path() / "qn-script-keys-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  // The hash log of a run: three presses start a game, x is held a while.
  const auto hash_log = [&](const std::string& more, const std::string& ini) {
    const fs::path home = dir / "home";
    fs::remove_all(home);
    fs::create_directories(home);
    if (!ini.empty()) std::ofstream(home / "qn-vode.ini", std::ios::binary) << ini;
    const fs::path log = dir / "hash.log";
    const test::ProgramRun r = test::run_qnplus({"--headless", "--data", standin_data().string(), "--home",
                                                 home.string(), "--frames", "400", "--script",
                                                 "0-0:z,2-2:z,4-4:z,150-160:x" + more, "--hash-log", log.string()},
                                                {}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    return test::slurp_file(log);
  };
  const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  const std::string plain = hash_log("", "");
  EXPECT_GT(lines(plain), 350);
  const std::string quit = hash_log(",200:esc", ""), reset = hash_log(",200:f12", "");
  EXPECT_LT(lines(quit), 250);
  EXPECT_LT(lines(reset), 250);
  // Rebound, esc and f12 do nothing and q quits.
  const std::string rebound = "[input]\nbind.quit = key:q\nbind.reset = key:pageup\n";
  EXPECT_EQ(hash_log(",200:esc,210:f12", rebound), plain);
  EXPECT_EQ(hash_log(",200:q", rebound), quit);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qn
