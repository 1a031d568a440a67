// The SVG subset the cooker reads (see art/README.md).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/artcook/cook.h"
#include "vector_art/shape/outline.h"

namespace qn::cook {
namespace {

// ---- a small XML reader: elements, attributes, text, comments ----

struct Node {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::vector<Node> children;
  std::string text;
  const std::string* attr(const char* k) const {
    auto it = attrs.find(k);
    return it == attrs.end() ? nullptr : &it->second;
  }
};

// Knows the five named entities of XML; others, including numeric references, are copied through
// unchanged. An ampersand with no semicolon after it is taken literally.
std::string decode_entities(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    size_t e = s.find(';', i);
    if (e == std::string::npos) {
      out += s[i];
      continue;
    }
    std::string ent = s.substr(i + 1, e - i - 1);
    if (ent == "amp") out += '&';
    else if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "quot") out += '"';
    else if (ent == "apos") out += '\'';
    else out += "&" + ent + ";";
    i = e;
  }
  return out;
}

// Recursive descent over one shared cursor, i_: children() reads content up to the matching end
// tag and calls tag() for each start tag, then itself for what is inside. The reader keeps a
// reference to the text, which must outlive it.
class XmlReader {
 public:
  explicit XmlReader(const std::string& s) : s_(s) {}
  Result<Node> document() {
    Node root;
    root.name = "#document";
    // An empty close name marks the top level: there the end of input is the normal end, and a
    // named end tag is a mismatch.
    if (auto st = children(root, ""); !st) return make_error(st.error());
    for (Node& n : root.children)
      if (n.name == "svg") return std::move(n);
    return make_error("no <svg> element");
  }

 private:
  Status children(Node& parent, const std::string& close) {
    while (i_ < s_.size()) {
      size_t lt = s_.find('<', i_);
      std::string text = s_.substr(i_, lt == std::string::npos ? std::string::npos : lt - i_);
      parent.text += decode_entities(text);
      if (lt == std::string::npos) {
        i_ = s_.size();
        break;
      }
      i_ = lt;
      if (s_.compare(i_, 4, "<!--") == 0) {
        size_t e = s_.find("-->", i_);
        if (e == std::string::npos) return make_error("unclosed comment");
        i_ = e + 3;
      } else if (s_.compare(i_, 2, "<?") == 0 || s_.compare(i_, 2, "<!") == 0) {
        // Declarations and the doctype are skipped to the next closing angle bracket, without
        // looking at their contents.
        size_t e = s_.find('>', i_);
        if (e == std::string::npos) return make_error("unclosed declaration");
        i_ = e + 1;
      } else if (s_.compare(i_, 2, "</") == 0) {
        size_t e = s_.find('>', i_);
        if (e == std::string::npos) return make_error("unclosed end tag");
        std::string name = trim(s_.substr(i_ + 2, e - i_ - 2));
        if (name != close) return make_error("mismatched </" + name + ">");
        i_ = e + 1;
        return {};
      } else {
        Node n;
        bool self_closing = false;
        if (auto st = tag(n, self_closing); !st) return st;
        if (!self_closing)
          if (auto st = children(n, n.name); !st) return st;
        parent.children.push_back(std::move(n));
      }
    }
    if (!close.empty()) return make_error("unclosed <" + close + ">");
    return {};
  }

  // Expects the cursor on the opening angle bracket and leaves it just past the closing one, where
  // the element's content begins. A repeated attribute keeps its last value.
  Status tag(Node& n, bool& self_closing) {
    ++i_;  // '<'
    size_t st = i_;
    while (i_ < s_.size() && !std::isspace((unsigned char)s_[i_]) && s_[i_] != '>' && s_[i_] != '/') ++i_;
    n.name = s_.substr(st, i_ - st);
    for (;;) {
      while (i_ < s_.size() && std::isspace((unsigned char)s_[i_])) ++i_;
      if (i_ >= s_.size()) return make_error("unclosed tag <" + n.name);
      if (s_[i_] == '/') {
        self_closing = true;
        ++i_;
        continue;
      }
      if (s_[i_] == '>') {
        ++i_;
        return {};
      }
      size_t ks = i_;
      while (i_ < s_.size() && s_[i_] != '=' && !std::isspace((unsigned char)s_[i_])) ++i_;
      std::string key = s_.substr(ks, i_ - ks);
      while (i_ < s_.size() && std::isspace((unsigned char)s_[i_])) ++i_;
      if (i_ >= s_.size() || s_[i_] != '=') return make_error("attribute without value: " + key);
      ++i_;
      while (i_ < s_.size() && std::isspace((unsigned char)s_[i_])) ++i_;
      if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) return make_error("unquoted attribute: " + key);
      char q = s_[i_++];
      size_t e = s_.find(q, i_);
      if (e == std::string::npos) return make_error("unclosed attribute: " + key);
      n.attrs[key] = decode_entities(s_.substr(i_, e - i_));
      i_ = e + 1;
    }
  }

  static std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }

  const std::string& s_;
  size_t i_ = 0;
};

// ---- numbers, colours, transforms ----

