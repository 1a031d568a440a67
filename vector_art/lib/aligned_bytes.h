#pragma once
// Bytes whose storage starts on a 16-byte boundary, as an art pack parsed in
// place needs: std::vector<uint8_t>'s own storage is only 8-byte aligned on
// some 32-bit targets (armhf).
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace qn {

template <class T>
struct Align16Allocator {
  using value_type = T;
  Align16Allocator() = default;
  template <class U>
  Align16Allocator(const Align16Allocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(16))); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(16)); }
  bool operator==(const Align16Allocator&) const = default;
};

using AlignedBytes = std::vector<uint8_t, Align16Allocator<uint8_t>>;

inline AlignedBytes aligned_copy(std::span<const uint8_t> bytes) { return AlignedBytes(bytes.begin(), bytes.end()); }

}  // namespace qn
