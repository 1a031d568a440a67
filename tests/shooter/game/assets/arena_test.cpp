#include <gtest/gtest.h>

#include <map>

#include "engine/core/result.h"
#include "shooter/game/assets/arena.h"

namespace qn {
namespace {

// A settings store of the shape the arena code uses.
struct FakeStore {
  std::map<std::string, std::string> values;
  bool fail_save = false;
  int saves = 0;
};
std::optional<std::string> settings_get(const FakeStore& s, const std::string& key) {
  const auto it = s.values.find(key);
  if (it == s.values.end()) return std::nullopt;
  return it->second;
}
void settings_set_str(FakeStore& s, const std::string& key, const std::string& value) { s.values[key] = value; }
Status settings_save(FakeStore& s) {
  ++s.saves;
  if (s.fail_save) return make_error("Read-only file system");
  return {};
}

TEST(ReadArena, OnlyTwoLettersThatFoldToHd) {
  const std::pair<std::optional<std::string>, std::uint8_t> cases[] = {
      {"hd", 1}, {"HD", 1}, {"Hd", 1}, {"hD", 1}, {"hd ", 0}, {"h d", 0},
      {"", 0},   {"classic", 0}, {"1", 0}, {std::nullopt, 0},
  };
  for (const auto& [value, want] : cases) {
    FakeStore store;
    if (value) store.values["game.arena"] = *value;
    std::uint8_t flag = 7;
    EXPECT_EQ(read_arena_from(store, flag), want) << value.value_or("(none)");
    EXPECT_EQ(flag, want);
  }
}

TEST(SaveArena, WritesTheWordAndWarnsOnFailure) {
  FakeStore store;
  save_arena_to(store, 0);
  EXPECT_EQ(store.values["game.arena"], "classic");
  save_arena_to(store, 1);
  EXPECT_EQ(store.values["game.arena"], "hd");
  EXPECT_EQ(store.saves, 2);

  store.fail_save = true;
  ::testing::internal::CaptureStderr();
  save_arena_to(store, 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[warn] cannot save qn-vode.ini: Read-only file system\n");
  EXPECT_EQ(store.values["game.arena"], "classic");  // kept in memory
}

}  // namespace
}  // namespace qn
