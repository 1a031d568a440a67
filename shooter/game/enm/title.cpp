/*
 * Names the evolving boss and writes the texts and figures shown about it. choose_boss_name turns
 * the flanks' groups and percentages into one or two word codes, and adds a weapon, a count and
 * finally a variant when the same words come up again. The log in boss.names is what tells it that
 * a name was used before, so the result depends on earlier evolutions. The English and Japanese
 * functions turn the stored codes into text and break lines that grow too long. The remaining
 * functions scale the boss's counters for display and lay out the stage result.
 */
#include "shooter/game/enm/title.h"

#include <algorithm>

#include "engine/core/check.h"
#include "shooter/game/enm/boss_rand.h"
#include "shooter/game/text/sjis.h"
#include "shooter/game/text/text.h"

namespace qn {
namespace {

using boss_detail::next_rand;

// One name word in both languages; with_form puts the weapon after the word instead of before it.
struct Word {
  const char* en;
  const char* ja;
  bool with_form;
};

// The trailing blanks of some English words separate them from a second word.
constexpr Word kWords[26] = {
    {"PURE HEART", "ピュアハート", false},
    {"ATTACK ", "アタック", false},
    {"WIDE ", "ワイド", false},
    {"ARMORED ", "アーマード", false},
    {"ATTACKER", "アタッカー", false},
    {"WIDER", "ワイダー", false},
    {"ARMOR", "アーマー", false},
    {"DOUBLE ", "ダブル", false},
    {"BUSTERD ", "バスタード", false},
    {"WING ", "ウイング", false},
    {"TORNADO ", "トルネード", false},
    {"STRIKER", "ストライカー", false},
    {"ARMS", "アームズ", false},
    {"DEFENDER", "ディフェンダー", false},
    {"MURAMASA", "ムラマサ", true},
    {"PHOENIX", "フェニックス", false},
    {"BERSERKER", "バーサーカー", false},
    {"SCORPION", "スコルピオン", false},
    {"ASURA", "アスラ", true},
    {"HEKATONCHEIR", "ヘカトンケイル", false},
    {"BIG MAGNUM", "ビッグマグナム", false},
    {"HAMMER HEAD", "ハンマーヘッド", false},
    {"ISE-ONE", "イセワン", true},
    {"CATASTROPHE", "カタストロフィ", true},
    {"ARMAGEDDON", "アルマゲドン", true},
    {"INFINITY", "インフィニティ", true},
};

// The same text in English and Japanese, kept together so that one index serves both.
struct Pair {
  const char* en;
  const char* ja;
};

// Indexed by the name's count. Doubled counts are even and end at 20, and the count for mixed
// weapons is at most 7, so the odd places from 13 on stay empty.
constexpr Pair kCountPrefix[21] = {
    {"", ""},           {"", ""},         {"TWIN-", "ツイン"},   {"TRI-", "トライ"},   {"TETRA-", "テトラ"},
    {"PENTA-", "ペンタ"}, {"HEXA-", "ヘキサ"}, {"SEVEN-", "セヴン"}, {"OCTA-", "オクタ"},  {"NINE-", "ナイン"},
    {"DECA-", "デカ"},    {"UNDECA-", "ウンデカ"}, {"DODECA-", "ドデカ"}, {"", ""},           {"HECTO-", "ヘクト"},
    {"", ""},           {"MEGA-", "メガ"},    {"", ""},           {"GIGA-", "ギガ"},    {"", ""},
    {"TERA-", "テラ"},
};

// Types 0 to 6 are single weapons; 7 stands for a mix with no clear leader.
constexpr Pair kWeapons[8] = {
    {"VULCAN", "バルカン"}, {"CANNON", "キャノン"}, {"BEAM", "ビーム"},   {"POD", "ポッド"},
    {"SMASH", "スマッシュ"}, {"BOMBER", "ボマー"},   {"NEEDLE", "ニードル"}, {"FORCE", "フォース"},
};

// Variants 0 to 19 are drawn or stepped through; the last entry is kept for names given once the
// log is full.
constexpr Pair kSuffixes[21] = {
    {" CUSTOM", "カスタム"},     {" ZWEI", "ツヴァイ"},       {" OMEGA", "オメガ"},         {" GREAT", "グレート"},
    {" SUPER", "スーパー"},      {" MAXIMUM", "マキシマム"},  {" PERFECT", "パーフェクト"}, {" FULL SIZE", "フルサイズ"},
    {" DEATH", "デス"},          {" X", "エックス"},          {" FINAL", "ファイナル"},     {" RETURNS", "リターンズ"},
    {" HELL", "ヘル"},           {" FANTASY", "ファンタジー"}, {" EXCITE", "エキサイト"},   {" CRAZY", "クレイジー"},
    {" BRAVO", "ブラボー"},      {" EXCELLENT", "エクセレント"}, {" SPECIAL", "スペシャル"}, {" GONZALEZ", "ゴンザレス"},
    {" ETERNAL", "エターナル"},
};

// Codes can also come from a stored name, so the range is checked before the table is read. The
// absent code 0xFF must be handled by the caller.
const Word& word_at(std::uint8_t code) {
  QN_CHECK(code <= 25, "boss name word out of range");
  return kWords[code];
}

std::string words_text(const BossName& n, bool ja) {
  std::string s;
  if (n.word != 0xFF) s += ja ? to_sjis(word_at(n.word).ja) : word_at(n.word).en;
  if (n.second != 0xFF) s += ja ? to_sjis(word_at(n.second).ja) : word_at(n.second).en;
  return s;
}

// Negative count or type leaves that half out, and values past the tables use the last entry. Type
// 0 with count 10 gives DECA-VULCAN.
std::string weapon_text(const BossName& n, bool ja) {
  std::string s;
  if (n.count >= 0) {
    const Pair& p = kCountPrefix[std::min<int>(n.count, 20)];
    s += ja ? to_sjis(p.ja) : p.en;
  }
  if (n.type >= 0) {
    const Pair& p = kWeapons[std::min<int>(n.type, 7)];
    s += ja ? to_sjis(p.ja) : p.en;
  }
  return s;
}

// An absent first word is looked up as word 0, whose with_form is false, so a name with just a
// second word takes the ordinary form.
bool has_with_form(const BossName& n) { return word_at(n.word == 0xFF ? 0 : n.word).with_form; }

bool ends_with(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// "ジ" before a word that starts with a katakana vowel (ァ..オ), else "ザ".
std::string ja_article(const std::string& s) {
  // In Shift-JIS these katakana are the byte 0x83 followed by 0x40 to 0x49. The casts matter
  // because a plain char may be signed and would then never equal 0x83.
  const bool vowel = s.size() > 1 && static_cast<std::uint8_t>(s[0]) == 0x83 &&
                     static_cast<std::uint8_t>(s[1]) >= 0x40 && static_cast<std::uint8_t>(s[1]) <= 0x49;
  return to_sjis(vowel ? "ジ" : "ザ");
}

// The width includes the sign, and zeros go between sign and digits: -5 at width 3 becomes -05.
// Longer numbers are not cut, so they push the rest of the line to the right.
void append_int(std::string& out, std::int64_t v, int width, char align, bool zero = false) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  std::string sign = v < 0 ? "-" : "";
  std::string body;
  if (zero) {
    const int pad = width - static_cast<int>(sign.size() + digits.size());
    body = sign + std::string(pad > 0 ? pad : 0, '0') + digits;
  } else {
    body = sign + digits;
    const int pad = width - static_cast<int>(body.size());
    if (pad > 0) body = align == '<' ? body + std::string(pad, ' ') : std::string(pad, ' ') + body;
  }
  out += body;
}

}  // namespace

// Flank 0 supplies the second word and flank 1 the first, until both are full and share a single
// word. Words not used before are enough for a new name; the weapon is worked out when they
// repeat. The seed advances just when words, weapon and count have all occurred before and no
// variant was drawn yet.
void choose_boss_name(Boss& boss, std::uint32_t& seed) {
  const int g0 = boss.side[0].group, g1 = boss.side[1].group;
  const int p0 = boss.side[0].percent, p1 = boss.side[1].percent;
  const std::uint8_t prev = boss.name.word;
  std::uint8_t word = 0xFF, second = 0xFF;
  // A flank that has moved on to group 3 starts from a new percentage, so the previous word is
  // kept until that is full too. Group 3 is handled first because the later branches know just
  // groups 1, 2 and 4.
  if (g0 == 3) {
    if (g1 == 4) word = p0 >= 100 ? 24 : prev;
    else word = (p0 >= 100 && p1 >= 100) ? 25 : prev;
  } else if (g0 == 0 && g1 == 0) {
    word = 0;
  } else if (g1 == 3) {
    if (g0 == 4) word = p1 >= 100 ? 23 : prev;
    else word = (p0 >= 100 && p1 >= 100) ? 25 : prev;
  } else if (p0 < 100 || p1 < 100) {
    auto by_group = [](int g, std::uint8_t w1, std::uint8_t w2, std::uint8_t w4) -> std::uint8_t {
      return g == 1 ? w1 : g == 2 ? w2 : g == 4 ? w4 : 0xFF;
    };
    // Flank 0 in group 1 at 70 percent gives STRIKER, and flank 1 in group 2 at 80 percent gives
    // WING, together WING STRIKER. Below 65 percent the plainer words are used, and equal groups
    // there become DOUBLE.
    second = p0 < 65 ? by_group(g0, 4, 5, 6) : by_group(g0, 11, 12, 13);
    if (p1 >= 65) word = by_group(g1, 8, 9, 10);
    else if (g1 == 0) word = 0xFF;
    else if (g0 == 0) word = by_group(g1, 4, 5, 6);
    else if (p0 < 65 && g1 == g0) word = 7;
    else word = by_group(g1, 1, 2, 3);
  } else {
    auto idx = [](int g) { return g == 1 ? 0 : g == 2 ? 1 : g == 4 ? 2 : -1; };
    const int a = idx(g0), b = idx(g1);
    // Nine words for the pairs of groups 1, 2 and 4: g0 = 2 and g1 = 4 give 14 + 1 * 3 + 2 = 19.
    word = (a >= 0 && b >= 0) ? static_cast<std::uint8_t>(14 + a * 3 + b) : 0xFF;
  }
  // The same packing as NameEntry::words, so both words are compared at once; an absent word takes
  // part as 0xFF.
  const auto words = static_cast<std::uint16_t>(word + 256 * second);
  const int count_used = std::clamp(boss.names_count, 0, static_cast<int>(kBossNamesMax));

  // Makes the name current and logs it while there is room. With a full log the name is still
  // used, but gets the fixed variant 20 since later repeats could not be recognised.
  auto append = [&](const BossName& n) {
    boss.name = n;
    if (boss.names_count < static_cast<int>(kBossNamesMax) && boss.names_count >= 0) {
      boss.names[boss.names_count] = {words, n.type, n.count, n.variant};
      boss.names_count += 1;
    } else {
      boss.name.variant = 20;
    }
  };

  bool seen = false;
  for (int i = 0; i < count_used && !seen; ++i) seen = boss.names[i].words == words;
  if (!seen) {
    append({word, second, -1, -1, -1});
    return;
  }

  int type, count;
  // A special taken in this evolution names the weapon, provided the boss has parts of that type.
  if (boss.forced_type >= 0 && boss.forced_type < 7 && boss.stats[boss.forced_type] > 0) {
    type = boss.forced_type;
    count = 2 * boss.stats[type];
  } else {
    int best = -1;
    for (int t = 0; t < 7; ++t) {
      if (boss.stats[t] > 0 && (best < 0 || boss.stats[t] > boss.stats[best])) best = t;
    }
    // The leader must be at least 3 ahead of each other type. Counts 5 and 2 give type 0 with
    // count 10; counts 5 and 3 give the mixed type 7 with count 2, the number of types present.
    // Equal leaders cannot pass, so which of them is best does not matter.
    bool dominant = best >= 0;
    for (int t = 0; t < 7 && dominant; ++t) {
      if (t != best && std::int64_t{boss.stats[best]} - boss.stats[t] < 3) dominant = false;
    }
    if (dominant) {
      type = best;
      count = 2 * boss.stats[best];
    } else {
      type = 7;
      count = 0;
      for (int t = 0; t < 7; ++t) count += boss.stats[t] > 0 ? 1 : 0;
    }
  }
  count = std::min(count, 20);

  for (int i = 0; i < count_used; ++i) {
    NameEntry& e = boss.names[i];
    if (e.words == words && e.type == type && e.count == count) {
      // The first repeat draws a variant from 20, and later ones step on from it, with 19 followed
      // by 0. It is stored in the log entry, so the next repeat continues from there.
      if (e.variant < 0) e.variant = static_cast<std::int16_t>(next_rand(seed) % 20);
      else e.variant = static_cast<std::int16_t>(e.variant + 1 >= 20 ? 0 : e.variant + 1);
      boss.name = {word, second, static_cast<std::int16_t>(type), static_cast<std::int16_t>(count), e.variant};
      return;
    }
  }
  append({word, second, static_cast<std::int16_t>(type), static_cast<std::int16_t>(count), -1});
}

// Builds the name in one line and breaks it when the measured width reaches 240. A negative count
// marks a name without a weapon, which gets THE instead.
std::string boss_name_en(const Boss& boss, const Font& font) {
  const auto measure = [&font](const std::string& t) { return measure_text(font, t).width; };
  const BossName& n = boss.name;
  const std::string words = words_text(n, false);
  const std::string weapon = weapon_text(n, false);
  std::string text;
  if (n.count < 0) {
    text = "THE " + words;
  } else if (has_with_form(n)) {
    text = words + " WITH " + weapon + "S";
    if (measure(text) >= 240.0f) text = words + "\nWITH " + weapon + "S";
  } else {
    // The weapon becomes a participle: FORCE gives FORCED, VULCAN gives VULCANED.
    const std::string head = weapon + (ends_with(weapon, "E") ? "D" : "ED");
    text = head + " " + words;
    if (measure(text) >= 240.0f) text = head + "\n" + words;
  }
  if (n.variant >= 0) {
    const std::string suffix = kSuffixes[std::min<int>(n.variant, 20)].en;
    const std::string joined = text + suffix;
    // On a new line the suffix drops the blank it starts with.
    text = measure(joined) >= 240.0f ? text + "\n" + suffix.substr(1) : joined;
  }
  return text;
}

// Here line counts Shift-JIS bytes on the current line, two for each full-width character, in
// place of a measured width. After a break it restarts with the part that follows, so the suffix
// is tested against the last line.
std::string boss_name_ja(const Boss& boss) {
  const BossName& n = boss.name;
  const std::string words = words_text(n, true);
  const std::string weapon = weapon_text(n, true);
  const std::string sep = to_sjis("　");
  std::string text;
  std::size_t line;
  if (n.count < 0) {
    text = ja_article(words) + sep + words;
    // The 4 bytes are the article and the separator.
    line = words.size() + 4;
  } else if (!has_with_form(n)) {
    const std::string connector = n.type >= 7 ? to_sjis("ド") : std::string();
    text = weapon + connector;
    line = words.size() + weapon.size() + connector.size();
    if (line > 30) {
      text += "\n";
      line = words.size();
    }
    text += words;
  } else {
    text = words + sep + ja_article(weapon);
    // Two separators and the article take 6 bytes, and the second separator gives way to the line
    // break when one is needed.
    line = words.size() + weapon.size() + 6;
    if (line > 30) {
      text += "\n";
      line = weapon.size();
    } else {
      text += sep;
    }
    text += weapon;
  }
  if (n.variant >= 0) {
    const std::string suffix = to_sjis(kSuffixes[std::min<int>(n.variant, 20)].ja);
    // The limit is 28 rather than 30 because the separator would add 2 bytes.
    text += line + suffix.size() > 28 ? std::string("\n") : sep;
    text += suffix;
  }
  return text;
}

// Fills six fixed figures and then one level per special weapon, in the order they were taken. It
// returns how many entries are set; the rest of out is left as it was.
int boss_stats_summary(const Boss& boss, std::array<std::int16_t, 14>& out) {
  const auto& tc = boss.plan.tag_counts;
  std::int64_t d = std::int64_t{tc[0]} + tc[1] + tc[5];
  // Keeps the divisor above zero for a plan without such parts.
  if (d < 2) d = 1;
  auto flank = [&](const BossSide& s) {
    // Before a group is chosen grown4 is progress towards group 4 and is left out. With d = 40 and
    // 20 parts grown the figure is 400.
    const std::int64_t n = std::int64_t{s.grown1} + s.grown2 + (s.group != 0 ? s.grown4 : 0);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n * 800 / d));
  };
  out[0] = flank(boss.side[1]);
  out[1] = boss.tempo;
  // Speed 200 shows as 0 and the cap of 1200 as 1500.
  out[2] = static_cast<std::int16_t>(static_cast<std::int32_t>((boss.speed - 200) * 1.5));
  out[3] = flank(boss.side[0]);
  out[4] = boss.reach;
  out[5] = boss.pressure;
  // Up to 8 levels after the six figures just fit the 14 entries of out.
  QN_CHECK(boss.special_count >= 0 && boss.special_count <= 8, "special count out of range");
  for (int k = 0; k < boss.special_count; ++k) {
    const int t = boss.specials[k];
    QN_CHECK(t < 7, "special type out of range");
    out[6 + k] = boss.type_level[t];
  }
  return 6 + boss.special_count;
}

