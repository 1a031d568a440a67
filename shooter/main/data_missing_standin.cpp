/*
 * Runs a plain drop-target window until a data file is accepted or the user quits. An update turns
 * new presses into a dialog request or a quit, searches the folders at intervals and redraws;
 * file_chosen imports a given file. Both ways of getting data fill accepted_, which ends
 * running(). Error texts go to the log, while the picture shows a failure by its colour alone.
 */
#include "shooter/main/data_missing_standin.h"

#include <cmath>

#include "engine/core/log.h"
#include "shooter/data_import/import.h"
#include "shooter/data_import/search.h"
#include "shooter/main/entry.h"

namespace qn {

namespace {
constexpr std::uint32_t kSearchEvery = 60;  // steps, about a second
constexpr std::uint32_t kFrameColor = 0xFF7A5CFFu;
constexpr std::uint32_t kErrorColor = 0xFFFF4040u;
}  // namespace

// Draws once at the end, so canvas() already has a picture before the first update.
DataMissingStandIn::DataMissingStandIn(const Art& art, std::filesystem::path destination,
                                       std::vector<std::filesystem::path> folders, bool touch_layout)
    : destination_(std::move(destination)),
      folders_(std::move(folders)),
      hexagon_(art.hexagon),
      touch_layout_(touch_layout) {
  canvas_.size = Vec2{640.0f, 480.0f};
  draw();
}

void announce_data_missing_standin() {
  log_warn("the game data is missing. This window is a stand-in for the data-missing screen: drop qn108.zip or "
           "data.bin on it, or press Z or Enter (or click, or tap) to choose the file; Esc quits. Get qn108.zip "
           "from " +
           std::string(download_page()) + " (" + std::string(download_domain()) + ")");
}

bool DataMissingStandIn::update(const InputState& input) {
  ++steps_;
  const std::uint32_t held = input.held;
  const std::uint32_t mouse = input.snapshot.mouse_buttons;
  // The bits held now but not in the previous step are the new presses, so holding a key or the
  // left mouse button asks for the dialog once.
  const bool confirm = (held & ~prev_held_ & action::button(0)) != 0 || (mouse & ~prev_mouse_ & 1u) != 0;
  if (confirm) dialog_requested_ = true;
  if ((held & ~prev_held_ & action::kQuit) != 0) quit_ = true;
  prev_held_ = held;
  prev_mouse_ = mouse;
  // The counter was raised above, so the first search comes at step 60, not at the start.
  if (steps_ % kSearchEvery == 0 && !accepted_) {
    if (auto found = find_data_file(folders_)) {
      accepted_ = DataSource{found->is_zip ? DataKind::Zip : DataKind::Loose, found->path};
      log_lifecycle("data-missing screen: found " + found->path.string());
    }
  }
  draw();
  return true;
}

// A failed import keeps the frame in the error colour until a later one succeeds. After success
// the source is the installed copy, so it is Loose even when an archive was dropped.
void DataMissingStandIn::file_chosen(const std::filesystem::path& path) {
  if (accepted_) return;
  if (auto error = import_data_file(path, destination_)) {
    has_error_ = true;
    log_warn(path.string() + ": " + import_error_text(*error));
    return;
  }
  has_error_ = false;
  accepted_ = DataSource{DataKind::Loose, destination_};
  log_lifecycle("data-missing screen: installed " + destination_.string());
}

// Clears the request as it is read; otherwise one press would ask for the dialog again and again.
bool DataMissingStandIn::wants_file_dialog() {
  const bool want = dialog_requested_;
  dialog_requested_ = false;
  return want;
}

void DataMissingStandIn::draw() {
  canvas_.clear();
  canvas_.clear_color = 0xFF001820u;
  // Swings between 0 and 1 in about 126 steps, which takes alpha from 96 to 255. At step 0 it is
  // 0.5, giving alpha 175.
  const float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(steps_) * 0.05f);
  const auto alpha = static_cast<std::uint32_t>(96 + 159 * pulse);
  const std::uint32_t color = (alpha << 24) | ((has_error_ ? kErrorColor : kFrameColor) & 0xFFFFFFu);
  // A dashed drop frame around the middle of the screen.
  const float x0 = 120, y0 = 110, x1 = 520, y1 = touch_layout_ ? 400 : 370;
  std::vector<Vec2> dashes;
  const auto dash_line = [&](Vec2 a, Vec2 b) {
    // Dashes are 14 units long with gaps of 10. On the touch layout a side is 290 long, so its
    // last dash starts at 288 and is cut to 2 units.
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    for (float t = 0; t < len; t += 24) {
      const float u0 = t / len, u1 = std::min(t + 14, len) / len;
      dashes.push_back({a.x + (b.x - a.x) * u0, a.y + (b.y - a.y) * u0});
      dashes.push_back({a.x + (b.x - a.x) * u1, a.y + (b.y - a.y) * u1});
    }
  };
  dash_line({x0, y0}, {x1, y0});
  dash_line({x1, y0}, {x1, y1});
  dash_line({x1, y1}, {x0, y1});
  dash_line({x0, y1}, {x0, y0});
  canvas_.push_shape(Topology::LineList, Transform::identity(), dashes, color, BlendMode::Normal);
  // An arrow down into the frame: drop the file here.
  const float cx = 320, cy = (y0 + y1) / 2;
  const std::vector<Vec2> arrow{{cx - 12, cy - 70}, {cx + 12, cy - 70}, {cx - 12, cy + 10},
                                {cx + 12, cy + 10}, {cx - 40, cy + 10}, {cx + 40, cy + 10},
                                {cx, cy + 50}};
  // The first two triangles make up the shaft, 24 by 80 units, sharing the edge between corners 1
  // and 2; the third is the head, 80 wide and 40 high.
  const std::vector<Vec2> tris{arrow[0], arrow[1], arrow[2], arrow[1], arrow[3], arrow[2], arrow[4], arrow[5], arrow[6]};
  canvas_.push_shape(Topology::TriangleList, Transform::identity(), tris, color, BlendMode::Normal);
  Transform hex = Transform::identity();
  // Enlarges the sprite 3 times and moves it to 10 units above the frame's middle.
  hex.m = {3, 0, 0, 0, 3, 0, cx, cy - 10, 1};
  canvas_.push_sprite(hexagon_, hex, (0x60u << 24) | (kFrameColor & 0xFFFFFFu), BlendMode::Additive);
}

}  // namespace qn
