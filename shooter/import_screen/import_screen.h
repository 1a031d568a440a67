#pragma once
// The data-missing screen: an application of its own, run in the game's
// window when no data was found. It names the older game's download page,
// opens it, offers the file dialog, takes a dropped file, and looks in the
// search folders again every 60 steps. It stops once it holds a genuine data
// file; the start-up then builds the game from it in the same window.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/bindings.h"
#include "engine/core/result.h"
#include "engine/gfx/canvas/canvas.h"
#include "shooter/data_import/search.h"
#include "shooter/game/task/bg_grid.h"
#include "shooter/game/text/fonts.h"

namespace qn {

struct Art;

// What the screen asks of the platform; the start-up passes the platform
// layer's own operations, tests pass fakes.
struct ImportServices {
  std::function<Status(std::string_view url)> open_url;
  std::function<bool()> file_dialog_open;
};

// The older game's download page and its domain as item 0 shows it.
struct DownloadPage {
  std::string url;
  std::string domain;
};

// A candidate the periodic search rejected, as it was then.
struct ProbedFile {
  std::filesystem::path path;
  std::uint64_t size = 0;  // 0 when the metadata cannot be read
  bool has_time = false;
  std::uint64_t time = 0;
};

// Where the screen's two items take clicks and taps (640x480 view).
struct ItemBox {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool contains(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The game key index of Return in the device snapshot.
inline constexpr std::size_t kReturnKey = 22;
// The filter the run loop opens the dialog with.
inline constexpr std::string_view kDataDialogFilter = "Quenvar 1.08 (qn108.zip, data.bin)";
inline constexpr std::string_view kDataDialogPatterns = "zip;bin";

class ImportApp final : public App {
 public:
  ImportApp(const Art& art, std::filesystem::path destination, std::vector<std::filesystem::path> folders,
            bool touch_layout, DownloadPage page, ImportServices services);

  bool update(const InputState& input) override;
  const Canvas& canvas() const override { return canvas_; }
  bool running() const override { return !data && quit == 0; }
  void request_quit() override { quit = 1; }
  void focus_changed(bool) override {}
  bool wants_input() const override { return true; }
  float time() const override { return static_cast<float>(steps) / 60.0f; }
  void set_logical_width(float, float) override {}
  void set_window_pixels(std::uint32_t, std::uint32_t) override {}
  // Takes the keys and pad buttons bound to button 0, which confirm here.
  void sync_input(InputSettings& input) override;
  std::optional<DisplaySettings> take_display_change() override;
  void set_fps(float) override {}
  void set_frame_stats(std::optional<float>, float) override {}
  void file_chosen(const std::filesystem::path& path) override;
  bool wants_file_dialog() override;
  bool draws_border() const override { return false; }
  void set_background(bool) override {}

  // Selects the item and clears the error; 0 opens the download page, 1
  // asks for the file dialog.
  void activate_item(std::uint8_t item);
  ItemBox item_box(std::uint8_t item) const;

  std::optional<DataFile> data;  // the accepted data
  Fonts fonts;
  std::filesystem::path destination;
  std::vector<std::filesystem::path> folders;
  std::vector<ProbedFile> probed;
  std::optional<std::string> error;
  BgGrid grid;
  std::uint32_t grid_sprite = 0;
  std::uint32_t steps = 0;
  std::uint8_t quit = 0;
  std::uint8_t selected = 0;
  std::uint8_t dialog_request = 0;
  std::uint8_t touch_layout = 0;
  std::optional<std::uint8_t> hovered;

 private:
  void act(const InputState& input);
  bool button0(const InputState& input) const;
  void search_again();
  void draw();

  Canvas canvas_;
  DownloadPage page_;
  ImportServices services_;
  // Button 0 from keys and pads only: the bindings' button 0 also carries
  // every click and touch, which act only on the items.
  std::vector<Binding> confirm_;
  // The previous step's input, for presses.
  std::uint32_t prev_mouse_ = 0;
  std::uint8_t prev_return_ = 0, prev_up_ = 0, prev_down_ = 0, prev_button0_ = 0, prev_touch_ = 0;
};

// The data-missing screen over the game's art, installing into
// `destination` (the home folder's data.bin) and searching `folders`.
std::unique_ptr<ImportApp> new_import_screen(const Art& art, std::filesystem::path destination,
                                             std::vector<std::filesystem::path> folders, bool touch_layout,
                                             DownloadPage page, ImportServices services);

}  // namespace qn
