/*
 * Shows the user where to get the game data and stops once a data file is held. An update works
 * out the hovered item, lets act turn fresh presses into activations, records the input for the
 * next step, searches the folders once in 60 steps and redraws. The file dialog is merely
 * requested here: activate_item raises a flag, wants_file_dialog hands it over, and a chosen path
 * arrives through file_chosen. Both file_chosen and search_again finish by filling data, which
 * turns running() false. A failed import or browser call leaves its text in error and the screen
 * goes on.
 */
#include "shooter/import_screen/import_screen.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "shooter/art/art.h"
#include "shooter/data_import/import.h"
#include "shooter/game/settings/display_settings.h"
#include "shooter/game/text/text.h"

namespace qn {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kGrey = 0xFF808080u;
constexpr std::uint32_t kRed = 0xFFFF4040u;
constexpr std::uint32_t kBright = 0xFFFFDD00u;
constexpr std::uint32_t kDim = 0xFF907800u;

// Changes ASCII letters alone, whatever the locale, and keeps the length, so widths computed from
// size() stay right.
std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Left edge of a line of n characters of the given advance centred on 320.
float centred_x(std::size_t n, float advance) { return 320.0f - advance * static_cast<float>(n) / 2.0f; }

// The width is taken as text.size() times the advance, so the centring holds for text with one
// byte a character.
void centred(const Font& font, Canvas& c, float y, std::string_view text, std::uint32_t color) {
  draw_text(font, c, centred_x(text.size(), font.advance), y, text, nullptr, color);
}

// Picks a start angle from 0 to 1023 out of the clock's position within the current second. With
// 5,000,000 ns, the shift by 10 gives 4882 and the mask leaves 786. A clock before the epoch gives
// 0, as a negative remainder would not survive the unsigned cast meaningfully.
std::uint16_t grid_angle_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1000000000;
  return static_cast<std::uint16_t>((static_cast<std::uint64_t>(ns) >> 10) & 1023u);
}

// The size is stored only after both queries succeed, so a failure of either leaves the same
// record: size 0 and no time.
ProbedFile metadata_of(const fs::path& path) {
  ProbedFile p{path, 0, false, 0};
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return p;
  const auto time = fs::last_write_time(path, ec);
  if (ec) return p;
  p.size = size;
  p.has_time = true;
  p.time = static_cast<std::uint64_t>(time.time_since_epoch().count());
  return p;
}

// Two records without a time count as equal if path and size agree. A candidate whose metadata
// stays unreadable is therefore not probed again at each search.
bool unchanged(const ProbedFile& a, const ProbedFile& b) {
  return a.path == b.path && a.size == b.size && a.has_time == b.has_time && (!a.has_time || a.time == b.time);
}

// Keeps the key and pad bindings of button 0 and drops those from other sources, so that button0
// cannot fire from a click beside the items.
std::vector<Binding> confirm_bindings(const InputSettings& input) {
  std::vector<Binding> out;
  for (const Binding& b : input.bindings) {
    const bool from = b.source == BindSource::Key || b.source == BindSource::Pad;
    if (from && b.action == BindAction::Button && b.button == 0) out.push_back(b);
  }
  return out;
}

}  // namespace

ImportApp::ImportApp(const Art& art, fs::path destination_path, std::vector<fs::path> search_folders,
                     bool touch, DownloadPage page, ImportServices services)
    : fonts(load_fonts(art)),
      destination(std::move(destination_path)),
      folders(std::move(search_folders)),
      grid_sprite(art.grid_line),
      touch_layout(touch ? 1 : 0),
      page_(std::move(page)),
      services_(std::move(services)),
      confirm_(confirm_bindings(default_input_settings())) {
  // Done once here, since draw and item_box both work from the stored domain. The url keeps its
  // spelling.
  page_.domain = upper(page_.domain);
  grid.angle = grid_angle_now();
}

std::unique_ptr<ImportApp> new_import_screen(const Art& art, fs::path destination, std::vector<fs::path> folders,
                                             bool touch_layout, DownloadPage page, ImportServices services) {
  return std::make_unique<ImportApp>(art, std::move(destination), std::move(folders), touch_layout, std::move(page),
                                     std::move(services));
}

std::optional<DisplaySettings> ImportApp::take_display_change() { return std::nullopt; }

// Replaces the default bindings taken in the constructor; the settings passed in are left
// unchanged.
void ImportApp::sync_input(InputSettings& input) { confirm_ = confirm_bindings(input); }