std::vector<float> numbers(const std::string& s) {
  // Commas and white space separate, and so does a sign: "10-5" gives 10 and -5. Reading stops at
  // the first thing that is no number and returns what came before, so callers that need an exact
  // count check the size.
  std::vector<float> out;
  const char* p = s.c_str();
  while (*p) {
    if (std::isspace((unsigned char)*p) || *p == ',') {
      ++p;
      continue;
    }
    char* end;
    float v = std::strtof(p, &end);
    if (end == p) break;
    out.push_back(v);
    p = end;
  }
  return out;
}

// Starts as the identity. text() passes the address of a as the six floats FontSet::glyph takes,
// so the fields must stay floats in this order.
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  OutlinePoint apply(OutlinePoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // Root of the area factor, one number for stroke widths and radii: a scale of 2 by 8 gives 4, a
  // rotation or mirror gives 1.
  float scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

Matrix mul(const Matrix& m1, const Matrix& m2) {  // m2 first, then m1
  return {m1.a * m2.a + m1.c * m2.b, m1.b * m2.a + m1.d * m2.b, m1.a * m2.c + m1.c * m2.d,
          m1.b * m2.c + m1.d * m2.d, m1.a * m2.e + m1.c * m2.f + m1.e, m1.b * m2.e + m1.d * m2.f + m1.f};
}

// Composes the list left to right, so the last function acts on the point first: "translate(10)
// scale(2)" takes x = 3 to 6 and then to 16. An unknown function is an error, not the identity.
Result<Matrix> parse_transform(const std::string& s) {
  Matrix m;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (std::isspace((unsigned char)s[i]) || s[i] == ',')) ++i;
    if (i >= s.size()) break;
    size_t open = s.find('(', i), close = s.find(')', i);
    if (open == std::string::npos || close == std::string::npos) return make_error("bad transform: " + s);
    std::string fn = s.substr(i, open - i);
    while (!fn.empty() && std::isspace((unsigned char)fn.back())) fn.pop_back();
    std::vector<float> v = numbers(s.substr(open + 1, close - open - 1));
    Matrix t;
    if (fn == "translate" && !v.empty()) {
      t.e = v[0], t.f = v.size() > 1 ? v[1] : 0;
    } else if (fn == "scale" && !v.empty()) {
      t.a = v[0], t.d = v.size() > 1 ? v[1] : v[0];
    } else if (fn == "rotate" && !v.empty()) {
      float r = v[0] * float(M_PI) / 180;
      Matrix rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
      if (v.size() >= 3) {
        Matrix to{1, 0, 0, 1, v[1], v[2]}, back{1, 0, 0, 1, -v[1], -v[2]};
        t = mul(to, mul(rot, back));
      } else {
        t = rot;
      }
    } else if (fn == "matrix" && v.size() == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else {
      return make_error("unsupported transform: " + fn);
    }
    m = mul(m, t);
    i = close + 1;
  }
  return m;
}

// Takes #rrggbb, #rgb and the names in the table; for anything else it returns false and leaves
// rgb alone, so that the caller can report it.
bool parse_color(const std::string& s, float rgb[3]) {
  static const std::map<std::string, uint32_t> names = {
      {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000}, {"lime", 0x00FF00},
      {"blue", 0x0000FF}, {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF}, {"magenta", 0xFF00FF},
      {"gray", 0x808080}, {"grey", 0x808080}, {"orange", 0xFFA500}};
  uint32_t v;
  if (s.size() == 7 && s[0] == '#') {
    v = uint32_t(std::strtoul(s.c_str() + 1, nullptr, 16));
  } else if (s.size() == 4 && s[0] == '#') {
    uint32_t t = uint32_t(std::strtoul(s.c_str() + 1, nullptr, 16));
    // Doubles each digit by multiplying by 0x11 at its byte: #f80 becomes 0xFF8800.
    v = ((t >> 8) & 15) * 0x110000 + ((t >> 4) & 15) * 0x1100 + (t & 15) * 0x11;
  } else if (auto it = names.find(s); it != names.end()) {
    v = it->second;
  } else {
    return false;
  }
  rgb[0] = float((v >> 16) & 255) / 255, rgb[1] = float((v >> 8) & 255) / 255, rgb[2] = float(v & 255) / 255;
  return true;
}

float parse_offset(const std::string& s) {
  float v = std::strtof(s.c_str(), nullptr);
  if (!s.empty() && s.back() == '%') v /= 100;
  return std::clamp(v, 0.0f, 1.0f);
}

// ---- gradients ----

struct Gradient {
  // Coordinates stay as written here; paint_of maps them with the matrix of the element that uses
  // the gradient.
  bool radial = false;
  float g[4] = {0, 0, 0, 0};  // x1 y1 x2 y2 or cx cy r 0
  std::vector<Stop> stops;
};

// strtof reads the leading number and drops what follows, so "12px" gives 12. The default is for a
// missing attribute; text with no number gives 0.
float num_attr(const Node& n, const char* k, float def) {
  const std::string* v = n.attr(k);
  return v ? std::strtof(v->c_str(), nullptr) : def;
}

