// Canvas cells mapped back through layer motion: the inverse of the forward
// map, the transform chain, sampling with glyph turns, and the cells tools
// work on.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "layer_fixtures.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {
namespace {

using fixtures::char_font;
using fixtures::Entry;
using fixtures::glyph_of;
using fixtures::layered_document;
using fixtures::put;

// A position in pixels, not cells. Fractions matter here, since a turned or scaled centre seldom
// falls on a whole pixel.
struct Point {
    double x;
    double y;
};

// The forward map written out: pivot + shift + scale x R x (c - pivot), R
// turning clockwise on a screen whose y grows downward.
struct Motion {
    Transform t;
    CellGeometry g;
    std::uint32_t w;
    std::uint32_t h;

    double cos() const { return std::cos(t.rotation * std::numbers::pi / 180.0); }
    double sin() const { return std::sin(t.rotation * std::numbers::pi / 180.0); }
    // The anchor counts in cells from the middle of the canvas, so anchor (2, -1) on 9 x 9 cells
    // of 8 x 8 pixels gives (6.5 * 8, 3.5 * 8) = (52, 28).
    Point pivot() const { return {(t.anchor_x + w / 2.0) * g.width, (t.anchor_y + h / 2.0) * g.height}; }
    Point shift() const { return {t.x * g.width, t.y * g.height}; }

