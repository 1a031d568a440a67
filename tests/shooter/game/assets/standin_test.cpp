#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "shooter/art/art.h"
#include "shooter/data_import/data_file.h"
#include "shooter/game/assets/pat_sprites.h"
#include "shooter/game/assets/asset_set.h"
#include "standin/identity.h"
#include "tests/support/test_dirs.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

using qn::test::build_dir;

std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path fresh_dir(const char* tag) {
  std::string t = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
  EXPECT_NE(::mkdtemp(t.data()), nullptr);
  return t;
}

std::string run(const std::string& cmd) {
  std::string out;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (f == nullptr) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) out += buf;
  EXPECT_EQ(::pclose(f), 0) << cmd;
  return out;
}

std::set<int> range(int a, int b) {
  std::set<int> s;
  for (int i = a; i <= b; ++i) s.insert(i);
  return s;
}
std::set<int> join(std::initializer_list<std::set<int>> parts) {
  std::set<int> s;
  for (const auto& p : parts) s.insert(p.begin(), p.end());
  return s;
}

// What the battle, the screens and the title use of each sheet, and which
// of those paint a hit box that play depends on.
struct SheetNeeds {
  std::set<int> rows;
  std::set<int> boxes;
  std::set<int> empty;  // hit-box-only patterns
};

const SheetNeeds kNeeds[6] = {
    {join({{1, 2, 8}, range(16, 28), {32}, range(48, 54), {64, 65, 66, 67, 72, 73}}),
     join({{1, 32}, range(48, 54), {67, 72}}),
     {}},
    {{1, 65}, {1, 65}, {65}},
    {join({{1, 8, 9, 16}, range(17, 20), {24, 25, 27, 28}}), range(17, 20), {}},
    {{1, 2}, {}, {}},
    {{1}, {}, {}},
    {{1, 2}, {}, {}},
};

// A build for the genuine file accepts no stand-in archive.
bool identity_is_standin() {
  const DataIdentity id = data_bin_identity();
  return id.size == QN_STANDIN_SIZE && id.crc == QN_STANDIN_CRC;
}

void check_set(const AssetSet& set) {
  ASSERT_EQ(set.sheets.size(), 6u);
  for (std::size_t s = 0; s < 6; ++s) {
    const PatTable& t = set.sheets[s];
    EXPECT_EQ(t.name, kSheetNames[s]);
    for (int p : kNeeds[s].rows) {
      ASSERT_LT(static_cast<std::size_t>(p), t.entries.size()) << t.name << " " << p;
      const PatEntry& e = t.entries[p];
      EXPECT_EQ(e.present, 1u) << t.name << " " << p;
      const bool empty = e.rect[2] == 0 && e.rect[3] == 0;
      EXPECT_EQ(empty, kNeeds[s].empty.count(p) == 1) << t.name << " " << p;
      if (kNeeds[s].boxes.count(p)) {
        // Boxes are painted in 8-unit steps: a half below 4 paints nothing.
        EXPECT_GE(e.half_w, 4) << t.name << " " << p;
        EXPECT_GE(e.half_h, 4) << t.name << " " << p;
      }
    }
  }
  const auto plan = find_asset(set.sources, "plan.dat");
  ASSERT_TRUE(plan.has_value());
  EXPECT_FALSE(plan->empty());
  // The stand-in is the accepted data file: its effects wait undecoded and
  // must decode when first played.
  std::vector<std::optional<Sound>> decoded = set.sounds;
  PendingSounds pending = set.pending_sounds;
  for (std::size_t slot = 0; slot < decoded.size(); ++slot) {
    if (identity_is_standin()) {
      EXPECT_FALSE(decoded[slot].has_value()) << slot;
    }
    decode_pending_sound(decoded, pending, slot);
  }
  int sounds = 0;
  for (const auto& s : decoded)
    if (s) {
      ++sounds;
      EXPECT_GT(s->frames(), 1000u);
      EXPECT_EQ(s->group, 0);
    }
  EXPECT_EQ(sounds, 25);
}