// Runs over the whole tree before the walk, so an element may use a gradient defined later in the
// document. One without an id cannot be referred to and is dropped; a repeated id keeps the last.
void collect_gradients(const Node& n, std::map<std::string, Gradient>& out) {
  if (n.name == "linearGradient" || n.name == "radialGradient") {
    Gradient g;
    g.radial = n.name == "radialGradient";
    if (g.radial) {
      g.g[0] = num_attr(n, "cx", 0), g.g[1] = num_attr(n, "cy", 0), g.g[2] = num_attr(n, "r", 1);
    } else {
      g.g[0] = num_attr(n, "x1", 0), g.g[1] = num_attr(n, "y1", 0), g.g[2] = num_attr(n, "x2", 1),
      g.g[3] = num_attr(n, "y2", 0);
    }
    for (const Node& s : n.children) {
      if (s.name != "stop") continue;
      Stop st;
      if (auto* o = s.attr("offset")) st.offset = parse_offset(*o);
      if (auto* c = s.attr("stop-color")) parse_color(*c, st.rgba);
      st.rgba[3] = num_attr(s, "stop-opacity", 1);
      g.stops.push_back(st);
    }
    if (auto* id = n.attr("id")) out[*id] = g;
  }
  for (const Node& c : n.children) collect_gradients(c, out);
}

// ---- path data ----

struct SubPath {
  std::vector<QuadCurve> curves;  // user units
  // Decides between a joined seam and two caps when stroked; fills are closed whatever it says.
  bool closed = false;
};

// In user units, before the element's matrix, so a scaled-up element scales the error with it.
constexpr float CUBIC_TOLERANCE = 0.05f;

// One cursor, i, runs over the data. cmd is the command in force, repeated while more numbers
// follow, with 0 meaning that a letter must come next; cur is the current point, start the point Z
// returns to, last_ctrl the control point that T and S mirror.
Result<std::vector<SubPath>> parse_path(const std::string& d) {
  std::vector<SubPath> subs;
  OutlinePoint cur{0, 0}, start{0, 0}, last_ctrl{0, 0};
  char last_cmd = 0;
  size_t i = 0;
  char cmd = 0;
  auto skip = [&] {
    while (i < d.size() && (std::isspace((unsigned char)d[i]) || d[i] == ',')) ++i;
  };
  // strtof ends a number where the next can begin, so "1.5.5" reads as 1.5 and 0.5 without a
  // separator.
  auto number = [&](float& v) -> bool {
    skip();
    if (i >= d.size()) return false;
    const char* p = d.c_str() + i;
    char* end;
    v = std::strtof(p, &end);
    if (end == p) return false;
    i += size_t(end - p);
    return true;
  };
  auto line_to = [&](OutlinePoint p) {
    if (subs.empty()) subs.push_back({});
    subs.back().curves.push_back({cur, {(cur.x + p.x) / 2, (cur.y + p.y) / 2}, p});
    cur = p;
  };
  for (;;) {
    skip();
    if (i >= d.size()) break;
    if (std::isalpha((unsigned char)d[i])) cmd = d[i++];
    else if (cmd == 0) return make_error("path data must start with a command");
    const bool rel = std::islower((unsigned char)cmd);
    const char up = char(std::toupper((unsigned char)cmd));
    // Relative offsets count from cur, which is updated after all points of a command are made, so
    // the control points of c and q share the segment's start as their base.
    auto rp = [&](float x, float y) { return rel ? OutlinePoint{cur.x + x, cur.y + y} : OutlinePoint{x, y}; };
    float v[6];
    auto read = [&](int n) {
      for (int k = 0; k < n; ++k)
        if (!number(v[k])) return false;
      return true;
    };
    switch (up) {
      case 'M':
        if (!read(2)) return make_error("bad M");
        cur = rp(v[0], v[1]);
        start = cur;
        subs.push_back({});
        cmd = rel ? 'l' : 'L';  // further pairs are line-tos
        break;
      case 'L':
        if (!read(2)) return make_error("bad L");
        line_to(rp(v[0], v[1]));
        break;
      case 'H':
        if (!read(1)) return make_error("bad H");
        line_to({rel ? cur.x + v[0] : v[0], cur.y});
        break;
      case 'V':
        if (!read(1)) return make_error("bad V");
        line_to({cur.x, rel ? cur.y + v[0] : v[0]});
        break;
      case 'Q':
      case 'T': {
        OutlinePoint c, p;
        if (up == 'Q') {
          if (!read(4)) return make_error("bad Q");
          c = rp(v[0], v[1]);
          p = rp(v[2], v[3]);
        } else {
          if (!read(2)) return make_error("bad T");
          bool smooth = last_cmd == 'Q' || last_cmd == 'T';
          // The control point mirrored through cur: cur (10, 0) and last control (5, 5) give (15,
          // -5). After a command of another family there is nothing to mirror, and cur itself
          // makes the segment straight.
          c = smooth ? OutlinePoint{2 * cur.x - last_ctrl.x, 2 * cur.y - last_ctrl.y} : cur;
          p = rp(v[0], v[1]);
        }
        if (subs.empty()) subs.push_back({});
        subs.back().curves.push_back({cur, c, p});
        last_ctrl = c;
        cur = p;
        break;
      }
      case 'C':
      case 'S': {
        OutlinePoint c1, c2, p;
        if (up == 'C') {
          if (!read(6)) return make_error("bad C");
          c1 = rp(v[0], v[1]), c2 = rp(v[2], v[3]), p = rp(v[4], v[5]);
        } else {
          if (!read(4)) return make_error("bad S");
          bool smooth = last_cmd == 'C' || last_cmd == 'S';
          c1 = smooth ? OutlinePoint{2 * cur.x - last_ctrl.x, 2 * cur.y - last_ctrl.y} : cur;
          c2 = rp(v[0], v[1]), p = rp(v[2], v[3]);
        }
        if (subs.empty()) subs.push_back({});
        cubic_to_quads(cur, c1, c2, p, CUBIC_TOLERANCE, subs.back().curves);
        last_ctrl = c2;
        cur = p;
        break;
      }
      case 'Z':
        if (!subs.empty()) {
          if (cur.x != start.x || cur.y != start.y) line_to(start);
          subs.back().closed = true;
        }
        cur = start;
        // Drawing may go on after Z without an M, in a new subpath from the same start. With cmd
        // at 0, numbers straight after Z are an error.
        subs.push_back({});
        cmd = 0;
        break;
      default:
        return make_error(std::string("unsupported path command ") + cmd);
    }
    last_cmd = up;
  }
  // Every M and Z opens a subpath, so the ones that got no curve are dropped here.
  std::vector<SubPath> out;
  for (SubPath& s : subs)
    if (!s.curves.empty()) out.push_back(std::move(s));
  return out;
}

