/*
 * Checks how the arena choice is read from and written to the settings store, where only "hd" in
 * either case selects 1, and that a failed save costs a warning but not the choice in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shooter/game/assets/arena.h"
#include "shooter/game/settings/settings.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

TEST(ReadArena, OnlyTwoLettersThatFoldToHd) {
  const std::pair<std::optional<std::string>, std::uint8_t> cases[] = {
      {"hd", 1}, {"HD", 1}, {"Hd", 1}, {"hD", 1}, {"hd ", 0}, {"h d", 0},
      {"", 0},   {"classic", 0}, {"1", 0}, {std::nullopt, 0},
  };
  for (const auto& [value, want] : cases) {
    Settings store;
    if (value) store.key_values["game.arena"] = *value;
    // Starting from 7, a value outside the results, shows that the flag is written even when the
    // key is absent.
    std::uint8_t flag = 7;
    EXPECT_EQ(read_arena_from(store, flag), want) << value.value_or("(none)");
    EXPECT_EQ(flag, want);
  }
}

TEST(SaveArena, WritesTheWordAndWarnsOncePerFailedSave) {
  std::string t = (fs::temp_directory_path() / "qn-arena-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so it needs the string's own writable buffer.
  ASSERT_NE(::mkdtemp(t.data()), nullptr);
  const fs::path dir = t;
  Settings store;
  store.path = dir / "qn-vode.ini";
  save_arena_to(store, 0);
  EXPECT_EQ(settings_get(store, "game.arena"), "classic");
  // Reloading from disk proves that the file was written and not just the store.
  EXPECT_EQ(settings_get(settings_load(dir / "qn-vode.ini"), "game.arena"), "classic");
  save_arena_to(store, 1);
  EXPECT_EQ(settings_get(settings_load(dir / "qn-vode.ini"), "game.arena"), "hd");

  // A path below a regular file cannot be written, not even by root.
  std::ofstream(dir / "file") << "x";
  store.path = dir / "file" / "qn-vode.ini";
  ::testing::internal::CaptureStderr();
  save_arena_to(store, 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("[warn] cannot save qn-vode.ini: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // The store held "hd" before this call, so "classic" shows that the new value was set although
  // the write failed.
  EXPECT_EQ(settings_get(store, "game.arena"), "classic");  // kept in memory
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qn
