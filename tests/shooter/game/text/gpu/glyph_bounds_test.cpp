// Texts drawn through the real renderer offscreen cover what measure_text
// says they cover: the ink of every font's sample lies inside the measured
// box at the pen and fills most of its width.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/gfx/renderer/renderer.h"
#include "engine/image/png.h"
#include "shooter/art/art.h"
#include "shooter/game/text/fonts.h"
#include "shooter/game/text/sjis.h"
#include "shooter/game/text/text.h"
#include "tests/engine/gfx/gpu/gpu_fixture.h"

namespace qn {
namespace {

struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive pixel bounds
  bool any() const { return x1 >= 0; }
};

Ink ink_of(const std::vector<std::uint8_t>& rgba, int w, int h) {
  Ink ink;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      if (std::max({p[0], p[1], p[2]}) > 40) {
        ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
        ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
      }
    }
  return ink;
}

TEST(GlyphBounds, InkLiesInsideTheMeasuredBox) {
  QN_REQUIRE_GPU(g);
  const Art art = load_art();
  const Fonts fonts = load_fonts(art);
  Renderer r = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, art.pack);
  struct Case {
    FontIndex font;
    std::string text;
  };
  const Case cases[] = {
      {kFontText, "HUD 1P:0123"},       {kFontSmallText, "SMALL TEXT [ok]"},
      {kFontTitle, "I-WAVE"},           {kFontKana, to_sjis("アスラ　ザ　ポッド")},
      {kFontLargeDigit, "1029"},        {kFontDigit, "4753"},
      {kFontText, "TWO\nLINES"},        {kFontTitle, "MURAMASA\nWITH PODS"},
  };
  constexpr int W = 640, H = 480;
  const float x = 101, y = 77;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Canvas canvas;
    canvas.clear();
    canvas.size = {W, H};
    draw_text(fonts.all[c.font], canvas, x, y, c.text, nullptr, 0xFFFFFFFFu);
    ASSERT_FALSE(canvas.items.empty());
    const auto img = read_back_frame(r, canvas, W, H);
    if (const char* dir = std::getenv("QN_TEST_DUMP"))
      (void)write_png(std::string(dir) + "/text_" + std::to_string(int(c.font)) + ".png", W, H, img);
    const Ink ink = ink_of(img, W, H);
    ASSERT_TRUE(ink.any());
    const TextSize size = measure_text(fonts.all[c.font], c.text);
    // Inside the box, with a pixel of slack for antialiasing.
    EXPECT_GE(ink.x0, x - 1);
    EXPECT_GE(ink.y0, y - 1);
    EXPECT_LE(ink.x1, x + size.width + 1);
    EXPECT_LE(ink.y1, y + size.height + 1);
    // And the glyphs fill it: ink starts near the pen and ends near the
    // measured width (side bearings are within a quarter of an advance;
    // kana cells are twice as high as their glyphs).
    const float bearing = fonts.all[c.font].advance / 4 + 1;
    EXPECT_LE(ink.x0, x + bearing);
    EXPECT_GE(ink.x1 + 1, x + size.width - bearing - 2);
    EXPECT_GE(ink.y1 + 1 - ink.y0, size.height * 0.4f);
  }
}

}  // namespace
}  // namespace qn
