#pragma once
// A game state for the options tests: the title tests' world (fonts, fade
// task, sounds, a home folder of its own) with qn.ini and qn-vode.ini loaded
// from that folder and fixed display facts, the options screen installed and
// stepped through the game step.
#include <fstream>
#include <string>

#include "shooter/game/fn_option/option_values.h"
#include "shooter/game/fn_option/options_scene.h"
#include "shooter/game/profile/profile.h"
#include "shooter/game/settings/game_settings.h"
#include "shooter/game/settings/settings.h"
#include "tests/shooter/game/fn_title/title_world.h"

namespace qn::test {

inline DisplayFacts test_facts() {
  DisplayFacts f;
  f.refresh_rate = 59.94f;
  f.desktop = PixelSize{1920, 1080};
  f.fullscreen = {{1920, 1080}, {1280, 720}, {1024, 768}, {800, 600}};
  return f;
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// No locale: BOSS NAME defaults to ENGLISH.
inline const char* no_env(const char*) { return nullptr; }

struct OptionWorld : TitleWorld {
  // Loads qn.ini (written first when `ini` is not empty) and qn-vode.ini.
  void load(const std::string& ini = "", const std::string& vode = "") {
    if (!ini.empty()) write_file(home / "qn.ini", ini);
    if (!vode.empty()) write_file(home / "qn-vode.ini", vode);
    s.profile = parse_ini(home / "qn.ini");
    s.settings_store = settings_load(home / "qn-vode.ini");
    s.settings = load_game_settings(s.settings_store);
    load_option_section(s, no_env);
  }
  bool open() {
    auto scene = std::make_unique<OptionsScene>();
    scene->facts = test_facts();
    scene->facts_fixed = true;
    return install_scene(slot, s, std::move(scene));
  }
  OptionsScene* options() { return dynamic_cast<OptionsScene*>(slot.current.get()); }
  // Past the fade-in.
  void settle() {
    for (int n = 0; n < 61; ++n) step();
  }
  // Goes to the tab and puts its cursor on the row.
  void go(const std::string& tab, std::size_t row) {
    OptionModel& m = s.options;
    for (std::size_t t = 0; t < m.tabs.size(); ++t) {
      if (m.tabs[t].name != tab) continue;
      m.current_tab = t;
      for (std::size_t i = 0; i < m.tabs[t].rows.size(); ++i) {
        if (m.tabs[t].rows[i] == row) m.cursors[t] = i;
      }
    }
  }
  std::int16_t value(std::size_t row) const { return s.options.values[row]; }
  // One step holding game keys of the snapshot (12..19 are Z X S D A W E F).
  void hold_keys(std::initializer_list<std::size_t> keys, std::uint16_t word = 0) {
    s.input.snapshot.keys.fill(0);
    for (std::size_t k : keys) s.input.snapshot.keys[k] = 1;
    step(word);
  }
};

}  // namespace qn::test
