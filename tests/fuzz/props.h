#pragma once
// Fuzz targets that check properties of the player's files and the music
// sequencer, beyond "nothing crashes": each reads what it wrote, or what a
// game would hand it, and aborts with the broken property.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace qn::fuzz {

// qn.ini: parse, set one value, write, parse again.
void ini_rewrite(const std::uint8_t* data, std::size_t size);
// qn-vode.ini: a store made through the setters, saved and loaded.
void settings_store(const std::uint8_t* data, std::size_t size);
// A stage record written from random state and keys, then played.
void replay_record(const std::uint8_t* data, std::size_t size);
// A bgm.seq beside pieces of its folder, played with the battle's flags.
void music(const std::uint8_t* data, std::size_t size);
// A crafted score file: what loading and saving may change of it.
void score_file(const std::uint8_t* data, std::size_t size);

[[noreturn]] inline void property_broken(const char* what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

// Takes numbers and texts off the front of an input; zeros once it is used up.
struct Draw {
  std::span<const std::uint8_t> rest;

  bool empty() const { return rest.empty(); }
  std::uint8_t u8() {
    if (rest.empty()) return 0;
    const std::uint8_t v = rest[0];
    rest = rest.subspan(1);
    return v;
  }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | static_cast<std::uint32_t>(u16()) << 16; }
  std::uint64_t u64() { return static_cast<std::uint64_t>(u32()) | static_cast<std::uint64_t>(u32()) << 32; }
  float f32() {
    const std::uint32_t u = u32();
    float f = 0;
    std::memcpy(&f, &u, 4);
    return f;
  }
  double f64() {
    const std::uint64_t u = u64();
    double f = 0;
    std::memcpy(&f, &u, 8);
    return f;
  }
  // A text of up to max bytes, its length drawn first.
  std::string text(std::size_t max) {
    const std::size_t n = std::min<std::size_t>(u8() % (max + 1), rest.size());
    std::string t(reinterpret_cast<const char*>(rest.data()), n);
    rest = rest.subspan(n);
    return t;
  }
  std::string_view all() const { return {reinterpret_cast<const char*>(rest.data()), rest.size()}; }
};

}  // namespace qn::fuzz