std::vector<SubPath> ellipse_path(float cx, float cy, float rx, float ry) {
  SubPath s;
  s.closed = true;
  const int n = 16;  // control points stay within 2% of the radius
  // k puts the control point where the tangents at both ends of the arc meet: 1 / cos(11.25
  // degrees) is about 1.0196. On a circle the middle of each curve is then within about 0.02% of
  // the radius.
  const double step = 2 * M_PI / n, k = 1 / std::cos(step / 2);
  for (int i = 0; i < n; ++i) {
    double a0 = i * step, a1 = (i + 1) * step, am = a0 + step / 2;
    s.curves.push_back({{float(cx + rx * std::cos(a0)), float(cy + ry * std::sin(a0))},
                        {float(cx + rx * k * std::cos(am)), float(cy + ry * k * std::sin(am))},
                        {float(cx + rx * std::cos(a1)), float(cy + ry * std::sin(a1))}});
  }
  return {s};
}

// n points give n - 1 straight curves, plus one back to the start for a closed shape of three or
// more: a rectangle gets 3 + 1. An odd last number is ignored, and fewer than two points give no
// curve, which walk() reports.
std::vector<SubPath> poly_path(const std::vector<float>& v, bool closed) {
  SubPath s;
  s.closed = closed;
  size_t n = v.size() / 2;
  for (size_t k = 0; k + 1 < n; ++k)
    s.curves.push_back({{v[2 * k], v[2 * k + 1]},
                        {(v[2 * k] + v[2 * k + 2]) / 2, (v[2 * k + 1] + v[2 * k + 3]) / 2},
                        {v[2 * k + 2], v[2 * k + 3]}});
  if (closed && n > 2)
    s.curves.push_back({{v[2 * n - 2], v[2 * n - 1]},
                        {(v[2 * n - 2] + v[0]) / 2, (v[2 * n - 1] + v[1]) / 2},
                        {v[0], v[1]}});
  return {s};
}

// ---- strokes to fill outlines ----

void positive_polygon(std::vector<OutlinePoint> pts, std::vector<QuadCurve>& out) {
  if (pts.size() < 3) return;
  // Twice the signed area by the shoelace sum; for (0,0), (4,0), (4,2), (0,2) it is 16. A negative
  // sum means the opposite winding and the points are reversed, so overlapping pieces add up
  // instead of cancelling.
  double area = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto& a = pts[i];
    const auto& b = pts[(i + 1) % pts.size()];
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  if (area == 0) return;
  if (area < 0) std::reverse(pts.begin(), pts.end());
  for (size_t i = 0; i < pts.size(); ++i) {
    OutlinePoint a = pts[i], b = pts[(i + 1) % pts.size()];
    out.push_back({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}, b});
  }
}

void positive_disc(OutlinePoint c, float r, std::vector<QuadCurve>& out) {
  // ellipse_path goes round with a positive shoelace area too, so discs and polygons wind alike.
  const std::vector<SubPath> disc = ellipse_path(c.x, c.y, r, r);
  out.insert(out.end(), disc[0].curves.begin(), disc[0].curves.end());
}