    // On a 3 x 3 canvas of 8 x 8 cells with a quarter turn, the centre of cell (1, 0) is (12, 4)
    // and the pivot (12, 12). The difference (0, -8) turns into (8, 0), so the point lands on (20,
    // 12), the centre of canvas cell (2, 1).
    Point forward(Point c) const {
        Point p = pivot(), s = shift();
        double dx = c.x - p.x, dy = c.y - p.y;
        return {p.x + s.x + t.scale * (cos() * dx - sin() * dy), p.y + s.y + t.scale * (sin() * dx + cos() * dy)};
    }
    // Undoes the steps in reverse: takes off shift and pivot, turns the other way with the sign of
    // the sine swapped, then divides by the scale. The scale must not be zero.
    Point backward(Point q) const {
        Point p = pivot(), s = shift();
        double dx = q.x - s.x - p.x, dy = q.y - s.y - p.y;
        return {p.x + (cos() * dx + sin() * dy) / t.scale, p.y + (-sin() * dx + cos() * dy) / t.scale};
    }
    Point centre(std::int32_t x, std::int32_t y) const { return {(x + 0.5) * g.width, (y + 0.5) * g.height}; }
};

// A true one_to_one adds a second pass that goes from grid cells to the canvas; the pass from
// canvas to grid runs for every case.
struct MappingCase {
    const char* what;
    Motion motion;
    bool one_to_one;  // every grid cell is shown by the canvas cell its centre lands in
};

// Takes the rotation and scale first because most cases set little else; Transform itself wants x,
// y, scale, rotation and then the anchor.
Transform turned(double rotation, double scale = 1.0, std::int32_t x = 0, std::int32_t y = 0, std::int32_t ax = 0,
                 std::int32_t ay = 0) {
    return Transform{x, y, scale, rotation, ax, ay};
}

// A quarter turn on 6 x 9 cells is not one to one because the pivot is on a cell edge in x but in
// mid-cell in y. The centre of cell (0, 0) goes from (4, 4) to (56, 16), the corner of canvas cell
// (7, 2), and that cell shows (1, 0). A half turn on 6 x 5 has no such trouble, as each axis flips
// onto itself.
const MappingCase mapping_cases[] = {
    {"shift", {turned(0, 1, 3, -2), {8, 8}, 10, 10}, true},
    {"shift with a full turn", {turned(-720, 1, -4, 1), {8, 16}, 9, 6}, true},
    {"quarter right, odd square", {turned(90), {8, 8}, 7, 7}, true},
    {"half turn", {turned(180), {8, 8}, 6, 5}, true},
    {"quarter left", {turned(270), {8, 8}, 5, 5}, true},
    {"minus quarter", {turned(-90, 1, 1, 2), {8, 8}, 6, 6}, true},
    {"five quarters", {turned(450), {8, 8}, 4, 4}, true},
    {"quarter on a wide canvas", {turned(90), {8, 8}, 6, 9}, false},
    {"quarter with tall cells", {turned(90), {8, 16}, 8, 5}, false},
    {"quarter about an anchor", {turned(90, 1, 0, 0, 2, -1), {8, 8}, 9, 9}, true},
    {"double size", {turned(0, 2.0), {8, 8}, 10, 10}, false},
    {"half size off centre", {turned(0, 0.5, 0, 0, 2, -1), {8, 8}, 10, 8}, false},
    {"full turn at double size", {turned(360, 2.0), {8, 8}, 7, 7}, false},
    {"scaled, turned, anchored and shifted", {turned(90, 1.5, 1, 1, -1, 2), {8, 16}, 9, 7}, false},
    {"thirty degrees", {turned(30), {8, 8}, 9, 9}, false},
    {"eased turn between keys", {turned(-135.25, 0.75, 0, 0, 3, 3), {8, 16}, 11, 8}, false},
};

TEST(PointInCel, IsTheExactInverseOfTheForwardMap) {
    for (const MappingCase& c : mapping_cases) {
        SCOPED_TRACE(c.what);
        const Motion& m = c.motion;
        // Counts the canvas cells that show something, so a case whose every point fell outside
        // could not pass unnoticed.
        int checked = 0;
        // Starts three cells outside the canvas to cover places that may show nothing. The cast is
        // needed: compared with an unsigned height, -3 would become a huge number and the loop
        // would end at once.
        for (std::int32_t py = -3; py < static_cast<std::int32_t>(m.h) + 3; ++py) {
            for (std::int32_t px = -3; px < static_cast<std::int32_t>(m.w) + 3; ++px) {
                const Point q = m.backward(m.centre(px, py));
                // Checks the two hand-written maps against each other before either is used to
                // judge point_in_cel.
                const Point back = m.forward(q);
                ASSERT_NEAR(back.x, m.centre(px, py).x, 1e-9);
                ASSERT_NEAR(back.y, m.centre(px, py).y, 1e-9);
                // A centre that lands on a cell edge belongs to the cell after it.
                const double cx = std::floor(q.x / m.g.width + 1e-7);
                // The small push is the same on both axes: an edge computed as 2.9999999999 still
                // floors to 3.
                const double cy = std::floor(q.y / m.g.height + 1e-7);
                std::optional<CellPos> expected;
                // The bounds are tested on the doubles, before the casts to whole cells. A point
                // outside leaves expected empty, which point_in_cel must match.
                if (cx >= 0 && cy >= 0 && cx < m.w && cy < m.h) {
                    expected = CellPos{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
                }
                EXPECT_EQ(point_in_cel(m.t, m.g, m.w, m.h, CellPos{px, py}), expected) << px << ", " << py;
                if (expected) ++checked;
            }
        }
        EXPECT_GT(checked, 0);
        if (!c.one_to_one) continue;
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(m.h); ++y) {
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(m.w); ++x) {
                const Point p = m.forward(m.centre(x, y));
                // Needs floor, not a plain cast, since places can be negative. Shifted up by 2,
                // the centre of row 0 moves from y = 4 to -12, which is -1.5 cells: floor gives
                // row -2, a cast would give -1.
                const CellPos canvas{static_cast<std::int32_t>(std::floor(p.x / m.g.width)),
                                     static_cast<std::int32_t>(std::floor(p.y / m.g.height))};
                EXPECT_EQ(point_in_cel(m.t, m.g, m.w, m.h, canvas), (CellPos{x, y}));
            }
        }
    }
}

