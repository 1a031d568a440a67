/*
 * Holds the outlines of the built-in shapes as constant points and lists them with a name, stroke
 * width and topology. The table's spans point at the arrays here, and shape_defs() returns a
 * reference to that one table, so nothing is copied.
 */
#include "shooter/art/shapes.h"

namespace qn {
namespace {

// The first corner is repeated at the end because a line strip does not close itself. Each corner
// lies 2 from the centre: 1.732051 squared plus 1 is 4.
constexpr OutlinePoint HEXAGON[] = {{0, -2},       {1.732051f, -1}, {1.732051f, 1}, {0, 2},
                                    {-1.732051f, 1}, {-1.732051f, -1}, {0, -2}};
// A line list takes points in pairs, so each tip is repeated to start both of its strokes.
constexpr OutlinePoint MENU_CURSOR[] = {{0, -24}, {-8, -16}, {0, -24}, {8, -16},
                                        {0, 24},  {-8, 16},  {0, 24},  {8, 16}};
constexpr OutlinePoint TITLE_LINE[] = {{-20, 20}, {0, 0}, {360, 0}};
// A triangle strip needs its corners in zigzag order, one edge and then the opposite one; going
// round the rectangle would leave part of it uncovered.
constexpr OutlinePoint WEAPON_BAR[] = {{0, 2}, {64, 2}, {0, 12}, {64, 12}};
constexpr OutlinePoint BACKDROP[] = {{-320, -59}, {320, -59}, {-320, 60}, {320, 60}};
constexpr OutlinePoint NAME_CURSOR[] = {{0, 18}, {16, 18}};
constexpr OutlinePoint CHAR_CURSOR[] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
constexpr OutlinePoint SHOCKWAVE[] = {{-18, -960}, {18, -960}, {-2, 0}};
constexpr OutlinePoint GRID_LINE[] = {{-480, 0}, {480, 0}};
constexpr OutlinePoint SCREEN[] = {{0, 0}, {640, 0}, {0, 480}, {640, 480}};

constexpr uint32_t topo(Topology t) { return static_cast<uint32_t>(t); }

const std::array<ShapeDef, SHAPE_COUNT> TABLE = {{
    {"hexagon", HEXAGON, 4.0f, topo(Topology::LineStrip)},
    {"menu_cursor", MENU_CURSOR, 1.0f, topo(Topology::LineList)},
    {"title_line", TITLE_LINE, 1.0f, topo(Topology::LineStrip)},
    {"weapon_bar", WEAPON_BAR, 1.0f, topo(Topology::TriangleStrip)},
    {"backdrop", BACKDROP, 1.0f, topo(Topology::TriangleStrip)},
    {"name_cursor", NAME_CURSOR, 1.0f, topo(Topology::LineList)},
    {"char_cursor", CHAR_CURSOR, 1.0f, topo(Topology::TriangleStrip)},
    {"shockwave", SHOCKWAVE, 1.0f, topo(Topology::TriangleStrip)},
    {"grid_line", GRID_LINE, 1.0f, topo(Topology::LineList)},
    {"screen", SCREEN, 1.0f, topo(Topology::TriangleStrip)},
}};

}  // namespace

const std::array<ShapeDef, SHAPE_COUNT>& shape_defs() { return TABLE; }

}  // namespace qn
