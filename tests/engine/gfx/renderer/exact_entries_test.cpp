// Exact entries: what the resampled cache leaves to Slug for its picture
// (glyphs, fine detail, strokes) is drawn from an entry of the sprite as
// drawn, on the target's pixel grid, and comes out as Slug draws it.
#include <gtest/gtest.h>

#include <algorithm>

#include "shooter/art/art.h"
#include "tests/engine/gfx/renderer/render_fixture.h"
#include "vector_art/lib/art_pack.h"

namespace qn {
namespace {

using namespace test;

struct Drawn {
  std::vector<uint8_t> slug, cached;
  uint32_t hits = 0, exact_entries = 0, entries = 0;
};

// The canvas with the cache off, then with the CPU rule once it settled.
Drawn draw_both(Renderer& r, const Canvas& c, uint32_t w, uint32_t h) {
  Drawn d;
  set_sprite_cache(r, false);
  d.slug = read_back_frame(r, c, w, h);
  set_sprite_cache(r, true);
  for (int i = 0; i < 8; ++i) d.cached = read_back_frame(r, c, w, h);
  d.hits = r.stats.hits;
  // A turned sprite's first frame leaves its draft behind, which is no
  // longer drawn from.
  for (const auto& [key, e] : r.sprite_cache.map) {
    if (key.draft) continue;
    d.entries += 1;
    d.exact_entries += e.exact;
  }
  return d;
}

// One more rounding to 8 bits (the entry's texel) is all that differs, but
// where an outline runs exactly through pixel centres (a square at a half
// pixel, glyphs at 1.5 target pixels a logical one) the last bit of the
// interpolated point decides whether a ray meets a curve's end: there Slug's
// own picture flips between two positions of the sprite, and so may the
// entry's. An entry at a wrong phase or scale differs at every edge.
void expect_slug_picture(const Drawn& d, uint32_t w) {
  const Diff diff = compare(d.cached, d.slug, w, 2);
  std::printf("max difference %d at %u,%u, %zu of %zu channels past 2\n", diff.max, diff.at_x, diff.at_y, diff.over,
              d.slug.size());
  EXPECT_LE(diff.over, d.slug.size() / 5000);
}

TEST(ExactEntries, SpritesAtQuarterPhasesDrawTheSlugPicture) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  Renderer r = make_test_renderer();
  set_cost_model(r, cpu_cost_model());
  const float detail = r.sprites[p.id("square")].detail;
  ASSERT_GT(detail, 0.0f);
  struct Case {
    const char* name;
    const char* sprite;
    float x, y, scale;
    uint32_t target_w;  // the canvas is 160x120: 240 gives 1.5 target pixels a logical one
    uint32_t color;
    float degrees = 0;
  } cases[] = {
      {"fine square, whole pixels", "square", 20, 20, 3.0f / detail, 160, 0xFFFFFFFF},
      {"fine square, half pixels", "square", 20.5f, 31.5f, 3.0f / detail, 160, 0xFFFFFFFF},
      {"fine square at 1.5x, quarter pixels", "square", 20.5f, 21.5f, 2.0f / detail, 240, 0xFFFFFFFF},
      {"fine square, tinted", "square", 20, 20, 2.5f / detail, 160, 0x80FF8040},
      {"stroke", "stroke", 40, 30, 1.0f, 160, 0xFFFFFFFF},
      {"stroke at 1.5x", "stroke", 40, 30, 2.0f, 240, 0xFFFFFFFF},
      {"fine square, turned", "square", 20, 20, 3.0f / detail, 160, 0xFFFFFFFF, 30},
      {"stroke at 1.5x, turned", "stroke", 40, 30, 2.0f, 240, 0xFFFFFFFF, 200},
      {"stroke, turned, between phases", "stroke", 40.37f, 30.81f, 1.0f, 160, 0xFFFFFFFF, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t w = c.target_w, h = c.target_w * 3 / 4;
    Canvas canvas = canvas_of(160, 120, 0xFF203040);
    canvas.push_sprite(p.id(c.sprite), place(c.x, c.y, c.scale, c.degrees), c.color, BlendMode::Normal);
    canvas.push_sprite(p.id(c.sprite), place(c.x + 60, c.y + 40, c.scale, c.degrees), c.color, BlendMode::Additive);
    ASSERT_FALSE(r.sprites[p.id(c.sprite)].cacheable && c.scale * detail * w / 160 >= 4) << "a case the resampled cache takes";
    const Drawn d = draw_both(r, canvas, w, h);
    EXPECT_EQ(d.hits, 2u);
    EXPECT_EQ(d.exact_entries, d.entries);
    EXPECT_GE(d.entries, 1u);
    expect_slug_picture(d, w);
    dump_png(std::string("exact_") + c.name, w, h, d.cached);
    dump_png(std::string("exact_slug_") + c.name, w, h, d.slug);
    EXPECT_GT(std::count_if(d.slug.begin(), d.slug.end(), [](uint8_t v) { return v > 200; }), 0) << "drew nothing";
  }
}

// When a draw gets an exact entry: unrotated on a quarter phase at once,
// turned or between quarter phases only when it stays drawn the same way (a
// step of the game, or three frames running); never under the GPU rule.
// Hits in three frames running; the game steps once a frame unless the
// case's step says otherwise.
TEST(ExactEntries, WhichDrawsGetOne) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  const uint32_t stroke = p.id("stroke");
  struct Case {
    const char* name;
    Transform (*at)(int frame);
    bool cpu;
    uint32_t hits[3];
    int (*step)(int frame) = [](int f) { return f; };
  } cases[] = {
      {"unrotated", [](int) { return place(40, 30); }, true, {1, 1, 1}},
      {"moving on whole pixels", [](int f) { return place(40.0f + 7 * f, 30); }, true, {1, 1, 1}},
      {"stretched", [](int) { Transform t = place(40, 30); t.m[4] = 2; return t; }, true, {1, 1, 1}},
      {"turned", [](int) { return place(40, 30, 1, 10); }, true, {0, 1, 1}},
      {"turning", [](int f) { return place(40, 30, 1, 10.0f + f); }, true, {0, 0, 0}},
      {"between quarter phases", [](int) { return place(40.1f, 30); }, true, {0, 1, 1}},
      {"gliding", [](int f) { return place(40.1f + 0.3f * f, 30); }, true, {0, 0, 0}},
      {"GPU rule", [](int) { return place(40, 30); }, false, {0, 0, 0}},
      // Frames faster than the game's steps.
      {"turned, no step", [](int) { return place(40, 30, 1, 10); }, true, {0, 0, 1}, [](int) { return 0; }},
      {"a spark moving each step, drawn twice a step",
       [](int f) { return place(40.37f + 5.3f * static_cast<float>(f / 2), 30, 1, 10); }, true, {0, 0, 0},
       [](int f) { return f / 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer r = make_test_renderer();
    set_cost_model(r, c.cpu ? cpu_cost_model() : parts_cost_model());
    for (int f = 0; f < 3; ++f) {
      r.time = 0.017f * static_cast<float>(c.step(f));
      Canvas canvas = canvas_of(160, 120);
      canvas.push_sprite(stroke, c.at(f), 0xFFFFFFFF, BlendMode::Normal);
      render_offscreen(r, canvas, 160, 120);
      EXPECT_EQ(r.stats.hits, c.hits[f]) << "frame " << f;
    }
  }
}

// Turned sprites met in one frame: drawn from their draft that frame, then
// their exact entries within a budget of their own, the rest drawn from the
// draft meanwhile. Without a draft to stand in the entry is made whatever
// the budget, as it costs what the Slug draw it replaces would.
TEST(ExactEntries, TurnedSpritesFillFromTheirDraft) {
  QN_REQUIRE_GPU(g);
  const TestPack& p = test_pack();
  struct Case {
    const char* name;
    double visits_per_px;  // 0: no budget at all
    bool drafts;
    uint32_t exact[3];  // exact entries after each frame
  } cases[] = {
      {"budget to spare", 0.25, true, {0, 2, 2}},
      {"budget for one a frame", 1e-9, true, {0, 1, 2}},
      {"no drafts, no budget", 0, false, {0, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer r = make_test_renderer();
    CostModel m = cpu_cost_model();
    m.raster_visits_per_px = c.visits_per_px;
    m.raster_budget = 0;
    m.drafts = c.drafts;
    set_cost_model(r, m);
    Canvas canvas = canvas_of(160, 120);
    canvas.push_sprite(p.id("stroke"), place(40, 30, 1, 10), 0xFFFFFFFF, BlendMode::Normal);
    canvas.push_sprite(p.id("stroke"), place(110, 80, 1, 50), 0xFFFFFFFF, BlendMode::Normal);
    for (int f = 0; f < 3; ++f) {
      r.time = 0.017f * static_cast<float>(f);  // a step of the game a frame
      render_offscreen(r, canvas, 160, 120);
      uint32_t exact = 0, drafts = 0;
      for (const auto& [key, e] : r.sprite_cache.map) {
        exact += e.exact;
        drafts += key.draft;
      }
      EXPECT_EQ(exact, c.exact[f]) << "frame " << f;
      EXPECT_EQ(drafts, c.drafts ? 1u : 0u) << "frame " << f;  // one for both
      EXPECT_EQ(r.stats.hits, exact) << "frame " << f;  // a draft's draw is no hit
    }
  }
}

// A line of text at whole logical pixels on a 640x480 view drawn at 1280x720
// and 1920x1080: every glyph from its entry, the picture Slug's.
TEST(ExactEntries, TextOnTheViewDrawsTheSlugPicture) {
  QN_REQUIRE_GPU(g);
  auto parsed = parse_art_pack(builtin_art_blob());
  ASSERT_TRUE(parsed.ok());
  const ArtPack& pack = parsed.value();
  std::vector<uint32_t> glyphs;
  for (uint32_t i = 0; i < pack.sprite_count && glyphs.size() < 40; ++i) {
    const std::string_view name = sprite_name(pack, i);
    if (pack.sprites[i].layer_count > 0 && (name.substr(0, 10) == "font/text/" || name.substr(0, 12) == "font/digit/"))
      glyphs.push_back(i);
  }
  ASSERT_GE(glyphs.size(), 20u);
  Canvas c = canvas_of(640, 480, 0xFF102030);
  for (size_t i = 0; i < glyphs.size(); ++i)
    c.push_sprite(glyphs[i], place(16.0f * static_cast<float>(i % 36) + 8, 40.0f + 48 * static_cast<float>(i / 36)),
                  i % 3 ? 0xFFFFFFFF : 0xFF40FF80, BlendMode::Normal);
  for (const auto& [w, h] : {std::pair{1280u, 720u}, std::pair{1920u, 1080u}}) {
    SCOPED_TRACE(w);
    Renderer r = Renderer::create(g.device, g.queue, gpu::TextureFormat::Rgba8Unorm, pack);
    set_cost_model(r, cpu_cost_model());
    const Drawn d = draw_both(r, c, w, h);
    EXPECT_EQ(d.hits, glyphs.size());
    EXPECT_EQ(d.exact_entries, d.entries);
    expect_slug_picture(d, w);
  }
}

}  // namespace
}  // namespace qn
