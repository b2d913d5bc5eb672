/*
 * Checks how brush and eraser input becomes cell edits, from one merged cell up to a finished
 * stroke and its undo step. The lower tests call the merge, the flipped brush variants and the
 * building of a SetCells edit directly. The stroke tests open an interaction on a session, feed it
 * points, and close it with take_interaction, which turns the open record into one undo step.
 * Painting needs that open stroke, because the set of cells already claimed lives in it. The
 * preview runs through the same expansion but must leave the stroke's claimed cells untouched.
 */
#include <gtest/gtest.h>

#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/paint.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Glyphs 1 '/', 2 '\', 3 'a' (no flip), 4 'b' without a flipped form in the font.
Session slash_session(std::uint32_t width = 10, std::uint32_t height = 4) {
    // Both the fixture font and the new document are dereferenced unchecked, so the sizes and
    // characters given here have to be valid ones. Identifiers follow the order of the list, from
    // 1.
    Session s = new_session(*new_document(width, height, font_with({U'/', U'\\', U'a', U'b'})));
    // The brush writes glyph 1 in colour 5 on background 6, so an unflipped painted cell reads {1,
    // 5}, 6 and its mirrored twin {2, 5}, 6 in the tests below.
    s.brush = Brush{true, 1, 5, 6};
    return s;
}

// Opens a stroke as a press does: press, start and last point all lie on the same cell. Nothing is
// painted yet; the test still has to send points, and then take the interaction to close the
// record.
void begin_stroke(Session& s, Tool tool, CellPos at) {
    ToolStroke stroke;
    stroke.tool = tool;
    stroke.press = stroke.start_point = stroke.last_point = at;
    begin_interaction(s, stroke);
}

// Looks at layer 0, frame 0 only, and counts cells that hold anything, so a background without a
// glyph counts as well.
std::size_t filled_cells(const Session& s) { return static_cast<std::size_t>(cel_at(s.document, 0, 0)->filled()); }

TEST(PaintMerge, ChannelsDecideWhatIsWritten) {
    const Cell old = Cell(CellGlyph{7, 2}, 3);
    const Cell bare = Cell(std::nullopt, 3);
    // Glyph 1, background 9, colour 5. The background stands in the middle here, whereas a Cell
    // takes its glyph with its colour first and the background last.
    const PaintCell brush{1, 9, 5};
    const PaintCell no_glyph{std::nullopt, std::nullopt, 5};
    struct Case {
        const char* name;
        Cell old;
        PaintCell brush;
        WriteChannels channels;
        Cell result;
    };
    // The channels are glyph, colour and background, in that order. A glyph written without the
    // colour channel keeps the old colour 2, giving {1, 2}; over a cell without a glyph there is
    // no old colour to keep, so the brush's 5 is used. Colour alone needs a glyph to act on, and a
    // missing brush value under an open channel erases instead of being skipped.
    const Case cases[] = {
        {"all", old, brush, {true, true, true}, Cell(CellGlyph{1, 5}, 9)},
        {"glyph keeps old colour", old, brush, {true, false, false}, Cell(CellGlyph{1, 2}, 3)},
        {"glyph on empty takes brush colour", bare, brush, {true, false, false}, Cell(CellGlyph{1, 5}, 3)},
        {"colour alone recolours", old, brush, {false, true, false}, Cell(CellGlyph{7, 5}, 3)},
        {"colour alone on no glyph", bare, brush, {false, true, false}, bare},
        {"brush without glyph removes it", old, no_glyph, {true, true, false}, Cell(std::nullopt, 3)},
        {"brush without background erases it", old, no_glyph, {false, false, true}, Cell(CellGlyph{7, 2}, std::nullopt)},
        {"nothing", old, brush, {false, false, false}, old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paint_merge(c.old, c.brush, c.channels), c.result);
    }
}

// The index of a variant says how the cell is mirrored: 0 not at all, 1 and 2 along one axis, 3
// along both. For '/' a single flip gives '\', glyph 2, and two flips cancel out to glyph 1 again.
TEST(BrushVariants, GlyphFlipsThroughItsCharacter) {
    Session s = slash_session();
    s.brush.glyph = 1;
    const BrushVariants slash = brush_variants(s, {});
    EXPECT_EQ(slash.cells[0].glyph, 1U);
    EXPECT_EQ(slash.cells[1].glyph, 2U);
    EXPECT_EQ(slash.cells[2].glyph, 2U);
    EXPECT_EQ(slash.cells[3].glyph, 1U);
    // 'a' has no mirrored character, so the four variants fall back to glyph 3 itself.
    s.brush.glyph = 3;
    const BrushVariants plain = brush_variants(s, {});
    for (const PaintCell& c : plain.cells) EXPECT_EQ(c.glyph, 3U);
    // With has_glyph off the variants carry no glyph at all, although brush.glyph still holds 3.
    s.brush.has_glyph = false;
    for (const PaintCell& c : brush_variants(s, {}).cells) EXPECT_FALSE(c.glyph);
}