TEST(PointInCel, MatchesTheWorkedExamples) {
    // Scale 200 % about the centre of a 10 x 10 canvas of 8 x 8 cells.
    const Transform twice = turned(0, 2.0);
    // The pivot is at pixel 40. Canvas cell 3 has its centre at 28, 12 before the pivot; half of
    // that gives 34, which lies in cell 4. Cell 6 has its centre at 52, which goes back to 46, in
    // cell 5.
    for (auto [canvas, cell] : {std::pair{3, 4}, {4, 4}, {5, 5}, {6, 5}}) {
        EXPECT_EQ(point_in_cel(twice, {8, 8}, 10, 10, {canvas, canvas}), (CellPos{cell, cell}));
    }
    // Content turns clockwise: right of the centre shows what was above it.
    EXPECT_EQ(point_in_cel(turned(90), {8, 8}, 3, 3, {2, 1}), (CellPos{1, 0}));
    // A shift reads no floating point and ignores the anchor.
    EXPECT_EQ(point_in_cel(turned(0, 1, 3, -2, 100, 100), {8, 8}, 10, 10, {5, 5}), (CellPos{2, 7}));
    EXPECT_FALSE(point_in_cel(turned(0, 1, 3, -2), {8, 8}, 10, 10, {1, 5}));
    // The difference does not fit in 32 bits. Wrapped around, it would come out as 1 and pass for
    // a cell on the canvas.
    EXPECT_FALSE(point_in_cel(turned(0, 1, 2'147'483'647, 0), {8, 8}, 10, 10, {-2'147'483'647 - 1, 0}));
    // The middle cell of a 3 x 3 canvas sits on the pivot and would map to itself under any usable
    // scale, so an empty answer here comes from the scale being refused.
    EXPECT_FALSE(point_in_cel(turned(90, 0.0), {8, 8}, 3, 3, {1, 1}));
    EXPECT_FALSE(point_in_cel(turned(90, -1.0), {8, 8}, 3, 3, {1, 1}));
}

TEST(TransformChain, KeepsTheTransformsThatMoveAnythingOutermostFirst) {
    // A layer inside a group.
    Document d = layered_document(4, 4, char_font(2, 2, {U'a'}), {{1, false}, {0, true}});
    LayerSettings& layer = d.layers[0].settings;
    LayerSettings& group = d.layers[1].settings;

    EXPECT_TRUE(transform_chain(d, 0, 0, std::nullopt).empty());
    layer.rotation.static_value = 360;
    group.rotation.static_value = -720;
    // An anchor moves nothing by itself while the turn is whole and the scale is 100 %.
    group.anchor.static_value = {3, 3};
    EXPECT_TRUE(transform_chain(d, 0, 0, std::nullopt).empty()) << "whole turns, no shift, no scale";
    layer.effects.push_back(default_effect_params(EffectKind::Wave));
    EXPECT_TRUE(transform_chain(d, 0, 0, std::nullopt).empty()) << "an effect is no motion";

    group.scale.static_value = 200;
    layer.position.static_value = {1, -1};
    const std::vector<Transform> chain = transform_chain(d, 0, 0, std::nullopt);
    ASSERT_EQ(chain.size(), 2u);
    // The group comes first as the outer one. Its scale of 200 becomes the factor 2.0, and its
    // turn stays -720 and is not reduced to 0.
    EXPECT_EQ(chain[0], (Transform{0, 0, 2.0, -720.0, 3, 3}));
    EXPECT_EQ(chain[1], (Transform{1, -1, 1.0, 360.0, 0, 0}));
    // With the group as the stop, its own transform is left out and the layer's remains.
    EXPECT_EQ(transform_chain(d, 0, 0, std::size_t{1}), (std::vector<Transform>{chain[1]}));
}

TEST(LayerTransformAt, RoundsPlacesAndKeepsTheTurnExact) {
    Document d = layered_document(4, 4, char_font(2, 2, {U'a'}), {{0, false}}, 3);
    LayerSettings& s = d.layers[0].settings;
    // Frame 1 is halfway between the keys at 0 and 2, so linear easing gives the position (1.5,
    // -1.5) and a turn of 22.5.
    s.position.keys = {{0, {0, 0}, easing_bezier, linear_controls}, {2, {3, -3}, easing_bezier, linear_controls}};
    s.rotation.keys = {{0, 0, easing_bezier, linear_controls}, {2, 45, easing_bezier, linear_controls}};
    s.scale.static_value = 150;
    const Transform t = layer_transform_at(d, 0, 1);
    EXPECT_EQ(t.x, 2);  // 1.5 away from zero
    EXPECT_EQ(t.y, -2);
    EXPECT_EQ(t.rotation, 22.5);
    EXPECT_EQ(t.scale, 1.5);
    // There is no layer 5 in this document; the answer is a transform that changes nothing.
    EXPECT_EQ(layer_transform_at(d, 5, 0), Transform{});
}

