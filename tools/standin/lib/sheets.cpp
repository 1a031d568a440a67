/*
 * Turns a tab-separated sheet table into the binary .pat members of the data file.
 * parse_sheet_patterns reads the text into one SheetPattern per row, finding columns by their
 * header names, and stops with an error at the first bad row. sheet_members then gathers the rows
 * of one sheet at a time and hands them to write_pat. Both steps use kSheets: the parser accepts
 * just those names, and the writer emits its members in that order.
 */
#include "tools/standin/lib/sheets.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "standin/sheet_patterns_tsv.h"

namespace qn::standin {
namespace {

// Keeps empty fields, so two separators in a row give an empty piece and empty input gives one
// empty piece. The pieces are views into s, whose text must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

// The whole field must be a number: an empty field, "12x" or a leading space fails, because
// from_chars skips no spaces and r.ptr must reach the end.
bool to_int(std::string_view s, int& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

constexpr std::string_view kSheets[] = {"sys0", "enm0", "add0", "etc0", "etc1", "etc2"};

}  // namespace

std::string_view builtin_sheet_patterns() { return kSheetPatternsTsv; }

Result<std::vector<SheetPattern>> parse_sheet_patterns(std::string_view tsv) {
  std::vector<std::string_view> lines = split(tsv, '\n');
  if (lines.empty()) return make_error("sheet table: no header");
  // With CRLF line ends the '\r' would otherwise become part of the last column's name or value.
  auto strip = [](std::string_view l) { return !l.empty() && l.back() == '\r' ? l.substr(0, l.size() - 1) : l; };
  const auto header = split(strip(lines[0]), '\t');
  std::map<std::string_view, std::size_t> col;
  for (std::size_t i = 0; i < header.size(); ++i) col[header[i]] = i;
  const char* needed[] = {"sheet", "pattern", "sprite", "cell_x", "cell_y", "cell_w",
                          "cell_h", "anchor_x", "anchor_y", "hit_hw", "hit_hh"};
  // Checked up front because col[...] below would insert a missing name with index 0 and quietly
  // read the first column instead.
  for (const char* n : needed)
    if (!col.count(n)) return make_error(std::string("sheet table: no column ") + n);
  std::vector<SheetPattern> out;
  for (std::size_t li = 1; li < lines.size(); ++li) {
    const std::string_view line = strip(lines[li]);
    // Blank lines, such as the one after a final newline, are skipped but still counted, so li + 1
    // in the errors is the line's number in the text.
    if (line.empty()) continue;
    const auto f = split(line, '\t');
    if (f.size() < header.size()) return make_error("sheet table: short line " + std::to_string(li + 1));
    SheetPattern p;
    p.sheet = std::string(f[col["sheet"]]);
    p.sprite = std::string(f[col["sprite"]]);
    // ints and names run in parallel: entry k of one must belong to entry k of the other.
    int* ints[] = {&p.pattern, &p.cell_x, &p.cell_y, &p.cell_w, &p.cell_h,
                   &p.anchor_x, &p.anchor_y, &p.hit_hw, &p.hit_hh};
    const char* names[] = {"pattern", "cell_x", "cell_y", "cell_w", "cell_h",
                           "anchor_x", "anchor_y", "hit_hw", "hit_hh"};
    for (std::size_t k = 0; k < 9; ++k)
      if (!to_int(f[col[names[k]]], *ints[k]))
        return make_error("sheet table: bad " + std::string(names[k]) + " on line " + std::to_string(li + 1));
    if (std::find(std::begin(kSheets), std::end(kSheets), p.sheet) == std::end(kSheets))
      return make_error("sheet table: unknown sheet " + p.sheet);
    if (p.pattern < 0 || p.pattern > 65535) return make_error("sheet table: pattern out of range");
    out.push_back(std::move(p));
  }
  return out;
}

Result<std::vector<Member>> sheet_members(const std::vector<SheetPattern>& patterns) {
  auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
  std::vector<Member> out;
  for (std::string_view sheet : kSheets) {
    std::vector<PatRow> rows;
    std::int32_t max_id = 0;
    for (const SheetPattern& p : patterns) {
      if (p.sheet != sheet) continue;
      PatRow r;
      r.id = p.pattern;
      r.rect = {i16(p.cell_x), i16(p.cell_y), i16(p.cell_w), i16(p.cell_h)};
      // The anchors are stored low byte first, and the unsigned cast keeps a negative one in two's
      // complement: -2 becomes 0xFFFE, written as FE FF.
      const auto ax = static_cast<std::uint16_t>(p.anchor_x), ay = static_cast<std::uint16_t>(p.anchor_y);
      r.extra = {static_cast<std::uint8_t>(ax), static_cast<std::uint8_t>(ax >> 8),
                 static_cast<std::uint8_t>(ay), static_cast<std::uint8_t>(ay >> 8), 0, 0, 0, 0};
      r.width = i16(2 * p.hit_hw);
      r.height = i16(2 * p.hit_hh);
      rows.push_back(r);
      max_id = std::max(max_id, p.pattern);
    }
    // An empty sheet is an error, so a successful result holds one member for each name in
    // kSheets.
    if (rows.empty()) return make_error("sheet table: no rows for " + std::string(sheet));
    out.push_back(Member{std::string(sheet) + ".pat", write_pat(max_id, rows)});
  }
  return out;
}

}  // namespace qn::standin