// Tells whether button 0 is down now, on the keyboard or on any pad; act compares it with the
// previous step to find a press. Codes are checked first, because an index past the key array or a
// shift by 32 or more would be undefined.
bool ImportApp::button0(const InputState& input) const {
  const PlatformInput& in = input.snapshot;
  return std::any_of(confirm_.begin(), confirm_.end(), [&](const Binding& b) {
    if (b.source == BindSource::Key) return b.code < in.keys.size() && in.keys[b.code] != 0;
    return std::any_of(in.pads.begin(), in.pads.end(), [&](const PadInput& p) { return b.code < 32 && ((p.buttons >> b.code) & 1u); });
  });
}

// Boxes must follow the positions in draw by hand. This one counts 16 units a character, while
// draw uses the font's advance, so a text font of another width needs a change here too.
ItemBox ImportApp::item_box(std::uint8_t item) const {
  if (item == 0) {
    // 16 units beyond each end of the domain as drawn, 10 above and below.
    const float half = 8.0f * static_cast<float>(page_.domain.size());
    // A domain of 11 characters has half = 88, so the box runs from 216 to 424.
    return {320.0f - half - 16.0f, 190.0f, 320.0f + half + 16.0f, 226.0f};
  }
  // The second item's underline in draw runs from 192 to 448; the box adds 16 units at both ends.
  return {176.0f, 286.0f, 464.0f, 322.0f};
}

// Clearing the error first means that a message on the screen belongs to the latest attempt. The
// dialog is not opened here; the flag waits for wants_file_dialog.
void ImportApp::activate_item(std::uint8_t item) {
  selected = item;
  error.reset();
  if (item == 1) {
    dialog_request = 1;
    return;
  }
  // An empty open_url is reported like a failed one, as "CANNOT OPEN THE BROWSER (NO BROWSER)".
  const Status st = services_.open_url ? services_.open_url(page_.url) : make_error("no browser");
  if (!st.ok()) error = "CANNOT OPEN THE BROWSER (" + upper(st.error()) + ")";
}

// Reads and clears the flag in one go, so one activation gives one true answer, and several before
// the call merge into one.
bool ImportApp::wants_file_dialog() { return std::exchange(dialog_request, std::uint8_t{0}) != 0; }

void ImportApp::file_chosen(const fs::path& path) {
  // Files dropped together with the accepted one change nothing.
  if (data) return;
  // A rejected file leaves data empty, so the screen keeps running and another file can be tried.
  if (const auto e = import_data_file(path, destination)) {
    error = import_error_text(*e);
    log_warn(path.string() + ": " + *error);
    return;
  }
  // An archive is installed as a loose data.bin.
  data = DataFile{false, destination};
  log_lifecycle("data-missing screen: installed " + destination.string());
}

// Handles at most one activation a step, in the order touch, click, confirm; the arrows are looked
// at only if none of these happened. It relies on hovered being fresh and on the prev_ fields
// still holding the previous step.
void ImportApp::act(const InputState& input) {
  const auto went_down = [](bool now, std::uint8_t before) { return now && before == 0; };
  const auto item_at = [&](float x, float y) -> std::optional<std::uint8_t> {
    for (std::uint8_t i = 0; i < 2; ++i) {
      if (item_box(i).contains(x, y)) return i;
    }
    return std::nullopt;
  };

  // 1. A touch that begins on an item; elsewhere it does nothing.
  if (!input.touches.empty() && prev_touch_ == 0) {
    for (const Vec2& p : input.touches) {
      if (const auto item = item_at(p.x, p.y)) {
        activate_item(*item);
        return;
      }
    }
  }
  // 2. A left click on an item; elsewhere it does nothing.
  if (hovered && (input.snapshot.mouse_buttons & 1u) != 0 && (prev_mouse_ & 1u) == 0) {
    activate_item(*hovered);
    return;
  }
  // 3. Return, or button 0 from a key or a pad.
  if (went_down(input.snapshot.keys[kReturnKey] != 0, prev_return_) || went_down(button0(input), prev_button0_)) {
    activate_item(selected);
    return;
  }
  // 4.
  if (went_down((input.held & action::kUp) != 0, prev_up_) || went_down((input.held & action::kDown) != 0, prev_down_)) {
    selected = selected == 0 ? 1 : 0;
  }
}

bool ImportApp::update(const InputState& input) {
  // 1.
  if (input.held & action::kQuit) quit = 1;
  // 2.
  hovered.reset();
  if (input.mouse) {
    for (std::uint8_t i = 0; i < 2; ++i) {
      if (item_box(i).contains(input.mouse->x, input.mouse->y)) hovered = i;
    }
  }
  // 3, 4: act on what changed since the previous step, then remember it.
  act(input);
  // Stored here rather than in act, which returns early after an activation. Left out, a button
  // still held would count as a new press in the next step.
  prev_mouse_ = input.snapshot.mouse_buttons;
  prev_return_ = input.snapshot.keys[kReturnKey] != 0 ? 1 : 0;
  prev_up_ = (input.held & action::kUp) != 0 ? 1 : 0;
  prev_down_ = (input.held & action::kDown) != 0 ? 1 : 0;
  prev_button0_ = button0(input) ? 1 : 0;
  prev_touch_ = input.touches.empty() ? 0 : 1;
  // 5.
  scroll_bg_grid(grid);
  // 6.
  if (steps % 60 == 0 && !data) search_again();
  // 7-9.
  steps += 1;
  draw();
  return true;
}

