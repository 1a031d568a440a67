#pragma once
// Installing the user's chosen file as data.bin in the home folder.
#include <filesystem>
#include <optional>

#include "shooter/data_import/data_file.h"

namespace qn {

// Installs the genuine data.bin found in source at destination through a
// fresh "<name>.bin.part" file and a rename; none on success. On failure an
// existing destination is left as it was.
std::optional<ImportError> import_data_file(const std::filesystem::path& source,
                                            const std::filesystem::path& destination);

}  // namespace qn
