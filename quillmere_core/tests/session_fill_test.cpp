/*
 * Checks the fill tool: which cells it reaches, what it writes there and what it leaves in the
 * undo list. Drawings are given as rows of characters, turned into a session by drawn and read
 * back by row_of, so the expected results can be compared by eye. For less regular shapes,
 * plainly_filled computes the result with a simple flood of its own, and fill_at has to agree with
 * it cell by cell. The write flags matter twice, since they choose both the channels that are
 * compared and the channels that are written.
 */
#include <gtest/gtest.h>

#include <set>

#include "layer_fixtures.hpp"
#include "quillmere_core/session/fill.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/paint.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/cell_geometry.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Has to differ from the brush background, 6, or row_of could not tell filled cells from the red
// ones.
constexpr ColorId red = 2;

// Rows of characters: '.' empty, 'r' red background, 'g' glyph 1 without
// background, 'R' glyph 1 on red.
Session drawn(std::vector<std::string> rows) {
    // The width is taken from the first row, so there must be at least one row and the rows should
    // be equally long. Glyphs 1 and 2 are a slash and a backslash, each the mirror image of the
    // other, which the mirror test relies on.
    Session s = new_session(*new_document(static_cast<std::uint32_t>(rows[0].size()),
                                          static_cast<std::uint32_t>(rows.size()), font_with({U'/', U'\\'})));
    SetCells op{0, 0, {}};
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            std::optional<CellGlyph> glyph;
            std::optional<ColorId> back;
            if (c == 'g' || c == 'R') glyph = CellGlyph{1, 0};
            if (c == 'r' || c == 'R') back = red;
            if (glyph || back) {
                op.entries.push_back({Cell(glyph, back), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            }
        }
    }
    if (!op.entries.empty()) apply_ok(s, op);
    // Setting up the drawing is an edit as well. Dropping its step lets the tests count only what
    // the fill adds.
    s.undo.clear();
    s.brush = Brush{true, 2, 5, 6};
    return s;
}

// One character per cell: '.' empty, 'b' the brush background alone, 'B' a
// glyph on it, 'r', 'g', 'R' as drawn.
std::string row_of(const Session& s, std::int32_t y) {
    // Reads layer 0, frame 0 only. A background that is neither absent nor red is shown as the
    // brush's, whatever its index.
    std::string out;
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(s.document.width); ++x) {
        const Cell c = *cell_at(s, 0, 0, x, y);
        const bool g = c.has_glyph();
        const auto b = c.background();
        if (!b) out += g ? 'g' : '.';
        else if (*b == red) out += g ? 'R' : 'r';
        else out += g ? 'B' : 'b';
    }
    return out;
}

// With only the background compared, the glyph at (1, 0) does not stop the flood, and it survives
// as 'B'. The red cells on the right stay, because (2, 2) meets (1, 1) only at a corner.
TEST(Fill, TouchingCellsByTheBackgroundChannel) {
    Session s = drawn({"rR.r", "rr.r", "..rr"});
    s.write_glyph = s.write_colour = false;
    fill_at(s, 0, 0);
    EXPECT_EQ(row_of(s, 0), "bB.r");
    EXPECT_EQ(row_of(s, 1), "bb.r");
    EXPECT_EQ(row_of(s, 2), "..rr");
    EXPECT_EQ(s.undo.size(), 1U);
}

TEST(Fill, NothingToChangeAddsNoStep) {
    Session s = drawn({"....", "...."});
    s.write_glyph = s.write_colour = false;
    // The brush now clears the background of cells that have none, so the result equals what was
    // there. Neither the undo list nor edit_count may move.
    s.brush.background.reset();
    const std::uint64_t edits = s.edit_count;
    fill_at(s, 1, 1);
    EXPECT_TRUE(s.undo.empty());
    EXPECT_EQ(s.edit_count, edits);
}

TEST(Fill, BrushWithoutGlyphRemovesGlyphs) {
    Session s = drawn({"gg.", "g.g"});
    s.brush.has_glyph = false;
    s.write_colour = s.write_background = false;
    fill_at(s, 0, 0);
    EXPECT_EQ(row_of(s, 0), "...");
    // The 'g' at (2, 1) has only empty side neighbours, so the flood from the corner does not
    // reach it.
    EXPECT_EQ(row_of(s, 1), "..g");
}

TEST(Fill, EverywhereTakesEveryMatchingCell) {
    // No two red cells share a side, so an ordinary flood would change only the first of them.
    Session s = drawn({"r.r", ".r.", "r.r"});
    s.write_glyph = s.write_colour = false;
    s.fill_everywhere = true;
    s.fill_all_frames = true;  // one frame: the same as the current frame
    fill_at(s, 0, 0);
    EXPECT_EQ(row_of(s, 0), "b.b");
    EXPECT_EQ(row_of(s, 1), ".b.");
    EXPECT_EQ(row_of(s, 2), "b.b");
}

