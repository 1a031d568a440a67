/*
 * Writes and reads whole PNG files through libpng, reporting failures as error values. on_error
 * saves the message in the ErrorText registered with the codec and jumps to the setjmp of the
 * running function, which destroys the libpng structs and returns the text. File closes the stream
 * on each return path.
 */
#include "engine/image/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qn {

namespace {

struct ErrorText {
  std::string text;
};

void on_error(png_structp png, png_const_charp message) {
  auto* e = static_cast<ErrorText*>(png_get_error_ptr(png));
  // Copied into a string because the text must outlive both the jump and the destroyed struct.
  e->text = message ? message : "PNG error";
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

}  // namespace

Status write_png(const std::string& path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  // Both argument checks come before the file is opened, since "wb" empties an existing file. The
  // product is taken in 64 bits: 1280x720 needs 3,686,400 bytes, while 65536x65536 would wrap to 0
  // in 32.
  if (uint64_t(width) * height * 4 != pixels.size())
    return make_error("the pixel buffer does not hold width x height x 4 bytes");
  if (width == 0 || height == 0) return make_error("Image width or height is zero in IHDR");
  File file;
  file.f = std::fopen(path.c_str(), "wb");
  if (!file.f) return make_error(std::strerror(errno));
  // Static, because a local array would be gone by the time File's destructor closes the stream
  // that uses it.
  static char buffer[8192];
  std::setvbuf(file.f, buffer, _IOFBF, sizeof buffer);
  ErrorText err;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, on_error, on_warning);
  if (!png) return make_error("cannot make the PNG encoder");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return make_error("cannot make the PNG encoder");
  }
  std::vector<png_bytep> rows(height);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return make_error(err.text);
  }
  png_init_io(png, file.f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A screenshot is written while the player waits (the one-picture run ends
  // with it): the up filter at level 3 writes a 1280x720 frame three to four
  // times as fast as the adaptive filter at level 6; a busy battle frame's
  // file grows by about a third.
  png_set_compression_level(png, 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  // The cast only suits libpng's parameter type; the pixels are not changed.
  for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels.data() + size_t(y) * width * 4);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // File's destructor ignores the result of fclose, so a late write error, such as a full disk,
  // has to be caught here.
  if (std::fflush(file.f) != 0 || std::ferror(file.f)) return make_error(std::strerror(errno));
  return {};
}

Result<DecodedImage> read_png(const std::string& path) {
  File file;
  file.f = std::fopen(path.c_str(), "rb");
  if (!file.f) return make_error(std::strerror(errno));
  ErrorText err;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, on_error, on_warning);
  if (!png) return make_error("cannot make the PNG decoder");
  png_infop info = png_create_info_struct(png);
  DecodedImage img;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return make_error(err.text);
  }
  png_init_io(png, file.f);
  png_read_info(png, info);
  // These steps bring palette, grey, 16-bit and alpha-less images to four bytes a pixel; an 8-bit
  // grey of 90 becomes 90, 90, 90, 255.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  img.width = png_get_image_width(png, info);
  img.height = png_get_image_height(png, info);
  // The buffer below has width x 4 bytes a row, so another row size must stop here, before libpng
  // writes into it.
  if (png_get_rowbytes(png, info) != size_t(img.width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return make_error("not an 8-bit RGBA image");
  }
  img.rgba.resize(size_t(img.width) * img.height * 4);
  std::vector<png_bytep> rows(img.height);
  for (uint32_t y = 0; y < img.height; ++y) rows[y] = img.rgba.data() + size_t(y) * img.width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return img;
}

}  // namespace qn
