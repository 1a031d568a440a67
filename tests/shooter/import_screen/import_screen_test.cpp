/*
 * Drives the screen that asks for the game data, using temporary folders and recorded services
 * instead of a browser and a dialog. Input goes in through update, one step at a time, and results
 * come out as opened addresses, dialog requests, an error text, the found data or the drawn
 * canvas. The screen ends when data is found, by a chosen file or by its periodic search of the
 * folders, or when it is told to quit. Presses act on the change from up to down, so most tests
 * send a press and a release as a pair.
 */
#include "shooter/import_screen/import_screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/bindings.h"
#include "shooter/art/art.h"
#include "shooter/game/text/fonts.h"
#include "tests/support/test_dirs.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

const Art& art() {
  static const Art a = load_art();
  return a;
}

// Archives and data files of the build tree; they must have been built before the tests run.
fs::path standin(const char* name) {
  return test::build_dir() / "standin" / name;
}

// The screen over a fresh home folder and a search folder of its own, with
// a browser opener that records what it was asked.
struct Screen {
  fs::path root;
  std::vector<std::string> opened;
  // When set, the opener still records the address and then fails with this text.
  std::optional<std::string> browser_fails;
  bool dialog_shown = false;
  // Its services point back at this object, so a Screen must stay where it was built. Being the
  // last member, app is destroyed before the fields those services use.
  std::unique_ptr<ImportApp> app;

  explicit Screen(bool touch = false) {
    // mkdtemp replaces the six X in place, so it needs a writable string of its own.
    std::string t = (fs::temp_directory_path() / "qn-import-XXXXXX").string();
    EXPECT_NE(::mkdtemp(t.data()), nullptr);
    root = t;
    fs::create_directories(root / "home");
    fs::create_directories(root / "downloads");
    ImportServices services;
    services.open_url = [this](std::string_view url) -> Status {
      opened.emplace_back(url);
      if (browser_fails) return make_error(*browser_fails);
      return {};
    };
    services.file_dialog_open = [this] { return dialog_shown; };
    // The data is to be written to the home folder. The search covers both folders, downloads
    // first.
    app = new_import_screen(art(), root / "home" / "data.bin", {root / "downloads", root / "home"}, touch,
                            DownloadPage{"https://example.org/qn/", "example.org"}, services);
  }
  ~Screen() {
    std::error_code ec;
    // The error_code form does not throw on a file system error, which would end the program from
    // inside a destructor.
    fs::remove_all(root, ec);
  }
  InputState mouse_at(float x, float y, std::uint32_t buttons = 0) const {
    InputState in;
    in.mouse = Vec2{x, y};
    in.snapshot.mouse_buttons = buttons;
    return in;
  }
  // A press in one step, released in the next.
  void tap(const InputState& pressed) {
    // The second step keeps the mouse where it was but drops buttons, keys and touches, so that a
    // following tap is a new press. A tap therefore counts as two steps.
    app->update(pressed);
    InputState released;
    released.mouse = pressed.mouse;
    app->update(released);
  }
  // The glyphs drawn at y in the small font, as text (blanks draw nothing).
  std::string small_at(float y, float* first_x = nullptr) const {
    std::string out;
    const Font& f = app->fonts.small_text();
    for (const DrawItem& item : app->canvas().items) {
      const auto* sp = std::get_if<SpriteItem>(&item);
      if (!sp || sp->transform.ty() != y) continue;
      for (std::size_t cell = 0; cell < f.glyphs.size(); ++cell) {
        if (f.glyphs[cell].present && f.glyphs[cell].sprite == sp->sprite) {
          // Set by the first glyph found. When nothing is drawn at y, the caller's value is left
          // as it was.
          if (out.empty() && first_x) *first_x = sp->transform.tx();
          out += static_cast<char>(0x20 + cell);
        }
      }
    }
    return out;
  }
};

InputState key_return() {
  InputState in;
  in.snapshot.keys[kReturnKey] = 1;
  return in;
}

