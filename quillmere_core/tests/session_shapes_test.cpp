/*
 * Turns pairs of grid points into shape and box-drawing cells and compares them with small results
 * that can be counted by hand. shape_session supplies a session whose font holds the box
 * characters, and stroke_from supplies the tool and start point; the end point is passed
 * separately. box_map and positions then key the results by cell, so those expectations don't
 * depend on the order in which cells are produced. The last tests carry the cells on into paint
 * operations and the preview, where the session's layers, brush and running interaction also
 * matter.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "layer_fixtures.hpp"
#include "quillmere_core/session/shapes.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// The order fixes the glyph ids that shape_session hands out: '─' gets 1, '│' 2, '┌' 3 and so on.
constexpr std::u32string_view box_chars = U"─│┌┐└┘┼┬┴├┤";

// Cells of w x h pixels; the font holds the single-line box characters.
Session shape_session(std::uint32_t width, std::uint32_t height, std::uint32_t w = 8, std::uint32_t h = 16) {
    FontHandle font = *new_font(w, h);
    GlyphId id = 1;
    for (const char32_t c : box_chars) {
        // The product is taken in std::size_t, so it isn't computed in 32 bits first. ADD_FAILURE
        // is used because ASSERT macros can't return from a function that has a result.
        if (!insert_font_glyph(font, id++, c, Bitmap(std::size_t{w} * h, 1))) ADD_FAILURE();
    }
    Session s = new_session(*new_document(width, height, font));
    // Glyph 1 ('─') in colour 3 on background 4; ShapeCommit relies on these two colours.
    s.brush = Brush{true, 1, 3, 4};
    return s;
}

// Looks a glyph id up in the session's own font. The fallback '?' is not one of box_chars, so an
// unknown id shows up as a mismatch instead of passing for a line.
char32_t char_of(const Session& s, GlyphId id) {
    for (const Glyph& g : s.document.font->glyphs) {
        if (g.id == id && g.character) return *g.character;
    }
    return U'?';
}

// Cells without a glyph are stored as a space, which keeps them in the size counts. If a position
// came twice, the later cell would replace the earlier one.
std::map<CellPos, char32_t> box_map(const Session& s, CellPos a, CellPos b) {
    std::map<CellPos, char32_t> out;
    for (const BoxGlyphCell& e : box_cells(s, a, b, BoxStyle::Single)) {
        out[{e.x, e.y}] = e.glyph ? char_of(s, *e.glyph) : U' ';
    }
    return out;
}

// Drops duplicates, so comparing its size with that of the vector tells whether a cell was
// produced twice.
std::set<CellPos> positions(const std::vector<StrokeCell>& cells) {
    std::set<CellPos> out;
    for (const StrokeCell& c : cells) out.insert(c.at);
    return out;
}

// Leaves last_point alone: shape_cells takes its end point as an argument, while a preview test
// has to set last_point itself.
ToolStroke stroke_from(Tool tool, CellPos start) {
    ToolStroke stroke;
    stroke.tool = tool;
    stroke.press = stroke.start_point = start;
    return stroke;
}

TEST(SquareEnd, FollowsTheCellAspect) {
    // Both end cells count: 10 columns of 8 pixels are 80 pixels, which is 5 rows of 16, so the
    // end lies 4 rows down.
    EXPECT_EQ(square_end({0, 0}, {9, 0}, {8, 16}), (CellPos{9, 4}));
    // The other way round, 5 rows of 16 pixels need 10 columns. With no horizontal movement to
    // give a direction, the square grows to the right.
    EXPECT_EQ(square_end({5, 5}, {5, 1}, {8, 16}), (CellPos{14, 1}));
    EXPECT_EQ(square_end({0, 0}, {3, 3}, {8, 8}), (CellPos{3, 3}));
    EXPECT_EQ(square_end({0, 0}, {-3, 0}, {8, 8}), (CellPos{-3, 3}));
}

TEST(ShapeThickness, CountedAlongTheNarrowerSide) {
    // Two columns of 8 pixels are 16 pixels, the height of one row, so both sides of an outline
    // look equally thick.
    EXPECT_EQ(shape_thickness(2, {8, 16}).columns, 2);
    EXPECT_EQ(shape_thickness(2, {8, 16}).rows, 1);
    EXPECT_EQ(shape_thickness(4, {16, 8}).columns, 2);
    EXPECT_EQ(shape_thickness(4, {16, 8}).rows, 4);
    // A thickness of zero still gives one row.
    EXPECT_EQ(shape_thickness(0, {8, 8}).rows, 1);
}

TEST(ShapeCells, RectangleThicknessAndClipping) {
    Session s = shape_session(10, 6);
    s.thickness = 2;
    const auto outline = shape_cells(s, stroke_from(Tool::Rectangle, {0, 0}), {9, 5});
    // With 8 x 16 cells, thickness 2 means one row and two columns: top and bottom have 10 cells
    // each, and the 4 rows between have 2 at either side, 36 in total.
    EXPECT_EQ(outline.size(), 10U * 2 + 4U * 4);

    // A filled rectangle is cut at the canvas edge; an outline is not.
    s.thickness = 1;
    s.shape_filled = true;
    const auto filled = positions(shape_cells(s, stroke_from(Tool::Rectangle, {8, 4}), {12, 8}));
    EXPECT_EQ(filled, (std::set<CellPos>{{8, 4}, {9, 4}, {8, 5}, {9, 5}}));
    s.shape_filled = false;
    EXPECT_TRUE(positions(shape_cells(s, stroke_from(Tool::Rectangle, {8, 4}), {12, 8})).contains(CellPos{12, 8}));
    // A mirror axis widens the bounds to the canvas's mirror image.
    s.shape_filled = true;
    // The axis sends column x to 18 - x. Column 12 is off the canvas, but its image is column 6,
    // so the fill has to keep it.
    s.document.mirror_x = 19;
    EXPECT_TRUE(positions(shape_cells(s, stroke_from(Tool::Rectangle, {8, 4}), {12, 4})).contains(CellPos{12, 4}));
    EXPECT_TRUE(shape_cells(s, stroke_from(Tool::Pencil, {0, 0}), {4, 4}).empty());
}

TEST(ShapeCells, FilledEllipseSpansItsRows) {
    Session s = shape_session(10, 10, 8, 8);
    s.shape_filled = true;
    const auto cells = positions(shape_cells(s, stroke_from(Tool::Ellipse, {0, 0}), {4, 4}));
    // The rows of a filled 5 x 5 ellipse, top to bottom: 21 cells.
    EXPECT_EQ(cells.size(), 3U + 5 + 5 + 5 + 3);
    s.shape_filled = false;
    EXPECT_EQ(shape_cells(s, stroke_from(Tool::Ellipse, {0, 0}), {4, 4}).size(), 12U);
}

TEST(ShapeCells, MirroredOncePerCell) {
    Session s = shape_session(10, 4, 8, 8);
    // Column x mirrors to 9 - x, so columns 3 to 6 map onto themselves and shape and copy cover
    // the same cells. Each cell must still come once, with variant 1 in the right half.
    s.document.mirror_x = 10;
    const auto cells = shape_cells(s, stroke_from(Tool::Rectangle, {3, 0}), {6, 1});
    EXPECT_EQ(cells.size(), positions(cells).size());
    for (const StrokeCell& c : cells) EXPECT_EQ(c.variant, c.at.x >= 5 ? 1 : 0);
    EXPECT_EQ(shape_cells(s, stroke_from(Tool::Rectangle, {3, 0}), {6, 1}), cells);
}

TEST(BoxCells, LinesAndOutlines) {
    Session s = shape_session(10, 6);
    const auto row = box_map(s, {2, 2}, {6, 2});
    EXPECT_EQ(row.size(), 5U);
    for (const auto& [at, c] : row) EXPECT_EQ(c, U'─');
    // A single cell has no direction and falls back to the horizontal line.
    EXPECT_EQ(box_map(s, {2, 2}, {2, 2}), (std::map<CellPos, char32_t>{{{2, 2}, U'─'}}));
    const auto column = box_map(s, {1, 0}, {1, 3});
    for (const auto& [at, c] : column) EXPECT_EQ(c, U'│');

    // The corners are given from bottom right to top left, so this also covers a backwards drag.
    // The border of 5 x 4 cells has 14: two rows of 5 and two sides of 2.
    const auto box = box_map(s, {4, 3}, {0, 0});
    EXPECT_EQ(box.size(), 14U);
    EXPECT_EQ(box.at({0, 0}), U'┌');
    EXPECT_EQ(box.at({4, 0}), U'┐');
    EXPECT_EQ(box.at({0, 3}), U'└');
    EXPECT_EQ(box.at({4, 3}), U'┘');
    EXPECT_EQ(box.at({2, 0}), U'─');
    EXPECT_EQ(box.at({2, 3}), U'─');
    EXPECT_EQ(box.at({0, 1}), U'│');
    EXPECT_EQ(box.at({4, 2}), U'│');
}

TEST(BoxCells, FilledInteriorNeedsThreeByThree) {
    Session s = shape_session(10, 6);
    s.shape_filled = true;
    // Two columns leave no room for an interior, so the 10 cells are all border.
    EXPECT_EQ(box_map(s, {0, 0}, {1, 4}).size(), 10U);
    const auto box = box_map(s, {0, 0}, {2, 2});
    EXPECT_EQ(box.size(), 9U);
    // The interior cell is part of the result but has no glyph, which box_map shows as a space.
    EXPECT_EQ(box.at({1, 1}), U' ');
}

TEST(BoxCells, CrossingAnExistingLineJoins) {
    Session s = shape_session(10, 6);
    const auto dash = glyph_for_character(*s.document.font, U'─');
    ASSERT_TRUE(dash);
    SetCells line{0, 0, {}};
    // Draws a full line through row 2. The left side of the box below crosses it at column 2, with
    // line on both sides, hence '┼'.
    for (std::int32_t x = 0; x < 10; ++x) line.entries.push_back({Cell(CellGlyph{*dash, 0}, std::nullopt), x, 2});
    apply_ok(s, line);
    EXPECT_EQ(box_map(s, {2, 0}, {6, 4}).at({2, 2}), U'┼');
}

TEST(BoxCells, MirrorCopiesMeetOnTheAxisColumn) {
    Session s = shape_session(9, 4);
    // Column x mirrors to 8 - x, so column 4 is its own image. The right side of the box and the
    // left side of its copy share it, which turns the corners into tees.
    s.document.mirror_x = 9;
    const auto box = box_map(s, {0, 0}, {4, 3});
    EXPECT_EQ(box.at({4, 0}), U'┬');
    EXPECT_EQ(box.at({4, 1}), U'│');
    EXPECT_EQ(box.at({4, 2}), U'│');
    EXPECT_EQ(box.at({4, 3}), U'┴');
    EXPECT_EQ(box.at({8, 0}), U'┐');
}

TEST(ShapeCommit, OnlyChangedCellsAndNothingOnLockedLayers) {
    Session s = shape_session(10, 6);
    const auto cells = shape_cells(s, stroke_from(Tool::Rectangle, {0, 0}), {2, 2});
    auto op = shape_paint_op(s, cells);
    ASSERT_TRUE(op);
    EXPECT_EQ(std::get<SetCells>(*op).entries.size(), 8U);
    apply_ok(s, *op);
    // The same cells again would change nothing, so there is no operation at all, not an empty
    // one.
    EXPECT_FALSE(shape_paint_op(s, cells));

    const auto entries = box_cells(s, {4, 0}, {6, 2}, BoxStyle::Single);
    auto box = box_paint_op(s, entries);
    ASSERT_TRUE(box);
    apply_ok(s, *box);
    // The box character replaces the brush's glyph, while colour 3 and background 4 come from the
    // brush.
    EXPECT_EQ(cell_at(s, 0, 0, 4, 0), Cell(CellGlyph{*glyph_for_character(*s.document.font, U'┌'), 3}, 4));
    EXPECT_FALSE(box_paint_op(s, entries));

    s.document.layers[0].locked = true;
    // These cells lie partly on untouched ground, so it is the lock that stops the operation, not
    // a lack of changes.
    EXPECT_FALSE(shape_paint_op(s, shape_cells(s, stroke_from(Tool::Rectangle, {4, 4}), {6, 5})));
}

TEST(ShapePreview, TheRunningStrokesShape) {
    Session s = shape_session(10, 6);
    EXPECT_TRUE(shape_preview_cells(s).empty());
    ToolStroke stroke = stroke_from(Tool::Rectangle, {0, 0});
    stroke.last_point = {2, 2};
    s.interaction = stroke;
    const auto cells = shape_preview_cells(s);
    EXPECT_EQ(cells.size(), 8U);
    for (const ShapePreviewCell& c : cells) EXPECT_FALSE(c.box_glyph);
    stroke.box_style = BoxStyle::Single;
    // The session holds its own copy of the stroke, so the changed style has to be assigned again.
    s.interaction = stroke;
    const auto box = shape_preview_cells(s);
    ASSERT_EQ(box.size(), 8U);
    for (const ShapePreviewCell& c : box) EXPECT_TRUE(c.box_glyph);
    // Previewing has written nothing into the cel.
    EXPECT_TRUE(cel_at(s.document, 0, 0)->filled() == 0);
}

}  // namespace
}  // namespace quillmere::core