TEST(PaintCells, WritesOnlyChangesOnEditableLayers) {
    Session s = slash_session();
    const BrushVariants brush = brush_variants(s, {});
    // Five cells shrink to two entries: x = -1 and x = 20 lie outside the 10 columns, and (2, 1)
    // is named twice.
    const std::vector<StrokeCell> cells{{{2, 1}, 0}, {{1, 0}, 1}, {{-1, 0}, 0}, {{20, 0}, 0}, {{2, 1}, 1}};
    const auto op = paint_cells(s, 0, cells, brush);
    ASSERT_TRUE(op);
    const auto& entries = std::get<SetCells>(*op).entries;
    ASSERT_EQ(entries.size(), 2U);
    // Row by row; the later entry of a position wins.
    EXPECT_EQ(entries[0].x, 1);
    // Variant 1 came last for (2, 1), so the cell holds the flipped glyph 2 and not glyph 1.
    EXPECT_EQ(entries[1].cell, Cell(CellGlyph{2, 5}, 6));
    apply_ok(s, *op);
    // The same cells again would change nothing, and an edit without entries is reported as no Op,
    // so that callers record no empty undo step.
    EXPECT_FALSE(paint_cells(s, 0, cells, brush));

    Session locked = slash_session();
    locked.document.layers[0].locked = true;
    EXPECT_FALSE(paint_cells(locked, 0, cells, brush));
    // There is no layer 3; the index is refused in the same way as a locked layer.
    EXPECT_FALSE(paint_cells(s, 3, cells, brush));
}

// Cells given forward row by row take a shorter way than cells in any
// order: both must write the same Op, over runs of equal and unequal cells.
TEST(PaintCells, RowOrderWritesAsAnyOrder) {
    Session s = slash_session(6, 3);
    // The starting cells differ on purpose: a glyph without a background, a background without a
    // glyph, a cell equal to what the brush would write, and a glyph in another colour on another
    // background.
    apply_ok(s, SetCells{0, 0, {{Cell(CellGlyph{3, 1}, std::nullopt), 2, 0}, {Cell(std::nullopt, 6), 3, 0},
                                {Cell(CellGlyph{1, 5}, 6), 1, 1}, {Cell(CellGlyph{4, 0}, 2), 5, 2}}});
    // With the colour channel off the result depends on the old cell: glyph 3 in colour 1 at (2,
    // 0) becomes {1, 1}, while (3, 0), which has no glyph, takes the brush's colour 5.
    s.write_colour = false;
    const BrushVariants brush = brush_variants(s, {});
    // The first case is one full row in a single variant, the second changes variant within a row
    // and goes on in the next, and the third mixes in cells outside the 6 x 3 grid. In the second,
    // (1, 1) in variant 3 turns back to glyph 1 in colour 5 on 6, which it already is, so it must
    // yield no entry.
    const std::vector<std::vector<StrokeCell>> cases{
        {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 0}, 0}, {{3, 0}, 0}, {{4, 0}, 0}, {{5, 0}, 0}},
        {{{0, 0}, 0}, {{1, 0}, 1}, {{2, 0}, 1}, {{3, 0}, 2}, {{4, 0}, 3}, {{0, 1}, 3}, {{1, 1}, 3}, {{2, 1}, 1}},
        {{{-1, 0}, 0}, {{1, 1}, 2}, {{7, 1}, 0}, {{4, 2}, 2}, {{5, 2}, 2}, {{0, 3}, 0}},
    };
    for (const std::vector<StrokeCell>& forward : cases) {
        // Reversing the list breaks the forward order without changing which cells are painted. No
        // position occurs twice in a case, so the rule that the later entry wins cannot make the
        // two results differ.
        std::vector<StrokeCell> backward(forward.rbegin(), forward.rend());
        const auto a = paint_cells(s, 0, forward, brush);
        const auto b = paint_cells(s, 0, backward, brush);
        ASSERT_TRUE(a && b);
        const auto& ea = std::get<SetCells>(*a).entries;
        const auto& eb = std::get<SetCells>(*b).entries;
        ASSERT_EQ(ea.size(), eb.size());
        // Entries are compared index by index, so the backward input must also come out sorted by
        // row and column.
        for (std::size_t i = 0; i < ea.size(); ++i) {
            EXPECT_EQ(ea[i].cell, eb[i].cell) << i;
            EXPECT_EQ((CellPos{ea[i].x, ea[i].y}), (CellPos{eb[i].x, eb[i].y})) << i;
        }
    }
    // One variant for all: the same Op from bare positions.
    const std::vector<StrokeCell> flipped{{{0, 0}, 1}, {{2, 0}, 1}, {{1, 1}, 1}, {{5, 2}, 1}};
    std::vector<CellPos> positions;
    for (const StrokeCell& c : flipped) positions.push_back(c.at);
    const auto a = paint_cells(s, 0, flipped, brush);
    const auto b = paint_copy(s, 0, positions, 1, brush);
    ASSERT_TRUE(a && b);
    const auto& ea = std::get<SetCells>(*a).entries;
    const auto& eb = std::get<SetCells>(*b).entries;
    ASSERT_EQ(ea.size(), eb.size());
    for (std::size_t i = 0; i < ea.size(); ++i) EXPECT_EQ(ea[i].cell, eb[i].cell) << i;
}

