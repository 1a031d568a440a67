/*
 * Checks the built-in window icon and the PNG decoder behind it. The built-in bytes are first
 * walked chunk by chunk and then decoded, so both the container and the pixels are covered. The
 * other tests write small PNGs in memory with libpng, using sample values that can be computed by
 * hand, and pass them to decode_icon_png to see which formats decode and which damage is refused.
 */
#include "engine/image/icon.h"

#include <png.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qn {
namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// libpng calls this for each piece of output; the io pointer is the vector given to
// png_set_write_fn, which must outlive the writing.
void append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void flush(png_structp) {}

// A PNG (3x2 unless told) of the given colour type and depth, with its
// palette when one is needed; samples are arbitrary but fixed.
std::vector<std::uint8_t> make_png(int colour_type, int depth, int w = 3, int h = 2) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so this must be set before the first call that
  // can fail. The empty result then fails the caller's own checks too.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "cannot write the test PNG";
    return {};
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, w, h, depth, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 4);
  png_write_info(png, info);
  // Eight bytes per pixel cover the widest format used, 16-bit RGBA, so one buffer serves every
  // colour type.
  std::vector<std::uint8_t> row(std::size_t(w) * 8 + 64);
  for (int y = 0; y < h; ++y) {
    // 0x13 packs the 4-bit indices 1 and 3, both inside the four-entry palette. Other formats get
    // 40*i + y cut to a byte, so byte 5 of row 0 is 200 and byte 3 of row 1 is 121.
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint8_t(colour_type == PNG_COLOR_TYPE_PALETTE ? 0x13 : 40 * i + y);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(WindowIcon, BuiltInIconIsA256SquareOpaqueRgbaPngInOneImageChunk) {
  std::span<const std::uint8_t> png = builtin_icon_png();
  // The signature takes 8 bytes and the IHDR chunk 12 + 13, so all the header reads below stay in
  // range.
  ASSERT_GT(png.size(), 33u);
  ASSERT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  std::vector<std::string> chunks;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence the step of
  // 12 + len. The loop condition keeps the length and type readable even if a length is wrong.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::uint32_t len = be32(png.data() + at);
    chunks.emplace_back(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    at += 12 + std::size_t(len);
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // The header data starts after the signature (8), the chunk length (4) and its type (4).
  const std::uint8_t* ihdr = png.data() + 16;
  EXPECT_EQ(be32(ihdr), 256u);
  EXPECT_EQ(be32(ihdr + 4), 256u);
  EXPECT_EQ(ihdr[8], 8);   // bit depth
  EXPECT_EQ(ihdr[9], 6);   // RGBA
  EXPECT_EQ(ihdr[12], 0);  // not interlaced

  std::optional<DecodedImage> icon = decode_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256u);
  EXPECT_EQ(icon->height, 256u);
  ASSERT_EQ(icon->rgba.size(), 262144u);
  bool opaque = true;
  std::size_t lit = 0;
  for (std::size_t i = 0; i < icon->rgba.size(); i += 4) {
    opaque &= icon->rgba[i + 3] == 255;
    // The sum is compared before it is added, so each pixel counts at most once, when its red,
    // green and blue exceed 300 of 765.
    lit += icon->rgba[i] + icon->rgba[i + 1] + icon->rgba[i + 2] > 300;
  }
  EXPECT_TRUE(opaque);
  EXPECT_GT(lit, 256u * 256u / 20);  // a picture, not a blank square
}

TEST(WindowIcon, DecodeTakesOnlyWhatExpandsToEightBitRgba) {
  struct Case {
    const char* name;
    int colour_type, depth;
    bool decodes;
  };
  const Case cases[] = {
      {"rgba 8", PNG_COLOR_TYPE_RGBA, 8, true},
      {"rgb 8 gets alpha", PNG_COLOR_TYPE_RGB, 8, true},
      {"palette 4 expands", PNG_COLOR_TYPE_PALETTE, 4, true},
      {"grey 8 stays grey", PNG_COLOR_TYPE_GRAY, 8, false},
      {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
      {"rgba 16", PNG_COLOR_TYPE_RGBA, 16, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = make_png(c.colour_type, c.depth);
    std::optional<DecodedImage> img = decode_icon_png(bytes);
    ASSERT_EQ(img.has_value(), c.decodes) << c.name;
    // A refused format has no pixels to look at; the assertion above has already matched the
    // refusal with the table.
    if (!img) continue;
    EXPECT_EQ(img->width, 3u) << c.name;
    EXPECT_EQ(img->height, 2u) << c.name;
    ASSERT_EQ(img->rgba.size(), 24u) << c.name;
    if (c.colour_type == PNG_COLOR_TYPE_RGBA) {
      EXPECT_EQ(img->rgba[5], 40 * 5) << c.name;  // first row, second pixel, green
      EXPECT_EQ(img->rgba[12 + 3], 40 * 3 + 1) << c.name;  // second row's first alpha
    } else if (c.colour_type == PNG_COLOR_TYPE_RGB) {
      EXPECT_EQ(img->rgba[4], 40 * 3) << c.name;  // second pixel's red
      EXPECT_EQ(img->rgba[3], 255) << c.name;
    } else {
      // 0x13: indices 1 then 3 in 4-bit samples.
      EXPECT_EQ(std::vector<std::uint8_t>(img->rgba.begin(), img->rgba.begin() + 8),
                (std::vector<std::uint8_t>{0, 255, 0, 255, 10, 20, 30, 255}))
          << c.name;
    }
  }
}

TEST(WindowIcon, BrokenBytesGiveNoIcon) {
  // The undamaged file must decode first, or the failures below would prove nothing about the
  // damage.
  std::vector<std::uint8_t> good = make_png(PNG_COLOR_TYPE_RGBA, 8);
  ASSERT_TRUE(decode_icon_png(good).has_value());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> bad_crc = good;
  // Offset 29 is 8 + 4 + 4 + 13, the first checksum byte, so the header fields themselves stay
  // valid.
  bad_crc[29] ^= 0xFF;  // IHDR's checksum
  // Cutting 20 bytes removes the whole 12-byte IEND chunk and the last 8 bytes of the image chunk.
  const Case cases[] = {
      {"empty", {}},
      {"signature only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 20)},
      {"bad checksum", bad_crc},
      {"wider than 16384", make_png(PNG_COLOR_TYPE_RGBA, 8, 16385, 1)},
      {"not a png", std::vector<std::uint8_t>(100, 'x')},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_icon_png(c.bytes).has_value()) << c.name;
  // The width limit is inclusive: 16384 still decodes, while 16385 is refused in the table.
  EXPECT_TRUE(decode_icon_png(make_png(PNG_COLOR_TYPE_RGBA, 8, 16384, 1)).has_value());
}

}  // namespace
}  // namespace qn
