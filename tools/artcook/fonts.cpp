// Glyph outlines through FreeType, and the font glyph sprites.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/artcook/cook.h"

namespace qn::cook {

// Owns the library handle and the faces opened from it; ~FontSet closes the faces before the
// library they belong to.
struct FontSet::Impl {
  FT_Library lib = nullptr;
  std::map<std::string, FT_Face> faces;
};

FontSet::FontSet() : impl_(new Impl) {
  QN_CHECK(FT_Init_FreeType(&impl_->lib) == 0, "FreeType did not start");
}

FontSet::~FontSet() {
  for (auto& [k, f] : impl_->faces) FT_Done_Face(f);
  FT_Done_FreeType(impl_->lib);
}

Status FontSet::add(const std::string& key, const std::string& path) {
  FT_Face face;
  if (FT_New_Face(impl_->lib, path.c_str(), 0, &face) != 0) return make_error("cannot open font " + path);
  impl_->faces[key] = face;
  return {};
}

bool FontSet::has(const std::string& key) const { return impl_->faces.count(key) != 0; }

namespace {

// Receiver for FT_Outline_Decompose: the four callbacks below get a pointer to it as their user
// argument and append curves to out. cur is the end of the last segment and start the first point
// of the open contour, both already mapped to output space.
struct Decompose {
  std::vector<QuadCurve>* out;
  double scale, x_scale, pen_x, baseline;
  const float* m;
  OutlinePoint cur{0, 0}, start{0, 0};
  bool open = false;