// Needs at least one curve; walk() has removed empty subpaths. Points are in the subpath's own
// units, and emit() transforms them afterwards.
std::vector<OutlinePoint> flatten(const SubPath& s) {
  std::vector<OutlinePoint> pts;
  pts.push_back(s.curves.front().p1);
  for (const QuadCurve& q : s.curves) {
    bool straight = std::fabs((q.p2.x - q.p1.x) * (q.p3.y - q.p1.y) - (q.p2.y - q.p1.y) * (q.p3.x - q.p1.x)) < 1e-6f;
    int n = 1;
    if (!straight) {
      float len = std::hypot(q.p2.x - q.p1.x, q.p2.y - q.p1.y) + std::hypot(q.p3.x - q.p2.x, q.p3.y - q.p2.y);
      // About one piece per 1.5 units of control polygon, within 2 and 24: a length of 10 gives 7.
      n = std::clamp(int(std::ceil(len / 1.5f)), 2, 24);
    }
    for (int i = 1; i <= n; ++i) {
      float t = float(i) / n, u = 1 - t;
      pts.push_back({u * u * q.p1.x + 2 * u * t * q.p2.x + t * t * q.p3.x,
                     u * u * q.p1.y + 2 * u * t * q.p2.y + t * t * q.p3.y});
    }
  }
  return pts;
}

// Local-unit polylines stroked at half width h: a rectangle a segment, round
// joins, caps butt, round or square; all pieces wound the same way so that
// their overlaps merge.
void stroke_outline(const std::vector<std::vector<OutlinePoint>>& lines, const std::vector<bool>& closed, float h,
                    const std::string& cap, std::vector<QuadCurve>& out) {
  for (size_t li = 0; li < lines.size(); ++li) {
    std::vector<OutlinePoint> p;
    // Repeated points are dropped first: a segment of length 0 would divide by zero in the normal
    // below.
    for (const OutlinePoint& q : lines[li])
      if (p.empty() || q.x != p.back().x || q.y != p.back().y) p.push_back(q);
    if (p.size() < 2) {
      // A line shrunk to one point shows as a dot with round caps and as nothing otherwise.
      if (p.size() == 1 && cap == "round") positive_disc(p[0], h, out);
      continue;
    }
    const bool cl = closed[li];
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      OutlinePoint a = p[i], b = p[i + 1];
      float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      // The normal, of length h: from (0, 0) to (10, 0) with h = 2 it is (0, 2), and the rectangle
      // spans y from -2 to 2.
      float nx = -dy / len * h, ny = dx / len * h;
      float ex = 0, ey = 0;
      if (!cl && cap == "square") ex = dx / len * h, ey = dy / len * h;
      OutlinePoint a2 = (i == 0) ? OutlinePoint{a.x - ex, a.y - ey} : a;
      OutlinePoint b2 = (i + 2 == p.size()) ? OutlinePoint{b.x + ex, b.y + ey} : b;
      positive_polygon({{a2.x + nx, a2.y + ny}, {b2.x + nx, b2.y + ny}, {b2.x - nx, b2.y - ny}, {a2.x - nx, a2.y - ny}},
                       out);
    }
    for (size_t i = 1; i + 1 < p.size(); ++i) positive_disc(p[i], h, out);
    // The loop above skips both ends, so the seam of a closed line gets its disc here.
    if (cl) positive_disc(p[0], h, out);
    if (!cl && cap == "round") {
      positive_disc(p.front(), h, out);
      positive_disc(p.back(), h, out);
    }
  }
}

// ---- the document walk ----

struct Style {
  // walk() takes the style by value: a child starts from its parent's settings and its changes do
  // not reach its siblings. m maps user units to the sprite's local units.
  Matrix m;
  std::string fill = "#000000";
  std::string stroke = "none";
  float fill_opacity = 1, stroke_opacity = 1, opacity = 1, stroke_width = 1;
  std::string linecap = "butt";
  float font_size = 16;
  std::string font = "sans-bold";
  std::string text_anchor = "start";
  float letter_spacing = 0;
};

// Turns the element tree into sprite layers in document order. walk() updates the inherited style,
// makes subpaths and hands them to emit() or shape(), while text() takes its outlines from the
// fonts; all three push onto sprite_. The sprite and fonts are held by reference and must outlive
// the walker.
class Walker {
 public:
  Walker(Sprite& sprite, FontSet& fonts, std::map<std::string, Gradient> grads)
      : sprite_(sprite), fonts_(fonts), grads_(std::move(grads)) {}

