// new_game_state over real data files: the stand-in data set and a data set
// with a broken boss plan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shooter/data/pack.h"
#include "shooter/game/task/fade_task.h"
#include "shooter/game/task/game_state.h"
#include "tests/support/test_dirs.h"

namespace qn {
namespace {

std::filesystem::path standin_data_bin() {
  return test::build_dir() / "standin" / "data.bin";
}

// A source with one member.
class OneMember final : public AssetSource {
 public:
  OneMember(std::string name, std::vector<std::uint8_t> bytes)
      : name_(std::move(name)), bytes_(std::move(bytes)) {}
  std::optional<ByteView> get(std::string_view name) const override {
    if (name != name_) return std::nullopt;
    return ByteView(bytes_);
  }
  std::vector<std::string> names() const override { return {name_}; }

 private:
  std::string name_;
  std::vector<std::uint8_t> bytes_;
};

TEST(NewGameStateFromData, StandinDataGivesThePlanTheBossAndTheSheets) {
  Result<AssetSet> assets = load_from_data_bin(standin_data_bin(), standin_data_bin().parent_path());
  ASSERT_TRUE(assets.ok()) << assets.error();
  auto s = new_game_state(Art{}, *assets, kGameVoices);
  EXPECT_FALSE(s->boss.plan.parts.empty());
  EXPECT_EQ(s->sheet_sprites.rows.size(), 6u);
  EXPECT_NE(s->seed, 1u);  // building the first boss draws from the generator
  EXPECT_EQ(s->sounds.size(), 32u);
  // The stand-in is the accepted data file, so its effects may wait
  // undecoded; the first play must still sound.
  play_se(*s, 0);
  EXPECT_TRUE(s->sounds[0].has_value());
  EXPECT_TRUE(s->audio.snapshot().voices[0].playing());
  ASSERT_EQ(s->tasks[1].items.size(), 1u);
  EXPECT_EQ(s->tasks[1].items[0].task->type_id(), kFadeTaskType);

  // Same data, same seed: the same boss.
  auto again = new_game_state(Art{}, *assets, kGameVoices);
  EXPECT_EQ(again->seed, s->seed);
}

TEST(NewGameStateFromData, BrokenOrMissingPlanGivesAnEmptyPlan) {
  const std::vector<std::vector<std::uint8_t>> bad_members = {{}, {1, 2, 3}};
  for (const auto& bytes : bad_members) {
    AssetSet assets;
    assets.sources.push_back(std::make_unique<OneMember>("plan.dat", bytes));
    auto s = new_game_state(Art{}, assets, kGameVoices);
    EXPECT_TRUE(s->boss.plan.parts.empty());
    EXPECT_TRUE(s->boss.plan.pieces.empty());
  }
  AssetSet none;
  auto s = new_game_state(Art{}, none, kGameVoices);
  EXPECT_TRUE(s->boss.plan.parts.empty());
}

}  // namespace
}  // namespace qn