  // Font units have y up, the output has y down, hence the minus. With scale 1/64, x_scale 1,
  // pen_x 0, baseline 20 and an identity matrix, (640, 1280) becomes (10, 0).
  OutlinePoint map(const FT_Vector* v) const {
    float x = float(pen_x + v->x * scale * x_scale), y = float(baseline - v->y * scale);
    return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
  }
  void line(OutlinePoint p) {
    // A zero-length line adds no curve, so closing a contour that already ends at its start
    // changes nothing.
    if (p.x == cur.x && p.y == cur.y) return;
    out->push_back({cur, {(cur.x + p.x) / 2, (cur.y + p.y) / 2}, p});
    cur = p;
  }
  void close() {
    if (open) line(start);
    open = false;
  }
};

int move_to(const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  // FreeType announces no end of contour; a new move closes the one before, and glyph() closes the
  // last.
  d->close();
  d->cur = d->start = d->map(to);
  d->open = true;
  return 0;
}
int line_to(const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  d->line(d->map(to));
  return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  OutlinePoint p = d->map(to);
  d->out->push_back({d->cur, d->map(c), p});
  d->cur = p;
  return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  OutlinePoint p = d->map(to);
  // The control points are mapped first, so the tolerance is in output units.
  cubic_to_quads(d->cur, d->map(c1), d->map(c2), p, 0.02f, *d->out);
  d->cur = p;
  return 0;
}

}  // namespace

float FontSet::glyph(const std::string& key, char32_t ch, float size, float x_scale, float embolden, float pen_x,
                     float baseline, std::vector<QuadCurve>& out, const float matrix[6]) {
  auto it = impl_->faces.find(key);
  if (it == impl_->faces.end()) return -1;
  FT_Face face = it->second;
  FT_UInt gi = FT_Get_Char_Index(face, FT_ULong(ch));
  // Index 0 is FreeType's missing-glyph box; treating it as a failure lets callers tell an absent
  // character from a drawn one.
  if (gi == 0) return -1;
  if (FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return -1;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return -1;
  const double scale = double(size) / face->units_per_EM;
  // The strength must be in font units too: size 32 on a 2048-unit em gives scale 1/64, so
  // embolden 0.5 becomes 32 units. It changes the outline; the returned advance stays as loaded.
  if (embolden > 0) FT_Outline_Embolden(&face->glyph->outline, FT_Pos(std::lround(embolden / scale)));
  Decompose d{&out, scale, x_scale, pen_x, baseline, matrix};
  FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
  d.close();
  return float(face->glyph->advance.x * scale * x_scale);
}

namespace {

// Widths of the title font's cells (A..Z, then cells 26 and 27).
constexpr float TITLE_WIDTHS[28] = {15, 13, 12, 13, 13, 13, 12, 14, 7, 13, 15, 13, 17, 14,
                                    12, 13, 12, 13, 12, 14, 14, 14, 19, 14, 14, 12, 7, 0};

// The character a cell holds; 0 for a blank cell.
char32_t cell_char(const std::string& map, uint32_t i) {
  if (map == "ascii") return i == 0 ? 0 : char32_t(0x20 + i);
  if (map == "digits") return char32_t('0' + i);
  if (map == "title") return i < 26 ? char32_t('A' + i) : i == 26 ? U'-' : 0;
  if (map == "kana") {
    // The Shift_JIS katakana row 0x8340..0x839F: 0x837F is no character;
    // cells 87..91 are reached through aliases (ideographic space stays blank).
    if (i < 63) return char32_t(0x30A1 + i);
    if (i == 63) return 0;
    // Index 63 has no character, so from 64 on the run is shifted by one: 62 gives U+30DF and 64
    // gives U+30E0.
    if (i < 87) return char32_t(0x30E0 + (i - 64));
    switch (i) {
      case 88: return U'\u30FC';  // long vowel mark
      case 89: return U'\uFF5E';  // fullwidth tilde
      case 90: return U'\u2605';  // black star
      case 91: return U'\u2606';  // white star
      default: return 0;
    }
  }
  return 0;
}

}  // namespace

Status cook_font_sprites(const std::string& tsv_path, FontSet& fonts, std::vector<Sprite>& out) {
  std::ifstream f(tsv_path);
  if (!f) return make_error("cannot read " + tsv_path);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string name, face, map, align;
    uint32_t cells;
    float cw, ch, size, x_scale, baseline, embolden;
    if (!(ls >> name >> face >> cells >> cw >> ch >> map >> size >> x_scale >> baseline >> embolden >> align))
      return make_error(tsv_path + ": bad line: " + line);
    if (!fonts.has(face)) return make_error(tsv_path + ": unknown face " + face);
    static const float identity[6] = {1, 0, 0, 1, 0, 0};
    for (uint32_t i = 0; i < cells; ++i) {
      Sprite s;
      char num[16];
      std::snprintf(num, sizeof num, "%03u", i);
      s.name = "font/" + name + "/" + num;
      s.cell[0] = cw, s.cell[1] = ch;
      s.source = tsv_path;
      char32_t c = cell_char(map, i);
      if (c != 0) {
        std::vector<QuadCurve> probe;
        // This pass at pen 0 just measures; its curves are thrown away and the glyph is drawn
        // again at the final pen.
        float adv = fonts.glyph(face, c, size, x_scale, embolden, 0, 0, probe, identity);
        if (adv < 0) return make_error("font " + name + ": face " + face + " lacks cell " + num);
        float box = align == "widths" ? TITLE_WIDTHS[std::min(i, 27u)] : cw;
        // A glyph wider than its advance box is narrowed to fit it, so that
        // neighbours never overlap.
        float xs = x_scale;
        if (adv > box + 1) {
          // The advance is proportional to x_scale, so one correction is enough. Box 12 and
          // advance 16: the limit is 13, xs shrinks by 13/16 and the pen becomes -0.5, half a unit
          // over on either side.
          xs *= (box + 1) / adv;
          adv = box + 1;
        }
        // Centred, then snapped to quarter units: box 14 and advance 11.3 give 1.35, snapped to
        // 1.25.
        float pen = std::round((box - adv) / 2 * 4) / 4;
        Layer l;
        fonts.glyph(face, c, size, xs, embolden, pen, baseline, l.outline.curves, identity);
        l.paint.color[0] = l.paint.color[1] = l.paint.color[2] = l.paint.color[3] = 1;
        if (!l.outline.curves.empty()) s.layers.push_back(std::move(l));
      }
      // Blank cells are stored as sprites without layers, so the numbers in the names stay
      // consecutive.
      out.push_back(std::move(s));
    }
  }
  return {};
}

}  // namespace qn::cook