  Status walk(const Node& n, Style st) {
    if (auto* t = n.attr("transform")) {
      auto m = parse_transform(*t);
      if (!m) return make_error(m.error());
      st.m = mul(st.m, *m);
    }
    if (auto* v = n.attr("fill")) st.fill = *v;
    if (auto* v = n.attr("stroke")) st.stroke = *v;
    if (auto* v = n.attr("fill-opacity")) st.fill_opacity = std::strtof(v->c_str(), nullptr);
    if (auto* v = n.attr("stroke-opacity")) st.stroke_opacity = std::strtof(v->c_str(), nullptr);
    // Multiplied where the other properties are replaced, so a group at 0.5 inside another at 0.5
    // draws at 0.25. It is applied to each layer's paint, not to the group as a whole.
    if (auto* v = n.attr("opacity")) st.opacity *= std::strtof(v->c_str(), nullptr);
    if (auto* v = n.attr("stroke-width")) st.stroke_width = std::strtof(v->c_str(), nullptr);
    if (auto* v = n.attr("stroke-linecap")) st.linecap = *v;
    if (auto* v = n.attr("font-size")) st.font_size = std::strtof(v->c_str(), nullptr);
    if (auto* v = n.attr("qn:font")) st.font = *v;
    if (auto* v = n.attr("text-anchor")) st.text_anchor = *v;
    if (auto* v = n.attr("letter-spacing")) st.letter_spacing = std::strtof(v->c_str(), nullptr);

    const std::string& e = n.name;
    if (e == "svg" || e == "g") {
      for (const Node& c : n.children)
        if (auto s = walk(c, st); !s) return s;
      return {};
    }
    if (e == "defs" || e == "title" || e == "desc" || e == "metadata" || e == "linearGradient" ||
        e == "radialGradient")
      return {};
    std::vector<SubPath> subs;
    if (e == "path") {
      auto* d = n.attr("d");
      if (!d) return make_error("<path> without d");
      auto r = parse_path(*d);
      if (!r) return make_error(r.error());
      subs = std::move(*r);
    } else if (e == "circle") {
      float r = num_attr(n, "r", 0);
      subs = ellipse_path(num_attr(n, "cx", 0), num_attr(n, "cy", 0), r, r);
    } else if (e == "ellipse") {
      subs = ellipse_path(num_attr(n, "cx", 0), num_attr(n, "cy", 0), num_attr(n, "rx", 0), num_attr(n, "ry", 0));
    } else if (e == "rect") {
      float x = num_attr(n, "x", 0), y = num_attr(n, "y", 0), w = num_attr(n, "width", 0), h = num_attr(n, "height", 0);
      subs = poly_path({x, y, x + w, y, x + w, y + h, x, y + h}, true);
    } else if (e == "polygon" || e == "polyline") {
      auto* pts = n.attr("points");
      if (!pts) return make_error("<" + e + "> without points");
      subs = poly_path(numbers(*pts), e == "polygon");
    } else if (e == "text") {
      return text(n, st);
    } else {
      return make_error("unsupported element <" + e + ">");
    }
    // A lone move, or a polygon or polyline of fewer than two points, has no
    // segment: every later step takes a subpath's first and last curve.
    std::erase_if(subs, [](const SubPath& sp) { return sp.curves.empty(); });
    if (subs.empty()) return make_error("<" + e + "> has no segment (fewer than two points)");
    // With a topology the element is cooked from its vertices and its fill paint; stroke settings
    // play no part.
    if (auto* t = n.attr("qn:topology")) return shape(n, st, subs, *t);
    return emit(n, st, subs);
  }

 private:
  // Resolves a fill or stroke value to a paint in the sprite's local units: gradient points go
  // through m just as the outline does. Alpha becomes that of the solid colour or is multiplied
  // into the stops, since the pack stores a colour for solid layers alone.
  Result<Paint> paint_of(const Node& n, const std::string& spec, float alpha, const Matrix& m) {
    Paint p;
    if (spec.rfind("url(#", 0) == 0) {
      // Cuts off the "url(#" and the closing bracket: "url(#sky)" has 9 characters, and the 3 from
      // position 5 are the id.
      std::string id = spec.substr(5, spec.size() - 6);
      auto it = grads_.find(id);
      if (it == grads_.end()) return make_error("unknown gradient " + id);
      const Gradient& g = it->second;
      p.kind = g.radial ? PAINT_RADIAL : PAINT_LINEAR;
      p.stops = g.stops;
      for (Stop& s : p.stops) s.rgba[3] *= alpha;
      if (g.radial) {
        OutlinePoint c = m.apply({g.g[0], g.g[1]});
        p.geom[0] = c.x, p.geom[1] = c.y, p.geom[2] = g.g[2] * m.scale();
      } else {
        OutlinePoint a = m.apply({g.g[0], g.g[1]}), b = m.apply({g.g[2], g.g[3]});
        p.geom[0] = a.x, p.geom[1] = a.y, p.geom[2] = b.x, p.geom[3] = b.y;
      }
    } else {
      if (!parse_color(spec, p.color)) return make_error("unsupported colour " + spec);
      p.color[3] = alpha;
    }
    if (auto* s = n.attr("qn:stripe")) {
      std::string id = s->substr(5, s->size() - 6);
      auto it = grads_.find(id);
      if (it == grads_.end() || it->second.radial) return make_error("qn:stripe needs a linear gradient");
      p.combine = true;
      OutlinePoint a = m.apply({it->second.g[0], it->second.g[1]}), b = m.apply({it->second.g[2], it->second.g[3]});
      p.geom2[0] = a.x, p.geom2[1] = a.y, p.geom2[2] = b.x, p.geom2[3] = b.y;
      p.stripe_stops = it->second.stops;
    }
    if (auto* s = n.attr("qn:noise")) {
      std::vector<float> v = numbers(*s);
      if (v.size() != 4) return make_error("qn:noise needs frequency, octaves, seed, amplitude");
      p.noise = true;
      // Copied as written, origin included: unlike gradient points, the noise values are not
      // mapped by m. The seed is rounded to an integer when the pack is built.
      std::copy(v.begin(), v.end(), p.noise_params);
      if (auto* o = n.attr("qn:noise-origin")) {
        std::vector<float> ov = numbers(*o);
        if (ov.size() == 2) p.noise_origin[0] = ov[0], p.noise_origin[1] = ov[1];
      }
    }
    return p;
  }

