// The one place where the accepted data.bin's identity enters the program.
#include "shooter/data_import/identity.h"

#if defined(QN_IDENTITY_FROM_STANDIN)
#include "standin/identity.h"  // generated: QN_STANDIN_SIZE, QN_STANDIN_CRC
#define QN_ID_SIZE QN_STANDIN_SIZE
#define QN_ID_CRC QN_STANDIN_CRC
#else
#define QN_ID_SIZE QN_DATA_BIN_SIZE
#define QN_ID_CRC QN_DATA_BIN_CRC
#endif

namespace qn {

static_assert(static_cast<std::uint64_t>(QN_ID_SIZE) % 2 == 0, "the data.bin length is even");
static_assert(static_cast<std::uint64_t>(QN_ID_SIZE) > 0, "the data.bin length is set");

DataIdentity data_bin_identity() {
  return DataIdentity{static_cast<std::uint64_t>(QN_ID_SIZE), static_cast<std::uint32_t>(QN_ID_CRC)};
}

}  // namespace qn
