/*
 * Turns a line-based text description into a canvas. Each line is stripped of its comment and
 * split into words; size and colour lines set canvas fields, while sprite and shape lines gather
 * key=value options before pushing one item. Items keep the order of their lines. The first bad
 * line ends the parse with an error carrying its number.
 */
#include "tools/render/canvas_text.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace qn {

namespace {

// An empty string succeeds with no values, so callers also check the count. An empty part, as in
// "1,,2", is refused explicitly because strtof leaves end on the terminator there.
bool parse_floats(const std::string& s, char sep, std::vector<float>& out) {
  out.clear();
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, sep)) {
    char* end = nullptr;
    float v = std::strtof(part.c_str(), &end);
    if (part.empty() || *end != '\0') return false;
    out.push_back(v);
  }
  return true;
}

bool parse_color(const std::string& s, uint32_t& out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 16);
  if (s.size() != 8 || *end != '\0') return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool parse_topology(const std::string& s, Topology& t) {
  // The index is cast straight to Topology, so this order must match the enum's values.
  static const char* names[] = {"TriangleStrip", "TriangleFan", "TriangleList", "LineStrip", "LineList"};
  for (uint32_t i = 0; i < 5; ++i) {
    if (s == names[i]) {
      t = static_cast<Topology>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

Result<Canvas> parse_canvas_text(const std::string& text, const ArtPack& pack) {
  Canvas canvas;
  canvas.clear();
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::string word;
    if (!(ls >> word)) continue;
    auto fail = [&](const std::string& why) { return make_error("line " + std::to_string(line_no) + ": " + why); };
    if (word == "size") {
      if (!(ls >> canvas.size.x >> canvas.size.y)) return fail("size W H");
      continue;
    }
    if (word == "clear" || word == "fade") {
      std::string c;
      uint32_t v = 0;
      if (!(ls >> c) || !parse_color(c, v)) return fail(word + " AARRGGBB");
      (word == "clear" ? canvas.clear_color : canvas.fade_color) = v;
      continue;
    }
    if (word != "sprite" && word != "shape") return fail("unknown item '" + word + "'");
    std::string what;
    if (!(ls >> what)) return fail("sprite name or topology missing");
    // These defaults are set afresh for each item, so no option carries over from an earlier line.
    float x = 0, y = 0, sx = 1, sy = 1, deg = 0;
    uint32_t color = 0xFFFFFFFFu;
    BlendMode blend = BlendMode::Normal;
    std::optional<ClipRect> clip;
    std::vector<Vec2> points;
    uint8_t clip_byte = 1;
    std::string kv;
    std::vector<float> f;
    // Each branch tests the key and its value together, so a known key with a malformed value
    // falls through to the final error just as an unknown key does. The colour branch is empty
    // because parse_color has already stored the result. f is scratch space that each parse_floats
    // call clears.
    while (ls >> kv) {
      auto eq = kv.find('=');
      if (eq == std::string::npos) return fail("expected key=value, got '" + kv + "'");
      const std::string k = kv.substr(0, eq), v = kv.substr(eq + 1);
      if (k == "at" && parse_floats(v, ',', f) && f.size() == 2) {
        x = f[0];
        y = f[1];
      } else if (k == "scale" && parse_floats(v, ',', f) && (f.size() == 1 || f.size() == 2)) {
        // A single number scales both axes: "2" gives 2 by 2.
        sx = f[0];
        sy = f.size() == 2 ? f[1] : f[0];
      } else if (k == "rotate" && parse_floats(v, ',', f) && f.size() == 1) {
        deg = f[0];
      } else if (k == "color" && parse_color(v, color)) {
      } else if (k == "blend" && (v == "normal" || v == "additive")) {
        blend = v == "additive" ? BlendMode::Additive : BlendMode::Normal;
      } else if (k == "clip" && parse_floats(v, ',', f) && f.size() == 4) {
        clip = ClipRect{f[0], f[1], f[2], f[3]};
      } else if (k == "full" && (v == "0" || v == "2")) {
        clip_byte = static_cast<uint8_t>(v[0] - '0');
      } else if (k == "points") {
        std::stringstream ps(v);
        std::string p;
        while (std::getline(ps, p, ';')) {
          if (!parse_floats(p, ',', f) || f.size() != 2) return fail("bad point '" + p + "'");
          points.push_back({f[0], f[1]});
        }
      } else {
        return fail("bad value in '" + kv + "'");
      }
    }
    Transform t = Transform::scaling(sx, sy);
    rotate(t, deg * 3.14159265f / 180.0f);
    // The translation is added after scaling and rotation, so "at" is in canvas units and neither
    // of them moves it.
    t.m[6] += x;
    t.m[7] += y;
    // The canvas's clip value is set just before the push and put back to 1 after it, so "full"
    // affects this item alone.
    canvas.clip = clip_byte;
    if (word == "sprite") {
      auto found = find_sprite(pack, what);
      if (!found.found) return fail("no sprite named '" + what + "'");
      if (clip) {
        canvas.push_sprite_clipped(found.index, t, *clip, color, blend);
      } else {
        canvas.push_sprite(found.index, t, color, blend);
      }
    } else {
      Topology topo;
      if (!parse_topology(what, topo)) return fail("unknown topology '" + what + "'");
      canvas.push_shape(topo, t, points, color, blend);
    }
    canvas.clip = 1;
  }
  return canvas;
}

}  // namespace qn
