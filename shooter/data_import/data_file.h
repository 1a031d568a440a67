#pragma once
// Recognising the genuine data.bin, loose or inside the qn108 archive.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "shooter/data_import/identity.h"

namespace qn {

struct ImportError {
  enum class Kind : std::uint8_t {
    NoDataBin,
    NotDataFile,
    WrongVersion,
    Damaged,
    Io,    // installing failed
    Read,  // reading the chosen file failed
  };
  Kind kind = Kind::NotDataFile;
  std::string text;  // the platform's message for Io and Read

  bool operator==(const ImportError&) const = default;
};

// What the data-missing screen shows for the error.
std::string import_error_text(const ImportError& e);

template <class T>
using ImportResult = std::variant<T, ImportError>;

// The bytes of a genuine data.bin (extracted from an archive, or a copy).
ImportResult<std::vector<std::uint8_t>> decode_data_file(std::span<const std::uint8_t> bytes);
ImportResult<std::vector<std::uint8_t>> decode_data_file(std::span<const std::uint8_t> bytes,
                                                         const DataIdentity& id);

bool check_data_bin(std::span<const std::uint8_t> bytes);

// The data.bin member of an archive (any folder, any letter case), inflated
// to at most inflate_limit bytes; not checked against the identity.
ImportResult<std::vector<std::uint8_t>> extract_data_bin_member(std::span<const std::uint8_t> archive,
                                                                std::uint64_t inflate_limit);
bool check_data_bin(std::span<const std::uint8_t> bytes, const DataIdentity& id);

}  // namespace qn
