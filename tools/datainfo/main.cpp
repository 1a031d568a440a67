// qn-datainfo FILE
// Prints a file's length and CRC register as the data check computes them,
// in the form of the build settings that make the build accept that file.
#include <cinttypes>
#include <cstdio>

#include "shooter/data/file_bytes.h"
#include "shooter/data_import/identity.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qn-datainfo FILE\n");
    return 2;
  }
  // Large enough for any data file the search would consider, and more.
  const qn::FileRead r = qn::read_file_bounded(argv[1], 1ull << 30);
  if (r.status != qn::FileRead::Status::Ok) {
    const char* why = r.status == qn::FileRead::Status::NotRegular ? "not a regular file"
                      : r.status == qn::FileRead::Status::TooLarge ? "file too large"
                                                                    : r.error.c_str();
    std::fprintf(stderr, "qn-datainfo: %s: %s\n", argv[1], why);
    return 1;
  }
  std::printf("-DQN_DATA_BIN_SIZE=%zu -DQN_DATA_BIN_CRC=0x%08" PRIx32 "\n", r.bytes.size(), qn::data_crc(r.bytes));
  return 0;
}
