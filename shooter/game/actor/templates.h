#pragma once
// Placeholder until its module lands; the owning module replaces this file.
namespace qn {
// Spawn templates, effect descriptions and the player area kept in the game state.
struct SpawnState {};
}  // namespace qn