TEST(ImportScreen, ClicksActOnlyOnTheItems) {
  Screen s;
  // The box is 208 wide and centred on 320, the middle of the 640 wide layout.
  const ItemBox b0 = s.app->item_box(0), b1 = s.app->item_box(1);
  // The domain text is 11 characters: the box of the layout.
  EXPECT_EQ(b0.left, 216.0f);
  EXPECT_EQ(b0.right, 424.0f);
  // A click beside both items: no browser, no dialog. The click also holds
  // the bindings' button 0, which must not count.
  InputState beside = s.mouse_at(40, 400, 1);
  beside.held = action::button(0);
  s.tap(beside);
  EXPECT_TRUE(s.opened.empty());
  EXPECT_FALSE(s.app->wants_file_dialog());

  // One unit inside the top left corner of item 0; further down the opposite corner of item 1 is
  // tried, so both ends of the boxes are covered.
  s.tap(s.mouse_at(b0.left + 1, b0.top + 1, 1));
  ASSERT_EQ(s.opened.size(), 1u);
  EXPECT_EQ(s.opened[0], "https://example.org/qn/");

  s.tap(s.mouse_at(b1.right - 1, b1.bottom - 1, 1));
  EXPECT_EQ(s.app->selected, 1);
  // Asking also takes the request back, so the loop that asks in each step opens one dialog per
  // activation.
  EXPECT_TRUE(s.app->wants_file_dialog());
  EXPECT_FALSE(s.app->wants_file_dialog());  // one request, one dialog
  EXPECT_EQ(s.opened.size(), 1u);
}

TEST(ImportScreen, TouchesActOnlyOnTheItems) {
  Screen s;
  // The point is clear of both items, and the held button 0 is the one a touch would bring along
  // through the bindings.
  InputState outside;
  outside.touches = {Vec2{600, 20}};
  outside.held = action::button(0);
  s.tap(outside);
  EXPECT_TRUE(s.opened.empty());
  EXPECT_FALSE(s.app->wants_file_dialog());
  InputState on_item;
  on_item.touches = {Vec2{600, 20}, Vec2{300, 300}};  // the first point on an item counts
  s.tap(on_item);
  EXPECT_TRUE(s.app->wants_file_dialog());
}

InputState game_key(std::size_t index) {
  InputState in;
  in.snapshot.keys[index] = 1;
  return in;
}

InputState pad_button(int code) {
  // Pad 0 stays idle and pad 1 has the button, so a reader that looks at the first pad alone would
  // miss it.
  InputState in;
  in.snapshot.pads.push_back(PadInput{});
  in.snapshot.pads.push_back(PadInput{});
  in.snapshot.pads[1].buttons = 1u << code;  // any pad counts
  return in;
}

TEST(ImportScreen, KeysSelectAndActivate) {
  Screen s;
  s.tap(key_return());
  EXPECT_EQ(s.opened.size(), 1u);  // item 0 is selected at first
  InputState down;
  // Given as a held action rather than a raw key, as movement comes through the bindings.
  down.held = action::kDown;
  s.tap(down);
  EXPECT_EQ(s.app->selected, 1);
  s.tap(pad_button(0));
  EXPECT_TRUE(s.app->wants_file_dialog());
  // Held keys act once.
  s.app->update(key_return());
  s.app->update(key_return());
  EXPECT_TRUE(s.app->wants_file_dialog());
  EXPECT_FALSE(s.app->wants_file_dialog());
}

// Return and button 0 from keys and pads confirm; a key or pad button bound
// to something else does not.
TEST(ImportScreen, ReturnAndButtonZeroFromKeysAndPadsActivate) {
  struct Case {
    const char* name;
    InputState press;
    bool opens;
  };
  // The numbers are key indices and pad button codes under the default bindings. Both Z and the
  // two accepted pad buttons are bound to button 0.
  const Case cases[] = {
      {"Return", key_return(), true},         {"Z", game_key(12), true},
      {"pad a", pad_button(0), true},         {"pad rb", pad_button(5), true},
      {"X (button 1)", game_key(13), false},  {"pad b (button 1)", pad_button(1), false},
      {"Space", game_key(23), false},
  };
  for (const Case& c : cases) {
    // A new screen for each case, so one press cannot influence the count of the next.
    Screen s;
    s.tap(c.press);
    EXPECT_EQ(s.opened.size(), c.opens ? 1u : 0u) << c.name;
  }
  // The bindings the loop hands over count: button 0 moved to S.
  Screen s;
  InputSettings rebound = default_input_settings();
  set_key_button(rebound, 0, 14);
  // Must come before the taps. Afterwards Z at index 12 no longer confirms and S at index 14 does.
  s.app->sync_input(rebound);
  s.tap(game_key(12));
  EXPECT_TRUE(s.opened.empty());
  s.tap(game_key(14));
  EXPECT_EQ(s.opened.size(), 1u);
}

