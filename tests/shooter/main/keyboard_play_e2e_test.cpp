// A whole game by keyboard through the windowed loop: the real platform
// under the offscreen driver, the bindings and the mapper, the game built as
// the program builds it. A player presses keys step by step: through the
// title and the arena choice, a battle flown into its game over, a name
// typed in the name entry, and the title again showing it in the table.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/app/input_mapper.h"
#include "engine/platform/sdl/platform.h"
#include "engine/time/clock.h"
#include "shooter/art/art.h"
#include "shooter/game/fn_title/title_scene.h"
#include "shooter/game/hud/hud_task.h"
#include "shooter/game/settings/input_settings_load.h"
#include "shooter/main/game_app.h"
#include "shooter/main/loop_adapters.h"
#include "shooter/main/run_loop.h"
#include "tests/engine/platform/sdl/sdl_keys.h"
#include "tests/shooter/main/loop_fakes.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 1280, kHeight = 720;

// A key press or release as SDL's key handler makes it; nothing when the
// key is already so.
void key(SDL_Scancode code, bool down) {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  ASSERT_LT(static_cast<int>(code), count);
  if ((keys[code] != 0) != down) test::sdl_key(code, down);
}

HudTask* hud_of(GameState& s) {
  for (TaskList& list : s.tasks)
    for (TaskItem& item : list.items)
      if (item.task && item.task->type_id() == kHudTaskType) return static_cast<HudTask*>(item.task.get());
  return nullptr;
}

struct Row {
  std::uint32_t score = 0;
  std::string name;
};

// The eight rows of a classic score file's only record.
std::vector<Row> rows_in(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<Row> rows;
  if (bytes.size() < 12 + 136) return rows;
  for (int i = 0; i < 8; ++i) {
    const char* e = bytes.data() + 12 + 8 + 16 * i;
    Row r;
    std::memcpy(&r.score, e, 4);
    r.name.assign(e + 12, strnlen(e + 12, 4));
    rows.push_back(r);
  }
  return rows;
}

