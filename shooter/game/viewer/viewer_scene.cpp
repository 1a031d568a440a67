/*
 * Shows the art pack's sprites in pages of a grid, followed by one page of font samples, and plays
 * sounds on request. enter collects the sprite ids, step moves through pages and selection, and
 * draw picks the page kind by comparing page with sprite_pages(). page, selected and sprites are
 * shared by all of these, and step keeps selected below page_items(), which the sprite page relies
 * on when it indexes sprites.
 */
#include "shooter/game/viewer/viewer_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "shooter/game/assets/asset_set.h"
#include "shooter/game/task/game_state.h"
#include "shooter/game/text/sjis.h"
#include "shooter/game/text/text.h"
#include "vector_art/lib/art_pack.h"

namespace qn {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// substr shortens to what is there, so a name shorter than the prefix simply compares unequal.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The fonts have capitals only; lower-case names would draw as blanks.
std::string shown(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Places the sprite's bounds centre at (x, y), scaled by k and turned by
// `angle` radians about that centre.
Transform centred(const SpriteRecord& r, float k, float x, float y, float angle) {
  const float cx = (r.bounds[0] + r.bounds[2]) / 2.0f, cy = (r.bounds[1] + r.bounds[3]) / 2.0f;
  Transform t = Transform::scaling(k, k);
  // The scaled centre is moved to the origin before the turn and out to (x, y) after it; in
  // another order the sprite would swing around a different point.
  t.at(2, 0) = -cx * k;
  t.at(2, 1) = -cy * k;
  if (angle != 0.0f) rotate(t, angle);
  t.at(2, 0) += x;
  t.at(2, 1) += y;
  return t;
}

}  // namespace

std::unique_ptr<Scene> new_viewer_scene() { return std::make_unique<ViewerScene>(); }

// Fits the longer side to the box, enlarging at most four times. In a box of 56, a 28 by 14 sprite
// gets scale 2, while a 5 by 5 one would get 11.2 and is held at 4. Sides count as at least 1,
// which keeps an empty sprite from dividing by zero.
float viewer_fit_scale(const float bounds[4], float box) {
  const float w = std::max(bounds[2] - bounds[0], 1.0f), h = std::max(bounds[3] - bounds[1], 1.0f);
  return std::min(box / std::max(w, h), 4.0f);
}

// Adds the hit size to names made of a sheet name, "_" and a decimal id that has a sheet record.
// Other names come back in capitals alone.
std::string viewer_sprite_label(const GameState& s, std::string_view name) {
  for (std::size_t sheet = 0; sheet < kSheetNames.size(); ++sheet) {
    const std::string_view head = kSheetNames[sheet];
    if (name.size() <= head.size() + 1 || !starts_with(name, head) || name[head.size()] != '_') continue;
    const std::string_view digits = name.substr(head.size() + 1);
    // Five digits at most keep stoul within range; the check after it is still needed, as 99999
    // does not fit in 16 bits.
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return shown(name);
    }
    const unsigned id = static_cast<unsigned>(std::stoul(std::string(digits)));
    if (id > 0xFFFF) return shown(name);
    const PatSprite* p = find_pat(s.sheet_sprites, static_cast<std::uint8_t>(sheet), static_cast<std::uint16_t>(id));
    if (!p) return shown(name);
    char text[96];
    // The record holds half sizes, so halves of 8 and 12 read "HIT 16X24".
    std::snprintf(text, sizeof text, "  HIT %uX%u", 2u * p->half_w, 2u * p->half_h);
    return shown(name) + text;
  }
  return shown(name);
}

// Rounds up so a partly filled last page counts. This value is also the index of the font page, so
// with no sprites page 0 is the font page.
std::uint64_t ViewerScene::sprite_pages() const { return (sprites.size() + kViewerPerPage - 1) / kViewerPerPage; }

std::uint64_t ViewerScene::page_items() const {
  // The font page reports one item, so the modulo in step never divides by zero and the selection
  // stays at 0.
  if (page >= sprite_pages()) return 1;
  return std::min<std::uint64_t>(sprites.size() - kViewerPerPage * page, kViewerPerPage);
}

bool ViewerScene::enter(GameState& s) {
  const ArtPack& pack = s.art.pack;
  sprites.clear();
  for (std::uint32_t id = 0; id < pack.sprite_count; ++id) {
    // Font sprites are left out of the grid. Clearing first keeps a second enter from listing the
    // others twice.
    if (!starts_with(sprite_name(pack, id), "font/")) sprites.push_back(id);
  }
  start_fade(s.screen_fade, {0, 0, 0, 255}, {0, 0, 0, 0}, 30);
  play_stage_music(s);
  return true;
}

void ViewerScene::step(GameState& s) {
  const std::uint16_t e = s.key_edges;
  const std::uint64_t p = sprite_pages();
  // 1.
  if (e & key::kRight) {
    page = (page + 1) % (p + 1);
    selected = 0;
  }
  if (e & key::kLeft) {
    // Adding p steps back by one modulo p + 1 without an unsigned underflow: with p = 4, page 0
    // goes to 4 and page 3 to 7 % 5 = 2.
    page = (page + p) % (p + 1);
    selected = 0;
  }
  // 2, 3.
  const std::uint64_t m = page_items();
  if (e & key::kDown) selected = (selected + 1) % m;
  if (e & key::kUp) selected = (selected + m - 1) % m;
  // 4.
  if (e & key::kSlow) additive ^= 1;
  // 5.
  if (e & key::kShot) {
    // The count keeps growing and its remainder picks the row, so the list starts over after its
    // last sound.
    const SoundFile& row = sound_files[sound_count % sound_files.size()];
    play_se(s, row.slot);
    sound_name = row.member;
    sound_count += 1;
  }
}