TEST(Standin, BothFilesLoadWithEverySheetAndSound) {
  const fs::path dir = build_dir() / "standin";
  const fs::path empty_home = fresh_dir("qn-standin-no-music");
  auto loose = load_from_data_bin(dir / "data.bin", empty_home);
  ASSERT_TRUE(loose.ok()) << loose.error();
  check_set(*loose);
  if (!identity_is_standin()) GTEST_SKIP() << "built for another data.bin";
  auto zip = load_from_zip(dir / "qn108.zip", empty_home);
  ASSERT_TRUE(zip.ok()) << zip.error();
  check_set(*zip);
  fs::remove_all(empty_home);
}

TEST(Standin, ToolIsRepeatableAndItsIdentityIsTheDefault) {
  const fs::path tool = build_dir() / "tools" / "qn-standin";
  // Into folders that do not exist yet: the tool makes them.
  const fs::path base = fresh_dir("qn-standin");
  const fs::path a = base / "a", b = base / "b";
  run(tool.string() + " " + a.string());
  run(tool.string() + " " + b.string());
  // The stand-in music lies beside data.bin, never inside it.
  for (const char* f : {"data.bin", "qn108.zip", "bgm.seq", "bgm_intro.ogg", "bgm_theme_a.ogg", "bgm_theme_b.ogg"}) {
    const auto first = read_all(a / f);
    ASSERT_FALSE(first.empty()) << f;
    EXPECT_EQ(first, read_all(b / f)) << f;
  }
  // The identity recorded by the build is the one qn-datainfo measures.
  char want[128];
  std::snprintf(want, sizeof want, "-DQN_DATA_BIN_SIZE=%llu -DQN_DATA_BIN_CRC=0x%08x\n",
                static_cast<unsigned long long>(QN_STANDIN_SIZE), static_cast<unsigned>(QN_STANDIN_CRC));
  const std::string datainfo = (build_dir() / "tools" / "qn-datainfo").string();
  EXPECT_EQ(run(datainfo + " " + (a / "data.bin").string()), want);
  EXPECT_EQ(run(datainfo + " " + (a / "qn108.zip").string() + " 2>/dev/null"), want);  // the member inside
  if (identity_is_standin()) {
    EXPECT_TRUE(check_data_bin(read_all(a / "data.bin")));
  }
  fs::remove_all(base);
}

// Every pattern of the stand-in tables that has a picture is drawn by a
// sprite of the built-in pack (the two logo halves through etc2_logo).
TEST(Standin, EveryDrawnPatternHasItsSprite) {
  auto set = load_from_data_bin(build_dir() / "standin" / "data.bin", fs::temp_directory_path());
  ASSERT_TRUE(set.ok()) << set.error();
  const Art art = load_art();
  const PatSprites sprites = map_sheet_sprites(set->sheets, art.pack);
  int drawn = 0;
  for (std::size_t r = 0; r < sprites.rows.size(); ++r) {
    for (std::size_t p = 0; p < sprites.rows[r].size(); ++p) {
      const PatSprite& s = sprites.rows[r][p];
      if (s.found == -1 || s.empty) continue;
      ++drawn;
      EXPECT_EQ(s.found, 1) << pattern_sprite_name(kSheetNames[r], static_cast<std::uint32_t>(p));
      if (s.special) {
        EXPECT_EQ(sprite_name_of(art.pack, s.sprite), "etc2_logo");
      } else {
        EXPECT_EQ(sprite_name_of(art.pack, s.sprite), pattern_sprite_name(kSheetNames[r], static_cast<std::uint32_t>(p)));
      }
    }
  }
  EXPECT_GT(drawn, 60);
  const PatSprite* left = find_pat(sprites, 5, 1);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->overlay_found, 1u);
}

}  // namespace
}  // namespace qn
