/*
 * Folds text into a 64-bit hash one byte at a time, so text written in pieces hashes like the same
 * bytes written at once.
 */
#pragma once
// 64-bit FNV-1a over streamed text.
#include <cstdint>
#include <string_view>

#include "shooter/game/actor/debug_text.h"

namespace qn {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

class Fnv1a64 final : public TextOut {
 public:
  void write(std::string_view text) override {
    // Bytes must be unsigned: a sign-extended 0x80 would flip the hash's upper bits.
    for (unsigned char c : text) {
      hash_ ^= c;
      hash_ *= kFnvPrime;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = kFnvOffsetBasis;
};

inline std::uint64_t fnv1a64(std::string_view text) {
  Fnv1a64 h;
  h.write(text);
  return h.value();
}

}  // namespace qn