TEST(Fill, EverywhereInAllFramesFillsASharedCelOnce) {
    // Five frames use three cels, with frames 1 to 3 sharing B. The step must hold three Ops and
    // not five, while all five frames show the new background.
    Session s = new_session(doc_from_blocks({"ABBBC"}, 3, 2));
    s.brush = Brush{false, 0, 0, 6};
    s.write_glyph = s.write_colour = false;
    s.current_frame = 1;
    s.fill_everywhere = true;
    s.fill_all_frames = true;
    fill_at(s, 2, 1);  // an empty cell; each cel's own first cell is marked
    ASSERT_EQ(s.undo.size(), 1U);
    ASSERT_EQ(s.undo.back().ops.size(), 3U);
    for (std::uint64_t f = 0; f < 5; ++f) {
        EXPECT_EQ(cell_at(s, 0, f, 2, 1), back_cell(6));
        EXPECT_EQ(cell_at(s, 0, f, 1, 0), back_cell(6));
    }

    Session only = new_session(doc_from_blocks({"ABBBC"}, 3, 2));
    only.brush = Brush{false, 0, 0, 6};
    only.write_glyph = only.write_colour = false;
    // The all-frames flag counts only together with fill_everywhere. Alone it leaves frame 1 as it
    // was.
    only.fill_all_frames = true;  // without everywhere: the current frame alone
    fill_at(only, 2, 1);
    EXPECT_EQ(cell_at(only, 0, 0, 2, 1), back_cell(6));
    EXPECT_NE(cell_at(only, 0, 1, 2, 1), back_cell(6));
}

TEST(Fill, StopsAtTheSelection) {
    Session s = drawn({"....", "...."});
    set_selection(s, rect_region(0, 0, 2, 2));
    fill_at(s, 0, 0);
    EXPECT_EQ(row_of(s, 0), "BB..");
    // This start lies outside the selection, so the call changes nothing and the undo count stays
    // at one.
    fill_at(s, 3, 0);
    EXPECT_EQ(row_of(s, 0), "BB..");
    EXPECT_EQ(s.undo.size(), 1U);
}

TEST(Fill, FollowsWindingShapesAndWritesRowByRow) {
    // Reaching the left column means going down the right, back up and across.
    Session s = drawn({".......", "rrrrrr.", ".....r.", ".rrr.r.", ".r.r...", ".r.rrrr"});
    fill_at(s, 0, 0);
    // The pocket at (2, 4) and (2, 5) is closed in by red on its sides and stays empty. The filled
    // cells per row are 7, 1, 6, 3, 4 and 1, which gives the 22 entries expected below.
    const std::vector<std::string> want{"BBBBBBB", "rrrrrrB", "BBBBBrB", "BrrrBrB", "Br.rBBB", "Br.rrrr"};
    for (std::int32_t y = 0; y < 6; ++y) EXPECT_EQ(row_of(s, y), want[static_cast<std::size_t>(y)]) << y;
    ASSERT_EQ(s.undo.size(), 1U);
    // The undo step holds the inverse, which writes back last first.
    const std::vector<CellEntry>& entries = std::get<SetCells>(s.undo.back().ops[0]).entries;
    ASSERT_EQ(entries.size(), 22U);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // The comparison is strict, so it also rules out a cell that was written twice.
        EXPECT_GT((CellPos{entries[i - 1].x, entries[i - 1].y}), (CellPos{entries[i].x, entries[i].y}));
    }
}

TEST(Fill, MirroredStartFloodsTheOtherSideOnce) {
    Session s = drawn({"..g...", "..g..."});
    // Column x is mirrored to 5 - x, so the start (0, 0) has its copy at (5, 0), beyond the wall
    // in column 2.
    s.document.mirror_x = 6;
    s.write_colour = s.write_background = false;
    fill_at(s, 0, 0);
    const Grid& cel = *cel_at(s.document, 0, 0);
    // Glyph 2 ('\') on the left, its flip ('/', glyph 1) on the right, the wall untouched.
    EXPECT_EQ(grid_cell(cel, 0, 0)->glyph()->id, 2U);
    EXPECT_EQ(grid_cell(cel, 1, 1)->glyph()->id, 2U);
    EXPECT_EQ(grid_cell(cel, 5, 0)->glyph()->id, 1U);
    EXPECT_EQ(grid_cell(cel, 3, 1)->glyph()->id, 1U);
    EXPECT_EQ(grid_cell(cel, 2, 0), Cell(CellGlyph{1, 0}, std::nullopt));
    ASSERT_EQ(s.undo.size(), 1U);
    // Four cells left of the wall and six right of it. The right side is flooded from the copied
    // start and not reflected from the left, which is why column 3, opposite the wall, is filled
    // too.
    EXPECT_EQ(std::get<SetCells>(s.undo.back().ops[0]).entries.size(), 10U);
}

