/*
 * Checks how a boss gets its name and how that name and a stage's result are written out. Some
 * tests put a name record into the boss by hand and look only at the English and Japanese text;
 * others call choose_boss_name and look at the record it leaves. That choice depends on what
 * earlier calls stored in the same boss: words used for the first time give the article form, so
 * the tests of type, count and variant make one call before the one they check.
 */
#include <gtest/gtest.h>

#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/title.h"
#include "shooter/game/text/fonts.h"
#include "shooter/game/text/sjis.h"
#include "shooter/game/text/text.h"
#include "vector_art/lib/art_pack.h"

namespace qn {
namespace {

constexpr std::uint8_t kNone = 0xFF;

// Writes the name record directly, so a text can be checked without steering choose_boss_name
// towards it. In type, count and variant, -1 means that part is absent, while a count of 0 still
// names the weapon but without a number word.
Boss named(std::uint8_t word, std::uint8_t second, std::int16_t type, std::int16_t count, std::int16_t variant) {
  Boss boss = new_boss(Plan{});
  boss.name = {word, second, type, count, variant};
  return boss;
}

// The title font's metrics; measuring never looks at the glyph sprites.
const Font& title_font() {
  static const Fonts fonts = load_fonts(ArtPack{});
  return fonts.title();
}

TEST(BossNames, EnglishAndKatakanaTexts) {
  struct Case {
    std::uint8_t word, second;
    std::int16_t type, count, variant;
    const char* en;
    const char* ja;  // UTF-8; compared after conversion
  };
  // A count or variant beyond its range takes the last word: 99 and 99 give TERA and ETERNAL, just
  // as 20 and 20 do. The TWIN-FORCED row with CUSTOM sits on a Japanese limit: its second line is
  // 14 full-width characters, exactly 28 bytes in Shift-JIS, and the suffix still stays there.
  const Case cases[] = {
      {0, kNone, -1, -1, -1, "THE PURE HEART", "ザ　ピュアハート"},
      {4, kNone, -1, -1, -1, "THE ATTACKER", "ジ　アタッカー"},
      {1, 4, -1, -1, 3, "THE ATTACK ATTACKER\nGREAT", "ジ　アタックアタッカー\nグレート"},
      {6, kNone, 2, 0, -1, "BEAMED ARMOR", "ビームアーマー"},
      {6, kNone, 2, 0, 9, "BEAMED ARMOR X", "ビームアーマー　エックス"},
      {6, kNone, 2, 0, 0, "BEAMED ARMOR\nCUSTOM", "ビームアーマー　カスタム"},
      {6, kNone, 6, 0, -1, "NEEDLED ARMOR", "ニードルアーマー"},
      {11, kNone, 0, 2, -1, "TWIN-VULCANED\nSTRIKER", "ツインバルカンストライカー"},
      {1, 4, 7, 2, -1, "TWIN-FORCED\nATTACK ATTACKER", "ツインフォースド\nアタックアタッカー"},
      {1, 4, 7, 2, 0, "TWIN-FORCED\nATTACK ATTACKER\nCUSTOM", "ツインフォースド\nアタックアタッカー　カスタム"},
      {18, kNone, 3, 0, -1, "ASURA WITH PODS", "アスラ　ザ　ポッド"},
      {14, kNone, 1, 4, -1, "MURAMASA\nWITH TETRA-CANNONS", "ムラマサ　ザ　テトラキャノン"},
      {25, kNone, 7, 20, 20, "INFINITY\nWITH TERA-FORCES\nETERNAL", "インフィニティ　ザ\nテラフォース　エターナル"},
      {22, kNone, 4, 13, 1, "ISE-ONE WITH SMASHS\nZWEI", "イセワン　ザ　スマッシュ\nツヴァイ"},
      {19, kNone, 5, 99, 99, "TERA-BOMBERED\nHEKATONCHEIR\nETERNAL", "テラボマーヘカトンケイル\nエターナル"},
      {kNone, 5, 0, 3, -1, "TRI-VULCANED WIDER", "トライバルカンワイダー"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.en);
    const Boss boss = named(c.word, c.second, c.type, c.count, c.variant);
    EXPECT_EQ(boss_name_en(boss, title_font()), c.en);
    EXPECT_EQ(boss_name_ja(boss), to_sjis(c.ja));
  }
}

// The English name breaks its line once the text layer measures it 240
// units or wider in the given font: "BEAMED ARMOR" is 11 glyphs and a blank.
TEST(BossNames, EnglishBreaksAt240Units) {
  const Boss boss = named(6, kNone, 2, 0, -1);
  const Font at_cap = make_font(ArtPack{}, "probe", "A", 28, 20, 32, 20, nullptr);  // 12 x 20 = 240
  EXPECT_EQ(measure_text(at_cap, "BEAMED ARMOR").width, 240.0f);
  EXPECT_EQ(boss_name_en(boss, at_cap), "BEAMED\nARMOR");
  const Font below = make_font(ArtPack{}, "probe", "A", 28, 20, 32, 19.5f, nullptr);
  EXPECT_EQ(boss_name_en(boss, below), "BEAMED ARMOR");
  // The suffix is measured on the whole text.
  const Boss with_suffix = named(6, kNone, 2, 0, 9);  // " X"
  const Font narrow = make_font(ArtPack{}, "probe", "A", 28, 17, 32, 17, nullptr);  // 14 x 17 = 238
  EXPECT_EQ(boss_name_en(with_suffix, narrow), "BEAMED ARMOR X");
  // Without the suffix this font gives 11 x 18 + 17 = 215, so the name itself stays whole and only
  // the suffix moves down.
  const Font wide = make_font(ArtPack{}, "probe", "A", 28, 18, 32, 17, nullptr);  // 12 x 18 + 2 x 17 = 250
  EXPECT_EQ(boss_name_en(with_suffix, wide), "BEAMED ARMOR\nX");
}

TEST(BossNames, KatakanaLineBreaks) {
  // WITH form past 30 bytes: the weapon moves to a new line; a suffix that
  // would pass 28 bytes on its line goes to the next.
  const Boss with = named(19 + 4, kNone, 7, 18, 6);  // CATASTROPHE
  // On one line the name and weapon would take 16 full-width characters, 32 bytes. The second line
  // with its suffix is 13 characters, 26 bytes, so it needs no further break.
  EXPECT_EQ(boss_name_ja(with), to_sjis("カタストロフィ　ザ\nギガフォース　パーフェクト"));
  const Boss long_suffix = named(13, 12, -1, -1, 17);
  EXPECT_EQ(boss_name_ja(long_suffix), to_sjis("ザ　ディフェンダーアームズ\nエクセレント"));
}

TEST(BossNames, FirstUseOfWordsIsTheArticleForm) {
  Boss boss = new_boss(Plan{});
  std::uint32_t seed = 1;
  choose_boss_name(boss, seed);  // no groups: PURE HEART
  EXPECT_EQ(boss.name.word, 0);
  EXPECT_EQ(boss.name.second, kNone);
  EXPECT_EQ(boss.name.count, -1);
  EXPECT_EQ(boss.names_count, 1);
  EXPECT_EQ(boss_name_en(boss, title_font()), "THE PURE HEART");
  // The article form draws no random number.
  EXPECT_EQ(seed, 1u);
}

TEST(BossNames, ReturningWordsTakeTypeCountAndCyclingVariant) {
  Boss boss = new_boss(Plan{});
  std::uint32_t seed = 1;
  choose_boss_name(boss, seed);
  // With -1 no type is forced, so the lead of 5 over 2 decides. The count becomes twice the
  // leader's 5, and the variant stays -1 because this mix of words, type and count is new.
  boss.forced_type = -1;
  boss.stats = {};
  boss.stats[2] = 5;  // BEAM dominates by 3 or more
  boss.stats[0] = 2;
  choose_boss_name(boss, seed);
  EXPECT_EQ(boss.name.type, 2);
  EXPECT_EQ(boss.name.count, 10);
  EXPECT_EQ(boss.name.variant, -1);
  EXPECT_EQ(boss_name_en(boss, title_font()), "DECA-BEAMED\nPURE HEART");
  // The same again: a first random variant, then +1 each time, 19 wraps to 0.
  std::uint32_t peek = seed;
  choose_boss_name(boss, seed);
  // The draw is repeated here from the seed saved before the call, so the expected variant is
  // worked out separately. A seed of 1, for example, gives 2745024, shifted down 41, and so
  // variant 1.
  const int first = static_cast<int>(((peek * 214013u + 2531011u) >> 16 & 0x7fff) % 20);
  EXPECT_EQ(boss.name.variant, first);
  int v = first;
  for (int i = 0; i < 25; ++i) {
    choose_boss_name(boss, seed);
    v = v + 1 >= 20 ? 0 : v + 1;
    EXPECT_EQ(boss.name.variant, v);
  }
  EXPECT_EQ(boss.names_count, 2);
}

TEST(BossNames, TypeAndCountChoice) {
  struct Case {
    std::array<std::int32_t, 7> stats;
    std::int32_t forced;
    std::int16_t type, count;
  };
  // A dominant or forced type gets twice its own count, so 3 gives 6, and 15 gives 20 rather than
  // 30. Without a lead of 3 the type is 7, and the count in these rows equals the number of types
  // that are not zero: {4, 4, 1} gives 3.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0}, -1, 7, 0},
      {{2, 0, 0, 0, 0, 0, 0}, -1, 7, 1},   // leads by only 2
      {{3, 0, 0, 0, 0, 0, 0}, -1, 0, 6},
      {{4, 4, 1, 0, 0, 0, 0}, -1, 7, 3},   // a tie is no lead
      {{0, 0, 0, 0, 0, 0, 15}, -1, 6, 20}, // count capped
      {{1, 9, 0, 0, 0, 0, 0}, 0, 0, 2},    // the forced type, when present
      {{0, 9, 0, 0, 0, 0, 0}, 3, 1, 18},   // forced type absent: dominant
  };
  for (const Case& c : cases) {
    Boss boss = new_boss(Plan{});
    std::uint32_t seed = 1;
    // This call stores the words, which makes them returning ones in the second call; otherwise
    // the article form would come out and no type would be chosen.
    choose_boss_name(boss, seed);
    std::copy(c.stats.begin(), c.stats.end(), boss.stats.begin());
    boss.forced_type = c.forced;
    choose_boss_name(boss, seed);
    EXPECT_EQ(boss.name.type, c.type);
    EXPECT_EQ(boss.name.count, c.count);
  }
}

TEST(BossNames, WordsFromTheFlankGroups) {
  struct Case {
    std::int16_t g0, p0, g1, p1;
    std::uint8_t prev, word, second;
  };
  // With one side set, the first side fills only second and the other only word. The share matters
  // too: group 1 on the first side gives second 4 at 10 percent but 11 at 70, and group 2 gives 5
  // and 12.
  const Case cases[] = {
      {0, 0, 0, 0, 5, 0, kNone},
      {1, 10, 0, 0, 5, kNone, 4},
      {2, 70, 0, 0, 5, kNone, 12},
      {0, 0, 4, 10, 5, 6, kNone},
      {1, 10, 1, 10, 5, 7, 4},      // same group, both below 65
      {1, 70, 1, 10, 5, 1, 11},
      {2, 10, 4, 80, 5, 10, 5},
      {1, 100, 2, 100, 5, 15, kNone},
      {4, 100, 4, 100, 5, 22, kNone},
      {3, 100, 4, 0, 5, 24, kNone},
      {3, 90, 4, 0, 5, 5, kNone},   // keeps the previous word
      {3, 100, 1, 100, 5, 25, kNone},
      {4, 0, 3, 100, 5, 23, kNone},
      {2, 0, 3, 100, 5, 5, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.g0 << "/" << c.p0 << " " << c.g1 << "/" << c.p1);
    Boss boss = new_boss(Plan{});
    boss.side[0].group = c.g0;
    boss.side[0].percent = c.p0;
    boss.side[1].group = c.g1;
    boss.side[1].percent = c.p1;
    // 5 is the expected word only in the two rows that keep the previous one, so a kept word can't
    // be mistaken for a chosen one.
    boss.name.word = c.prev;
    std::uint32_t seed = 1;
    choose_boss_name(boss, seed);
    EXPECT_EQ(boss.name.word, c.word);
    EXPECT_EQ(boss.name.second, c.second);
  }
}

TEST(BossNames, ThirtyThirdNameIsNotStoredAndGetsEternal) {
  Boss boss = new_boss(Plan{});
  boss.names_count = 32;
  for (int i = 0; i < 32; ++i) boss.names[i] = {static_cast<std::uint16_t>(0x100 + i), -1, -1, -1};
  std::uint32_t seed = 1;
  choose_boss_name(boss, seed);  // PURE HEART, not among the 32
  EXPECT_EQ(boss.names_count, 32);
  // 20 lies outside the 0 to 19 that repeats run through, so counting up can't reach ETERNAL.
  EXPECT_EQ(boss.name.variant, 20);
  EXPECT_EQ(boss_name_en(boss, title_font()), "THE PURE HEART\nETERNAL");
}

TEST(StageResult, TextWithAndWithoutDeadPenalty) {
  Boss boss = new_boss(Plan{});
  // 3725 frames are 62 x 60 + 5, and the text prints the 5 spare frames as they are after the
  // point: 62.05, not 62.08.
  boss.frames = 3725;
  boss.deaths = 2;
  boss.base_points = 123456;
  boss.rapid_destroys = 3;
  boss.rapid_points = 7000;
  boss.chain_destroys = 11;
  boss.chain_points = 45000;
  const std::string tail =
      "  BASE POINT          123456 PTS\n\n"
      "  RAPID DESTROY *3      7000 PTS\n\n"
      "  CHAIN DESTROY *11    45000 PTS\n\n"
      "@@1TOTAL -------------   175456 PTS\n\n";
  const std::string head =
      "@@1STAGE 7                         @@0\n\n"
      "  BATTLE TIME          62.05 SEC\n\n";
  const auto with = stage_result_text(boss, 7, 0, 180);
  EXPECT_EQ(with.text, head + "  DEAD PENALTY  *2     40.00 SEC\n\n" + tail);
  EXPECT_EQ(with.lines, 7);
  EXPECT_EQ(with.number, 32);
  // The penalty, 20 seconds for each death, needs both mode 0 and a limit that isn't zero. Each
  // pair here breaks one of the two, while the 2 deaths stay in the boss.
  for (auto [mode, limit] : {std::pair<std::int16_t, std::int16_t>{1, 180}, {0, 0}}) {
    const auto without = stage_result_text(boss, 7, mode, limit);
    EXPECT_EQ(without.text, head + tail);
    EXPECT_EQ(without.lines, 6);
  }
  boss.frames = 59;
  EXPECT_NE(stage_result_text(boss, 123, 1, 0).text.find("STAGE 123 "), std::string::npos);
  EXPECT_NE(stage_result_text(boss, 123, 1, 0).text.find("TIME           0.59 SEC"), std::string::npos);
}

TEST(StageResult, SummaryNumbers) {
  Plan plan;
  plan.tag_counts = {3, 3, 6, 3, 3, 2};  // d = 3 + 3 + 2 = 8
  Boss boss = new_boss(plan);
  boss.side[0] = {1, 2, 1, 0, 5};  // group set: grown4 counts
  boss.side[1] = {0, 1, 0, 0, 7};  // no group: grown4 left out
  boss.tempo = 300;
  boss.speed = 333;
  boss.reach = 12;
  boss.pressure = 64;
  boss.special_count = 3;
  boss.specials = {0, 4, 2};
  boss.type_level = {100, 0, 300, 0, 500, 0, 0};
  std::array<std::int16_t, 14> out{};
  // Six fixed numbers come first, then one level for each special, which makes 9. The levels
  // follow the order in specials: types 0, 4 and 2 give 100, 500 and 300.
  ASSERT_EQ(boss_stats_summary(boss, out), 9);
  EXPECT_EQ(out[0], 1 * 800 / 8);
  EXPECT_EQ(out[1], 300);
  EXPECT_EQ(out[2], 199);  // 133 * 1.5 toward zero
  EXPECT_EQ(out[3], 8 * 800 / 8);
  EXPECT_EQ(out[4], 12);
  EXPECT_EQ(out[5], 64);
  EXPECT_EQ(out[6], 100);
  EXPECT_EQ(out[7], 500);
  EXPECT_EQ(out[8], 300);
  // A plan with too few tagged parts divides by 1.
  boss.plan.tag_counts = {1, 0, 1, 0, 0, 0};
  boss.speed = 100;
  boss_stats_summary(boss, out);
  EXPECT_EQ(out[3], 6400);
  // speed is measured from 200, so 100 comes out negative: -100 x 1.5.
  EXPECT_EQ(out[2], -150);
}

}  // namespace
}  // namespace qn
