/*
 * Turns PNG bytes in memory into RGBA pixels, giving nullopt on failure. libpng pulls its input
 * through read_bytes, which advances a cursor in Reader, and its errors jump back to the setjmp in
 * decode_icon_png, where the libpng structs are freed.
 */
#include "engine/image/icon.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace qn {

namespace {

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // at never passes the size, so the subtraction cannot wrap; png_error does not return, so the
  // copy has its n bytes.
  if (n > r->bytes.size() - r->at) png_error(png, "truncated PNG");
  std::memcpy(out, r->bytes.data() + r->at, n);
  r->at += n;
}

// libpng forbids an error handler to return, hence the jump; the message is dropped.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

}  // namespace

std::optional<DecodedImage> decode_icon_png(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  Reader reader{bytes, 0};
  // Locals that live across the longjmp are set up before setjmp.
  DecodedImage img;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  // The signature test consumed nothing, so libpng reads from byte 0.
  png_set_read_fn(png, &reader, read_bytes);
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Applies the requested conversions to info, so the type, depth and row size read below describe
  // the output, not the file.
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const bool rgba8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8;
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  if (!rgba8 || row_bytes != std::size_t(w) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  img.width = w;
  img.height = h;
  img.rgba.assign(row_bytes * h, 0);
  rows.resize(h);
  // The rows point into rgba, which must not be resized from here on.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = img.rgba.data() + row_bytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return img;
}

std::optional<DecodedImage> decode_window_icon() { return decode_icon_png(builtin_icon_png()); }

}  // namespace qn
