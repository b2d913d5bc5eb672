/*
 * Checks that cells_to_new_layer puts picked cells on a new layer and, for a cut, empties their
 * old places, with both changes in a single undo step. All tests but the last start from Picked
 * and pass its entries on. Where a new layer is refused, the whole document is compared with a
 * clone taken before the call, since a cut that stopped halfway would lose cells.
 */
#include "quillmere_core/session/layer_copy.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "quillmere_core/session/history.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::cell_at;
using fixtures::glyph_cell;

// A 4 x 3 drawing with glyphs at (1, 1) and (2, 1) and the entries that
// select them, plus one outside the canvas on either side.
struct Picked {
    Session session = fixtures::small_session();
    std::vector<PlacedCell> cells{{-1, 1, glyph_cell(1, 3)},
                                  {1, 1, glyph_cell(1, 3)},
                                  {2, 1, glyph_cell(2, 4)},
                                  {4, 1, glyph_cell(1, 3)}};
    Picked() {
        fixtures::apply_ok(session,
                           fixtures::cells_op(0, 0, {{1, 1, glyph_cell(1, 3)}, {2, 1, glyph_cell(2, 4)}}));
        // The drawing itself was made with a recorded edit. Its step and the byte count are reset
        // together, so the tests count steps from zero and undo cannot remove the drawing.
        session.undo.clear();
        session.history_bytes = 0;
    }
};

TEST(LayerViaCopy, CopyAndCutAreOneStepEach) {
    for (bool cut : {false, true}) {
        Picked p;
        Session& s = p.session;
        const Document before = clone_document(s.document);
        cells_to_new_layer(s, cut, p.cells);

        ASSERT_EQ(s.document.layers.size(), 2u) << cut;
        // The new layer lies directly above the source at index 1 and becomes the current one.
        EXPECT_EQ(s.current_layer, 1u);
        EXPECT_EQ(cell_at(s, 1, 0, 1, 1), glyph_cell(1, 3));
        EXPECT_EQ(cell_at(s, 1, 0, 2, 1), glyph_cell(2, 4));
        EXPECT_EQ(cel_at(s.document, 1, 0)->filled(), 2u)
            << "entries outside the canvas are skipped";
        // The source cells are the only difference between the two modes: a cut leaves default
        // cells, a copy leaves the glyphs.
        EXPECT_EQ(cell_at(s, 0, 0, 1, 1), cut ? Cell{} : glyph_cell(1, 3)) << cut;
        EXPECT_EQ(cell_at(s, 0, 0, 2, 1), cut ? Cell{} : glyph_cell(2, 4)) << cut;
        EXPECT_EQ(s.undo.size(), 1u) << cut;

        EXPECT_EQ(undo_step(s), HistoryStep::Stepped);
        EXPECT_TRUE(fixtures::same_document(s.document, before)) << cut;
        EXPECT_EQ(redo_step(s), HistoryStep::Stepped);
        EXPECT_EQ(s.document.layers.size(), 2u);
        EXPECT_EQ(cell_at(s, 0, 0, 1, 1), cut ? Cell{} : glyph_cell(1, 3)) << cut;
    }
}

TEST(LayerViaCopy, CutOnALockedLayerOnlyCopies) {
    Picked p;
    Session& s = p.session;
    // The lock is set directly on the document, so it adds no undo step and the one counted below
    // belongs to the new layer.
    s.document.layers[0].locked = true;
    cells_to_new_layer(s, true, p.cells);
    EXPECT_EQ(cell_at(s, 0, 0, 1, 1), glyph_cell(1, 3));
    EXPECT_EQ(cell_at(s, 1, 0, 1, 1), glyph_cell(1, 3));
    EXPECT_EQ(s.undo.size(), 1u);
}

TEST(LayerViaCopy, CellLimitPutsTheCutCellsBack) {
    Picked p;
    Session& s = p.session;
    s.cell_limit = 12;  // the one 4 x 3 layer there is
    const Document before = clone_document(s.document);
    cells_to_new_layer(s, true, p.cells);
    EXPECT_TRUE(fixtures::same_document(s.document, before));
    EXPECT_EQ(s.current_layer, 0u);
    ASSERT_TRUE(s.notice);
    EXPECT_EQ(s.notice->kind, NoticeKind::TooManyCells);
    // Either no step or one is accepted here, provided that undoing it leaves the document as it
    // was.
    EXPECT_LE(s.undo.size(), 1u);
    undo_step(s);
    EXPECT_TRUE(fixtures::same_document(s.document, before));
}

TEST(LayerViaCopy, CutRefusedByTheCellLimitLeavesNoStep) {
    Picked p;
    Session& s = p.session;
    // This edit comes after the fixture cleared its history, so it is the only step. The undo at
    // the end must therefore remove the glyph at (0, 0) and keep the one at (1, 1).
    fixtures::apply_ok(s, fixtures::cells_op(0, 0, {{0, 0, glyph_cell(2, 4)}}));
    ASSERT_EQ(s.undo.size(), 1u);
    s.cell_limit = 12;
    const Document before = clone_document(s.document);
    cells_to_new_layer(s, true, p.cells);
    EXPECT_TRUE(fixtures::same_document(s.document, before));
    EXPECT_EQ(s.undo.size(), 1u) << "the earlier edit is still the last step";
    EXPECT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), Cell{});
    EXPECT_EQ(cell_at(s, 0, 0, 1, 1), glyph_cell(1, 3));
}

TEST(LayerViaCopy, LastEntryOfAPositionWins) {
    Session s = fixtures::small_session();
    // Both entries name (0, 0), and the later glyph_cell(2, 5) must replace the earlier one.
    const std::vector<PlacedCell> cells{{0, 0, glyph_cell(1, 3)}, {0, 0, glyph_cell(2, 5)}};
    cells_to_new_layer(s, false, cells);
    EXPECT_EQ(cell_at(s, 1, 0, 0, 0), glyph_cell(2, 5));
}

}  // namespace
}  // namespace quillmere::core