// The current cel as a plain breadth-first flood would leave it: the brush,
// unturned, over each cell joined to the start through side neighbours that
// match it, inside the selection; and those cells that change, row by row.
struct Flooded {
    Grid cel;
    // In ascending CellPos order, since it is collected by walking a std::set.
    std::vector<CellPos> changed;
};

// The model fill_at is measured against. It ignores mirroring and the fill_everywhere flag and
// does not read the brush's has_glyph, so it fits only sessions where these play no part. The
// start must lie inside the cel, because its cell is read without a check.
Flooded plainly_filled(const Session& s, CellPos start) {
    const Grid& cel = *cel_at(s.document, s.current_layer, s.current_frame);
    const auto w = static_cast<std::int32_t>(cel.width());
    const auto h = static_cast<std::int32_t>(cel.height());
    const Cell reference = *grid_cell(cel, start.x, start.y);
    const MatchChannels channels = match_channels(s.write_glyph, s.write_colour, s.write_background);
    const auto joins = [&](CellPos p) {
        // The bounds test has to come first, as the cell is dereferenced further down.
        if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return false;
        if (s.selection && !region_contains(*s.selection, p.x, p.y)) return false;
        const Cell c = *grid_cell(cel, p.x, p.y);
        return c == reference || cells_match(c, reference, channels);
    };
    // The set keeps a cell from being queued twice and later supplies the sorted order. The vector
    // holds the order of visits.
    std::set<CellPos> reached{start};
    std::vector<CellPos> queue{start};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        // Copied and not referenced, because push_back below may move the vector's storage.
        const CellPos p = queue[i];
        for (const CellPos n : {CellPos{p.x - 1, p.y}, CellPos{p.x + 1, p.y}, CellPos{p.x, p.y - 1}, CellPos{p.x, p.y + 1}}) {
            if (joins(n) && reached.insert(n).second) queue.push_back(n);
        }
    }
    const PaintCell brush{s.brush.glyph, s.brush.background, s.brush.glyph_colour};
    Flooded out{cel, {}};
    for (const CellPos& p : reached) {
        const Cell old = *grid_cell(cel, p.x, p.y);
        const Cell cell = paint_merge(old, brush, write_channels(s));
        // A cell may be passed through by the flood and still keep its content. It then counts as
        // reached but not as changed.
        if (cell == old) continue;
        (void)set_grid_cell(out.cel, p.x, p.y, cell);
        out.changed.push_back(p);
    }
    return out;
}

TEST(Fill, WritesWhatAPlainFloodReaches) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        CellPos at;
        bool background_only = false;
        std::optional<Region> selection;
        std::optional<std::uint32_t> mirror_x;
        bool shared_cel = false;
    };
    const std::nullopt_t none = std::nullopt;
    const std::vector<Case> cases{
        {"an empty cel from its last cell", {".....", ".....", "....."}, {4, 2}, false, none, none, false},
        {"a spiral turning up and down",
         {"........", ".rrrrrr.", ".r....r.", ".r.rr.r.", ".r.r..r.", ".r.rrrr.", ".r......", ".rrrrrrr"},
         {4, 4}, false, none, none, false},
        {"cells touching at corners only", {"r.r.", ".r.r", "r.r."}, {1, 0}, false, none, none, false},
        {"the background channel across glyphs", {"rR.r", "rr.r", "..rr"}, {0, 0}, true, none, none, false},
        {"inside a selection", {"......", "..g...", "......"}, {2, 2}, false, rect_region(1, 0, 3, 3), none, false},
        {"a lone mirror copy reaching across the axis", {".....", ".g..."}, {0, 0}, false, none, 7, false},
        {"a cel shared with the frame before", {"..g", ".g.", "g.."}, {0, 0}, false, none, none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = drawn(c.rows);
        if (c.background_only) s.write_glyph = s.write_colour = false;
        if (c.selection) set_selection(s, *c.selection);
        // In the mirror case the axis value is 7 and the cel is 5 wide, so the copy of column 0
        // would be column 6, outside. A single unturned flood remains, which the model can
        // describe.
        s.document.mirror_x = c.mirror_x;
        if (c.shared_cel) {
            // Two frames whose slots both name cel 0. A fill in frame 1 must therefore show in
            // frame 0 as well.
            s.document.frames.assign(2, 100);
            s.document.cel_slots = {0, 0};
            s.current_frame = 1;
        }
        const Grid before = *cel_at(s.document, 0, s.current_frame);
        // Has to run before fill_at, as it reads the cel and the brush from the session itself.
        const Flooded want = plainly_filled(s, c.at);
        fill_at(s, c.at.x, c.at.y);
        EXPECT_TRUE(grid_eq(*cel_at(s.document, 0, s.current_frame), want.cel));
        if (c.shared_cel) {
            EXPECT_TRUE(grid_eq(*cel_at(s.document, 0, 0), want.cel));
        }
        ASSERT_EQ(s.undo.size(), 1U);
        // The undo step gives the old cells back, last first.
        const auto& entries = std::get<SetCells>(s.undo.back().ops.at(0)).entries;
        ASSERT_EQ(entries.size(), want.changed.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Pairs the entries with the changed cells back to front. With three changed cells,
            // entry 0 belongs to index 2.
            const CellPos at = want.changed[want.changed.size() - 1 - i];
            EXPECT_EQ((CellPos{entries[i].x, entries[i].y}), at) << i;
            EXPECT_EQ(entries[i].cell, *grid_cell(before, at.x, at.y)) << i;
        }
        undo_step(s);
        EXPECT_TRUE(grid_eq(*cel_at(s.document, 0, s.current_frame), before));
    }
}

