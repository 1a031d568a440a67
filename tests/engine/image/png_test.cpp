/*
 * Writes PNG files into a temporary folder and checks them twice: byte by byte against the PNG
 * layout, and by reading them back with read_png. Failed writes and overwriting are covered as
 * well.
 */
#include "engine/image/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace qn {
namespace {

namespace fs = std::filesystem;

// The process id keeps parallel runs apart, and repeated calls return the same folder.
fs::path temp_dir() {
  fs::path d = fs::temp_directory_path() / ("qn_png_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

TEST(WritePng, HeaderChunksAndRoundTrip) {
  const uint32_t W = 1280, H = 720;
  std::vector<uint8_t> px(size_t(W) * H * 4);
  // i*31 alone repeats every 256 bytes, which would make all 5120-byte rows equal; the shifted
  // term makes neighbouring rows differ, so a row mix-up shows.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 31) ^ (i >> 9));
  const fs::path path = temp_dir() / "frame.png";
  ASSERT_TRUE(write_png(path.string(), W, H, px).ok());
  auto bytes = read_file(path);
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 12, "IHDR", 4));
  EXPECT_EQ(be32(bytes.data() + 16), W);
  EXPECT_EQ(be32(bytes.data() + 20), H);
  // Bit depth 8, colour type 6 (RGBA), then default compression, default filtering and no
  // interlacing.
  const uint8_t want[5] = {8, 6, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(bytes.data() + 24, want, 5));
  // Only IHDR, IDAT and IEND.
  size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const uint32_t len = be32(bytes.data() + at);
    const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    EXPECT_TRUE(type == "IHDR" || type == "IDAT" || type == "IEND") << type;
    at += 12 + len;
  }
  // Landing exactly on the end means no chunk is cut short and nothing trails the last one.
  EXPECT_EQ(at, bytes.size());
  auto back = read_png(path.string());
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->width, W);
  EXPECT_EQ(back->rgba, px);
}

TEST(WritePng, ErrorsAreReported) {
  std::vector<uint8_t> px(16, 7);
  const fs::path missing = temp_dir() / "no_such_folder" / "x.png";
  auto st = write_png(missing.string(), 2, 2, px);
  EXPECT_FALSE(st.ok());
  EXPECT_FALSE(fs::exists(missing));
  // 3x2 pixels need 24 bytes, but the buffer holds 16.
  EXPECT_FALSE(write_png((temp_dir() / "short.png").string(), 3, 2, px).ok());  // wrong buffer length
}

TEST(WritePng, ReplacesAnExistingFile) {
  const fs::path p = temp_dir() / "replace.png";
  {
    std::ofstream f(p, std::ios::binary);
    f << std::string(100000, 'x');
  }
  std::vector<uint8_t> px(4, 200);
  ASSERT_TRUE(write_png(p.string(), 1, 1, px).ok());
  auto back = read_png(p.string());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->rgba, px);
  // A reader can stop at the end chunk and miss leftovers, so the size proves that the old 100000
  // bytes are gone.
  EXPECT_LT(fs::file_size(p), 1000u);
}

}  // namespace
}  // namespace qn
