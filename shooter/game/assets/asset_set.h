#pragma once
// The older game's data as the game uses it: the member directory, the six
// sheet tables, the sound effects and the background music.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/audio/pending_sound.h"
#include "engine/audio/sound.h"
#include "engine/core/result.h"
#include "shooter/data/pack.h"
#include "shooter/game/assets/pat.h"

namespace qn {

struct AssetSet {
  std::optional<Music> music;
  AssetSources sources;                // exactly one: the data.bin pack
  std::vector<PatTable> sheets;        // sys0, enm0, add0, etc0, etc1, etc2
  std::vector<std::optional<Sound>> sounds;  // 32 slots
  // The genuine data file's effects, decoded when first played (32 slots).
  PendingSounds pending_sounds;
};

inline constexpr std::array<std::string_view, 6> kSheetNames = {"sys0", "enm0", "add0",
                                                               "etc0", "etc1", "etc2"};
inline constexpr std::size_t kSoundSlots = 32;

struct SoundFile {
  std::uint64_t slot;
  std::string_view member;
};

// The 25 sound effects; slots 9, 11, 15, 23 and 29-31 stay empty.
inline constexpr std::array<SoundFile, 25> sound_files = {{
    {0, "bomb_1.ogg"},    {1, "bomb_2.ogg"},   {2, "bomb_3.ogg"},   {3, "bomb_4.ogg"},
    {4, "bomb_pre.ogg"},  {5, "bomb_all.ogg"}, {6, "bomb_me.ogg"},  {7, "damage.ogg"},
    {8, "nodamage.ogg"},  {10, "warning.ogg"}, {12, "switch.ogg"},  {13, "wep0.ogg"},
    {14, "wep1.ogg"},     {16, "fire_me.ogg"}, {17, "fire_bl.ogg"}, {18, "fire_cn.ogg"},
    {19, "fire_ls1.ogg"}, {20, "fire_ls2.ogg"}, {21, "fire_ls3.ogg"}, {22, "fire_ms.ogg"},
    {24, "barrier.ogg"},  {25, "boost1.ogg"},  {26, "boost2.ogg"},  {27, "trans1.ogg"},
    {28, "trans2.ogg"},
}};

Result<AssetSet> load_from_data_bin(const std::filesystem::path& path, const std::filesystem::path& music_folder);
Result<AssetSet> load_from_zip(const std::filesystem::path& path, const std::filesystem::path& music_folder);
Result<AssetSet> build_asset_set(Pack pack, std::optional<Music> music);

}  // namespace qn
