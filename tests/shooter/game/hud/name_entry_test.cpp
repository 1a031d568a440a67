#include <gtest/gtest.h>

#include <string>

#include "shooter/game/score_table/score_table.h"
#include "tests/shooter/game/hud/hud_world.h"

namespace qn {
namespace {

using test::HudWorld;

void default_rows(ScoreTable& t) {
  default_scores(t);
}

// A world whose run ended with `score`, the name entry started and its
// opening done (cursor shown, input read from the next step on).
struct Entry : HudWorld {
  explicit Entry(std::uint32_t score = 45000) {
    default_rows(s.score_tables[0]);
    s.score = score;
    s.final_frames = 3725;
    s.final_stage = 4;
    s.dead_count = 2;
    s.hud_state_b = kHudNameEntry;
    for (int i = 0; i < 100 && hud.msg_state != 11; ++i) step();
  }
  std::string shown() const { return hud.text_c; }
  void device(InputDevice d) { s.menu_input.input_device = static_cast<std::uint8_t>(d); }
  void press_until(std::uint16_t k, std::int32_t cell) {
    for (int i = 0; i < 60 && hud.cursor != cell; ++i) tap(k);
  }
  void enter(const std::string& chars) {
    for (char ch : chars) {
      const std::int32_t cell = static_cast<std::int32_t>(std::string(kNameCells).find(ch));
      press_until(key::kRight, cell);
      ASSERT_EQ(hud.cursor, cell);
      tap(key::kShot);
    }
  }
};

TEST(NameEntry, OpeningStatesAndTexts) {
  HudWorld w;
  default_rows(w.s.score_tables[0]);
  w.s.score = 45000;
  w.hud.name = {'X', 'Y', 'Z', 'W'};  // left by an earlier entry
  using States = std::vector<std::pair<std::int32_t, int>>;
  const States st = w.run_message(kHudNameEntry, 60);
  EXPECT_EQ(st, (States{{0, 1}, {1, 11}, {2, 11}, {3, 11}, {10, 1}, {11, 25}}));
  EXPECT_EQ(w.hud.text_a, "5TH: 000000045000");  // below 80000 to 50000
  EXPECT_EQ(w.hud.text_b, "PLEASE ENTER YOUR NAME!");
  EXPECT_EQ(w.hud.text_c, "A-- ");
  EXPECT_EQ(w.hud.text_d, kNameCells);
  EXPECT_EQ(w.hud.cursor_shown, 1);
  EXPECT_EQ(w.hud.name, (std::array<char, 4>{}));
  EXPECT_EQ(w.hud.band_height, 1.0f);
  EXPECT_EQ(w.hud.text_alpha, 1.0f);
}

TEST(NameEntry, RankAndTheTable) {
  struct Case {
    std::uint32_t score;
    const char* rank_line;  // nullptr: no entry
    std::int32_t row;
  };
  const Case cases[] = {
      {90000, "1ST: 000000090000", 0},
      {80000, "1ST: 000000080000", 0},  // equal to the first: goes above it
      {10000, "8TH: 000000010000", 7},  // equal to the eighth: starts, enters at rank 8
      {9999, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    Entry e(c.score);
    if (c.rank_line == nullptr) {
      EXPECT_EQ(e.s.hud_state_a, 0u);
      e.draw();
      for (const DrawItem& d : e.s.canvas.items) EXPECT_EQ(common(d).color, 0xC8FFC800u);  // only the HUD
      EXPECT_EQ(e.s.score_tables[0].entries[7].score, 10000u);
      continue;
    }
    EXPECT_EQ(e.hud.text_a, c.rank_line);
    e.enter("ABC");
    e.tap(key::kShot);  // on the end mark
    const ScoreTable& t = e.s.score_tables[0];
    EXPECT_EQ(t.new_entry, c.row);
    EXPECT_EQ(t.entries[c.row].score, c.score);
    EXPECT_EQ(std::string(t.entries[c.row].name.data()), "ABC");
    EXPECT_EQ(t.entries[c.row].time, 3725u);
    EXPECT_EQ(t.entries[c.row].stage, 4);
    EXPECT_EQ(t.entries[c.row].dead, 2);
    if (c.row == 7) {
      EXPECT_EQ(t.entries[6].score, 20000u);
    } else {
      EXPECT_EQ(t.entries[1].score, 80000u);
    }
  }
}

TEST(NameEntry, AbcThenTheEndMark) {
  Entry e;
  e.enter("AB");
  EXPECT_EQ(e.shown(), "ABB ");  // the preview of the cursor's cell
  e.enter("C");
  EXPECT_EQ(e.hud.cursor, kCellEnd);
  EXPECT_EQ(e.shown(), "ABC$");
  e.tap(key::kShot);
  EXPECT_EQ(e.hud.msg_state, 20);
  EXPECT_EQ(e.shown(), "ABC");
  EXPECT_EQ(e.hud.cursor_shown, 0);
  EXPECT_EQ(e.s.entered_name, (std::array<char, 4>{'A', 'B', 'C', 0}));
  // Then the fade out, 10 steps and one more each for the texts and the
  // bands (the tap's second step was the first of them).
  int n = 0;
  while (e.s.hud_state_a != 0 && n < 100) e.step(), ++n;
  EXPECT_EQ(n, 10 + 11);
}

TEST(NameEntry, CursorRulesByLength) {
  struct Case {
    const char* name;  // characters entered first
    std::int32_t from;
    std::uint16_t key;
    std::int32_t to;
  };
  const Case cases[] = {
      {"", 0, key::kLeft, 47},   {"", 47, key::kRight, 0},  {"", 25, key::kRight, 27},
      {"", 27, key::kUp, 25},    {"", 36, key::kDown, 38},  {"A", 47, key::kRight, 49},
      {"A", 49, key::kRight, 50}, {"A", 50, key::kRight, 0}, {"A", 0, key::kLeft, 50},
      {"ABC", 50, key::kRight, 49}, {"ABC", 49, key::kRight, 50}, {"ABC", 50, key::kLeft, 49},
      {"ABC", 49, key::kLeft, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.from) + " " + std::to_string(c.key));
    Entry e;
    e.enter(c.name);
    if (std::string(c.name).size() < 3) e.press_until(key::kRight, c.from);
    else e.press_until(key::kLeft, c.from);
    ASSERT_EQ(e.hud.cursor, c.from);
    e.tap(c.key);
    EXPECT_EQ(e.hud.cursor, c.to);
  }
}

TEST(NameEntry, DeleteBringsTheCharacterBack) {
  Entry e;
  e.enter("QZ");
  e.tap(key::kSlow);
  EXPECT_EQ(e.hud.name_len, 1);
  EXPECT_EQ(e.hud.cursor, 25);  // Z
  EXPECT_EQ(e.shown(), "QZ- ");
  // The delete cell does the same, and with three characters the end mark
  // gives way to a blank.
  e.enter("ZY");
  EXPECT_EQ(e.shown(), "QZY$");
  e.press_until(key::kLeft, kCellDelete);
  e.tap(key::kShot);
  EXPECT_EQ(e.shown(), "QZY ");
  EXPECT_EQ(e.hud.cursor, 24);
  // Deleted characters never reach the table.
  e.tap(key::kSlow);
  e.tap(key::kSlow);
  e.tap(key::kSlow);  // nothing more to delete
  EXPECT_EQ(e.hud.name_len, 0);
  EXPECT_EQ(e.shown(), "Q-- ");
  e.enter("K");
  e.press_until(key::kRight, kCellEnd);
  e.tap(key::kShot);
  EXPECT_EQ(e.s.entered_name, (std::array<char, 4>{'K', 0, 0, 0}));
}

TEST(NameEntry, HeldDirectionRepeats) {
  Entry e;
  std::vector<int> moved_at;
  std::int32_t last = e.hud.cursor;
  for (int n = 0; n < 45; ++n) {
    e.step(key::kRight);
    if (e.hud.cursor != last) moved_at.push_back(n);
    last = e.hud.cursor;
  }
  EXPECT_EQ(moved_at, (std::vector<int>{0, 32, 36, 40, 44}));
}

TEST(NameEntry, MouseAndTouch) {
  const auto cell_x = [](std::int32_t c) { return 116.0f + 8.0f * static_cast<float>(c) + 3.0f; };
  // The mouse over a cell moves the cursor; over a blank it stays.
  Entry m;
  m.device(InputDevice::Mouse);
  m.s.menu_input.pointer_active = 1;
  m.s.menu_input.pointer_moved = 1;
  m.s.menu_input.pointer_pos = {cell_x(7), 270};
  m.step();
  EXPECT_EQ(m.hud.cursor, 7);
  m.s.menu_input.pointer_moved = 1;
  m.s.menu_input.pointer_pos = {cell_x(26), 270};
  m.step();
  EXPECT_EQ(m.hud.cursor, 7);
  // A click on another cell stores it, and the display shows the stored
  // character, not the preview of the old cell.
  m.s.menu_input.clicked = 1;
  m.s.menu_input.click_point = {cell_x(16), 272};
  m.step();
  EXPECT_EQ(m.hud.name_len, 1);
  EXPECT_EQ(m.hud.name[0], 'Q');
  EXPECT_EQ(m.shown().substr(0, 1), "Q");
  // A click on a blank is no character: the cursor's cell is taken.
  m.s.menu_input.clicked = 1;
  m.s.menu_input.click_point = {cell_x(37), 272};
  m.step();
  EXPECT_EQ(m.hud.name_len, 2);
  EXPECT_EQ(m.hud.name[1], 'Q');
  // Right click deletes; the wheel moves.
  m.s.menu_input.right_clicked = 1;
  m.step();
  EXPECT_EQ(m.hud.name_len, 1);
  m.s.menu_input.scroll_dir = 1;
  m.step();
  EXPECT_EQ(m.hud.cursor, 17);
  // The mouse's shot button acts as a key too.
  m.tap(key::kShot);
  EXPECT_EQ(m.hud.name_len, 2);

  // Touch: the shot key is ignored, a tap on the row picks and confirms,
  // a tap elsewhere confirms the cursor's cell.
  Entry t;
  t.device(InputDevice::Touch);
  t.tap(key::kShot);
  EXPECT_EQ(t.hud.name_len, 0);
  t.s.menu_input.clicked = 1;
  t.s.menu_input.click_point = {cell_x(30), 266};
  t.step();
  EXPECT_EQ(t.hud.name[0], '3');
  EXPECT_EQ(t.hud.cursor, 30);
  t.s.menu_input.clicked = 1;
  t.s.menu_input.click_point = {10, 10};
  t.step();
  EXPECT_EQ(std::string(t.hud.name.data(), 2), "33");
  // The pointer test takes the row where the wide view centres it.
  Entry hd;
  set_arena(hd.s, Arena{960, 480, 1});
  hd.device(InputDevice::Touch);
  hd.s.menu_input.clicked = 1;
  hd.s.menu_input.click_point = {160 + cell_x(2), 270};
  hd.step();
  EXPECT_EQ(hd.hud.name[0], 'C');
  // In an HD arena narrower than 640 the row is drawn scaled about the
  // entry's offset; a tap hits the cell drawn under it.
  Entry narrow;
  set_arena(narrow.s, Arena{320, 480, 1});  // scale 0.5, offset (0, 120)
  narrow.device(InputDevice::Touch);
  narrow.s.menu_input.clicked = 1;
  narrow.s.menu_input.click_point = {(116 + 8 * 5 + 4) * 0.5f, 120 + 270 * 0.5f};
  narrow.step();
  EXPECT_EQ(narrow.hud.name[0], 'F');
}

TEST(NameEntry, HiddenNamesShowAsAsterisks) {
  Entry e;
  e.s.settings.hide_names = true;
  e.enter("XYZ");
  e.tap(key::kShot);
  EXPECT_EQ(e.shown(), "***");
  EXPECT_EQ(e.s.entered_name, (std::array<char, 4>{'X', 'Y', 'Z', 0}));
  EXPECT_EQ(std::string(e.s.score_tables[0].entries[4].name.data()), "XYZ");
}

TEST(NameEntry, DrawsTheRowCursorsAndTableName) {
  Entry e;
  e.tap(key::kRight);
  e.draw();
  const Font& small = e.s.fonts.small_text();
  auto b = e.glyphs(small, 'B');
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b[0]->transform.tx(), 116.0f + 8);  // the row
  EXPECT_EQ(b[0]->transform.ty(), 268.0f);
  bool char_cursor = false, name_cursor = false;
  for (const DrawItem& d : e.s.canvas.items) {
    const auto* sp = std::get_if<SpriteItem>(&d);
    if (sp == nullptr) continue;
    if (sp->sprite == e.s.art.char_cursor) char_cursor = sp->transform.tx() == 124.0f;
    if (sp->sprite == e.s.art.name_cursor) name_cursor = sp->transform.tx() == 296.0f;
  }
  EXPECT_TRUE(char_cursor);
  EXPECT_TRUE(name_cursor);
  // "CLASSIC SCORES" centred on 320.
  auto c = e.glyphs(small, 'C');
  bool centred = false;
  for (const SpriteItem* g : c) centred = centred || (g->transform.tx() == 320.0f - 4 * 14 && g->transform.ty() == 168.0f);
  EXPECT_TRUE(centred);
}

}  // namespace
}  // namespace qn