  // Fill first, then stroke, as separate layers, so the stroke comes later in the sprite's list.
  // An element with both set to none adds no layer.
  Status emit(const Node& n, const Style& st, const std::vector<SubPath>& subs) {
    if (st.fill != "none") {
      auto p = paint_of(n, st.fill, st.fill_opacity * st.opacity, st.m);
      if (!p) return make_error(p.error());
      Layer l;
      l.paint = *p;
      for (const SubPath& s : subs) {
        for (const QuadCurve& q : s.curves) l.outline.curves.push_back({st.m.apply(q.p1), st.m.apply(q.p2), st.m.apply(q.p3)});
        // Compared in user units. An open path of two lines gets its third side here.
        const OutlinePoint a = s.curves.back().p3, b = s.curves.front().p1;
        if (a.x != b.x || a.y != b.y)  // fills close every subpath
          l.outline.curves.push_back({st.m.apply(a), st.m.apply({(a.x + b.x) / 2, (a.y + b.y) / 2}), st.m.apply(b)});
      }
      sprite_.layers.push_back(std::move(l));
    }
    if (st.stroke != "none") {
      auto p = paint_of(n, st.stroke, st.stroke_opacity * st.opacity, st.m);
      if (!p) return make_error(p.error());
      // Stripe and noise describe the fill, so the stroke made from the same attributes drops
      // them.
      p->noise = false;
      p->combine = false;
      Layer l;
      l.paint = *p;
      std::vector<std::vector<OutlinePoint>> lines;
      std::vector<bool> closed;
      for (const SubPath& s : subs) {
        std::vector<OutlinePoint> pts = flatten(s);
        for (OutlinePoint& q : pts) q = st.m.apply(q);
        lines.push_back(std::move(pts));
        closed.push_back(s.closed);
      }
      // The points are already in local units, so the width is scaled to match: width 3 under
      // scale(2) gives a half width of 3. The result is a fill outline, and the layer's half_width
      // stays 0.
      stroke_outline(lines, closed, st.stroke_width * st.m.scale() / 2, st.linecap, l.outline.curves);
      sprite_.layers.push_back(std::move(l));
    }
    return {};
  }

  // A canvas shape cooked as the renderer would: the vertices in order go
  // through shape_to_outline with the given topology.
  Status shape(const Node& n, const Style& st, const std::vector<SubPath>& subs, const std::string& topo) {
    static const std::map<std::string, Topology> names = {{"triangle-strip", Topology::TriangleStrip},
                                                          {"triangle-fan", Topology::TriangleFan},
                                                          {"triangle-list", Topology::TriangleList},
                                                          {"line-strip", Topology::LineStrip},
                                                          {"line-list", Topology::LineList}};
    auto it = names.find(topo);
    if (it == names.end()) return make_error("unknown qn:topology " + topo);
    // x, y pairs in drawing order: a subpath's first point, then the end of each curve. Control
    // points are dropped, and a rectangle gives 5 vertices because its closing side repeats the
    // first.
    std::vector<float> pts;
    for (const SubPath& s : subs) {
      OutlinePoint p = st.m.apply(s.curves.front().p1);
      pts.push_back(p.x), pts.push_back(p.y);
      for (const QuadCurve& q : s.curves) {
        p = st.m.apply(q.p3);
        pts.push_back(p.x), pts.push_back(p.y);
      }
    }
    auto p = paint_of(n, st.fill, st.fill_opacity * st.opacity, st.m);
    if (!p) return make_error(p.error());
    Layer l;
    l.paint = *p;
    l.outline = shape_to_outline(it->second, pts.data(), pts.size() / 2);
    l.half_width = num_attr(n, "qn:half-width", 1);
    sprite_.layers.push_back(std::move(l));
    return {};
  }

  Status text(const Node& n, const Style& st) {
    if (!fonts_.has(st.font)) return make_error("unknown font key " + st.font);
    std::u32string chars = utf32(n.text);
    // Measure first for text-anchor.
    std::vector<QuadCurve> scratch;
    // The identity, so the measured width is in user units, like x and the letter spacing.
    Matrix id;
    float width = 0;
    for (char32_t c : chars) {
      // A character the face lacks returns -1; the max turns that into zero width, here and in the
      // drawing loop, so both passes agree.
      float adv = fonts_.glyph(st.font, c, st.font_size, 1, 0, 0, 0, scratch, &id.a);
      width += std::max(adv, 0.0f) + st.letter_spacing;
    }
    // No spacing after the last character: three advances of 10 with spacing 2 make 34, and middle
    // moves x back by 17.
    if (!chars.empty()) width -= st.letter_spacing;
    float x = num_attr(n, "x", 0), y = num_attr(n, "y", 0);
    if (st.text_anchor == "middle") x -= width / 2;
    if (st.text_anchor == "end") x -= width;
    auto p = paint_of(n, st.fill, st.fill_opacity * st.opacity, st.m);
    if (!p) return make_error(p.error());
    Layer l;
    l.paint = *p;
    for (char32_t c : chars) {
      float adv = fonts_.glyph(st.font, c, st.font_size, 1, 0, x, y, l.outline.curves, &st.m.a);
      x += std::max(adv, 0.0f) + st.letter_spacing;
    }
    sprite_.layers.push_back(std::move(l));
    return {};
  }

