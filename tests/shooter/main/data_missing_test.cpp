// Road C to D in one process: the data-missing screen in the windowed loop
// over the real SDL platform (offscreen) with a fake zenity and a fake
// xdg-open first on PATH, keys pressed through the window's input, and the
// game built from what the screen accepted.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <optional>
#include <string>

#include "engine/app/input_mapper.h"
#include "engine/platform/sdl/platform.h"
#include "engine/time/clock.h"
#include "shooter/art/art.h"
#include "shooter/game/fn_title/title_scene.h"
#include "shooter/game/settings/input_settings_load.h"
#include "shooter/main/entry.h"
#include "shooter/main/game_app.h"
#include "shooter/main/loop_adapters.h"
#include "shooter/main/run_loop.h"
#include "tests/engine/platform/sdl/fake_tools.h"
#include "tests/engine/platform/sdl/sdl_env.h"
#include "tests/shooter/main/loop_fakes.h"
#include "tests/shooter/main/program_run.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

constexpr std::size_t kKeyDown = 1;
constexpr std::size_t kKeyReturn = 22;

class DataMissingRoad : public testing::Test {
 protected:
  void SetUp() override {
    test::use_headless_sdl();
    std::string t = (fs::temp_directory_path() / "qn-road-c-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    home_ = t;
    auto p = platform_start("Quenvar+", 640, 480);
    ASSERT_TRUE(p.ok()) << p.error();
    platform_.emplace(std::move(p).value());
    options_.home_dir = home_;
  }
  void TearDown() override {
    platform_.reset();
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  // Runs the screen in the loop until it stops; what it accepted.
  // The keys down on read 3 and Return on read 6; the window closes once
  // `done` holds, or after about ten seconds of steps.
  std::optional<DataSource> run_screen(ImportApp& screen, std::function<bool()> done = {}) {
    test::PlayerWindow* w = nullptr;
    test::PlayerWindow window(*platform_, {[&] { w->closed = w->steps > 600 || (done && done()); },
                                           {},
                                           [](std::uint32_t reads, PlatformInput& in) {
                                             if (reads == 3) in.keys[kKeyDown] = 1;
                                             if (reads == 6) in.keys[kKeyReturn] = 1;
                                           }});
    w = &window;
    test::NoDisplay display(PixelSize{640, 480});
    DisplaySettings settings;
    InputMapper mapper = input_mapper_new(default_input_settings());
    const Status st = run_windowed(screen, window, display, settings, mapper, steady_clock());
    EXPECT_TRUE(st.ok()) << st.error();
    dialogs_ = window.dialogs;
    if (!screen.data) return std::nullopt;
    return DataSource{screen.data->is_zip ? DataKind::Zip : DataKind::Loose, screen.data->path};
  }

  test::FakeTools tools_;
  fs::path home_;
  std::optional<Platform> platform_;
  LaunchOptions options_;
  const Art art_ = load_art();
  int dialogs_ = 0;
};

TEST_F(DataMissingRoad, ChoosingTheStandInArchiveInstallsDataBinAndTheGameStarts) {
  const fs::path zip = test::standin_data().parent_path() / "qn108.zip";
  ASSERT_TRUE(fs::exists(zip));
  tools_.add("zenity", "echo '" + zip.string() + "'\n");
  std::unique_ptr<ImportApp> screen = make_import_screen(art_, options_);
  const std::optional<DataSource> data = run_screen(*screen);
  EXPECT_EQ(dialogs_, 1);
  ASSERT_TRUE(data) << screen->error.value_or("");
  EXPECT_EQ(data->kind, DataKind::Loose);
  EXPECT_EQ(data->path, home_ / "data.bin");
  EXPECT_EQ(fs::file_size(home_ / "data.bin"), fs::file_size(test::standin_data()));

  // The hand-over: the game is built from it and starts on the title.
  options_.data = data;
  auto game = build_game(options_, art_);
  ASSERT_TRUE(game.ok()) << game.error();
  EXPECT_NE(dynamic_cast<TitleScene*>((*game)->slot.current.get()), nullptr);
}

TEST_F(DataMissingRoad, ADamagedArchiveShowsItsErrorAndTheScreenStays) {
  std::ifstream in(test::standin_data().parent_path() / "qn108.zip", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  bytes.resize(bytes.size() - 30);  // the end of the directory is gone
  const fs::path cut = home_ / "cut.zip";
  std::ofstream(cut, std::ios::binary) << bytes;
  tools_.add("zenity", "echo '" + cut.string() + "'\n");
  std::unique_ptr<ImportApp> screen = make_import_screen(art_, options_);
  // The screen keeps running; the window is closed once the answer is shown.
  const std::optional<DataSource> data = run_screen(*screen, [&] { return screen->error.has_value(); });
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(screen->error.value_or(""), "THE ZIP IS DAMAGED");
  EXPECT_FALSE(data);
  EXPECT_FALSE(fs::exists(home_ / "data.bin"));
}

TEST_F(DataMissingRoad, TheDownloadPageGoesToTheBrowser) {
  tools_.add("xdg-open", "echo \"$1\" >> '" + tools_.file("opened").string() + "'\n");
  std::unique_ptr<ImportApp> screen = make_import_screen(art_, options_);
  screen->activate_item(0);
  for (int i = 0; i < 200 && tools_.read("opened").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(tools_.read("opened"), std::string(download_page()) + "\n");
  EXPECT_FALSE(screen->error);
}

// A click, a touch tap or a key tap quicker than a step, while the window
// draws several frames a step: clicks and taps act on the item under them
// and nowhere else; Z confirms the selected item, as Return does.
TEST_F(DataMissingRoad, QuickClicksTapsAndKeysActOnTheItems) {
  tools_.add("xdg-open", "echo \"$1\" >> '" + tools_.file("opened").string() + "'\n");
  tools_.add("zenity", "exit 1\n");  // cancelled
  SDL_Window* sdl_window = SDL_GetWindowFromID(window_id(*platform_));
  ASSERT_NE(sdl_window, nullptr);
  const auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
  const auto click = [&](int x, int y) {
    SDL_WarpMouseInWindow(sdl_window, x, y);  // moves SDL's mouse and tells of it
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    push(e);
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
  };
  const auto touch = [&](float x, float y) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 3;
    e.tfinger.x = x / 640;
    e.tfinger.y = y / 480;
    push(e);
    e.type = SDL_FINGERUP;
    push(e);
  };
  const auto key_z = [&] {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_Z;
    push(e);
    e.type = SDL_KEYUP;
    push(e);
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    bool browser, dialog;
  };
  const Case cases[] = {
      {"click on the download page", [&] { click(320, 208); }, true, false},
      {"click on the file choice", [&] { click(320, 304); }, false, true},
      {"click beside both", [&] { click(40, 420); }, false, false},
      {"touch on the file choice", [&] { touch(320, 304); }, false, true},
      {"touch beside both", [&] { touch(600, 20); }, false, false},
      {"Z on the selected download page", key_z, true, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(tools_.file("opened"));
    std::unique_ptr<ImportApp> screen = make_import_screen(art_, options_);
    std::unique_ptr<test::PlayerWindow> window;
    std::uint32_t steps_last_frame = 0;
    bool acted = false;
    window = std::make_unique<test::PlayerWindow>(*platform_, test::PlayerWindow::Hooks{[&] {
      const bool stepped = window->steps != steps_last_frame;
      steps_last_frame = window->steps;
      // Right after a frame that stepped, so the next frames run none.
      if (!acted && window->steps >= 10 && stepped) {
        c.act();
        acted = true;
      }
      window->closed = window->steps > 40;
    }, {}, {}});
    test::NoDisplay display(PixelSize{640, 480});
    DisplaySettings settings;
    InputMapper mapper = input_mapper_new(default_input_settings());
    test::LookClock clock(2 * kNsPerMs);  // four frames in five run no step
    const Status st = run_windowed(*screen, *window, display, settings, mapper, clock);
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_EQ(window->dialogs, c.dialog ? 1 : 0) << c.name;
    for (int i = 0; i < 200 && c.browser && tools_.read("opened").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(!tools_.read("opened").empty(), c.browser) << c.name;
    EXPECT_FALSE(screen->error) << c.name << ": " << screen->error.value_or("");
  }
}

}  // namespace
}  // namespace qn