// Glyphs 1 "┌", 2 "┐", 3 "┘", 4 "└", 5 "x".
FontHandle corner_font() { return char_font(2, 2, {U'┌', U'┐', U'┘', U'└', U'x'}); }

// Returns 0 both for no cell and for a cell without a glyph. The fixture font numbers its glyphs
// from 1, so 0 never equals an expected id.
GlyphId glyph_at(const std::optional<Cell>& cell) {
    if (!cell || !cell->glyph()) return 0;
    return cell->glyph()->id;
}

TEST(SampleGridCell, MovesCellsAndTurnsGlyphsByTheChainsQuarters) {
    struct TurnCase {
        double layer_turn;
        double group_turn;
        GlyphId expected;
    };
    // The corners are numbered clockwise, so each quarter to the right adds one and wraps after 4:
    // 270 turns glyph 1 into 4, as does -90. Turns of layer and group add up, 90 and 90 giving 3.
    // Other angles go to the nearest quarter, with halves away from zero: 45 counts as 90, 44 as 0
    // and -45 as -90.
    const TurnCase cases[] = {
        {90, 0, 2}, {180, 0, 3}, {270, 0, 4}, {-90, 0, 4}, {90, 90, 3}, {45, 0, 2}, {44, 0, 1}, {-45, 0, 4},
        {360, 90, 2}, {720, 0, 1},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.layer_turn);
        SCOPED_TRACE(c.group_turn);
        // Square cells on a 1 x 1 canvas: every turn keeps the one cell in place.
        Document d = layered_document(1, 1, corner_font(), {{1, false}, {0, true}});
        put(d, 0, 0, 0, 0, glyph_of(1));
        d.layers[0].settings.rotation.static_value = static_cast<std::int32_t>(c.layer_turn);
        d.layers[1].settings.rotation.static_value = static_cast<std::int32_t>(c.group_turn);
        d.layers[0].settings.position.static_value = {0, 0};
        const std::vector<Transform> chain = transform_chain(d, 0, 0, std::nullopt);
        const Grid& grid = *cel_at(d, 0, 0);
        EXPECT_EQ(glyph_at(sample_grid_cell(d, grid, chain, nullptr, cell_geometry(d), {0, 0})), c.expected);
    }
}

TEST(SampleGridCell, TellsAnEmptyPlaceFromOneOutsideTheGrid) {
    Document d = layered_document(10, 10, corner_font(), {{0, false}});
    put(d, 0, 0, 2, 7, glyph_of(5));
    const Grid& grid = *cel_at(d, 0, 0);
    const CellGeometry g = cell_geometry(d);
    const std::vector<Transform> shift{turned(0, 1, 3, -2)};
    EXPECT_EQ(sample_grid_cell(d, grid, shift, nullptr, g, {5, 5}), glyph_of(5));
    // The shift leads back to (-2, 7), off the canvas. A moved layer answers that with an empty
    // cell, whereas the cases below get no cell at all.
    EXPECT_EQ(sample_grid_cell(d, grid, shift, nullptr, g, {1, 5}), Cell{}) << "nothing there";
    EXPECT_EQ(sample_grid_cell(d, grid, {}, nullptr, g, {2, 7}), glyph_of(5));
    EXPECT_FALSE(sample_grid_cell(d, grid, {}, nullptr, g, {10, 0})) << "outside the grid";
    const Grid small = new_grid(3, 3);
    // Goes back to (5, 6), which is on the 10 x 10 canvas but past the 3 x 3 grid.
    EXPECT_FALSE(sample_grid_cell(d, small, shift, nullptr, g, {8, 4})) << "in the canvas, not in the grid";
}

