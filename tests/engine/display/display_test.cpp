// The display's surface handling through a fake surface: the acquire
// results other than success, losses, the background and reconfiguring.
#include "engine/display/display.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "engine/core/log.h"
#include "engine/display/gpu_error.h"
#include "engine/display/picture_limits.h"
#include "shooter/art/art.h"
#include "tests/engine/gfx/gpu/gpu_fixture.h"

namespace qn {
namespace {

// The state behind the fakes. Surfaces and host hold it by reference, so its counters and scripted
// results carry on when the display drops a surface and makes another. Tests set the refusals and
// acquire results before a call and read the counters after it.
struct FakeWindow {
  SurfaceCaps caps{{gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Bgra8Unorm},
                   {PresentMode::Fifo, PresentMode::Immediate},
                   {AlphaMode::Opaque}};
  std::pair<std::uint32_t, std::uint32_t> size{320, 200};
  std::deque<AcquireStatus> acquires;  // then Success
  int surfaces_made = 0;
  int configures = 0;
  int presents = 0;
  bool refuse_surface = false;
  bool refuse_configure = false;
  SurfaceConfig last_config;
};

class FakeSurface final : public WindowSurface {
 public:
  explicit FakeSurface(FakeWindow& w) : w_(w) {}
  SurfaceCaps capabilities() override { return w_.caps; }
  Status configure(const gpu::Device&, const SurfaceConfig& config) override {
    // Counted and stored before the refusal, so a failed attempt shows in configures and
    // last_config too.
    ++w_.configures;
    w_.last_config = config;
    if (w_.refuse_configure) return make_error("the fake refuses");
    return {};
  }
  Acquired acquire(const gpu::Device& device) override {
    AcquireStatus s = AcquireStatus::Success;
    // Each acquire uses up one scripted result; once the queue is empty, every further one
    // succeeds.
    if (!w_.acquires.empty()) {
      s = w_.acquires.front();
      w_.acquires.pop_front();
    }
    Acquired a{s, {}};
    // Only these two results come with a texture. It takes its size and format from the last
    // configure, so a surface has to be configured before a frame can be drawn on it.
    if (s == AcquireStatus::Success || s == AcquireStatus::Suboptimal) {
      gpu::TextureDescriptor d;
      d.label = "fake surface";
      d.size = {w_.last_config.width, w_.last_config.height, 1};
      d.format = w_.last_config.format;
      d.usage = gpu::TextureUsage::RENDER_ATTACHMENT;
      a.texture = device.create_texture(d);
    }
    return a;
  }
  void present(const gpu::Device&) override { ++w_.presents; }

 private:
  FakeWindow& w_;
};

class FakeHost final : public SurfaceHost {
 public:
  explicit FakeHost(FakeWindow& w) : w_(w) {}
  Result<std::unique_ptr<WindowSurface>> create_surface() override {
    // A refused attempt leaves surfaces_made as it was, so that counter tells how many surfaces
    // really came into being.
    if (w_.refuse_surface) return make_error("no window yet");
    ++w_.surfaces_made;
    return std::unique_ptr<WindowSurface>(std::make_unique<FakeSurface>(w_));
  }
  std::pair<std::uint32_t, std::uint32_t> drawable_size() override { return w_.size; }

