#pragma once
// The data.bin member directory and the asset sources built on it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/result.h"

namespace qn {

using ByteView = std::span<const std::uint8_t>;

// Where named members come from; the game searches its sources last first.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual std::optional<ByteView> get(std::string_view name) const = 0;
  virtual std::vector<std::string> names() const = 0;
};

using AssetSources = std::vector<std::unique_ptr<AssetSource>>;

struct PackMember {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class Pack final : public AssetSource {
 public:
  Pack(std::vector<std::uint8_t> bytes,
       std::unordered_map<std::string, PackMember, StringHash, std::equal_to<>> members)
      : bytes_(std::move(bytes)), members_(std::move(members)) {}

  std::optional<ByteView> get(std::string_view name) const override;
  std::vector<std::string> names() const override;

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const std::unordered_map<std::string, PackMember, StringHash, std::equal_to<>>& members() const {
    return members_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::unordered_map<std::string, PackMember, StringHash, std::equal_to<>> members_;
};

// Reads the directory of a whole data.bin; the pack keeps the bytes.
Result<Pack> read_data_bin_directory(std::vector<std::uint8_t> bytes);

std::optional<ByteView> pack_lookup(const Pack& pack, std::string_view name);

// Asks the sources from the last to the first; later sources override.
std::optional<ByteView> find_asset(const AssetSources& sources, std::string_view name);

}  // namespace qn