TEST(ImportScreen, ABrowserThatCannotStartShowsWhy) {
  Screen s;
  s.browser_fails = "xdg-open not found";
  s.tap(key_return());
  ASSERT_TRUE(s.app->error);
  // The opener's own message is kept in brackets, and the whole text is in capitals.
  EXPECT_EQ(*s.app->error, "CANNOT OPEN THE BROWSER (XDG-OPEN NOT FOUND)");
}

TEST(ImportScreen, ChoosingTheArchiveInstallsDataBinAndStops) {
  Screen s;
  ASSERT_TRUE(fs::exists(standin("qn108.zip")));
  // Both folders are still empty, so the first search finds nothing and the screen stays up.
  s.app->update({});
  EXPECT_TRUE(s.app->running());
  // The work is done inside this call: the screen has stopped without another update.
  s.app->file_chosen(standin("qn108.zip"));
  EXPECT_FALSE(s.app->running());
  ASSERT_TRUE(s.app->data);
  // What is handed on is the extracted file in the home folder and not the archive it came from.
  EXPECT_FALSE(s.app->data->is_zip);
  EXPECT_EQ(s.app->data->path, s.root / "home" / "data.bin");
  EXPECT_EQ(fs::file_size(s.root / "home" / "data.bin"), fs::file_size(standin("data.bin")));
  // No partial file may be left beside the finished one.
  EXPECT_FALSE(fs::exists(s.root / "home" / "data.bin.part"));
}

TEST(ImportScreen, ADamagedArchiveShowsItsErrorCentredUntilAnItemIsActivated) {
  Screen s;
  // The stand-in archive cut short: the directory at its end is gone.
  std::ifstream in(standin("qn108.zip"), std::ios::binary);
  // The extra brackets keep the compiler from reading this as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  bytes.resize(bytes.size() / 2);
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before it is chosen. It lies in root itself, outside the search folders.
  std::ofstream(s.root / "cut.zip", std::ios::binary) << bytes;
  s.app->file_chosen(s.root / "cut.zip");
  EXPECT_TRUE(s.app->running());
  ASSERT_TRUE(s.app->error);
  EXPECT_EQ(*s.app->error, "THE ZIP IS DAMAGED");
  EXPECT_FALSE(fs::exists(s.root / "home" / "data.bin"));
  InputState down;
  down.held = action::kDown;
  // Moving the selection leaves the error in place and gives the screen a step in which to draw
  // it.
  s.tap(down);
  float x = 0;
  EXPECT_EQ(s.small_at(392, &x), "THEZIPISDAMAGED");
  // The text has 18 characters with its blanks, each 8 wide. Half of that is 4 x 18 = 72, so it
  // starts at 320 - 72 = 248.
  EXPECT_EQ(x, 320.0f - 4.0f * 18.0f);
  EXPECT_EQ(s.app->selected, 1);
  s.tap(key_return());
  EXPECT_FALSE(s.app->error);
}

TEST(ImportScreen, AnArchiveSavedWhileItRunsIsFoundAtTheNextSearch) {
  Screen s;
  // An unrelated archive-like file is rejected once and not probed again
  // until it changes.
  std::ofstream(s.root / "downloads" / "qn108-part.zip", std::ios::binary) << "PK partial";
  s.app->update({});
  ASSERT_EQ(s.app->probed.size(), 1u);
  EXPECT_EQ(s.app->probed[0].size, 10u);
  fs::copy_file(standin("qn108.zip"), s.root / "downloads" / "qn108.zip");
  // The first update was step 0 and searched at once; n is the step number here. The archive is
  // already in place but goes unnoticed through step 59.
  for (int n = 1; n < 60; ++n) {
    s.app->update({});
    EXPECT_TRUE(s.app->running()) << n;
  }
  s.app->update({});  // step 60
  EXPECT_FALSE(s.app->running());
  ASSERT_TRUE(s.app->data);
  EXPECT_TRUE(s.app->data->is_zip);
  EXPECT_EQ(s.app->data->path, s.root / "downloads" / "qn108.zip");
  EXPECT_FALSE(fs::exists(s.root / "home" / "data.bin"));  // read where it lies
}