TEST(SampleGridCell, TurnsCellsOnScreenWithNonSquareCells) {
    // 2 x 4 pixel cells: a quarter turn of a 4 x 2 canvas is a quarter turn
    // of an 8 x 8 pixel square.
    Document d = layered_document(4, 2, char_font(2, 4, {U'a', U'b'}), {{0, false}});
    put(d, 0, 0, 3, 0, glyph_of(1));  // upper right
    put(d, 0, 0, 2, 0, glyph_of(2));
    const std::vector<Transform> turn{turned(90)};
    const Grid& grid = *cel_at(d, 0, 0);
    // The centre of canvas cell (3, 1) is pixel (7, 6), which is (3, 2) from the pivot (4, 4).
    // Turned back it is (2, -3), so pixel (6, 1) in cell (3, 0).
    EXPECT_EQ(sample_grid_cell(d, grid, turn, nullptr, cell_geometry(d), {3, 1}), glyph_of(1));
    d.cell_shape = cell_shape_square;  // 4 x 4: the canvas is 16 x 8 pixels
    EXPECT_EQ(cell_geometry(d).width, 4.0);
    // The pivot is now (8, 4). The centre (10, 6) goes back to (10, 2), which lies in cell (2, 0).
    EXPECT_EQ(sample_grid_cell(d, grid, turn, nullptr, cell_geometry(d), {2, 1}), glyph_of(2));
}

// Takes the document over, so callers that go on changing theirs pass a clone.
Session session_over(Document d, std::uint64_t layer = 0) {
    Session s = new_session(std::move(d));
    s.current_layer = layer;
    return s;
}

TEST(LayerPoint, FollowsTheCurrentLayersMotion) {
    Document d = layered_document(10, 10, corner_font(), {{1, false}, {0, true}});
    d.layers[0].settings.position.static_value = {2, 1};
    d.layers[1].settings.position.static_value = {1, 1};
    {
        const Session s = session_over(clone_document(d));
        // The shifts of layer and group add up: (2, 1) and (1, 1).
        EXPECT_EQ(layer_offset(s), (CellOffset{3, 2}));
        EXPECT_EQ(layer_point(s, {5, 5}), (CellPos{2, 3}));
        EXPECT_EQ(layer_point(s, {-4, 0}), (CellPos{-7, -2})) << "shifts give a cell outside the canvas too";
        // Off the canvas, the tools differ on a moved layer: the pencil gets no cell, selecting
        // gets the layer's cell, and moving the layer keeps the canvas cell as it came.
        EXPECT_FALSE(tool_point(s, Tool::Pencil, {-4, 0}));
        EXPECT_EQ(tool_point(s, Tool::Select, {-4, 0}), (CellPos{-7, -2}));
        EXPECT_EQ(tool_point(s, Tool::MoveLayer, {-4, 0}), (CellPos{-4, 0}));
    }
    d.layers[1].settings.scale.static_value = 200;
    {
        const Session s = session_over(clone_document(d));
        // With a scale in the chain the motion is no plain shift, so the offset reads zero even
        // though both shifts are still set.
        EXPECT_EQ(layer_offset(s), (CellOffset{0, 0}));
        EXPECT_FALSE(layer_point(s, {-4, 0}));
        EXPECT_TRUE(layer_point(s, {5, 5}));
    }
    d.layers[0].settings = {};
    d.layers[1].settings = {};
    // Two whole turns count as none, which leaves a pure shift.
    d.layers[0].settings.rotation.static_value = 720;
    d.layers[0].settings.position.static_value = {2'147, 0};
    {
        const Session s = session_over(clone_document(d));
        // Unlike point_in_cel, which gives no cell when the difference does not fit, this stops at
        // the lowest 32-bit value.
        EXPECT_EQ(layer_point(s, {-2'147'483'647, 0}), (CellPos{-2'147'483'647 - 1, 0})) << "saturates";
        EXPECT_EQ(layer_offset(s), (CellOffset{2'147, 0}));
    }
    d.layers[0].settings = {};
    {
        const Session s = session_over(clone_document(d));
        // Without motion the pencil does get the cell off the canvas that it was refused on the
        // shifted layer.
        EXPECT_EQ(tool_point(s, Tool::Pencil, {-4, 0}), (CellPos{-4, 0})) << "an unmoved layer";
        EXPECT_EQ(tool_point(s, Tool::Fill, {11, 3}), (CellPos{11, 3}));
    }
}

}  // namespace
}  // namespace quillmere::core
