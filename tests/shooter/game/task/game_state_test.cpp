/*
 * Checks how a new GameState starts out, how sound effects and stage music reach the mixer's
 * voices, and how the arena is chosen, applied and turned into the visible span. The first test
 * builds through new_game_state; the others that need a state start from bare_state and set just
 * the fields they are about. Mixer results are read through audio.snapshot(), which shows the
 * voices as they were at the call, so a fresh snapshot is taken after each play call that matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fakes.h"
#include "shooter/game/task/fade_task.h"

namespace qn {
namespace {

using testing::bare_state;

// Eight samples are enough for a voice to report playing() right after a play call. The group is a
// parameter so that a test can follow it from the sound to the voice.
Sound test_sound(std::uint8_t group = 0) {
  Sound s;
  s.samples = std::make_shared<const std::vector<float>>(std::vector<float>(8, 0.5f));
  s.group = group;
  return s;
}

TEST(NewGameState, DefaultsAndTheFadeTask) {
  AssetSet assets;
  // Just slot 3 of the 32 gets a sound, so the checks below show that sounds keep their slot and
  // that the table keeps its full size.
  assets.sounds.resize(32);
  assets.sounds[3] = test_sound();
  auto s = new_game_state(Art{}, assets, kGameVoices);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->tasks[1].items.size(), 1u);
  EXPECT_EQ(s->tasks[1].items[0].priority, kPriorityFade);
  EXPECT_EQ(s->tasks[1].items[0].task->type_id(), kFadeTaskType);
  EXPECT_TRUE(s->tasks[0].items.empty());
  EXPECT_EQ(s->audio.voice_count(), 40u);
  EXPECT_EQ(s->sounds.size(), 32u);
  EXPECT_TRUE(s->sounds[3].has_value());
  EXPECT_FALSE(s->music.has_value());
  EXPECT_EQ(s->home, std::filesystem::path("."));
  // This is the default rules packed in 16-bit fields, lowest first: 180 is 0xB4 and sits in the
  // second field, which gives 0xB40000. It has to agree with the GameRules{0, 180, 0, 0} checked
  // further down.
  EXPECT_EQ(s->rule_key, 0xB40000u);
  EXPECT_EQ(s->canvas.size, (Vec2{640, 480}));
  EXPECT_EQ(s->window_pixels.width, 640u);
  EXPECT_EQ(s->window_pixels.height, 480u);
  EXPECT_EQ(s->guide_mode, 255);
  EXPECT_EQ(s->running, 1);
  EXPECT_EQ(s->logical_width, 640.0f);
  EXPECT_EQ(s->mapped_buttons, 8u);
  // The first eight entries hold 12 to 19 and the last eight hold 0 to 7.
  EXPECT_EQ(s->key_table,
            (std::array<std::uint8_t, 16>{12, 13, 14, 15, 16, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s->se_volume, 1.0f);
  EXPECT_EQ(s->bgm_volume, 1.0f);
  EXPECT_EQ(s->menu_input.input_device, 255);
  EXPECT_EQ(s->arena, kClassicArena);
  EXPECT_EQ(s->game.rules, (GameRules{0, 180, 0, 0}));
  EXPECT_FALSE(s->game.player.has_value());
  for (const ScoreTable& t : s->score_tables) {
    EXPECT_FALSE(t.path.has_value());
    EXPECT_EQ(t.rule_key, 0xB40000u);
    EXPECT_EQ(t.new_entry, -1);
    EXPECT_EQ(t.arena_width, 640u);
    EXPECT_EQ(t.arena_height, 480u);
    EXPECT_FALSE(t.hd);
  }
  EXPECT_EQ(s->replay.mode, ReplayMode::Off);
  EXPECT_EQ(s->actors.actors.size(), kPoolSlots);
  EXPECT_EQ(s->spawn.core_present, 0);
  EXPECT_EQ(s->settings.input_guide, InputGuideMode::Touch);
  EXPECT_FALSE(s->settings.is_mobile());
}

// play_se uses one number for both the slot and the voice, while play_se_on takes the voice first
// and the slot second.
TEST(PlaySe, PlaysSlotNOnVoiceN) {
  auto s = bare_state();
  s->sounds.resize(32);
  s->sounds[5] = test_sound();
  play_se(*s, 5);
  Mixer m = s->audio.snapshot();
  EXPECT_TRUE(m.voices[5].playing());
  EXPECT_EQ(m.voices[5].volume, 1.0f);
  EXPECT_EQ(m.voices[5].looping, 0);
  EXPECT_EQ(m.voices[5].group, 0u);
  play_se_on(*s, 36, 5);
  m = s->audio.snapshot();
  EXPECT_TRUE(m.voices[36].playing());
  // Still one start: playing slot 5 on voice 36 must not restart the voice that already plays the
  // same sound.
  EXPECT_EQ(m.voices[5].starts, 1u);
}

TEST(PlaySe, MissingSlotsDoNothing) {
  auto s = bare_state();
  s->sounds.resize(32);
  play_se(*s, 40);  // past the table
  play_se(*s, 7);   // empty slot
  // Voice 2 is a usable voice; it is the slot, 1000, that lies past the 32 entries.
  play_se_on(*s, 2, 1000);
  for (const Voice& v : s->audio.snapshot().voices) EXPECT_FALSE(v.playing());
}

// Without music the call leaves the voice silent. With it, group 1 on the voice comes from the
// sound itself.
TEST(PlayStageMusic, LoopsOnVoice32WhenThereIsMusic) {
  auto s = bare_state();
  play_stage_music(*s);
  EXPECT_FALSE(s->audio.snapshot().voices[kMusicVoice].playing());
  s->music = Music{test_sound(1)};
  play_stage_music(*s);
  const Voice v = s->audio.snapshot().voices[kMusicVoice];
  EXPECT_TRUE(v.playing());
  EXPECT_EQ(v.looping, 1);
  EXPECT_EQ(v.group, 1u);
  EXPECT_EQ(v.volume, 1.0f);
}

TEST(ArenaFromSettings, ClassicUnlessHdAndTheWidthIsRoundedAndClamped) {
  struct Case {
    std::uint8_t hd;
    float logical_width;
    Arena want;
  };
  // NaN fails every ordered comparison, so a plain min/max clamp could let it through. The table
  // expects the lower limit, 270, for it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0, 3000, kClassicArena},        {1, 3000, {1920, 480, 1}}, {1, 100, {270, 480, 1}},
      {1, 853.4f, {853, 480, 1}},      {1, 853.5f, {854, 480, 1}}, {1, 269.6f, {270, 480, 1}},
      {1, 1920.4f, {1920, 480, 1}},    {1, nan, {270, 480, 1}},    {1, inf, {1920, 480, 1}},
      {1, -inf, {270, 480, 1}},        {2, 1000, kClassicArena},
  };
  // The width is rounded to the nearest whole number and kept within 270 to 1920: 853.4 gives 853,
  // 853.5 gives 854. An hd_arena of 2 counts as off, so just the value 1 selects the wide arena.
  for (const Case& k : cases) {
    auto s = bare_state();
    s->hd_arena = k.hd;
    s->logical_width = k.logical_width;
    EXPECT_EQ(arena_from_settings(*s), k.want) << int(k.hd) << " " << k.logical_width;
  }
}

TEST(SetArena, SizesTheBoundsAndTheCanvas) {
  auto s = bare_state();
  set_arena(*s, Arena{1000, 480, 1});
  EXPECT_EQ(s->arena, (Arena{1000, 480, 1}));
  // The spawn bounds lie 64 in from the left and right edges: 1000 - 64 = 936 here, and 640 - 64 =
  // 576 for the classic arena.
  EXPECT_EQ(s->spawn.bounds[0], 64.0f);
  EXPECT_EQ(s->spawn.bounds[2], 936.0f);
  EXPECT_EQ(s->canvas.size, (Vec2{1000, 480}));
  // The pool removes actors that leave the arena by more than its margins.
  EXPECT_EQ(s->actors.offscreen, (std::array<float, 4>{-100, -32, 1100, 512}));
  // Going back to the smaller arena must shrink the bounds and canvas again, not keep the larger
  // sizes.
  set_arena(*s, kClassicArena);
  EXPECT_EQ(s->spawn.bounds[2], 576.0f);
  EXPECT_EQ(s->canvas.size, (Vec2{640, 480}));
}

TEST(VisibleSpan, Cases) {
  struct Case {
    std::uint32_t w, h;
    Arena arena;
    float x0, width;
  };
  const Case cases[] = {
      {1920, 1080, kClassicArena, -106.666664f, 853.33331f},
      {1000, 1000, kClassicArena, 0, 640},
      {640, 480, kClassicArena, 0, 640},
      {800, 0, kClassicArena, (640 - 384000.0f) / 2, 384000},  // height counts as 1
      {0, 0, kClassicArena, 0, 640},
      {1920, 1080, Arena{1000, 480, 1}, 0, 1000},
  };
  // In the classic arena the width is 480 * w / h but at least 640, centred on the arena:
  // 1920x1080 gives 853.33 and starts at (640 - 853.33) / 2 = -106.67. A square window would give
  // 480, so it gets 640 from 0.
  for (const Case& k : cases) {
    auto s = bare_state();
    s->window_pixels = {k.w, k.h};
    s->arena = k.arena;
    const VisibleSpan v = visible_span(*s);
    EXPECT_FLOAT_EQ(v.x0, k.x0) << k.w << "x" << k.h;
    EXPECT_FLOAT_EQ(v.width, k.width) << k.w << "x" << k.h;
  }
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

// The game's key words take the mapped input's action bits as they are.
TEST(KeyBits, MatchTheInputActionBits) {
  EXPECT_EQ(key::kUp, action::kUp);
  EXPECT_EQ(key::kDown, action::kDown);
  EXPECT_EQ(key::kLeft, action::kLeft);
  EXPECT_EQ(key::kRight, action::kRight);
  for (int n = 0; n < 8; ++n) EXPECT_EQ(key::button(n), action::button(n)) << n;
  // The named keys are plain button bits, numbers 0, 1, 3 and 7, so they follow the mapping
  // checked in the loop above.
  EXPECT_EQ(key::kShot, key::button(0));
  EXPECT_EQ(key::kSlow, key::button(1));
  EXPECT_EQ(key::kWeapon, key::button(3));
  EXPECT_EQ(key::kPause, key::button(7));
}

}  // namespace
}  // namespace qn