TEST(PencilStroke, IsOneUndoStepAndSkipsCellsItPainted) {
    Session s = slash_session();
    // Shape 1 with size 2 stamps a square of four cells for each point.
    s.pencil_tip = BrushTip{1, 2};
    begin_stroke(s, Tool::Pencil, {1, 1});
    const std::vector<CellPos> first{{1, 1}};
    paint_at_points(s, first);
    EXPECT_EQ(filled_cells(s), 4U);
    ASSERT_TRUE(s.open_record);
    EXPECT_EQ(s.open_record->ops.size(), 1U);
    // Dragged back over painted cells: only the new ones become entries.
    const std::vector<CellPos> back{{2, 1}, {1, 1}};
    // Moving one column to the right covers one new column, which is two cells; the step back to
    // (1, 1) adds none. Four and two make the six cells counted at the end.
    paint_at_points(s, back);
    ASSERT_EQ(s.open_record->ops.size(), 2U);
    EXPECT_EQ(std::get<SetCells>(s.open_record->ops[1]).entries.size(), 2U);
    // Points whose cells are all claimed already add no Op to the open record, not even an empty
    // one.
    paint_at_points(s, first);
    EXPECT_EQ(s.open_record->ops.size(), 2U);
    // Closing the stroke moves its two Ops into a single undo step, which is why one undo_step
    // clears all six cells.
    take_interaction(s);
    ASSERT_EQ(s.undo.size(), 1U);
    EXPECT_EQ(filled_cells(s), 6U);
    undo_step(s);
    EXPECT_EQ(filled_cells(s), 0U);
}

TEST(PencilStroke, MirrorsWithTheTurnedGlyph) {
    Session s = slash_session();
    // The mirrored column is mirror_x - 1 - x: column 1 goes to 10 - 1 - 1 = 8. The axis thus lies
    // between columns 4 and 5.
    s.document.mirror_x = 10;
    begin_stroke(s, Tool::Pencil, {1, 0});
    const std::vector<CellPos> points{{1, 0}};
    paint_at_points(s, points);
    EXPECT_EQ(cell_at(s, 0, 0, 1, 0), Cell(CellGlyph{1, 5}, 6));
    // The copy is painted with variant 1, so '/' arrives as '\' and the drawing stays symmetrical
    // in its characters as well as its positions.
    EXPECT_EQ(cell_at(s, 0, 0, 8, 0), Cell(CellGlyph{2, 5}, 6));
}

TEST(PencilStroke, LockedLayerLeavesNoUndoStep) {
    Session s = slash_session();
    s.document.layers[0].locked = true;
    begin_stroke(s, Tool::Pencil, {1, 1});
    const std::vector<CellPos> points{{1, 1}, {2, 1}};
    paint_at_points(s, points);
    // The stroke ran normally but collected no Op, and closing it then must not push an empty
    // step.
    take_interaction(s);
    EXPECT_TRUE(s.undo.empty());
    EXPECT_EQ(filled_cells(s), 0U);
}

TEST(PencilStroke, NoStrokeNoCells) {
    Session s = slash_session();
    const std::vector<CellPos> points{{1, 1}};
    // Expansion reads the tip, the start and the claimed cells from the open stroke; without one
    // it has no cells to give, and painting does nothing.
    EXPECT_TRUE(expand_stroke_points(s, points).empty());
    paint_at_points(s, points);
    EXPECT_EQ(filled_cells(s), 0U);
}