// Takes the first candidate that passes the probe and uses it where it lies, without copying it to
// destination. Rejects are remembered with their metadata and skipped until it changes, so a
// download still growing gets probed again.
void ImportApp::search_again() {
  for (const fs::path& path : scan_data_candidates(folders)) {
    // Read before the probe: if the file changes while it is probed, the stored record is already
    // out of date and the next search tries again.
    const ProbedFile now = metadata_of(path);
    if (std::any_of(probed.begin(), probed.end(), [&](const ProbedFile& p) { return unchanged(p, now); })) continue;
    if (const auto found = probe_data_file(path)) {
      data = *found;
      log_lifecycle("data-missing screen: found " + found->path.string());
      return;
    }
    // The old record goes first, which keeps one entry for a path however often the file changes.
    std::erase_if(probed, [&](const ProbedFile& p) { return p.path == path; });
    probed.push_back(now);
  }
}

void ImportApp::draw() {
  Canvas& c = canvas_;
  c.clear();
  c.full_window = 1;
  const Font& text = fonts.text();
  const Font& small = fonts.small_text();
  const bool touch = touch_layout != 0;
  const auto item_color = [&](std::uint8_t item) {
    // The selected item blinks, 30 steps bright and 30 dim. On a touch layout both items stay
    // bright, as there is no pointer or arrow hint to show.
    const bool on = hovered == item || (selected == item && (steps / 30) % 2 == 0) || touch;
    return on ? kBright : kDim;
  };
  const auto underline = [&](float x0, float x1, float y, std::uint32_t color) {
    const std::array<Vec2, 2> line{{{x0, y}, {x1, y}}};
    c.push_shape(Topology::LineList, Transform::identity(), line, color, BlendMode::Normal);
  };

  // 1.
  draw_bg_grid(grid, c, grid_sprite, 320.0f);
  // 2. "QUENVAR" and "+" centred together.
  const float title_x = centred_x(8, text.advance);
  draw_text(text, c, title_x, 112, "QUENVAR", nullptr, 0xFFFFD000u);
  draw_text(text, c, title_x + 7 * text.advance, 112, "+", nullptr, 0xFF7A5CFFu);
  // 3.
  centred(small, c, 152, "THIS NEEDS THE GAME DATA OF QUENVAR 1.08,", kWhite);
  centred(small, c, 168, "A FREE DOWNLOAD FROM THE OFFICIAL WEBSITE:", kWhite);
  // 4.
  const std::uint32_t c0 = item_color(0);
  const float d0 = centred_x(page_.domain.size(), text.advance);
  draw_text(text, c, d0, 200, page_.domain, nullptr, c0);
  underline(d0, d0 + text.advance * static_cast<float>(page_.domain.size()), 218, c0);
  // 5.
  if (touch) {
    centred(small, c, 248, "TAP IT TO DOWNLOAD QN108.ZIP THERE,", kWhite);
    centred(small, c, 264, "THEN CHOOSE THE DOWNLOADED FILE:", kWhite);
  } else {
    centred(small, c, 248, "DOWNLOAD QN108.ZIP THERE, THEN DROP IT ON", kWhite);
    centred(small, c, 264, "THIS WINDOW OR CHOOSE IT:", kWhite);
  }
  // 6.
  const std::uint32_t c1 = item_color(1);
  draw_text(text, c, 192, 296, "CHOOSE QN108.ZIP", nullptr, c1);
  underline(192, 448, 314, c1);
  // 7.
  if (!touch) {
    centred(small, c, 344, "A QN108.ZIP NEXT TO THE GAME OR IN DOWNLOADS", kGrey);
    centred(small, c, 360, "IS FOUND BY ITSELF.", kGrey);
  }
  // 8.
  if (error) {
    // Assumes 8 units a character: an error of 36 characters starts at 320 - 144 = 176. An error
    // takes precedence over the waiting line, which uses the same row.
    const float x = std::round(320.0f - 4.0f * static_cast<float>(error->size()));
    draw_text(small, c, x, 392, *error, nullptr, kRed);
  } else if (services_.file_dialog_open && services_.file_dialog_open()) {
    draw_text(small, c, 212, 392, "WAITING FOR THE FILE DIALOG", nullptr, kGrey);
  }
  // 9.
  if (!touch) centred(small, c, 440, "ENTER: OPEN   UP/DOWN: SELECT   ESC: QUIT", kGrey);
}

}  // namespace qn
