/*
 * Drives the title scene through whole game steps and checks its state machine: the opening, the
 * menu, the arena choice, and the ways out to a battle, a demo or the end of the game. TitleWorld
 * installs the scene and runs the steps; the tests then read the scene's fields, the shared game
 * state or the drawn items. Timings are counted in steps. The score table on show sits at index 0
 * of score_tables, and a change of arena puts the other one there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "shooter/game/enm/battle/battle_scene.h"
#include "shooter/game/fn_title/title_scene.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/settings/settings.h"
#include "shooter/game/text/text.h"
#include "tests/shooter/game/fn_title/title_world.h"

namespace qn {
namespace {

namespace ts = title_state;
using test::TitleWorld;

// Steps from the start of the menu (state 302) with no input.
void reach_menu(TitleWorld& w) {
  // step_until gives -1 when the title is gone or its limit runs out, so the check for more than 0
  // catches both.
  ASSERT_TRUE(w.start());
  ASSERT_GT(w.step_until(ts::kMenu), 0);
}

TEST(TitleOpening, QuietTimingsFromFadeToDemo) {
  TitleWorld w;
  ASSERT_TRUE(w.start());
  TitleScene* t = w.title();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->state, ts::kWaitFadeIn);
  EXPECT_EQ(t->label, "GAME_START");
  EXPECT_EQ(t->menu_offset, -240);

  // Steps that began in each state, until the demo fade starts.
  std::map<std::uint16_t, int> steps_in;
  // Counted before the step runs, so a step that changes state belongs to the state it left. The
  // limit of 4000 ends the loop if the demo fade does not come.
  for (int n = 0; n < 4000 && t->state != ts::kDemoFade; ++n) {
    steps_in[t->state] += 1;
    if (t->state == ts::kSplashHold) {
      EXPECT_EQ(w.s.actors.at(t->splash_a).color, 0xFFFFFFFFu);
    }
    w.step();
    ASSERT_EQ(w.title(), t);
  }
  ASSERT_EQ(t->state, ts::kDemoFade);
  EXPECT_EQ(steps_in[ts::kSplashIn], 64);   // alpha 0 to 255 by 4
  EXPECT_EQ(steps_in[ts::kSplashHold], 120);
  EXPECT_EQ(steps_in[ts::kSplashOut], 64);
  EXPECT_EQ(steps_in[ts::kSplashPause], 60);
  EXPECT_EQ(steps_in[ts::kLogoPart], 13);
  EXPECT_EQ(steps_in[ts::kMoveDown], 8);
  EXPECT_EQ(steps_in[ts::kMoveRight], 14);
  EXPECT_EQ(steps_in[ts::kMenuSlide], 15);
  EXPECT_EQ(steps_in[ts::kMenu], 960);  // the demo begins once 959 quiet steps are past
  // QUENVAR has 7 letters, and 7 times 3 steps gives 21.
  EXPECT_EQ(steps_in[ts::kTyping], 21);  // a letter every third step

  // The opening left everything where the menu expects it.
  EXPECT_EQ(t->menu_offset, 0);
  EXPECT_EQ(t->flags, 0x3u);
  EXPECT_EQ(t->hexagon_scale, 65.0f);
  EXPECT_EQ(w.s.actor_texts.at(0).bytes, "QUENVAR");
  EXPECT_EQ(w.s.actors.at(t->logo_a).screen.tx(), 474.0f);
  EXPECT_EQ(w.s.actors.at(t->logo_b).screen.ty(), 356.0f);
  EXPECT_EQ(w.s.actors.at(t->title_text).screen.tx(), 338.0f);
  EXPECT_EQ(t->revealed, t->reveal_total);
}

TEST(TitleOpening, TheMenuSlidesInOverFifteenSteps) {
  TitleWorld w;
  ASSERT_TRUE(w.start());
  ASSERT_GT(w.step_until(ts::kMenuSlide), 0);
  TitleScene* t = w.title();
  std::int16_t last = t->menu_offset;
  // Fourteen steps keep the offset below 0 without moving back; the fifteenth, after the loop,
  // lands on 0 and switches the state.
  for (int n = 1; n < 15; ++n) {
    w.step();
    EXPECT_EQ(t->state, ts::kMenuSlide) << n;
    EXPECT_LT(t->menu_offset, 0) << n;
    EXPECT_GE(t->menu_offset, last) << n;
    last = t->menu_offset;
  }
  w.step();
  EXPECT_EQ(t->state, ts::kMenu);
  EXPECT_EQ(t->menu_offset, 0);
  EXPECT_EQ(t->flags & 0x1u, 0x1u);
}

TEST(TitleOpening, ShotDuringTheSplashSkipsToTheFinishedTitle) {
  TitleWorld w;
  ASSERT_TRUE(w.start());
  ASSERT_GT(w.step_until(ts::kSplashIn), 0);
  for (int n = 0; n < 10; ++n) w.step();
  TitleScene* t = w.title();
  // The key edge cuts the splash short. In the next step the key is still down but key_edges is 0,
  // so the move on to the slide needs no second press.
  w.step(key::kShot);
  EXPECT_EQ(t->state, ts::kOpeningDone);
  EXPECT_EQ(t->frames, 0);
  w.step(key::kShot);  // held, not pressed again
  EXPECT_EQ(t->state, ts::kMenuSlide);
  EXPECT_EQ(w.s.actors.at(t->splash_a).color, 0x00FFFFFFu);
  EXPECT_EQ(w.s.screen_fade.length, 0);
  w.step();
  // No slide: the menu is in place at once.
  EXPECT_EQ(t->state, ts::kMenu);
  EXPECT_EQ(t->menu_offset, 0);
  // The menu did not take the skipping press as a confirmation.
  EXPECT_EQ(t->arena_open, 0);
}

TEST(TitleMenu, ACursorMoveLowersTheDemoClockOnlyPast480) {
  struct Case {
    int move_at;
    int expect_frames;
  };
  for (const Case c : {Case{700, 480}, Case{300, 300}}) {
    TitleWorld w;
    reach_menu(w);
    TitleScene* t = w.title();
    // One step fewer than move_at, so that the key falls on step move_at itself. A move at 700
    // brings the clock down to 480, leaving 480 steps to the demo; a move at 300 leaves it at 300,
    // with 660 to go.
    for (int n = 1; n < c.move_at; ++n) w.step();
    w.step(key::kDown);
    EXPECT_EQ(t->frames, c.expect_frames) << c.move_at;
    EXPECT_EQ(t->menu_index, 1);
    EXPECT_EQ(t->label, "  REPLAY");
    EXPECT_EQ(t->blink, 255 - 4);
    // Then the demo comes when the clock passes 959 again.
    const int rest = w.step_until(ts::kDemoFade);
    EXPECT_EQ(rest, 960 - c.expect_frames) << c.move_at;
  }
}

TEST(TitleMenu, UpAndDownWrapAndPlayTheCursorSound) {
  TitleWorld w;
  reach_menu(w);
  TitleScene* t = w.title();
  const std::uint32_t before = w.starts(16);
  w.press(key::kUp);
  EXPECT_EQ(t->menu_index, 3);
  // Leading spaces centre a label in the 10 letters of GAME_START: EXIT has 4, so (10 - 4) / 2 = 3
  // spaces.
  EXPECT_EQ(t->label, "   EXIT");
  w.press(key::kDown);
  EXPECT_EQ(t->menu_index, 0);
  EXPECT_EQ(t->label, "GAME_START");
  EXPECT_EQ(w.starts(16), before + 2);
}

TEST(TitleMenu, RightClickPutsTheCursorOnExitOnce) {
  TitleWorld w;
  reach_menu(w);
  TitleScene* t = w.title();
  w.s.menu_input.input_device = static_cast<std::uint8_t>(InputDevice::Mouse);
  const std::uint32_t cursor = w.starts(16), confirm = w.starts(12);
  w.s.menu_input.right_clicked = 1;
  w.step();
  EXPECT_EQ(t->menu_index, 3);
  EXPECT_EQ(t->state, ts::kMenu);
  EXPECT_EQ(w.starts(16), cursor + 1);
  // The step clears the click when it ends, so the second one has to be set again. With the cursor
  // already on EXIT it makes no sound and confirms nothing.
  w.s.menu_input.right_clicked = 1;
  w.step();
  EXPECT_EQ(t->menu_index, 3);
  EXPECT_EQ(t->state, ts::kMenu);
  EXPECT_EQ(w.starts(16), cursor + 1);
  EXPECT_EQ(w.starts(12), confirm);
}

TEST(TitleMenu, ArenaChoiceFlipsTheTableAndSlowGoesBack) {
  TitleWorld w;
  reach_menu(w);
  TitleScene* t = w.title();
  w.press(key::kShot);
  ASSERT_EQ(t->arena_open, 1);
  EXPECT_EQ(t->label, " CLASSIC");
  EXPECT_EQ(w.s.score_tables[0].hd, 0);
  EXPECT_EQ(t->scores_text.substr(0, 33), "   NAME SCORE      STG DEAD TIME\n");

  w.press(key::kDown);
  EXPECT_EQ(w.s.hd_arena, 1);
  EXPECT_EQ(t->label, "    HD");
  EXPECT_EQ(w.s.score_tables[0].hd, 1);
  EXPECT_NE(t->scores_text.find("ARENA"), std::string::npos);
  w.press(key::kUp);
  EXPECT_EQ(w.s.hd_arena, 0);
  EXPECT_EQ(t->label, " CLASSIC");
  EXPECT_EQ(w.s.score_tables[0].hd, 0);

  w.press(key::kSlow);
  EXPECT_EQ(t->arena_open, 0);
  EXPECT_EQ(t->label, "GAME_START");
  EXPECT_EQ(t->state, ts::kMenu);
}

TEST(TitleMenu, ConfirmingTheArenaSavesItAndStartsARecordedBattle) {
  TitleWorld w;
  reach_menu(w);
  TitleScene* t = w.title();
  w.press(key::kShot);
  w.press(key::kDown);  // HD
  ASSERT_EQ(w.s.hd_arena, 1);
  // A value other than 0 beforehand, so that the 0 checked below must come from the confirmation.
  w.s.play_mode = 2;
  // A single step instead of press, whose release would already be a step of the battle.
  w.step(key::kShot);
  EXPECT_EQ(w.title(), nullptr);
  EXPECT_NE(dynamic_cast<BattleScene*>(w.slot.current.get()), nullptr);
  EXPECT_EQ(w.s.play_mode, 0u);
  EXPECT_EQ(settings_get(w.s.settings_store, "game.arena").value_or(""), "hd");
  (void)t;
}

TEST(TitleMenu, ClickingTheScoreHeaderFlipsTheArenaWithoutOpeningTheChoice) {
  TitleWorld w;
  reach_menu(w);
  TitleScene* t = w.title();
  MenuInput& m = w.s.menu_input;
  m.input_device = static_cast<std::uint8_t>(InputDevice::Mouse);
  const TitleLayout l = title_layout(w.s);
  m.clicked = 1;
  m.click_point = {l.x0 + 40, l.scores_y + 28};
  w.step();
  EXPECT_EQ(w.s.hd_arena, 1);
  EXPECT_EQ(w.s.score_tables[0].hd, 1);
  EXPECT_EQ(t->arena_open, 0);
  EXPECT_EQ(t->label, "GAME_START");
}

TEST(TitleMenu, MouseHoverRegions) {
  struct Case {
    float x, y;  // relative to the menu anchor, or to the score anchor for the header
    bool scores;
    std::uint8_t hover;
  };
  // The label starts 48 to the right of the anchor, so its 160 units end at 208: 60 and 150 hit it
  // and 230 misses. The arrow points lie 20 above and below the line's y of 400.
  const Case cases[] = {
      {120, 380, false, title_hover::kUpArrow},  {120, 420, false, title_hover::kDownArrow},
      {60, 400, false, title_hover::kMenuLine},  {150, 400, false, title_hover::kMenuLine},  // label "GAME_START" is 160 wide
      {230, 400, false, title_hover::kNothing},  {200, 370, false, title_hover::kNothing},   // back only while choosing
      {30, 24, true, title_hover::kScoreHeader}, {150, 24, true, title_hover::kNothing},
  };
  for (const Case& c : cases) {
    TitleWorld w;
    reach_menu(w);
    MenuInput& m = w.s.menu_input;
    m.input_device = static_cast<std::uint8_t>(InputDevice::Mouse);
    m.pointer_active = 1;
    const TitleLayout l = title_layout(w.s);
    m.pointer_pos = {l.x0 + c.x, (c.scores ? l.scores_y : l.menu_y) + c.y};
    w.step();
    EXPECT_EQ(w.title()->hover, c.hover) << c.x << "," << c.y;
  }
}

TEST(TitleMenu, ExitFadesOutAndEndsTheGame) {
  TitleWorld w;
  reach_menu(w);
  TitleScene* t = w.title();
  w.press(key::kUp);
  w.step(key::kShot);
  EXPECT_EQ(t->state, ts::kChoiceFade);
  w.step();
  EXPECT_EQ(t->state, ts::kChoiceStart);
  int n = 0;
  while (w.slot.current && n < 100) {
    w.step();
    ++n;
  }
  EXPECT_EQ(w.slot.current, nullptr);
  EXPECT_EQ(n, 60);
}

TEST(TitleMenu, ReplayWithoutRecordsStaysInTheMenu) {
  TitleWorld w;
  reach_menu(w);
  TitleScene* t = w.title();
  w.press(key::kDown);
  const std::uint32_t confirm = w.starts(12);
  // The home folder is new and has no records, so the confirm sound plays but the menu stays.
  w.press(key::kShot);
  EXPECT_EQ(t->state, ts::kMenu);
  EXPECT_EQ(w.starts(12), confirm + 1);
}

TEST(TitleDemo, PlaysTheNextRecordOrStartsTheTitleAgain) {
  for (bool with_record : {false, true}) {
    TitleWorld w;
    if (with_record) {
      std::filesystem::create_directories(w.home / "rec");
      // A record header (format 103) with room for the boss block: the
      // chooser reads no further than that.
      std::string record(32 + 128, '\0');
      // 0x67 is 103, the format number, in the first byte; the other bytes stay 0.
      record[0] = 0x67;
      std::ofstream(w.home / "rec" / "stage01.rec", std::ios::binary) << record;
    }
    reach_menu(w);
    TitleScene* t = w.title();
    ASSERT_GT(w.step_until(ts::kDemoStart), 0);
    int n = 0;
    // After 60 steps the title gives way to another scene: the battle that plays the record, or a
    // new title.
    while (w.title() == t && n < 100) {
      w.step();
      ++n;
    }
    EXPECT_EQ(n, 60);
    if (with_record) {
      EXPECT_NE(dynamic_cast<BattleScene*>(w.slot.current.get()), nullptr);
      EXPECT_EQ(w.s.play_mode, 2u);
      EXPECT_EQ(w.s.replay.path, w.home / "rec/stage01.rec");
    } else {
      ASSERT_NE(w.title(), nullptr);
      EXPECT_EQ(w.title()->state, ts::kWaitFadeIn);
    }
  }
}

TEST(TitleDraw, MenuAndScoresAnchorToTheVisibleArea) {
  // A 16:9 window: the fixed view shows 853 units, centred.
  TitleWorld w;
  // Set before the first step, since the canvas checked below holds what the steps drew. Centring
  // 853 units on a view 640 wide gives x0 = (640 - 853) / 2 = -106.5.
  w.s.logical_width = 853.0f;
  reach_menu(w);
  const TitleLayout l = title_layout(w.s);
  EXPECT_EQ(l.width, 853.0f);
  EXPECT_EQ(l.x0, -106.5f);
  EXPECT_EQ(l.menu_y, 0.0f);
  // The label's first glyph sits at x0 + 48.
  const Font& font = w.s.fonts.text();
  // Glyphs are keyed from the space character, 0x20, so G (0x47) is entry 39.
  const std::uint32_t g_sprite = font.glyphs.at('G' - 0x20).sprite;
  bool found = false;
  for (const DrawItem& item : w.s.canvas.items) {
    // The same glyph may be drawn elsewhere, so the menu line's y of 400 picks the right one; its
    // x should be -106.5 + 48 = -58.5.
    if (const auto* sp = std::get_if<SpriteItem>(&item); sp && sp->sprite == g_sprite && sp->transform.ty() == 400.0f) {
      EXPECT_NEAR(sp->transform.tx(), l.x0 + 48.0f, 0.01f);
      found = true;
      break;
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(w.s.guide_mode, 0);
}

TEST(TitleScores, TheChosenArenasTableIsShownAndRevealed) {
  TitleWorld w;
  // Written while the classic table is at index 0. The name has to survive the change to HD and
  // back, which the *** at the end shows.
  w.s.score_tables[0].entries[0].name = {'A', 'B', 'C', 0};
  w.s.hd_arena = 1;
  w.s.settings.hide_names = true;
  reach_menu(w);
  TitleScene* t = w.title();
  EXPECT_TRUE(w.s.score_tables[0].hd);
  EXPECT_EQ(t->scores_text, score_screen_text(w.s.score_tables[0], true).text);
  EXPECT_NE(t->scores_text.find("ARENA"), std::string::npos);
  // 900 steps are enough for the reveal and stay below the 960 at which the demo would take over.
  for (int n = 0; n < 900; ++n) w.step();
  ASSERT_EQ(t->revealed, t->reveal_total);
  // The classic table comes back with its names hidden.
  w.press(key::kShot);
  w.press(key::kUp);
  EXPECT_FALSE(w.s.score_tables[0].hd);
  // The entered name ABC turns into ***, while the second entry, left at its default, reads ---.
  EXPECT_NE(t->scores_text.find("1ST *** 0000080000"), std::string::npos);
  EXPECT_NE(t->scores_text.find("2ND --- 0000070000"), std::string::npos);
  EXPECT_EQ(t->revealed, t->reveal_total);  // the shorter table is shown whole at once
}

}  // namespace
}  // namespace qn
