#pragma once
// Placeholder until its module lands; the owning module replaces this file.
namespace qn {
struct AssetSet {};
}  // namespace qn