TEST(EraserStroke, RemovesTheWrittenChannelsOnly) {
    Session s = slash_session();
    apply_ok(s, cells_op(0, 0, {{0, 0, Cell(CellGlyph{1, 2}, 3)}, {1, 0, Cell(CellGlyph{3, 2}, 4)}}));
    // Glyphs are protected while colour and background stay writable. The eraser brings no glyph
    // and no background, so the background goes and glyph and colour remain: {1, 2}, 3 becomes {1,
    // 2} on nothing.
    s.write_glyph = false;
    s.write_colour = true;
    // Shape 2 with size 2 is a horizontal row of two cells, so the single point (0, 0) also
    // reaches (1, 0).
    s.eraser_tip = BrushTip{2, 2};
    begin_stroke(s, Tool::Eraser, {0, 0});
    const std::vector<CellPos> points{{0, 0}};
    erase_at_points(s, points);
    take_interaction(s);
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), Cell(CellGlyph{1, 2}, std::nullopt));
    EXPECT_EQ(cell_at(s, 0, 0, 1, 0), Cell(CellGlyph{3, 2}, std::nullopt));
    // One step for the cells set up by apply_ok and one for the stroke.
    EXPECT_EQ(s.undo.size(), 2U);

    // Only the colour channel is left now. Erasing through it changes no cell, so the count of
    // steps stays at 2.
    s.write_background = false;
    begin_stroke(s, Tool::Eraser, {0, 0});
    erase_at_points(s, points);
    take_interaction(s);
    EXPECT_EQ(s.undo.size(), 2U);
}

TEST(StampBrushTip, UsesTheToolsTip) {
    Session s = slash_session();
    s.pencil_tip = BrushTip{1, 3};
    s.eraser_tip = BrushTip{2, 2};
    // Row 5 lies below the four rows of the drawing, and the full tip still comes back: stamping
    // does not clip, and cells outside are dropped later, when the edit is built.
    const std::vector<CellPos> points{{5, 5}};
    EXPECT_EQ(stamp_brush_tip(s, 0, points).size(), 9U);
    EXPECT_EQ(stamp_brush_tip(s, 1, points), (std::vector<CellPos>{{5, 5}, {6, 5}}));
    // Index 4 has no tip of its own, so the points pass through unchanged.
    EXPECT_EQ(stamp_brush_tip(s, 4, points), points);
}

TEST(BrushPreview, ShowsTheTipTheShiftLineAndTheStrokesCopies) {
    Session s = slash_session();
    s.tool = Tool::Fill;
    s.right_click_tool = Tool::Eraser;
    s.eraser_tip = BrushTip{2, 2};
    // Fill has no tip to show, so the preview takes that of the tool on the right button, here the
    // eraser's row of two.
    EXPECT_EQ(brush_preview_cells(s, {3, 3}), (std::vector<StrokeCell>{{{3, 3}, 0}, {{4, 3}, 0}}));
    s.right_click_tool = Tool::Picker;
    // When neither button's tool has a tip, the preview is the one cell under the pointer.
    EXPECT_EQ(brush_preview_cells(s, {3, 3}), (std::vector<StrokeCell>{{{3, 3}, 0}}));

    s.tool = Tool::Pencil;
    s.line_modifier = true;
    s.last_point = CellPos{0, 0};
    // The line runs from the last point (0, 0) to the pointer at (2, 0), both ends included, which
    // makes three cells.
    EXPECT_EQ(brush_preview_cells(s, {2, 0}).size(), 3U);

    // During a stroke: resolved against its start and its claimed cells,
    // which the preview leaves as they are.
    s.document.mirror_x = 10;
    begin_stroke(s, Tool::Pencil, {1, 0});
    std::get<ToolStroke>(*s.interaction).claimed.insert({5, 0});
    const auto cells = brush_preview_cells(s, {5, 0});
    // (5, 0) is claimed and drops out; its mirror image at 10 - 1 - 5 = 4 is still free and shows
    // in variant 1.
    EXPECT_EQ(cells, (std::vector<StrokeCell>{{{4, 0}, 1}}));
    // A preview that claimed cells would make the real stroke skip them afterwards.
    EXPECT_EQ(std::get<ToolStroke>(*s.interaction).claimed.size(), 1U);
}

}  // namespace
}  // namespace quillmere::core
