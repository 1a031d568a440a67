// qn-datainfo FILE
// Prints the identity of a data.bin (length and CRC register, as the data
// check computes them) in the form of the build settings that make the build
// accept it. For an archive, the data.bin inside it is measured.
#include <cinttypes>
#include <cstdio>
#include <variant>

#include "shooter/data/file_bytes.h"
#include "shooter/data_import/data_file.h"
#include "shooter/data_import/identity.h"
#include "shooter/data_import/search.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qn-datainfo FILE (a data.bin or an archive holding one)\n");
    return 2;
  }
  const qn::FileRead r = qn::read_file_bounded(argv[1], 1ull << 30);
  if (r.status != qn::FileRead::Status::Ok) {
    const char* why = r.status == qn::FileRead::Status::NotRegular ? "not a regular file"
                      : r.status == qn::FileRead::Status::TooLarge ? "file too large"
                                                                    : r.error.c_str();
    std::fprintf(stderr, "qn-datainfo: %s: %s\n", argv[1], why);
    return 1;
  }
  std::vector<std::uint8_t> data = r.bytes;
  const auto& b = r.bytes;
  const bool archive = b.size() >= 4 && b[0] == 'P' && b[1] == 'K' &&
                       ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6));
  if (archive) {
    auto member = qn::extract_data_bin_member(b, qn::kMaxDataFileBytes);
    if (auto* e = std::get_if<qn::ImportError>(&member)) {
      std::fprintf(stderr, "qn-datainfo: %s: %s\n", argv[1], qn::import_error_text(*e).c_str());
      return 1;
    }
    data = std::get<std::vector<std::uint8_t>>(std::move(member));
    std::fprintf(stderr, "qn-datainfo: measuring the data.bin inside %s\n", argv[1]);
  }
  std::printf("-DQN_DATA_BIN_SIZE=%zu -DQN_DATA_BIN_CRC=0x%08" PRIx32 "\n", data.size(), qn::data_crc(data));
  return 0;
}
