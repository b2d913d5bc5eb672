/*
 * Checks the grid of cells: its writes, its count of filled cells, its sharing and the functions
 * built on top of it. Copies of a grid share one buffer until one of them is written, so many
 * tests compare buffer pointers or shares_cells_with around a write. The filled count is kept
 * beside the cells, and the tests compare it with known numbers after writes, adoption of a ready
 * buffer and resizing. One test reads a copy on a second thread while the first thread writes. The
 * last parts cover the walk over changed cells and the ordering of positions, where the answers
 * must hold for negative and very distant coordinates.
 */
#include "quillmere_core/grid.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <vector>
#include <thread>

namespace quillmere::core {
namespace {

Cell glyph_cell(GlyphId id, ColorId color) { return Cell{CellGlyph{id, color}, std::nullopt}; }
Cell background_cell(ColorId color) { return Cell{std::nullopt, color}; }
Cell full_cell(GlyphId id, ColorId color, ColorId background) {
    return Cell{CellGlyph{id, color}, background};
}

TEST(CellValue, PacksSmallAndKeepsEveryId) {
    // Checked when compiling: a cell that grows past 12 bytes stops the build.
    static_assert(sizeof(Cell) <= 12);
    // The highest id, glyph colour 0 and the highest background together show that none of these
    // values is reserved to mean an absent part.
    const Cell c = full_cell(4'294'967'295u, 0, max_cell_color);
    EXPECT_EQ(c.glyph(), (CellGlyph{4'294'967'295u, 0}));
    EXPECT_EQ(c.background(), max_cell_color);
    EXPECT_TRUE(c.is_filled());
    EXPECT_FALSE(Cell{}.is_filled());
    EXPECT_FALSE(Cell{}.glyph());
    EXPECT_FALSE(Cell{}.background());
    EXPECT_TRUE(background_cell(0).is_filled());
    EXPECT_TRUE(glyph_cell(0, 0).is_filled());
}

TEST(CellValue, AbsentPartsPlayNoRoleInEquality) {
    Cell a = glyph_cell(5, 6);
    // The old values 5 and 6 may stay behind in the cell once the glyph is gone, so a comparison
    // must skip them.
    a.set_glyph(std::nullopt);
    EXPECT_EQ(a, Cell{});
    EXPECT_EQ(full_cell(1, 2, 3), full_cell(1, 2, 3));
    EXPECT_NE(full_cell(1, 2, 3), full_cell(1, 2, 4));
    EXPECT_NE(full_cell(1, 2, 3), glyph_cell(1, 2));
    EXPECT_NE(glyph_cell(1, 2), glyph_cell(1, 3));
    EXPECT_NE(glyph_cell(1, 2), glyph_cell(2, 2));
    // Colour 0 is a colour, not an absent part.
    EXPECT_NE(background_cell(0), Cell{});
}

TEST(NewGrid, StartsEmptyAndAlone) {
    const Grid g = new_grid(3, 2);
    EXPECT_EQ(g.width(), 3u);
    EXPECT_EQ(g.height(), 2u);
    EXPECT_EQ(g.filled(), 0u);
    ASSERT_EQ(g.cells().size(), 6u);
    for (const Cell& c : g.cells()) EXPECT_EQ(c, Cell{});
    EXPECT_TRUE(new_grid(0, 5).cells().empty());
    EXPECT_TRUE(Grid{}.cells().empty());
}

TEST(SetGridCell, OutsideChangesNothingAndCopiesNoBuffer) {
    Grid grid = new_grid(4, 3);
    set_grid_cell(grid, 1, 1, glyph_cell(1, 1));
    const Grid copy = grid;
    struct Pos {
        std::int32_t x, y;
    };
    // The size itself is the first position outside, hence x = 4 and y = 3 on a 4 x 3 grid. The
    // extreme pair would expose a bounds check that overflows.
    for (const Pos p : {Pos{-1, 0}, Pos{0, -1}, Pos{4, 0}, Pos{0, 3}, Pos{INT32_MIN, INT32_MAX}}) {
        // False means no value at all. A write inside the grid returns the old cell, and that is a
        // value even when the cell is empty.
        EXPECT_FALSE(set_grid_cell(grid, p.x, p.y, glyph_cell(2, 2))) << p.x << ", " << p.y;
        EXPECT_FALSE(grid_cell(grid, p.x, p.y));
        EXPECT_EQ(grid.filled(), 1u);
        // The bounds have to be checked before the buffer is separated; otherwise a refused write
        // would still copy the cells.
        EXPECT_TRUE(grid.shares_cells_with(copy));
    }
    Grid nothing;
    EXPECT_FALSE(set_grid_cell(nothing, 0, 0, glyph_cell(1, 1)));
}

TEST(SetGridCell, FilledFollowsEveryWrite) {
    struct Step {
        const char* name;
        Cell write;
        Cell expected_old;
        std::uint64_t expected_filled;
    };
    // The steps write the same cell in turn, so the expected old cell is what the step before
    // wrote, and the order cannot change without changing those values.
    const Step steps[] = {
        {"empty over empty", Cell{}, Cell{}, 0},
        {"glyph over empty", glyph_cell(1, 2), Cell{}, 1},
        {"filled over filled", background_cell(3), glyph_cell(1, 2), 1},
        {"equal cell", background_cell(3), background_cell(3), 1},
        {"empty over filled", Cell{}, background_cell(3), 0},
    };
    Grid grid = new_grid(2, 2);
    // A second filled cell stays in place throughout, which is why 1 is added to the expected
    // count. The totals run 1, 2, 2, 2, 1.
    set_grid_cell(grid, 0, 0, full_cell(9, 9, 9));
    for (const Step& s : steps) {
        EXPECT_EQ(set_grid_cell(grid, 1, 1, s.write), s.expected_old) << s.name;
        EXPECT_EQ(grid.filled(), s.expected_filled + 1) << s.name;
        EXPECT_EQ(grid_cell(grid, 1, 1), s.write) << s.name;
    }
}

TEST(GridSharing, CopiesShareUntilOneIsWritten) {
    Grid original = new_grid(8, 8);
    set_grid_cell(original, 2, 3, glyph_cell(1, 1));
    Grid copy = original;
    EXPECT_TRUE(copy.shares_cells_with(original));
    // Equal data pointers mean that making the copy moved no cells.
    EXPECT_EQ(copy.cells().data(), original.cells().data());

    set_grid_cell(copy, 2, 3, background_cell(4));
    EXPECT_FALSE(copy.shares_cells_with(original));
    EXPECT_EQ(grid_cell(original, 2, 3), glyph_cell(1, 1));
    EXPECT_EQ(grid_cell(copy, 2, 3), background_cell(4));
    EXPECT_EQ(original.filled(), 1u);

    // Writes into a grid that holds its buffer alone happen in place.
    const Cell* buffer = copy.cells().data();
    // The write above has already given the copy a buffer of its own, so this one must not move
    // the cells again.
    set_grid_cell(copy, 0, 0, glyph_cell(2, 2));
    EXPECT_EQ(copy.cells().data(), buffer);
    EXPECT_EQ(copy.filled(), 2u);
    EXPECT_EQ(original.filled(), 1u);
    EXPECT_EQ(grid_cell(original, 0, 0), Cell{});
}

// Fresh cells from the heap (small) and from a mapping of their own (large):
// the grid adopts them in place, keeps every cell written, and a write into
// a copy copies them first, leaving the original alone.
TEST(FreshCellsGrid, AdoptedInPlaceAndCopiedBeforeAWrite) {
    for (const std::uint32_t side : {5u, 1024u}) {
        SCOPED_TRACE(side);
        const std::size_t count = std::size_t{side} * side;
        FreshCells fresh(count);
        ASSERT_EQ(fresh.size(), count);
        std::uint64_t filled = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Fills one cell in three, starting at index 0, and counts along: side 5 gives 9 of
            // 25. Cell 0 is filled and cell 1 is empty, and the writes further down rely on both.
            fresh.cells()[i] = i % 3 == 0 ? full_cell(7, 1, static_cast<ColorId>(i % 5)) : Cell{};
            filled += i % 3 == 0 ? 1 : 0;
        }
        const Cell* buffer = fresh.data();
        // The grid is told the filled count together with the cells, so the caller has to count
        // correctly. The buffer pointer is taken before the move, while fresh still holds the
        // cells.
        Grid grid = grid_from_fresh_cells(side, side, std::move(fresh), filled);
        EXPECT_EQ(grid.cells().data(), buffer);
        EXPECT_EQ(grid.filled(), filled);

        Grid copy = grid;
        set_grid_cell(copy, 0, 0, background_cell(9));
        EXPECT_NE(copy.cells().data(), buffer);
        EXPECT_EQ(grid_cell(grid, 0, 0), full_cell(7, 1, 0));
        EXPECT_EQ(grid_cell(copy, 0, 0), background_cell(9));
        const std::int32_t last = static_cast<std::int32_t>(side - 1);
        // The last cell is filled at both sizes, as 24 and 1'048'575 are multiples of 3, so a copy
        // that stopped early would show here.
        EXPECT_EQ(grid_cell(copy, last, last), grid_cell(grid, last, last));
        // The write replaced a filled cell with another filled one, so the count stays the same.
        EXPECT_EQ(copy.filled(), filled);

        // The only holder writes in place.
        set_grid_cell(grid, 1, 0, glyph_cell(3, 3));
        EXPECT_EQ(grid.cells().data(), buffer);
        // Cell (1, 0) is index 1 and was left empty, so writing it adds one.
        EXPECT_EQ(grid.filled(), filled + 1);
    }
}

TEST(GridSharing, WriterNeverTouchesACopyReadOnAnotherThread) {
    Grid grid = new_grid(64, 64);
    // One filled cell on each row of the diagonal gives the reader a known total of 64 to count
    // again in each round.
    for (std::int32_t i = 0; i < 64; ++i) set_grid_cell(grid, i, i, glyph_cell(7, 7));
    std::atomic<bool> started{false};
    std::uint64_t seen_filled = 0;
    bool copy_unchanged = true;
    // The lambda takes its own copy of the grid, made before the thread starts, so the two threads
    // share a buffer but no Grid object. It is mutable so that the thread can let go of its copy
    // at the end.
    std::thread reader([copy = grid, &started, &seen_filled, &copy_unchanged]() mutable {
        started = true;
        for (int round = 0; round < 200; ++round) {
            std::uint64_t filled = 0;
            for (const Cell& c : copy.cells()) filled += c.is_filled() ? 1 : 0;
            copy_unchanged = copy_unchanged && filled == 64;
        }
        seen_filled = copy.filled();
        copy = Grid{};  // drops its share while the other side may be writing
    });
    while (!started) std::this_thread::yield();
    // By now the reader has started, so its 200 rounds can overlap these writes. Writing into the
    // shared buffer would change the reader's count from 64.
    for (std::int32_t round = 0; round < 50; ++round) {
        for (std::int32_t x = 0; x < 64; ++x)
            set_grid_cell(grid, x, round % 64, background_cell(1));
    }
    // The results are plain variables, not atomics, so they may be read only after the join, which
    // orders the reader's writes before these checks.
    reader.join();
    EXPECT_TRUE(copy_unchanged);
    EXPECT_EQ(seen_filled, 64u);
}

// A 5 x 4 grid whose cell (x, y) has glyph y x 10 + x: easy to follow after a move.
Grid numbered_grid() {
    Grid grid = new_grid(5, 4);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 5; ++x) {
            // Ten times y keeps ids distinct for up to ten columns. Cell (0, 0) gets glyph id 0,
            // which still counts as filled, so the grid has 20 filled cells.
            set_grid_cell(grid, x, y, glyph_cell(static_cast<GlyphId>(y * 10 + x), 1));
        }
    }
    return grid;
}

TEST(ResizeGrid, MovesCellsAndDropsWhatFallsOutside) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        std::int32_t dx, dy;
        std::uint64_t filled;
    };
    // The offset is added to the old position. With dx = -3 old columns 3 and 4 survive, two by
    // four rows, so 8 cells; with dx = 3 columns 0 and 1 do, 8 again. One row up leaves 3 rows of
    // 5, so 15.
    const Case cases[] = {
        {"same size", 5, 4, 0, 0, 20},
        {"three columns off the left", 5, 4, -3, 0, 8},
        {"three empty columns on the left", 5, 4, 3, 0, 8},
        {"grow with offset", 9, 7, 2, 1, 20},
        {"shrink", 2, 2, 0, 0, 4},
        {"rows up", 5, 4, 0, -1, 15},
        {"everything outside", 5, 4, 5, 0, 0},
        {"far offsets", 5, 4, INT32_MIN, INT32_MAX, 0},
        {"zero size", 0, 3, 0, 0, 0},
    };
    const Grid old = numbered_grid();
    for (const Case& c : cases) {
        const Grid resized = resize_grid(old, c.w, c.h, c.dx, c.dy);
        EXPECT_EQ(resized.width(), c.w) << c.name;
        EXPECT_EQ(resized.height(), c.h) << c.name;
        EXPECT_EQ(resized.filled(), c.filled) << c.name;
        for (std::int64_t y = 0; y < c.h; ++y) {
            for (std::int64_t x = 0; x < c.w; ++x) {
                // Goes back from the new position to the old one. In 64 bits, because x minus
                // INT32_MIN does not fit in 32.
                const std::int64_t ox = x - c.dx;
                const std::int64_t oy = y - c.dy;
                const bool from_old = ox >= 0 && ox < 5 && oy >= 0 && oy < 4;
                const Cell expected =
                    from_old ? glyph_cell(static_cast<GlyphId>(oy * 10 + ox), 1) : Cell{};
                ASSERT_EQ(
                    grid_cell(resized, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)),
                    expected)
                    << c.name << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(old.filled(), 20u);
    EXPECT_EQ(grid_cell(old, 0, 0), glyph_cell(0, 1));
}

TEST(ResizeGrid, LeavesTheOldGridAndItsCopiesAlone) {
    Grid old = numbered_grid();
    const Grid copy = old;
    Grid resized = resize_grid(old, 5, 4, 0, 0);
    // Even with the same size and no offset the result has a buffer of its own, and the old grid
    // goes on sharing with its copy.
    EXPECT_FALSE(resized.shares_cells_with(old));
    set_grid_cell(resized, 0, 0, Cell{});
    EXPECT_EQ(grid_cell(old, 0, 0), glyph_cell(0, 1));
    EXPECT_TRUE(old.shares_cells_with(copy));
}

TEST(NextChangedCell, GivesOnlyRealChangesAndOutsidePositions) {
    Grid grid = new_grid(4, 4);
    set_grid_cell(grid, 1, 0, glyph_cell(1, 1));
    set_grid_cell(grid, 2, 2, background_cell(5));

    // Two edits repeat what the grid holds and the third writes an empty cell over an empty one,
    // so there is nothing to give.
    CellMap same = {{{1, 0}, glyph_cell(1, 1)}, {{2, 2}, background_cell(5)}, {{3, 3}, Cell{}}};
    ChangedCellWalk none = changed_cells(same, grid);
    EXPECT_FALSE(next_changed_cell(none));

    const CellMap edits = {
        {{3, 3}, Cell{}},            // equal: skipped
        {{0, 1}, glyph_cell(2, 2)},  // change
        {{-1, 5}, Cell{}},           // negative: always given
        {{4, 0}, Cell{}},            // past the width: always given
        {{1, 0}, glyph_cell(1, 1)},  // equal: skipped
        {{2, 2}, Cell{}},            // change
        {{0, 4}, glyph_cell(1, 1)},  // past the height
    };
    ChangedCellWalk walk = changed_cells(edits, grid);
    std::vector<PlacedCell> given;
    while (auto next = next_changed_cell(walk)) given.push_back(*next);
    // The changes come back by row and then by column, not in the order the map was written in:
    // (-1, 5) is last although its x is the smallest. Positions outside are given without a
    // comparison, even with an empty cell.
    const std::vector<PlacedCell> expected = {
        {4, 0, Cell{}},           {0, 1, glyph_cell(2, 2)}, {2, 2, Cell{}},
        {0, 4, glyph_cell(1, 1)}, {-1, 5, Cell{}},
    };
    EXPECT_EQ(given, expected);
    // A finished walk can be asked again and still gives nothing.
    EXPECT_FALSE(next_changed_cell(walk));
}

}  // namespace
}  // namespace quillmere::core

namespace quillmere::core {
namespace {

// The same positions close together and spread far apart: the answers
// must not depend on how far apart they lie.
TEST(PositionOrder, AlikeHoweverSpreadOut) {
    // At scale 100'000 the area is 300'000 cells a side, 9 x 10^10 in all, too many for a 32-bit
    // cell number and far too many for a table with one entry per cell.
    for (const std::int32_t scale : {1, 100'000}) {
        const auto at = [&](std::int32_t x, std::int32_t y) { return CellPos{x * scale, y * scale}; };
        const std::vector<CellPos> positions{at(2, 1), at(0, 0), at(2, 1), at(1, 0), at(0, 0), at(3, 2)};
        const std::vector<std::uint8_t> marks{1, 2, 4, 1, 8, 1};
        const std::vector<MarkedPos> seen = first_seen_positions(positions, marks);
        ASSERT_EQ(seen.size(), 4U) << scale;
        // Repeated positions stay where they were first seen and join their marks: (2, 1) has 1
        // and 4, giving 5, and (0, 0) has 2 and 8, giving 10.
        const std::vector<std::pair<CellPos, std::uint8_t>> want{
            {at(2, 1), 5}, {at(0, 0), 10}, {at(1, 0), 1}, {at(3, 2), 1}};
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(seen[i].at, want[i].first) << scale << " " << i;
            EXPECT_EQ(seen[i].marks, want[i].second) << scale << " " << i;
        }
        const auto side = static_cast<std::uint32_t>(3 * scale);  // (3, 2) falls outside
        // The answer holds indices into the input, one for the last use of a position, sorted by
        // row. (0, 0) was last at index 4, (1, 0) at 3 and (2, 1) at 2. Index 5 is missing because
        // its x equals the side.
        EXPECT_EQ(last_in_row_order(positions, side, side), (std::vector<std::uint32_t>{4, 3, 2})) << scale;
    }
    const std::int32_t low = std::numeric_limits<std::int32_t>::min();
    const std::int32_t high = std::numeric_limits<std::int32_t>::max();
    // The distance between these corners does not fit in 32 bits, so computing the spread must not
    // overflow. The empty marks show that they may be left out.
    const std::vector<CellPos> corners{{high, high}, {low, low}, {high, high}};
    EXPECT_EQ(first_seen_positions(corners, {}).size(), 2U);
}

}  // namespace
}  // namespace quillmere::core