  static std::u32string utf32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
      unsigned char c = (unsigned char)s[i];
      // n is the number of continuation bytes, 6 bits each: E2 98 85 starts as 2, then becomes
      // 0x98, then 0x2605.
      int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
      char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k <= n && i + k < s.size(); ++k) cp = cp << 6 | ((unsigned char)s[i + k] & 0x3F);
      i += size_t(n) + 1;
      // Line breaks and tabs vanish rather than turn into spaces, so words on separate lines need
      // a space of their own.
      if (cp != '\n' && cp != '\r' && cp != '\t') out += cp;
    }
    // Trim the whitespace that surrounds the text in the source.
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  Sprite& sprite_;
  FontSet& fonts_;
  std::map<std::string, Gradient> grads_;
};

// out is left alone when the attribute is missing or does not hold two numbers; read_svg ignores
// the result and so keeps the sprite's zeros.
bool pair_attr(const Node& n, const char* k, float out[2]) {
  auto* v = n.attr(k);
  if (!v) return false;
  auto nums = numbers(*v);
  if (nums.size() != 2) return false;
  out[0] = nums[0], out[1] = nums[1];
  return true;
}

}  // namespace

void cubic_to_quads(OutlinePoint p0, OutlinePoint c1, OutlinePoint c2, OutlinePoint p3, float tol,
                    std::vector<QuadCurve>& out) {
  // One quadratic (control at (3(c1 + c2) - p0 - p3) / 4) is off the cubic by
  // at most sqrt(3)/36 |p3 - 3 c2 + 3 c1 - p0|; halve until that fits.
  float dx = p3.x - 3 * c2.x + 3 * c1.x - p0.x, dy = p3.y - 3 * c2.y + 3 * c1.y - p0.y;
  float err = std::sqrt(3.0f) / 36 * std::hypot(dx, dy);
  // Counts nested halvings across the recursive calls and caps them at 10, so 1024 curves at most.
  // A halving cuts the error to an eighth: 0.3 against a tolerance of 0.05 is met after one, at
  // 0.0375.
  static thread_local int depth = 0;
  if (err <= tol || depth >= 10) {
    out.push_back({p0, {(3 * (c1.x + c2.x) - p0.x - p3.x) / 4, (3 * (c1.y + c2.y) - p0.y - p3.y) / 4}, p3});
    return;
  }
  auto mid = [](OutlinePoint a, OutlinePoint b) { return OutlinePoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  // De Casteljau at t = 1/2. Both halves share the point m and are emitted in order, so the curves
  // join without a gap.
  OutlinePoint a = mid(p0, c1), b = mid(c1, c2), c = mid(c2, p3), ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
  ++depth;
  cubic_to_quads(p0, a, ab, m, tol, out);
  cubic_to_quads(m, bc, c, p3, tol, out);
  --depth;
}

Result<Sprite> read_svg(const std::string& path, const std::string& sprite_name, FontSet& fonts) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return make_error("cannot read " + path);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string text = ss.str();
  auto doc = XmlReader(text).document();
  if (!doc) return make_error(path + ": " + doc.error());
  const Node& root = *doc;
  Sprite s;
  s.name = sprite_name;
  s.source = path;
  pair_attr(root, "qn:cell", s.cell);
  pair_attr(root, "qn:anchor", s.anchor);
  if (auto* c = root.attr("qn:compose")) s.compose = *c == "max" ? COMPOSE_MAX : COMPOSE_OVER;
  if (auto* c = root.attr("qn:mark")) s.mark = *c == "1";
  if (auto* b = root.attr("qn:bitmap")) {
    auto v = numbers(*b);
    // The atlas is 256 wide with an empty column on either side, which leaves 254. Sizes below 1
    // would make an empty bitmap.
    if (v.size() != 4 || v[2] < 1 || v[3] < 1 || v[2] > 254 || v[3] > 4096)
      return make_error(path + ": qn:bitmap needs x y width height (width up to 254)");
    s.bitmap = true;
    std::copy(v.begin(), v.end(), s.bitmap_rect);
  }
  std::map<std::string, Gradient> grads;
  collect_gradients(root, grads);
  Walker w(s, fonts, grads);
  if (auto st = w.walk(root, Style{}); !st) return make_error(path + ": " + st.error());
  return s;
}

}  // namespace qn::cook
