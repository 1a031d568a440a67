#pragma once
// The identity of the genuine data.bin: its length and CRC register. Both are
// build settings (QN_DATA_BIN_SIZE, QN_DATA_BIN_CRC); by default they name the
// project's stand-in data set.
#include <cstdint>
#include <span>

namespace qn {

struct DataIdentity {
  std::uint64_t size = 0;  // even
  std::uint32_t crc = 0;   // register after the last byte, not inverted
};

DataIdentity data_bin_identity();

// CRC-32 (reflected 0xEDB88320, register starts at 0xFFFFFFFF) without the
// final inversion, the form the identity is stated in.
std::uint32_t data_crc(std::span<const std::uint8_t> bytes);

}  // namespace qn
