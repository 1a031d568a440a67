// The first scene and the home screen that build_game installs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "shooter/art/art.h"
#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/fn_title/title_scene.h"
#include "shooter/game/viewer/viewer_scene.h"
#include "shooter/main/game_app.h"
#include "tests/shooter/main/program_run.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

enum class Kind { Title, Viewer, Battle };

// Title and viewer are recognised first. Whatever is left is returned as Battle, but a null or
// different scene also fails the expectation, so it cannot pass unnoticed.
Kind kind_of(const Scene* s) {
  if (dynamic_cast<const TitleScene*>(s)) return Kind::Title;
  if (dynamic_cast<const ViewerScene*>(s)) return Kind::Viewer;
  EXPECT_NE(dynamic_cast<const BattleScene*>(s), nullptr);
  return Kind::Battle;
}

// The viewer wins over a replay, and a replay has the title as its home screen. No row creates the
// replay file, yet build_game must still succeed and start the battle.
TEST(FirstScene, ViewerTitleOrTheNamedReplay) {
  struct Case {
    bool viewer;
    bool replay;
    Kind first, home;
    std::uint32_t play_mode;
  };
  const Case cases[] = {
      {false, false, Kind::Title, Kind::Title, 0},
      {true, false, Kind::Viewer, Kind::Viewer, 0},
      {true, true, Kind::Viewer, Kind::Viewer, 0},  // the replay is not opened
      {false, true, Kind::Battle, Kind::Title, 2},
  };
  // Declared outside the loop, so it is loaded once and outlives the games built from it.
  const Art art = load_art();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.viewer) + std::to_string(c.replay));
    std::string t = (fs::temp_directory_path() / "qn-first-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    LaunchOptions o;
    o.home_dir = t;
    o.data = DataSource{DataKind::Loose, test::standin_data()};
    o.viewer = c.viewer;
    if (c.replay) o.replay = "rec/missing.rec";
    auto game = build_game(o, art);
    ASSERT_TRUE(game.ok()) << game.error();
    GameApp& app = **game;
    EXPECT_EQ(kind_of(app.slot.current.get()), c.first);
    ASSERT_TRUE(app.slot.title_factory);
    const std::unique_ptr<Scene> home = app.slot.title_factory();
    EXPECT_EQ(kind_of(home.get()), c.home);
    // Read after the factory has run, so making the home screen must leave the replay's mode 2 in
    // place.
    EXPECT_EQ(app.state->play_mode, c.play_mode);
    // Assigning the error destroys the GameApp, so app must not be used from here on.
    game = make_error("released");  // before its home folder goes
    fs::remove_all(t);
  }
}

}  // namespace
}  // namespace qn
