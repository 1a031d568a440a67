#pragma once
// Shared helpers of the fuzz entries and the two battle targets.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace qn::fuzz {

// A folder of this process, made on first use and removed at exit.
const std::filesystem::path& scratch_dir();
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A battle on the stand-in data with a crafted boss plan.
void battle_plan(const std::uint8_t* data, std::size_t size);
// A crafted stage record played in a battle.
void battle_replay(const std::uint8_t* data, std::size_t size);

}  // namespace qn::fuzz