// Lays out the result in fixed columns, so the blanks in the texts and the number widths belong
// together. The count in lines covers the printed rows, not the blank ones between them.
StageResultText stage_result_text(const Boss& boss, std::int32_t stage, std::int16_t mode,
                                  std::int16_t time_limit) {
  StageResultText r;
  std::string& t = r.text;
  t += "@@1STAGE ";
  append_int(t, stage, 3, '<');
  t += "                       @@0\n\n";
  t += "  BATTLE TIME         ";
  append_int(t, boss.frames / 60, 3, '>');
  t += ".";
  // The digits after the point are leftover frames, 0 to 59: 3725 frames show as 62.05.
  append_int(t, boss.frames % 60, 2, '>', true);
  t += " SEC\n\n";
  const bool penalty = mode == 0 && time_limit > 0;
  if (penalty) {
    t += "  DEAD PENALTY  *";
    append_int(t, boss.deaths, 2, '<');
    t += "   ";
    // Widened before multiplying so that a large death count cannot overflow; 3 deaths show as
    // 60.00 seconds.
    append_int(t, std::int64_t{boss.deaths} * 20, 3, '>');
    t += ".00 SEC\n\n";
  }
  t += "  BASE POINT        ";
  append_int(t, boss.base_points, 8, '>');
  t += " PTS\n\n  RAPID DESTROY *";
  append_int(t, boss.rapid_destroys, 2, '<');
  t += " ";
  append_int(t, boss.rapid_points, 8, '>');
  t += " PTS\n\n  CHAIN DESTROY *";
  append_int(t, boss.chain_destroys, 2, '<');
  t += " ";
  append_int(t, boss.chain_points, 8, '>');
  t += " PTS\n\n@@1TOTAL ------------- ";
  // The three counters can each reach the i32 limit, so the sum is made in 64 bits.
  append_int(t, std::int64_t{boss.base_points} + boss.rapid_points + boss.chain_points, 8, '>');
  t += " PTS\n\n";
  r.number = 32;
  r.lines = penalty ? 7 : 6;
  return r;
}

}  // namespace qn