TEST(Fill, DragAcrossCellsIsOneUndoStep) {
    Session s = drawn({"r.r.r.r.r.r", "..........."});
    s.write_glyph = s.write_colour = false;
    ToolStroke stroke;
    stroke.tool = Tool::Fill;
    // The interaction has to be open before the first fill, so that the ten calls are gathered
    // into one step.
    begin_interaction(s, stroke);
    // At x = 1 the flood runs through the empty second row and takes the other empty cells of row
    // 0 with it, so later odd columns have nothing left to change. The even columns are filled one
    // by one, and column 10 is never visited and stays red.
    for (std::int32_t x = 0; x < 10; ++x) fill_at(s, x, 0);
    take_interaction(s);
    EXPECT_EQ(s.undo.size(), 1U);
    EXPECT_EQ(row_of(s, 0), "bbbbbbbbbbr");
}

TEST(Fill, RefusedLayersAndPlaces) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::uint64_t layer;
        // Index of the layer to lock. A value past the last layer, such as 9, locks nothing.
        std::size_t lock;
        CellPos at;
    };
    const Case cases[] = {
        {"locked layer", {{0, false}}, 0, 0, {0, 0}},
        {"group", {{1, false}, {0, true}}, 1, 9, {0, 0}},
        {"inside a locked group", {{1, false}, {0, true}}, 0, 1, {0, 0}},
        {"outside the cel", {{0, false}}, 0, 9, {3, 0}},
        {"negative", {{0, false}}, 0, 9, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = new_session(layered_document(3, 2, font_with({U'a'}), c.entries));
        s.brush = Brush{true, 1, 0, 1};
        s.current_layer = c.layer;
        if (c.lock < s.document.layers.size()) s.document.layers[c.lock].locked = true;
        fill_at(s, c.at.x, c.at.y);
        EXPECT_TRUE(s.undo.empty());
        // These refusals are silent: no step and no notice for the user.
        EXPECT_FALSE(s.notice);
    }
}

TEST(Fill, PendingPickNotInThePaletteCountsAsAChange) {
    // The letter 'b' means nothing to drawn, so these cells start out empty.
    Session s = drawn({"bb", "bb"});
    s.write_glyph = s.write_colour = false;
    s.colour_picks[static_cast<std::size_t>(ColourSlot::Background)] = Rgb{1, 2, 3};
    // The size before the fill is also the index the added colour gets, which the last check uses.
    const std::size_t colours = s.document.palette.size();
    fill_at(s, 0, 0);
    EXPECT_EQ(s.document.palette.size(), colours + 1);
    EXPECT_EQ(cell_at(s, 0, 0, 1, 1), back_cell(static_cast<ColorId>(colours)));
}

TEST(MirrorFillRegions, OneRegionPerCopyInsideTheCel) {
    Session s = drawn({"r..", "..."});
    s.document.mirror_x = 4;  // copy 1 of column 0 is column 3, outside
    s.write_glyph = s.write_colour = false;
    const Grid& cel = *cel_at(s.document, 0, 0);
    const auto regions = mirror_fill_regions(s, {0, 0}, cel);
    ASSERT_EQ(regions.size(), 1U);
    // Column 1 has its copy in column 2, inside the cel. Both cells belong to the same empty area,
    // and still one region is returned for each copy.
    const auto both = mirror_fill_regions(s, {1, 0}, cel);
    ASSERT_EQ(both.size(), 2U);
    EXPECT_EQ(both[1].variant, 1U);
    EXPECT_EQ(both[1].region.width, 3U);
}

}  // namespace
}  // namespace quillmere::core
