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
#include "tests/support/test_dirs.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 1280, kHeight = 720;

// The real platform, with a player at the keyboard: before each step's read
// of the devices the player may press or let go of keys, and when done the
// window is closed.
class PlayerAtTheKeyboard final : public LoopWindow {
 public:
  PlayerAtTheKeyboard(Platform& p, std::function<void(std::uint32_t step)> play) : real_(p), play_(std::move(play)) {}
  std::vector<PlatformEvent> poll_events() override {
    std::vector<PlatformEvent> events = real_.poll_events();
    if (closed) events.push_back(PlatformEvent{});  // Quit
    return events;
  }
  PlatformInput read_input() override {
    play_(steps++);
    return real_.read_input();
  }
  void apply_window_mode(DisplayMode mode, std::optional<PixelSize> size) override {
    real_.apply_window_mode(mode, size);
  }
  void set_window_size(std::uint32_t w, std::uint32_t h) override { real_.set_window_size(w, h); }
  void set_window_title(std::string_view t) override { real_.set_window_title(t); }
  const std::string& title() const override { return real_.title(); }
  void set_audio_paused(bool paused) override { real_.set_audio_paused(paused); }
  void open_file_dialog(std::string_view name, std::string_view patterns) override {
    real_.open_file_dialog(name, patterns);
  }
  std::vector<fs::path> take_chosen_files() override { return real_.take_chosen_files(); }

  std::uint32_t steps = 0;
  bool closed = false;

 private:
  PlatformWindow real_;
  std::function<void(std::uint32_t)> play_;
};

// Drawing is not under test here: frames are composed and dropped.
class NoDisplay final : public LoopDisplay {
 public:
  void set_render_scale(float) override {}
  void resize_surface(std::int32_t, std::int32_t) override {}
  void drop_surface() override {}
  void leave_background() override {}
  bool in_background() const override { return false; }
  PixelSize drawable_size() const override { return {kWidth, kHeight}; }
  void set_time(float) override {}
  void present(const Canvas&) override { ++presented; }
  void set_present_mode(const FpsCap&) override {}
  std::optional<float> gpu_ms() const override { return std::nullopt; }
  std::vector<std::uint8_t> read_back(const Canvas&, std::uint32_t, std::uint32_t) override { return {}; }
  std::optional<std::string> take_gpu_error() override { return std::nullopt; }
  std::uint64_t presented = 0;
};

// Each look at the time costs 7 ms, so the loop runs without waiting and
// makes a step every two or three looks.
class BusyClock final : public Clock {
 public:
  Instant now() override { return t_ = Instant{t_.ns + 7 * kNsPerMs}; }
  void sleep_for(std::int64_t ns) override { t_.ns += ns > 0 ? ns : 0; }

 private:
  Instant t_{kNsPerSecond};
};

// SDL 2 cannot press a key from outside: write the state array the platform
// reads as SDL's key handler does, and push the event that tells the layer
// the keyboard is the device in use.
void key(SDL_Scancode code, bool down) {
  int count = 0;
  auto* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
  ASSERT_LT(static_cast<int>(code), count);
  if ((keys[code] != 0) == down) return;
  keys[code] = down ? 1 : 0;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

fs::path standin_data() {
  return test::build_dir() / "standin" / "data.bin";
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
  ASSERT_TRUE(fs::exists(standin_data())) << standin_data();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string tmpl = (fs::temp_directory_path() / "qn-keyboard-play-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path home = tmpl;

  auto started = platform_start("Keyboard play", kWidth, kHeight);
  ASSERT_TRUE(started.ok()) << started.error();
  Platform platform = std::move(started).value();
  LaunchOptions o;
  o.data = DataSource{DataKind::Loose, standin_data()};
  o.home_dir = home;
  const Art art = load_art();
  auto built = build_game(o, art);
  ASSERT_TRUE(built.ok()) << built.error();
  std::unique_ptr<GameApp> app = std::move(*built);
  GameState& s = *app->state;
  InputMapper mapper = input_mapper_new(input_settings_load(s.settings_store));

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
  std::unique_ptr<PlayerAtTheKeyboard> window;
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
  window = std::make_unique<PlayerAtTheKeyboard>(platform, play);
  NoDisplay display;
  DisplaySettings settings;
  BusyClock clock;
  const Status ran = run_windowed(*app, *window, display, settings, mapper, clock);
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
  fs::remove_all(home);
}

}  // namespace
}  // namespace qn
