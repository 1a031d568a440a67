#pragma once
// A game state for the title tests: the bare battle state with the built-in
// fonts and shapes, the fade task, cursor and confirm sounds, and a home
// folder of its own; the title installed and stepped through the game step.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "shooter/art/art.h"
#include "shooter/game/fn_title/title_scene.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/task/fade_task.h"
#include "shooter/game/task/game_state.h"
#include "tests/shooter/game/test_game_state.h"

namespace qn::test {

inline const Art& test_art() {
  static const Art art = load_art();
  return art;
}

struct TitleWorld {
  std::unique_ptr<GameState> owner = std::make_unique<GameState>();
  GameState& s = *owner;
  SceneSlot slot;
  std::filesystem::path home;

  TitleWorld() {
    set_up_test_game(s);
    s.art = test_art();
    s.fonts = load_fonts(s.art);
    s.sounds.resize(32);
    for (std::size_t n : {12u, 16u}) {
      Sound snd;
      snd.samples = std::make_shared<const std::vector<float>>(std::vector<float>(8, 0.25f));
      s.sounds[n] = snd;
    }
    add_task(s, 1, std::make_unique<FadeTask>(), kPriorityFade, TaskPosition::End);
    std::string t = (std::filesystem::temp_directory_path() / "qn-title-XXXXXX").string();
    EXPECT_NE(::mkdtemp(t.data()), nullptr);
    home = t;
    s.home = home;
    for (int i = 0; i < 2; ++i) {
      s.score_tables[i] = empty_score_table();
      s.score_tables[i].hd = i == 1;
      default_scores(s.score_tables[i]);
    }
    slot.title_factory = new_title_scene;
  }
  ~TitleWorld() {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  bool start() { return install_scene(slot, s, new_title_scene()); }
  TitleScene* title() { return dynamic_cast<TitleScene*>(slot.current.get()); }

  // One game step with the held keys; the menu events hold for this step.
  bool step(std::uint16_t keys = 0) {
    s.key_edges = static_cast<std::uint16_t>(keys & ~s.prev_keys);
    s.keys = keys;
    s.prev_keys = keys;
    const bool drawn = run_frame(slot, s);
    MenuInput& m = s.menu_input;
    m.clicked = 0;
    m.right_clicked = 0;
    m.back_pressed = 0;
    m.scroll_dir = 0;
    return drawn;
  }
  // A key pressed for one step and released in the next.
  void press(std::uint16_t keys) {
    step(keys);
    step();
  }
  // Steps until the title reaches the state; the steps taken, or -1.
  int step_until(std::uint16_t state, int limit = 3000) {
    for (int n = 1; n <= limit; ++n) {
      step();
      if (!title()) return -1;
      if (title()->state == state) return n;
    }
    return -1;
  }
  std::uint32_t starts(std::uint32_t voice) const { return s.audio.snapshot().voices.at(voice).starts; }
};

}  // namespace qn::test