void ViewerScene::draw_text_page(GameState& s) {
  Canvas& c = s.canvas;
  const Fonts& f = s.fonts;
  draw_text(f.title(), c, 24, 24, to_sjis("QUENVAR"), nullptr, kWhite);
  draw_text(f.text(), c, 24, 72, to_sjis("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789"), nullptr, kWhite);
  // The blank after the last "@@" is its selector: it restores white and is not drawn as a space.
  draw_text(f.text(), c, 24, 92, to_sjis("@@4GREEN @@2RED @@5CYAN @@9GREY@@ WHITE"), nullptr, kWhite);
  std::string small = "SMALL TEXT: THE QUICK BROWN FOX 0123456789 ";
  for (char ch = 0x21; ch <= 0x2F; ++ch) small += ch;
  for (char ch = 0x3A; ch <= 0x3F; ++ch) small += ch;
  draw_text(f.small_text(), c, 24, 120, to_sjis(small), nullptr, kWhite);
  draw_text(f.kana(), c, 24, 140, to_sjis("クエンバル★☆"), nullptr, kWhite);
  draw_text(f.large_digit(), c, 24, 190, to_sjis("0123456789"), nullptr, kWhite);
  draw_text(f.digit(), c, 24, 290, to_sjis("0123456789"), nullptr, 0xFFFFC000u);
  if (find_sprite(s.art.pack, "font/text/033").found) {
    // The text font starts at code 32, so cells 33 to 38 are "A" to "F", shown at three times
    // their size and 50 units apart.
    for (int cell = 33; cell <= 38; ++cell) {
      char name[24];
      std::snprintf(name, sizeof name, "font/text/%03d", cell);
      const SpriteLookup g = find_sprite(s.art.pack, name);
      if (!g.found) continue;
      Transform t = Transform::scaling(3, 3);
      t.at(2, 0) = 24.0f + 50.0f * static_cast<float>(cell - 33);
      t.at(2, 1) = 350;
      c.push_sprite(g.index, t, kWhite, BlendMode::Normal);
    }
  }
}

// Needs page below sprite_pages(), which draw checks; otherwise first would lie past the sprite
// list.
void ViewerScene::draw_sprite_page(GameState& s) {
  Canvas& c = s.canvas;
  const ArtPack& pack = s.art.pack;
  const BlendMode blend = additive ? BlendMode::Additive : BlendMode::Normal;
  const std::uint64_t first = page * kViewerPerPage, m = page_items();
  for (std::uint64_t i = 0; i < m; ++i) {
    const SpriteRecord& r = pack.sprite(sprites[first + i]);
    // Six columns, 64 units apart: item 7 is column 1, row 1, centred at (112, 136). The selection
    // square around it runs from 81 to 143 across, just outside the 56-unit box.
    const float col = static_cast<float>(i % 6), row = static_cast<float>(i / 6);
    c.push_sprite(sprites[first + i], centred(r, viewer_fit_scale(r.bounds, 56), 48 + 64 * col, 72 + 64 * row, 0),
                  kWhite, blend);
  }
  const float col = static_cast<float>(selected % 6), row = static_cast<float>(selected / 6);
  const float x0 = 17 + 64 * col, y0 = 41 + 64 * row, x1 = 79 + 64 * col, y1 = 103 + 64 * row;
  // The first corner is repeated because a line strip does not close itself.
  const std::array<Vec2, 5> square{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}};
  c.push_shape(Topology::LineStrip, Transform::identity(), square, 0xFF40C0FFu, BlendMode::Normal);

  const std::uint32_t id = sprites[first + selected];
  const SpriteRecord& r = pack.sprite(id);
  // Swings the large preview up to 0.6 radians either way, one full swing taking about 628 counts.
  const float angle = 0.6f * std::sin(0.01f * static_cast<float>(s.frame_counter));
  c.push_sprite(id, centred(r, viewer_fit_scale(r.bounds, 220), 520, 200, angle), kWhite, blend);
  draw_text(s.fonts.small_text(), c, 400, 330, viewer_sprite_label(s, sprite_name(pack, id)), nullptr, kWhite);
}

void ViewerScene::draw(GameState& s) {
  if (page >= sprite_pages()) {
    draw_text_page(s);
  } else {
    draw_sprite_page(s);
  }
  char line[160];
  std::snprintf(line, sizeof line, "PAGE %llu/%llu  %s  SOUND: ", static_cast<unsigned long long>(page + 1),
                static_cast<unsigned long long>(sprite_pages() + 1), additive ? "ADDITIVE" : "NORMAL");
  // The sound name is appended as a string, so its length is not bound by the line buffer; "-"
  // stands there until a sound has been played.
  draw_text(s.fonts.small_text(), s.canvas, 16, 16, std::string(line) + (sound_name.empty() ? "-" : shown(sound_name)),
            nullptr, 0xFFAAAAAAu);
  draw_text(s.fonts.small_text(), s.canvas, 16, 460, "LEFT/RIGHT PAGE  UP/DOWN SELECT  Z SOUND  X BLEND  ESC QUIT",
            nullptr, 0xFF808080u);
}

}  // namespace qn
