/*
 * Builds data.bin images in memory, spoils chosen members and checks which asset set or error text
 * comes out. The first tests go through build(), which skips the file system; the Loaders tests
 * write real files to a temporary tree and cover the loose data.bin, the archive and the search
 * for music. Sheets are checked before sounds, and within each group the first failure in list
 * order decides the message. Music files differ in their sample rate, which tells the tests which
 * one was picked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shooter/game/assets/asset_set.h"
#include "tools/standin/lib/sounds.h"
#include "tools/standin/lib/standin.h"
#include "tools/standin/lib/writers.h"
#include "tests/support/test_dirs.h"

namespace qn {
namespace {

namespace fs = std::filesystem;
using standin::Bytes;
using standin::Member;

// Encoded once on the first call and shared by every sound member, since members() runs anew for
// each case.
const Bytes& tiny_ogg() {
  static const Bytes ogg = standin::encode_ogg(std::vector<float>(441, 0.25f), 44100, 9);
  return ogg;
}

// Every member the asset set needs; tests drop or spoil some.
std::vector<Member> members() {
  std::vector<Member> m;
  for (std::string_view s : kSheetNames)
    m.push_back({std::string(s) + ".pat", standin::write_pat(1, {standin::PatRow{1, {0, 0, 8, 8}, {}, 16, 16}})});
  for (const SoundFile& f : sound_files) m.push_back({std::string(f.member), tiny_ogg()});
  return m;
}

// Takes the list by value, so the caller's copy stays whole. A name that matches nothing removes
// nothing, and the case would then report "(loaded)".
std::vector<Member> without(std::vector<Member> m, std::initializer_list<std::string_view> names) {
  std::erase_if(m, [&](const Member& x) { return std::find(names.begin(), names.end(), x.name) != names.end(); });
  return m;
}

// The data is moved into the matching member, so names must be unique in the list; a second match
// would receive an emptied buffer.
std::vector<Member> replaced(std::vector<Member> m, std::string_view name, Bytes data) {
  for (Member& x : m)
    if (x.name == name) x.data = std::move(data);
  return m;
}

// Writes the members out and reads the directory back, so the set is built from a parsed pack as
// in a real load. The nullopt means no music.
Result<AssetSet> build(const std::vector<Member>& m) {
  auto pack = read_data_bin_directory(standin::write_data_bin(m));
  EXPECT_TRUE(pack.ok());
  return build_asset_set(std::move(pack).value(), std::nullopt);
}

// Success becomes the text "(loaded)", so a case that should fail but loads gives a readable
// mismatch and does not touch an absent error.
std::string error_of(const Result<AssetSet>& r) { return r.ok() ? std::string("(loaded)") : r.error(); }

TEST(BuildAssetSet, CompleteSet) {
  auto set = build(members());
  ASSERT_TRUE(set.ok()) << set.error();
  ASSERT_EQ(set->sheets.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(set->sheets[i].name, kSheetNames[i]);
  EXPECT_EQ(set->sheets[0].entries.size(), 2u);
  ASSERT_EQ(set->sounds.size(), 32u);
  for (std::size_t slot = 0; slot < 32; ++slot) {
    const bool listed = std::any_of(sound_files.begin(), sound_files.end(),
                                    [&](const SoundFile& f) { return f.slot == slot; });
    // Slots that no sound file names must stay empty, so gaps keep their place and slot numbers
    // remain valid as indexes.
    EXPECT_EQ(set->sounds[slot].has_value(), listed) << slot;
  }
  ASSERT_EQ(set->sources.size(), 1u);
  EXPECT_TRUE(find_asset(set->sources, "wep0.ogg").has_value());
  EXPECT_FALSE(set->music.has_value());
}

TEST(BuildAssetSet, ErrorTexts) {
  struct Case {
    const char* what;
    std::vector<Member> members;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"sheet missing", without(members(), {"etc1.pat"}), "etc1.patがみつかりません."},
      {"sheet and sound missing", without(members(), {"etc1.pat", "barrier.ogg"}), "etc1.patがみつかりません."},
      {"first missing sheet wins", without(members(), {"etc2.pat", "enm0.pat"}), "enm0.patがみつかりません."},
      {"sound missing", without(members(), {"barrier.ogg"}), "barrier.ogg が見つかりません"},
      // The sounds decode side by side; the first in the list still wins.
      {"first failing sound wins", without(replaced(members(), "trans2.ogg", Bytes(50, 'x')), {"bomb_1.ogg"}),
       "bomb_1.ogg が見つかりません"},
      {"sheet cut", replaced(members(), "enm0.pat", Bytes(7, 0)), "enm0.pat is malformed"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(build(c.members)), c.error) << c.what;

  // The text after the member name comes from the decoder, so only the prefix and the presence of
  // some detail are checked.
  const std::string bad = error_of(build(replaced(members(), "damage.ogg", Bytes(50, 'x'))));
  EXPECT_TRUE(bad.starts_with("damage.ogg: ")) << bad;
  EXPECT_GT(bad.size(), std::string("damage.ogg: ").size());
}

// Gives each test a fresh tree with "home", the folder searched first for music, and "data", which
// holds the game files, and deletes it afterwards.
class Loaders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "qn-assets-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir = t;
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "data");
  }
  void TearDown() override { fs::remove_all(dir); }
  static void put(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  // Makes the smallest useful WAV: one channel of 8-bit PCM with a single sample at 128, the
  // midpoint of unsigned samples and so silence. The RIFF size stays 0, so the loader must not
  // rely on it.
  static Bytes wav(std::uint32_t rate) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    standin::put32(b, 16);
    standin::put16(b, 1);
    standin::put16(b, 1);
    standin::put32(b, rate);
    // Bytes per second equal the sample rate because one frame is a single byte.
    standin::put32(b, rate);
    standin::put16(b, 1);
    standin::put16(b, 8);
    b.insert(b.end(), {'d', 'a', 't', 'a', 1, 0, 0, 0, 128});
    return b;
  }
  // Returns 0 when there is no music, a rate that none of the test files uses.
  static std::uint32_t music_rate(const AssetSet& s) {
    return s.music ? std::get<Sound>(s.music->content).sample_rate : 0;
  }
  fs::path dir;
};

TEST_F(Loaders, LooseFileMusicFromHomeThenBesideTheFile) {
  const fs::path data = dir / "data" / "data.bin";
  put(data, standin::write_data_bin(members()));
  put(dir / "data" / "bgm.wav", wav(8000));
  auto beside = load_from_data_bin(data, dir / "home");
  ASSERT_TRUE(beside.ok()) << beside.error();
  EXPECT_EQ(music_rate(*beside), 8000u);
  // Both files exist from here on, so 11025 proves that the home folder goes before the folder of
  // data.bin.
  put(dir / "home" / "bgm.wav", wav(11025));
  auto home = load_from_data_bin(data, dir / "home");
  ASSERT_TRUE(home.ok()) << home.error();
  EXPECT_EQ(music_rate(*home), 11025u);
}

TEST_F(Loaders, LooseFileErrors) {
  const fs::path missing = dir / "data" / "data.bin";
  EXPECT_EQ(error_of(load_from_data_bin(missing, dir / "home")),
            "data.bin がオープンできません (cannot open " + missing.string() + ": No such file or directory)");
  put(missing, Bytes(7, 0));
  EXPECT_EQ(error_of(load_from_data_bin(missing, dir / "home")), "data.bin がオープンできません (data.bin is truncated)");
  // The pack opens this time, so the sheet's own message comes through without the "data.bin"
  // wrapper.
  put(missing, standin::write_data_bin(without(members(), {"sys0.pat"})));
  EXPECT_EQ(error_of(load_from_data_bin(missing, dir / "home")), "sys0.patがみつかりません.");
}

TEST_F(Loaders, ArchiveErrorsAndNoMusicBesideIt) {
  const fs::path zip = dir / "data" / "qn108.zip";
  EXPECT_EQ(error_of(load_from_zip(zip, dir / "home")), zip.string() + ": No such file or directory");
  // A data.bin that is not the accepted one fails before its directory is read.
  put(zip, standin::write_zip({standin::zip_deflated("data.bin", standin::write_data_bin(members()))}));
  // The packed data.bin holds a full set of members, so the refusal comes from the check of the
  // accepted data and not from something missing.
  EXPECT_EQ(error_of(load_from_zip(zip, dir / "home")), zip.string() + ": NOT THE VERSION 1.08 DATA");

  // Uses the archive from the build directory, which must have been built before this test runs.
  const fs::path standin_zip = test::build_dir() / "standin" / "qn108.zip";
  fs::copy_file(standin_zip, zip, fs::copy_options::overwrite_existing);
  put(dir / "data" / "bgm.wav", wav(8000));
  auto set = load_from_zip(zip, dir / "home");
  ASSERT_TRUE(set.ok()) << set.error();
  // A bgm.wav beside the archive is ignored, unlike one beside a loose data.bin; the home folder
  // below still counts.
  EXPECT_FALSE(set->music.has_value());
  put(dir / "home" / "bgm.wav", wav(11025));
  set = load_from_zip(zip, dir / "home");
  ASSERT_TRUE(set.ok()) << set.error();
  EXPECT_EQ(music_rate(*set), 11025u);
}

}  // namespace
}  // namespace qn
