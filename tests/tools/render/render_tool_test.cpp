// qn-render end to end: the cache switch, the letterboxed capture through
// the render scale and the battle mode, each checked on the PNG it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/png.h"
#include "tests/support/test_dirs.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code = -1;
  std::string out;
};

std::string build_dir() { return qn::test::build_dir().string(); }

// Arguments are this test's own (no outside text reaches the shell).
ToolRun qn_render(const std::string& args) {
  const std::string cmd = "'" + build_dir() + "/tools/qn-render' " + args + " 2>&1";
  ToolRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) r.out += buf;
  const int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The number before " cached draws" in the tool's last line, or -1.
long cached_draws(const std::string& out) {
  const size_t at = out.rfind(" cached draws");
  if (at == std::string::npos) return -1;
  size_t from = at;
  while (from > 0 && out[from - 1] >= '0' && out[from - 1] <= '9') --from;
  if (from == at) return -1;
  return std::stol(out.substr(from, at - from));
}

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("qn-render-test-" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string file(const char* name) const { return (path / name).string(); }
};

DecodedImage load(const std::string& path) {
  auto img = read_png(path);
  EXPECT_TRUE(img.ok()) << path;
  return img.ok() ? img.value() : DecodedImage{};
}

struct Diff {
  double mean = 0;
  double over = 0;  // share of channels beyond the tolerance
};

Diff compare(const DecodedImage& a, const DecodedImage& b, int tolerance) {
  Diff d;
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return {255, 1};
  size_t over = 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    const int e = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    sum += e;
    over += e > tolerance;
  }
  d.mean = sum / a.rgba.size();
  d.over = double(over) / a.rgba.size();
  return d;
}

// The cache draws its sprites from atlas pages at a quantized scale, so the
// pictures agree closely but not bit for bit; the cache-on run must really
// have drawn from the cache.
TEST(RenderTool, CacheOnAndOffGiveTheSamePicture) {
  TempDir dir;
  for (const char* what : {"--busy --size 640x480", "--contact-sheet --size 640x480"}) {
    SCOPED_TRACE(what);
    const ToolRun on = qn_render(std::string(what) + " --cache on --out '" + dir.file("on.png") + "'");
    const ToolRun off = qn_render(std::string(what) + " --cache off --out '" + dir.file("off.png") + "'");
    ASSERT_EQ(on.code, 0) << on.out;
    ASSERT_EQ(off.code, 0) << off.out;
    EXPECT_GT(cached_draws(on.out), 0) << on.out;
    EXPECT_EQ(cached_draws(off.out), 0) << off.out;
    const Diff d = compare(load(dir.file("on.png")), load(dir.file("off.png")), 12);
    // Measured: a mean of 0.12 and 0.1% of channels past 12 on the busy canvas.
    EXPECT_LE(d.mean, 0.5);
    EXPECT_LE(d.over, 0.003);
  }
}

// 640x480 in 1920x1080: bars of 240 columns each side, black; the half-scale
// capture is the full-scale one, softer.
TEST(RenderTool, CaptureIsLetterboxedAtEveryRenderScale) {
  TempDir dir;
  const ToolRun full = qn_render("--busy --capture --out '" + dir.file("c1.png") + "'");
  const ToolRun half = qn_render("--busy --capture --render-scale 0.5 --out '" + dir.file("c05.png") + "'");
  ASSERT_EQ(full.code, 0) << full.out;
  ASSERT_EQ(half.code, 0) << half.out;
  const DecodedImage a = load(dir.file("c1.png")), b = load(dir.file("c05.png"));
  for (const DecodedImage* img : {&a, &b}) {
    ASSERT_EQ(img->width, 1920u);
    ASSERT_EQ(img->height, 1080u);
    for (uint32_t y = 0; y < 1080; y += 7) {
      for (uint32_t x : {0u, 100u, 238u, 1682u, 1800u, 1919u}) {
        const uint8_t* px = img->rgba.data() + (size_t(y) * 1920 + x) * 4;
        ASSERT_EQ(px[0] | px[1] | px[2], 0) << x << "," << y;
        ASSERT_EQ(px[3], 255);
      }
    }
  }
  const Diff d = compare(a, b, 64);
  // Measured: a mean of 3.1 and 0.25% of channels past 64 (thin lines blur).
  EXPECT_LE(d.mean, 5.0);
  EXPECT_LE(d.over, 0.01);
}

TEST(RenderTool, BattleStepAndUsageErrors) {
  TempDir dir;
  const std::string data = build_dir() + "/standin/data.bin";
  const ToolRun r = qn_render("--data '" + data + "' --frames 120 --script 0-119:z --seed 7 --size 320x240 --list --out '" +
                          dir.file("battle.png") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("battle: step 120"), std::string::npos) << r.out;
  const DecodedImage img = load(dir.file("battle.png"));
  EXPECT_EQ(img.width, 320u);
  EXPECT_EQ(img.height, 240u);
  // Something besides the clear colour: the ship and its shots at least.
  size_t lit = 0;
  for (size_t i = 0; i < img.rgba.size(); i += 4) lit += (img.rgba[i] | img.rgba[i + 1] | img.rgba[i + 2]) != 0;
  EXPECT_GT(lit, 100u);

  EXPECT_EQ(qn_render("--data '" + dir.file("missing.bin") + "' --out '" + dir.file("x.png") + "'").code, 1);
  for (const char* bad : {"--busy --cache maybe --out x.png", "--busy --render-scale 0 --out x.png",
                          "--busy --frames -3 --out x.png", "--busy --contact-sheet --out x.png", "--busy"}) {
    EXPECT_EQ(qn_render(bad).code, 2) << bad;
  }
}

}  // namespace
}  // namespace qn