 private:
  FakeWindow& w_;
};

class DisplayTest : public ::testing::Test {
 protected:
  // The level is Debug so that the display's lifecycle lines reach the captured stderr, where many
  // cases look for them.
  void SetUp() override {
    auto& g = test::headless_gpu();
    ASSERT_TRUE(g.device) << g.error;
    instance_ = g.instance;
    set_log_level(LogLevel::Debug);
  }
  // Also empties the GPU error slot, so that an error recorded in one case is not found by the
  // next.
  void TearDown() override {
    set_log_level(LogLevel::Warn);
    (void)take_gpu_error();
  }
  Display make(bool vsync = false) {
    auto d = make_display(host_, instance_, art().pack, vsync);
    // EXPECT rather than ASSERT, because ASSERT returns from the function without a value and so
    // works only in void functions.
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error());
    return std::move(d.value());
  }
  // Loaded on first use and then shared by all cases; being static, the pack outlives every
  // display made from it.
  static const Art& art() {
    static const Art a = load_art();
    return a;
  }
  // The stderr lines of one call.
  template <class F>
  static std::string logged(F f) {
    ::testing::internal::CaptureStderr();
    f();
    return ::testing::internal::GetCapturedStderr();
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping hits count as well.
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  FakeWindow win_;
  // Declared after win_, because it keeps a reference to it and members are built in the order
  // they are declared.
  FakeHost host_{win_};
  gpu::Instance instance_;
  Canvas canvas_;
};

TEST_F(DisplayTest, MakeChoosesFormatModeAndSizeAndConfigures) {
  std::string log;
  log = logged([&] {
    Display d = make(false);
    EXPECT_EQ(d.config.format, gpu::TextureFormat::Bgra8Unorm);  // the first that is not sRGB
    EXPECT_EQ(d.config.present_mode, PresentMode::Immediate);
    EXPECT_EQ(d.config.width, 320u);
    EXPECT_EQ(d.config.height, 200u);
    EXPECT_FALSE(d.needs_configure);
    EXPECT_EQ(d.render_scale, 1.0f);
  });
  // Making the display already configures the surface once, which is why needs_configure is false
  // above.
  EXPECT_EQ(win_.configures, 1);
  for (const char* line : {"GPU instance: backends gl", "surface made for window 0x1", "renderer ready",
                           "configure: Bgra8Unorm, Immediate, 320x200", "surface configured"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_NE(log.find("surface caps: formats [Rgba8UnormSrgb, Bgra8Unorm], present modes [Fifo, Immediate]; chosen "
                     "Bgra8Unorm, Immediate, 320x200; building the renderer"),
            std::string::npos);
}

TEST_F(DisplayTest, VsyncIsFifoAndAZeroWindowIsOneByOne) {
  // A window can report no area at all; each side is then raised to 1, so the surface is
  // configured as 1x1.
  win_.size = {0, 0};
  Display d = make(true);
  EXPECT_EQ(d.config.present_mode, PresentMode::Fifo);
  EXPECT_EQ(d.config.width, 1u);
  EXPECT_EQ(d.config.height, 1u);
  // Changing the mode returns the one chosen and only marks the surface; nothing is configured
  // until a later present.
  EXPECT_EQ(set_present_mode(d, false), PresentMode::Immediate);
  EXPECT_TRUE(d.needs_configure);
}

TEST_F(DisplayTest, MakeFailsWithoutFormatOrWhenTheFirstConfigureFails) {
  // With no format the call fails before it configures anything. The second half gives one format
  // back and makes the configure fail, which has an error text of its own.
  win_.caps.formats.clear();
  auto a = make_display(host_, instance_, art().pack, false);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error(), "the window surface has no format");
  win_.caps.formats = {gpu::TextureFormat::Rgba8Unorm};
  win_.refuse_configure = true;
  auto b = make_display(host_, instance_, art().pack, false);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error(), "cannot configure the window surface");
}

TEST_F(DisplayTest, PresentDrawsAndCountsAndLogsTheFirstFrame) {
  Display d = make();
  const std::string log = logged([&] {
    present(d, canvas_);
    present(d, canvas_);
  });
  EXPECT_EQ(win_.presents, 2);
  EXPECT_EQ(d.frames_presented, 2u);
  for (const char* line : {"first acquire", "first acquire: got a frame; rendering",
                           "first frame submitted; presenting", "first frame presented"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // Two frames were presented, but the first-frame lines are written for the first one only.
  EXPECT_EQ(count(log, "first frame presented"), 1);
  // Only frames that reached the window are counted in the costs.
  win_.acquires = {AcquireStatus::Timeout};
  // This present times out, so the cost count stays at the 2 frames shown before.
  present(d, canvas_);
  EXPECT_EQ(d.costs.frames, 2u);
  EXPECT_GT(d.costs.render_us, 0.0);
  // rfind from position 0 tests for a prefix. With no frames counted, the average reads 0.00
  // rather than the result of a division by zero.
  EXPECT_EQ(present_costs_text(PresentCosts{}).rfind("frame costs over 0 frames: render 0.00 ms", 0), 0u);
}

// The first frame is drawn without filling the sprite cache, so that it
// shows sooner; the cache starts with the second.
TEST_F(DisplayTest, TheFirstFrameDoesNotWaitForTheSpriteCache) {
  Display d = make();
  set_cost_model(d.renderer, cpu_cost_model());
  const SpriteLookup logo = find_sprite(art().pack, "etc0_001");
  ASSERT_TRUE(logo.found);
  canvas_.clear();
  canvas_.size = {640, 480};
  // Three times its size, with the centre of the 640x480 canvas as the translation in m[6] and
  // m[7].
  Transform t = Transform::scaling(3, 3);
  t.m[6] = 320;
  t.m[7] = 240;
  canvas_.push_sprite(logo.index, t, 0xFFFFFFFF, BlendMode::Normal);
  (void)logged([&] { present(d, canvas_); });
  ASSERT_EQ(d.frames_presented, 1u);
  // The first frame neither fills the cache nor counts the sprite as deferred; the same canvas
  // presented again adds entries.
  EXPECT_EQ(d.renderer.sprite_cache.entry_count(), 0u);
  EXPECT_EQ(d.renderer.stats.deferred, 0u);
  EXPECT_FALSE(d.renderer.one_picture);
  present(d, canvas_);
  EXPECT_GT(d.renderer.sprite_cache.entry_count(), 0u);
}

TEST_F(DisplayTest, TimeoutsAndOcclusionAreThrottledAndAFrameResetsTheCount) {
  Display d = make();
  // One result for each present below, so the queue is empty afterwards and the present after the
  // loop succeeds.
  win_.acquires.assign(250, AcquireStatus::Timeout);
  const std::string log = logged([&] {
    for (int i = 0; i < 250; ++i) present(d, canvas_);
  });
  EXPECT_EQ(win_.presents, 0);
  EXPECT_EQ(d.not_shown, 250u);
  // A line is written at the first miss and then at every 120th after it: misses 1, 121 and 241 of
  // the 250. The count of misses itself goes up each time.
  EXPECT_EQ(count(log, "frame not shown: acquire timed out"), 3);
  EXPECT_NE(log.find("acquire timed out (1 in a row)"), std::string::npos);
  EXPECT_NE(log.find("acquire timed out (121 in a row)"), std::string::npos);
  EXPECT_NE(log.find("acquire timed out (241 in a row)"), std::string::npos);
  present(d, canvas_);
  // One shown frame sets the count back to 0, so the occlusion that follows is reported at once as
  // the first in a row.
  EXPECT_EQ(d.not_shown, 0u);
  win_.acquires = {AcquireStatus::Occluded};
  const std::string again = logged([&] { present(d, canvas_); });
  EXPECT_NE(again.find("frame not shown: surface occluded (1 in a row)"), std::string::npos);
}

TEST_F(DisplayTest, OutdatedAndInvalidReconfigureSuboptimalStillPresents) {
  Display d = make();
  const int configured = win_.configures;
  // An outdated surface costs one frame: this present shows nothing and marks the surface, and the
  // next one configures it and draws. The surface itself is kept.
  win_.acquires = {AcquireStatus::Outdated};
  const std::string log = logged([&] { present(d, canvas_); });
  EXPECT_NE(log.find("surface outdated: reconfiguring"), std::string::npos);
  EXPECT_TRUE(d.needs_configure);
  EXPECT_EQ(win_.presents, 0);
  present(d, canvas_);
  EXPECT_EQ(win_.configures, configured + 1);
  EXPECT_EQ(win_.presents, 1);

  win_.acquires = {AcquireStatus::Validation};
  const std::string log2 = logged([&] { present(d, canvas_); });
  EXPECT_NE(log2.find("surface acquire: validation error, reconfiguring"), std::string::npos);
  EXPECT_TRUE(d.needs_configure);

  win_.acquires = {AcquireStatus::Suboptimal};
  present(d, canvas_);  // configures (from the validation error), then a suboptimal frame
  EXPECT_EQ(win_.presents, 2);
  // A suboptimal frame is still shown, but it leaves the surface marked for configuring before the
  // next one.
  EXPECT_TRUE(d.needs_configure);
}

TEST_F(DisplayTest, LostSurfaceIsMadeAgainAtTheNextPresentWithTheWindowSize) {
  Display d = make();
  // Takes three presents: the first loses the surface and drops it, the second cannot make a new
  // one and leaves things as they are, and the third succeeds. No call in between is needed to
  // start the retry.
  win_.acquires = {AcquireStatus::Lost};
  const std::string log = logged([&] { present(d, canvas_); });
  EXPECT_NE(log.find("surface lost: dropped, made again next frame"), std::string::npos);
  EXPECT_FALSE(d.surface);
  win_.size = {640, 360};
  win_.refuse_surface = true;
  const std::string log2 = logged([&] { present(d, canvas_); });
  EXPECT_NE(log2.find("cannot create the surface yet: no window yet"), std::string::npos);
  win_.refuse_surface = false;
  const std::string log3 = logged([&] { present(d, canvas_); });
  EXPECT_NE(log3.find("surface created for window 0x1, 640x360"), std::string::npos);
  // One from making the display and one from the third present; the refused attempt is not
  // counted.
  EXPECT_EQ(win_.surfaces_made, 2);
  EXPECT_EQ(win_.presents, 1);
  // The window grew while there was no surface, so the new one has to ask for the size again
  // instead of reusing 320x200.
  EXPECT_EQ(win_.last_config.width, 640u);
}

TEST_F(DisplayTest, BackgroundDrawsNothingUntilItIsLeft) {
  Display d = make();
  const std::string log = logged([&] { drop_surface(d); });
  EXPECT_NE(log.find("surface dropped (background)"), std::string::npos);
  EXPECT_TRUE(d.background);
  // Unlike after a loss, a present does not make a new surface here: surfaces_made stays at 1
  // until leave_background is called.
  present(d, canvas_);
  EXPECT_EQ(win_.presents, 0);
  EXPECT_EQ(win_.surfaces_made, 1);
  leave_background(d);
  present(d, canvas_);
  EXPECT_EQ(win_.surfaces_made, 2);
  EXPECT_EQ(win_.presents, 1);
}

TEST_F(DisplayTest, ConfigureFailureDropsTheSurfaceAndATryFollows) {
  Display d = make();
  // A side of 0 is raised to 1 here as well. The resize also makes the next present configure,
  // which is where the refusal takes effect.
  resize_surface(d, 0, 300);
  EXPECT_EQ(drawable_size(d), (std::pair<std::uint32_t, std::uint32_t>{1, 300}));
  win_.refuse_configure = true;
  const std::string log = logged([&] { present(d, canvas_); });
  EXPECT_NE(log.find("surface configure failed, dropping it: the fake refuses"), std::string::npos);
  EXPECT_FALSE(d.surface);
  win_.refuse_configure = false;
  // The surface was dropped, so this present makes a new one, configures it and shows the frame.
  present(d, canvas_);
  EXPECT_EQ(win_.presents, 1);
}

TEST(GpuErrorSlotTest, KeepsTheFirstUntilTakenAndLogsBoth) {
  (void)take_gpu_error();
  ::testing::internal::CaptureStderr();
  // The slot holds one error. The second is logged but does not replace the first, and taking the
  // error empties the slot.
  record_gpu_error("first");
  record_gpu_error("second");
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[error] gpu: first"), std::string::npos);
  EXPECT_NE(log.find("[error] gpu: second"), std::string::npos);
  EXPECT_EQ(take_gpu_error(), std::optional<std::string>("first"));
  EXPECT_EQ(take_gpu_error(), std::nullopt);
}

TEST(PictureLimitsTest, TextureSidesAndReadbackSize) {
  gpu::Limits l;
  // At 4 bytes a pixel, 16384x16384 needs 1073741824 bytes, which is below the buffer limit of
  // 2147483647, so the largest square passes both checks. A side equal to the limit is allowed;
  // 16385 is not.
  l.max_texture_dimension_2d = 16384;
  l.max_buffer_size = 0x7fffffffu;
  EXPECT_FALSE(picture_size_error(l, 1280, 720));
  EXPECT_FALSE(picture_size_error(l, 16384, 16384));
  EXPECT_FALSE(picture_size_error(l, 0, 0));
  const auto wide = picture_size_error(l, 20000, 10);
  ASSERT_TRUE(wide);
  EXPECT_EQ(*wide, "the picture size 20000x10 is beyond the GPU's limit of 16384 pixels a side");
  EXPECT_TRUE(picture_size_error(l, 10, 16385));
  EXPECT_TRUE(picture_size_error(l, 100000, 100000));
  // Both sides are now well within the texture limit, so only the readback can fail: 1024 x 4 x
  // 1024 = 4194304 bytes against 1048576.
  l.max_buffer_size = 1u << 20;
  const auto big = picture_size_error(l, 1024, 1024);  // 4 MiB of rows
  ASSERT_TRUE(big);
  EXPECT_NE(big->find("needs a readback of 4194304 bytes"), std::string::npos);
}

}  // namespace
}  // namespace qn

namespace qn {
namespace {

// The GL window's surface offers what its swap interval takes.
TEST(GlSurfaceTest, PresentModesFollowTheSwapIntervalsTheWindowTakes) {
  auto& g = test::headless_gpu();
  ASSERT_TRUE(g.device) << g.error;
  struct Case {
    const char* name;
    bool takes0, takes1;
    std::vector<PresentMode> offered;
    bool fifo_configures, immediate_configures;
  };
  // Fifo is offered and configures even when the window takes no swap interval. Immediate is
  // offered only when interval 0 is taken, and configuring it otherwise fails.
  const std::vector<Case> cases = {
      {"both", true, true, {PresentMode::Fifo, PresentMode::Immediate}, true, true},
      {"vsync_only", false, true, {PresentMode::Fifo}, true, false},
      {"none", false, false, {PresentMode::Fifo}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> asked;
    auto host = gl_surface_host(GlWindowHooks{[] {},
                                              [&](int i) {
                                                // Keeps every interval asked for. The checks below
                                                // read only the last one, so earlier requests do not
                                                // matter.
                                                asked.push_back(i);
                                                return i == 0 ? c.takes0 : c.takes1;
                                              },
                                              [] { return std::pair<std::uint32_t, std::uint32_t>{64, 48}; }});
    auto surface = host->create_surface();
    ASSERT_TRUE(surface.ok());
    EXPECT_EQ((*surface)->capabilities().present_modes, c.offered);
    SurfaceConfig cfg;
    cfg.width = 64;
    cfg.height = 48;
    cfg.present_mode = PresentMode::Fifo;
    EXPECT_EQ((*surface)->configure(g.device, cfg).ok(), c.fifo_configures);
    // Fifo asks for interval 1 and Immediate for 0, whether or not the window takes it.
    EXPECT_EQ(asked.back(), 1);
    cfg.present_mode = PresentMode::Immediate;
    EXPECT_EQ((*surface)->configure(g.device, cfg).ok(), c.immediate_configures);
    EXPECT_EQ(asked.back(), 0);
    // Acquiring works even in the cases where the configure just before was refused, and the
    // texture still has the configured width.
    const Acquired a = (*surface)->acquire(g.device);
    EXPECT_EQ(a.status, AcquireStatus::Success);
    EXPECT_EQ(a.texture.width(), 64u);
  }
}

}  // namespace
}  // namespace qn
