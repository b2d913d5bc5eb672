// The glyph use counts a session keeps: after every edit, undo, redo and
// rolled-back edit they equal a count of the whole drawing.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "quillmere_core/document/glyph_uses.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/canvas.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::apply_ok;
using fixtures::At;
using fixtures::cells_op;

Cell glyph_cell(GlyphId id) { return Cell(CellGlyph{id, 0}, std::nullopt); }

// Counted cell by cell, apart from the counting under test.
std::map<GlyphId, std::uint64_t> counted(const Document& d) {
    std::map<GlyphId, std::uint64_t> out;
    for (const Grid& cel : d.cels)
        for (const Cell& cell : cel.cells())
            if (const auto g = cell.glyph()) ++out[g->id];
    return out;
}

std::map<GlyphId, std::uint64_t> kept(const Session& s) {
    return {s.glyph_uses->counts.begin(), s.glyph_uses->counts.end()};
}

// Low identifiers are counted in a table, high ones (a font can number its
// glyphs up to 2^32 - 1) one by one: both ways, and across their border,
// give the same counts as cell by cell.
TEST(GlyphUses, AWholeCountHoldsForLowAndHighIdentifiers) {
    Session s = fixtures::small_session(4, 3);
    const std::vector<GlyphId> ids{1, 1, 9, 131071, 131072, 131072, 4294967295u, 1, 9, 65535, 131073, 0};
    std::vector<Cell> cells;
    for (const GlyphId id : ids) cells.push_back(glyph_cell(id));
    cells.back() = Cell(std::nullopt, 2);  // a background alone counts for no glyph
    // Set in place: an edit would refuse glyphs the font does not have.
    s.document.cels.at(0) = grid_from_cells(4, 3, std::move(cells));
    const GlyphUses uses = count_all_glyph_uses(s.document);
    EXPECT_EQ((std::map<GlyphId, std::uint64_t>{uses.counts.begin(), uses.counts.end()}), counted(s.document));
    EXPECT_EQ(glyph_uses_of(uses, 1), 3u);
    EXPECT_EQ(glyph_uses_of(uses, 131072), 2u);
    EXPECT_EQ(glyph_uses_of(uses, 4294967295u), 1u);
    EXPECT_FALSE(uses.counts.contains(0)) << "no cell holds glyph 0";
}

TEST(GlyphUses, TheKeptCountsEqualAFullCountThroughEditsUndoAndRedo) {
    Session s = fixtures::small_session(5, 4);
    apply_ok(s, cells_op(0, 0, {{0, 0, glyph_cell(1)}, {1, 0, glyph_cell(1)}}));
    s.glyph_uses = count_all_glyph_uses(s.document);
    ASSERT_EQ(kept(s), counted(s.document));
    EXPECT_EQ(glyph_uses_of(*s.glyph_uses, 1), 2u);
    EXPECT_EQ(glyph_uses_of(*s.glyph_uses, 7), 0u);

    std::vector<std::function<void()>> edits{
        // A position written twice in one Op; a glyph taken out for a background alone.
        [&] {
            apply_ok(s, cells_op(0, 0, {{2, 1, glyph_cell(2)}, {2, 1, glyph_cell(7)}, {0, 0, Cell(std::nullopt, 1)}}));
        },
        [&] {
            std::vector<Cell> all(20, glyph_cell(2));
            all[3] = Cell();
            apply_ok(s, ReplaceCel{0, 0, grid_from_cells(5, 4, std::move(all))});
        },
        [&] { ASSERT_TRUE(add_layer(s)); },
        [&] { apply_ok(s, cells_op(1, 0, {{4, 3, glyph_cell(1)}})); },
        // A copied frame shares its cels until one is written.
        [&] { ASSERT_TRUE(add_frame(s, true)); },
        [&] { apply_ok(s, cells_op(0, 1, {{4, 3, glyph_cell(7)}, {0, 0, glyph_cell(7)}})); },
        [&] { ASSERT_TRUE(resize_canvas(s, 3, 2, 0, 0)); },
        [&] { delete_frame(s, 0); },
        // Refused halfway: rolled back whole.
        [&] {
            EXPECT_FALSE(record_edit(s, [&] {
                (void)apply_edit(s, cells_op(0, 0, {{0, 0, glyph_cell(1)}}));
                (void)apply_edit(s, cells_op(0, 0, {{9, 9, glyph_cell(1)}}));
            }));
        },
    };
    std::size_t steps = 0;
    for (auto& edit : edits) {
        edit();
        ASSERT_EQ(kept(s), counted(s.document)) << "after edit " << steps;
        ++steps;
    }
    while (undo_step(s) == HistoryStep::Stepped) ASSERT_EQ(kept(s), counted(s.document)) << "undo";
    EXPECT_TRUE(s.glyph_uses->counts.empty());  // back to the empty drawing
    while (redo_step(s) == HistoryStep::Stepped) ASSERT_EQ(kept(s), counted(s.document)) << "redo";
    EXPECT_FALSE(counted(s.document).empty());
}

// A count made of the cels as they were (on a worker) and taken after the
// drawing changed equals a count of the drawing as it is.
TEST(GlyphUses, ACountOfEarlierCelsIsBroughtToTheDrawingAsItIs) {
    Session s = fixtures::small_session(5, 4);
    apply_ok(s, cells_op(0, 0, {{0, 0, glyph_cell(1)}, {1, 0, glyph_cell(1)}, {2, 0, glyph_cell(2)}}));
    ASSERT_TRUE(add_frame(s, true));  // two cels sharing one buffer
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"nothing", [] {}},
        {"cells", [&] { apply_ok(s, cells_op(0, 1, {{1, 0, glyph_cell(7)}, {4, 3, glyph_cell(2)}})); }},
        {"a cel replaced",
         [&] { apply_ok(s, ReplaceCel{0, 0, grid_from_cells(5, 4, std::vector<Cell>(20, glyph_cell(7)))}); }},
        {"a layer", [&] { ASSERT_TRUE(add_layer(s)); }},
        {"a frame deleted", [&] { delete_frame(s, 0); }},
        {"a resize", [&] { ASSERT_TRUE(resize_canvas(s, 2, 1, 0, 0)); }},
        {"undone", [&] { ASSERT_EQ(undo_step(s), HistoryStep::Stepped); }},
        {"another drawing", [&] {
             s = fixtures::small_session(3, 3);
             apply_ok(s, cells_op(0, 0, {{2, 2, glyph_cell(2)}}));
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        CelsCount earlier = count_cels(s.document.cels);
        edit();
        const GlyphUses now = uses_now(std::move(earlier), s.document);
        const std::map<GlyphId, std::uint64_t> brought(now.counts.begin(), now.counts.end());
        EXPECT_EQ(brought, counted(s.document)) << name;
    }
}

}  // namespace
}  // namespace quillmere::core
