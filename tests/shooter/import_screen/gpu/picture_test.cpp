// The data-missing screen drawn by the real renderer at 1280x720: the title,
// the two items and the red error line land where the layout puts them.
// With QN_SHOT_DIR set the pictures are written there to be looked at.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "engine/gfx/renderer/renderer.h"
#include "engine/image/png.h"
#include "shooter/art/art.h"
#include "shooter/import_screen/import_screen.h"
#include "tests/engine/gfx/gpu/gpu_fixture.h"

namespace qn {
namespace {

constexpr int W = 1280, H = 720;

// Pixels of a logical rectangle (640x480 letterboxed at 1.5, 160 from the
// left) whose colour is near the given one.
int count_near(const std::vector<std::uint8_t>& rgba, float lx0, float ly0, float lx1, float ly1, std::uint32_t rgb) {
  int n = 0;
  for (int y = static_cast<int>(ly0 * 1.5f); y < static_cast<int>(ly1 * 1.5f); ++y)
    for (int x = 160 + static_cast<int>(lx0 * 1.5f); x < 160 + static_cast<int>(lx1 * 1.5f); ++x) {
      const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * W + x) * 4;
      const int dr = p[0] - static_cast<int>(rgb >> 16 & 0xFF), dg = p[1] - static_cast<int>(rgb >> 8 & 0xFF),
                db = p[2] - static_cast<int>(rgb & 0xFF);
      n += dr * dr + dg * dg + db * db < 40 * 40;
    }
  return n;
}

void keep(const std::string& name, const std::vector<std::uint8_t>& rgba) {
  if (const char* dir = std::getenv("QN_SHOT_DIR")) {
    EXPECT_TRUE(write_png(std::string(dir) + "/" + name, W, H, rgba).ok());
  }
}

TEST(ImportScreenPicture, TitleItemsAndError) {
  QN_REQUIRE_GPU(g);
  const Art art = load_art();
  Renderer r = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, art.pack);
  ImportServices services{[](std::string_view) { return Status{}; }, [] { return false; }};
  auto app = new_import_screen(art, "/nonexistent/home/data.bin", {}, false,
                               DownloadPage{"https://example.org/qn/", "example.org"}, services);
  app->update({});
  std::vector<std::uint8_t> pixels = read_back_frame(r, app->canvas(), W, H);
  keep("data-missing.png", pixels);
  EXPECT_GT(count_near(pixels, 256, 112, 368, 128, 0xFFD000), 40);   // "QUENVAR" in yellow
  EXPECT_GT(count_near(pixels, 368, 112, 384, 128, 0x7A5CFF), 5);    // "+" in violet
  EXPECT_GT(count_near(pixels, 232, 200, 408, 220, 0xFFDD00), 40);   // item 0, selected and lit
  EXPECT_GT(count_near(pixels, 192, 296, 448, 316, 0x907800), 40);   // item 1, dark amber
  EXPECT_EQ(count_near(pixels, 100, 388, 540, 402, 0xFF4040), 0);    // no error yet

  app->file_chosen("/nonexistent/qn108.zip");
  app->update({});
  pixels = read_back_frame(r, app->canvas(), W, H);
  keep("data-missing-error.png", pixels);
  ASSERT_TRUE(app->error);
  EXPECT_GT(count_near(pixels, 100, 388, 540, 402, 0xFF4040), 40);
}

}  // namespace
}  // namespace qn