TEST(KeyboardPlay, TitleArenaChoiceBattleGameOverNameEntryAndTheTableAgain) {
  ASSERT_TRUE(fs::exists(test::standin_data())) << test::standin_data();
  test::GameOnPlatform g("Keyboard play", kWidth, kHeight);
  ASSERT_TRUE(g.app);
  std::unique_ptr<GameApp>& app = g.app;
  GameState& s = *app->state;
  const fs::path home = g.home;

  // What the player saw, for the checks after the loop.
  std::set<std::uint16_t> title_states;
  std::set<std::string> arena_labels;
  bool battle = false, game_over = false, entry_open = false, entry_done = false;
  std::string table_after;
  std::uint32_t final_score = 0;
  // The name "QAT": from A, 16 cells right; back 16 to A; 19 right; then the
  // cursor stands on the end mark.
  std::vector<SDL_Scancode> typing;
  const auto moves = [&](SDL_Scancode dir, int n) { typing.insert(typing.end(), n, dir); };
  moves(SDL_SCANCODE_RIGHT, 16);
  moves(SDL_SCANCODE_Z, 1);
  moves(SDL_SCANCODE_LEFT, 16);
  moves(SDL_SCANCODE_Z, 1);
  moves(SDL_SCANCODE_RIGHT, 19);
  moves(SDL_SCANCODE_Z, 2);
  std::size_t typed = 0;
  bool tap_down = false, skipped = false;

  constexpr std::uint32_t kStepCap = 7000;
  std::unique_ptr<test::PlayerWindow> window;
  const auto play = [&](std::uint32_t step) {
    auto* title = dynamic_cast<TitleScene*>(app->slot.current.get());
    if (title && !entry_done) title_states.insert(title->state);
    if (title && title->arena_open) arena_labels.insert(title->label);
    battle = battle || s.game.player.has_value();
    if (step >= kStepCap) window->closed = true;
    if (!entry_open && s.hud_state_a != kHudNameEntry) {
      // On the title: shot past the opening, shot on GAME START, down to
      // HD and up to CLASSIC again in the arena choice, shot.
      if (!battle) {
        key(SDL_SCANCODE_Z, step == 0 || step == 2 || step == 8);
        key(SDL_SCANCODE_DOWN, step == 4);
        key(SDL_SCANCODE_UP, step == 6);
        return;
      }
      // In the battle: fire and keep left until the score is worth a row of
      // the table, then stop firing and fly up into the enemies until the
      // deaths have eaten the time. Shot taps take a stage result.
      const bool scoring = s.score < 20000;
      if (s.hud_state_a == kHudStageResult) {
        key(SDL_SCANCODE_Z, step % 2 == 0);
      } else {
        key(SDL_SCANCODE_Z, scoring);
      }
      key(SDL_SCANCODE_LEFT, scoring);
      key(SDL_SCANCODE_UP, !scoring);
      game_over = game_over || (s.game.flags & kGameOver) != 0;
      return;
    }
    if (!entry_open) {
      entry_open = true;
      final_score = s.score;
      key(SDL_SCANCODE_Z, false);
      key(SDL_SCANCODE_LEFT, false);
      key(SDL_SCANCODE_UP, false);
    }
    // One key a tap: down one step, up the next; the last tap, on the end
    // mark, closes the entry.
    if (tap_down) {
      key(typing[typed++], false);
      tap_down = false;
      entry_done = typed == typing.size();
      return;
    }
    HudTask* hud = hud_of(s);
    if (!entry_done && hud && hud->msg_state == 11) {
      key(typing[typed], true);
      tap_down = true;
      return;
    }
    // The title again: one shot press skips its opening.
    if (entry_done && title && !skipped) {
      key(SDL_SCANCODE_Z, true);
      skipped = true;
      return;
    }
    key(SDL_SCANCODE_Z, false);
    if (entry_done && title && title->state == title_state::kMenu) {
      table_after = title->scores_text;
      window->closed = true;
    }
  };
  window = std::make_unique<test::PlayerWindow>(*g.platform, test::PlayerWindow::Hooks{{}, play, {}});
  test::NoDisplay display(PixelSize{kWidth, kHeight});
  DisplaySettings settings;
  // Each look at the time costs 7 ms, so the loop runs without waiting and
  // makes a step every two or three looks.
  test::LookClock clock(7 * kNsPerMs);
  const Status ran = run_windowed(*app, *window, display, settings, *g.mapper, clock);
  ASSERT_TRUE(ran.ok()) << ran.error();
  const std::uint32_t steps = window->steps;
  EXPECT_EQ(s.menu_input.input_device, static_cast<std::uint8_t>(InputDevice::Keyboard));
  window.reset();
  app.reset();

  EXPECT_LT(steps, kStepCap) << "the loop was stopped before the player got back to the title";
  EXPECT_GT(display.presented, 0u);
  // The opening was skipped to the menu, and the arena choice went to HD
  // and back.
  EXPECT_TRUE(title_states.count(title_state::kMenu));
  EXPECT_EQ(arena_labels, (std::set<std::string>{"    HD", " CLASSIC"}));
  EXPECT_TRUE(battle);
  EXPECT_TRUE(game_over);
  EXPECT_TRUE(entry_open);
  EXPECT_TRUE(entry_done);
  EXPECT_NE(table_after.find("QAT"), std::string::npos) << table_after;
  // The run is in the file at its rank, under the typed name.
  const std::vector<Row> rows = rows_in(home / "qn.sco");
  ASSERT_EQ(rows.size(), 8u);
  int entered = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(rows[i - 1].score, rows[i].score) << i;
    }
    if (rows[i].name == "QAT") {
      ++entered;
      EXPECT_EQ(rows[i].score, final_score);
    }
  }
  EXPECT_EQ(entered, 1);
}

}  // namespace
}  // namespace qn
