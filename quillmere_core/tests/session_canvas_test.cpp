/*
 * Checks resizing the canvas, changing the cell shape and setting mirror axes. The resize tests
 * start from a one-layer session with a single inked cell, whose new position shows how the growth
 * was split between the two sides. A successful resize returns whether inked cells were cut off,
 * while a bad size or a drawing past the cell limit comes back as an error. Undo must restore the
 * document exactly, including when shape and size change together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "quillmere_core/session/canvas.hpp"
#include "quillmere_core/session/history.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

const Cell ink = glyph_cell(1, 3);

Session wide_session(std::uint32_t width) {
    Session s = small_session(width, 3);
    // The ink sits at column 10 of row 1, so a cut to 5 columns loses it and the small changes of
    // width do not.
    apply_ok(s, cells_op(0, 0, {{10, 1, ink}}));
    return s;
}

struct AnchorCase {
    std::uint32_t width;
    std::uint8_t anchor;
    std::int32_t moved_to;
};

// The halves are rounded down, not towards zero: +3 gives 1, so column 10 becomes 11, and -3 gives
// -2, so it becomes 8.
TEST(CanvasResize, CellsMoveByTheAnchoredGrowth) {
    const std::vector<AnchorCase> cases = {
        {83, anchor_centre, 11},  // +3 halves to 1
        {77, anchor_centre, 8},   // -3 halves to -2
        {83, anchor_end, 13},
        {83, anchor_start, 10},
    };
    for (const AnchorCase& c : cases) {
        // Two cases share a width and differ in the anchor, so the trace number carries both.
        SCOPED_TRACE(c.width * 10 + c.anchor);
        Session s = wide_session(80);
        const Document before = clone_document(s.document);
        const auto lost = resize_canvas(s, c.width, 3, c.anchor, anchor_start);
        ASSERT_TRUE(lost);
        EXPECT_FALSE(*lost);
        EXPECT_EQ(s.document.width, c.width);
        EXPECT_EQ(cell_at(s, 0, 0, c.moved_to, 1), ink);
        undo_step(s);
        EXPECT_TRUE(same_document(s.document, before));
    }
}

TEST(CanvasResize, ReportsLostCellsAndRefusesBadSizes) {
    Session s = wide_session(80);
    // Asking for the present size succeeds with nothing lost, which is a different answer from the
    // errors below.
    EXPECT_EQ(resize_canvas(s, 80, 3, 0, 0), false);
    EXPECT_EQ(resize_canvas(s, 0, 10, 0, 0).error(), DocumentError(DocumentErrorKind::BadCanvasSize));
    EXPECT_EQ(resize_canvas(s, 1025, 10, 0, 0).error(), DocumentError(DocumentErrorKind::BadCanvasSize));
    const std::size_t steps = s.undo.size();
    EXPECT_EQ(resize_canvas(s, 5, 3, 0, 0), true);
    EXPECT_EQ(s.undo.size(), steps + 1);
}

TEST(CanvasResize, RefusesPastTheCellLimitWithTheNotice) {
    Session s = wide_session(80);
    s.cell_limit = 80 * 3;
    s.selection = rect_region(0, 0, 2, 2);
    // One layer with one frame makes 81 x 3 = 243 cells against a limit of 240.
    EXPECT_EQ(resize_canvas(s, 81, 3, 0, 0).error(), DocumentError::too_many_cells(81 * 3, 80 * 3));
    ASSERT_TRUE(s.notice);
    EXPECT_EQ(s.notice->kind, NoticeKind::TooManyCells);
    EXPECT_TRUE(s.selection);  // nothing settled
    // 79 x 3 = 237 cells fit, so this resize goes through and ends the selection that the refused
    // one had kept.
    EXPECT_EQ(resize_canvas(s, 79, 3, 0, 0), false);
    EXPECT_FALSE(s.selection);
}

TEST(CanvasResize, ActiveAxesAreRecentredAndOthersStayOff) {
    Session s = wide_session(80);
    ASSERT_TRUE(set_mirror_axes(s, 40, std::nullopt));
    ASSERT_TRUE(resize_canvas(s, 100, 3, anchor_centre, anchor_centre));
    // Axes count in half cells. The middle of 100 columns is therefore 100, and the old axis at
    // 40, which was off centre, is not scaled but moved there.
    EXPECT_EQ(s.document.mirror_x, 100u);
    EXPECT_EQ(s.document.mirror_y, std::nullopt);
}

TEST(CanvasResize, TheReferenceMovesWithTheCells) {
    FontHandle font = *new_font(8, 16);
    ASSERT_TRUE(insert_font_glyph(font, 1, U'A', Bitmap(128, 1)));
    for (bool square : {false, true}) {
        Session s = new_session(*new_document(10, 4, font));
        auto bytes = [](std::size_t n) { return std::make_shared<const std::vector<std::uint8_t>>(n, 0); };
        s.document.reference = *new_reference(2, 2, bytes(16), bytes(3));
        s.document.cell_shape = square ? cell_shape_square : cell_shape_native;
        ASSERT_TRUE(resize_canvas(s, 13, 5, anchor_end, anchor_end));
        // The cells move 3 columns and 1 row. The reference is placed in pixels, so it moves 3 x 8
        // = 24 with native cells, 3 x 16 = 48 with square ones, and 16 down in both.
        EXPECT_EQ(s.document.reference->x, square ? 48 : 24);
        EXPECT_EQ(s.document.reference->y, 16);
    }
}

TEST(CanvasResize, ShapeAloneOrWithTheSizeIsOneStep) {
    Session s = wide_session(80);
    const Document before = clone_document(s.document);
    const std::size_t steps = s.undo.size();
    EXPECT_EQ(resize_canvas_and_cells(s, 80, 3, 0, 0, false), false);
    EXPECT_EQ(s.undo.size(), steps);
    EXPECT_EQ(resize_canvas_and_cells(s, 80, 3, 0, 0, true), false);
    EXPECT_EQ(s.document.cell_shape, cell_shape_square);
    EXPECT_EQ(s.undo.size(), steps + 1);
    EXPECT_EQ(resize_canvas_and_cells(s, 90, 4, 0, 0, false), false);
    EXPECT_EQ(s.undo.size(), steps + 2);
    undo_step(s);
    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(MirrorAxes, OnlyAxesInsideTheCanvas) {
    Session s = small_session(4, 3);
    // Valid axes lie strictly between the edges, in half cells: 1 to 7 for 4 columns and 1 to 5
    // for 3 rows. Setting the same axes again changes nothing and adds no step.
    EXPECT_FALSE(set_mirror_axes(s, std::nullopt, std::nullopt));
    EXPECT_FALSE(set_mirror_axes(s, 0, std::nullopt));
    EXPECT_FALSE(set_mirror_axes(s, 8, std::nullopt));
    EXPECT_FALSE(set_mirror_axes(s, std::nullopt, 6));
    EXPECT_TRUE(s.undo.empty());
    EXPECT_TRUE(set_mirror_axes(s, 7, 5));
    EXPECT_FALSE(set_mirror_axes(s, 7, 5));
    EXPECT_EQ(s.undo.size(), 1u);
}

}  // namespace
}  // namespace quillmere::core