TEST(ImportScreen, ARejectedCandidateIsProbedAgainOnceItChanges) {
  Screen s;
  const fs::path part = s.root / "downloads" / "qn108.zip";
  std::ofstream(part, std::ios::binary) << "PK";
  s.app->update({});
  ASSERT_EQ(s.app->probed.size(), 1u);
  for (int n = 1; n < 60; ++n) s.app->update({});
  // Grows the file from 2 to 6 bytes. A changed size is what lets the next search, at step 60,
  // look at it again.
  std::ofstream(part, std::ios::binary | std::ios::app) << "more";
  s.app->update({});
  // The old entry is brought up to date; a second one for the same path would make this 2.
  ASSERT_EQ(s.app->probed.size(), 1u);
  EXPECT_EQ(s.app->probed[0].size, 6u);
}

TEST(ImportScreen, QuitEndsItAfterTheStep) {
  Screen s;
  InputState quit;
  quit.held = action::kQuit;
  // The step in which quitting is asked for still completes and returns true; the screen has
  // stopped by the time it is over.
  EXPECT_TRUE(s.app->update(quit));
  EXPECT_FALSE(s.app->running());
  EXPECT_FALSE(s.app->data);
  Screen r;
  // Asking from outside takes effect without any step.
  r.app->request_quit();
  EXPECT_FALSE(r.app->running());
}

TEST(ImportScreen, TextsOfBothLayouts) {
  struct Case {
    bool touch;
    std::string line248, line440;
  };
  // The texts are given without blanks, because blanks leave no glyph to read back. On a touch
  // screen the line with the key help is empty.
  for (const Case& c : {Case{false, "DOWNLOADQN108.ZIPTHERE,THENDROPITON", "ENTER:OPENUP/DOWN:SELECTESC:QUIT"},
                        Case{true, "TAPITTODOWNLOADQN108.ZIPTHERE,", ""}}) {
    Screen s(c.touch);
    // Set before the update, since the screen asks this service while it runs the step and draws
    // the waiting line from the answer.
    s.dialog_shown = true;
    s.app->update({});
    EXPECT_EQ(s.small_at(248), c.line248);
    EXPECT_EQ(s.small_at(440), c.line440);
    float x = 0;
    EXPECT_EQ(s.small_at(392, &x), "WAITINGFORTHEFILEDIALOG");
    // 27 characters of 8 are 216 wide, so the centred line starts at 320 - 108 = 212. The 42
    // characters at y 168 give 320 - 168 = 152 in the same way.
    EXPECT_EQ(x, 212.0f);
    EXPECT_EQ(s.small_at(168, &x), "AFREEDOWNLOADFROMTHEOFFICIALWEBSITE:");
    EXPECT_EQ(x, 152.0f);
    EXPECT_EQ(s.app->canvas().full_window, 1);
  }
}

TEST(ImportScreen, TheSelectedItemBlinksAndTheHoveredOneIsBright) {
  Screen s;
  // The underlines are the line shapes on the canvas, and they come in item order: item 0, then
  // item 1.
  const auto underline_colors = [&] {
    std::vector<std::uint32_t> out;
    for (const DrawItem& item : s.app->canvas().items) {
      if (const auto* sh = std::get_if<ShapeItem>(&item); sh && sh->topology == Topology::LineList) out.push_back(sh->color);
    }
    return out;
  };
  s.app->update({});  // step count 1: item 0 on
  EXPECT_EQ(underline_colors(), (std::vector<std::uint32_t>{0xFFFFDD00u, 0xFF907800u}));
  for (int n = 1; n < 30; ++n) s.app->update({});  // count 30: off
  EXPECT_EQ(underline_colors(), (std::vector<std::uint32_t>{0xFF907800u, 0xFF907800u}));
  // The mouse rests on item 1 with no button down. That is enough to light it, while item 0 stays
  // dark.
  s.app->update(s.mouse_at(300, 300));
  EXPECT_EQ(underline_colors(), (std::vector<std::uint32_t>{0xFF907800u, 0xFFFFDD00u}));
}

}  // namespace
}  // namespace qn
