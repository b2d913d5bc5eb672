/*
 * Checks the cells that the line, rectangle, ellipse, matching and flood functions give for small
 * boxes and grids. Most results are compared as whole lists, so a changed order fails just as a
 * wrong cell does; sets serve where membership alone counts. A box is given by two opposite corner
 * cells, both included, so (0, 0) to (4, 4) means 5 by 5 cells. Flood tests draw their grids as
 * text and walk the region back into a set.
 */
#include "quillmere_core/cell_geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "document_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::back_cell;
using fixtures::glyph_cell;
using Cells = std::vector<CellPos>;

Cells sorted(Cells cells) {
    std::sort(cells.begin(), cells.end(), [](CellPos a, CellPos b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return cells;
}

bool unique(const Cells& cells) { return std::set<CellPos>(cells.begin(), cells.end()).size() == cells.size(); }

// Both ends are included, so the length is the larger of the two distances plus one: (0, 0) to (5,
// 2) gives 5 + 1 = 6 cells, and equal ends give one.
TEST(LineCells, StepsFromFirstEndToSecond) {
    EXPECT_EQ(line_cells(0, 0, 5, 2), (Cells{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
    EXPECT_EQ(line_cells(3, -4, 3, -4), (Cells{{3, -4}}));
    const Cells back = line_cells(5, 2, 0, 0);
    EXPECT_EQ(back.front(), (CellPos{5, 2}));
    EXPECT_EQ(back.back(), (CellPos{0, 0}));
    EXPECT_EQ(back.size(), 6U);
    EXPECT_EQ(line_cells(0, 0, 3, 3), (Cells{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(line_cells(1, 0, 1, 3), (Cells{{1, 0}, {1, 1}, {1, 2}, {1, 3}}));
}

TEST(RectangleCells, OutlineListsEachCellOnce) {
    const Cells box = rectangle_outline_cells({2, 2}, {0, 0});
    EXPECT_EQ(box.size(), 8U);
    // The outline goes column by column with the top and bottom cell paired. In the one-column
    // case below, both ends therefore come before the side cell between them.
    EXPECT_EQ((Cells{box.begin(), box.begin() + 3}), (Cells{{0, 0}, {0, 2}, {1, 0}}));
    EXPECT_EQ(rectangle_outline_cells({0, 1}, {3, 1}), (Cells{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(rectangle_outline_cells({1, 0}, {1, 2}), (Cells{{1, 0}, {1, 2}, {1, 1}}));
}

TEST(RectangleCells, FilledIsCutToBounds) {
    // CellBounds holds the first and last column, then the first and last row, all included. The
    // box from -1 to 1 keeps columns and rows 0 and 1, listed row by row.
    EXPECT_EQ(rectangle_cells({-1, -1}, {1, 1}, CellBounds{0, 5, 0, 5}), (Cells{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_TRUE(rectangle_cells({-3, -3}, {-1, -1}, CellBounds{0, 5, 0, 5}).empty());
}

TEST(RectangleCells, ThickBandsNeverOverlap) {
    // The 2 is the width of the side bands, the 1 the height of the top and bottom ones: two full
    // rows of 10 and four rows of 4, 36 cells in row order.
    const Cells thick = thick_rectangle_cells({0, 0}, {9, 5}, 2, 1);
    Cells expected;
    for (std::int32_t y = 0; y <= 5; ++y) {
        for (std::int32_t x = 0; x <= 9; ++x) {
            if (y == 0 || y == 5 || x <= 1 || x >= 8) expected.push_back({x, y});
        }
    }
    EXPECT_EQ(thick, expected);

    // Two side bands of 2 need 4 columns but the box has 3, so they meet and the whole 3 by 4 box
    // comes out, each cell once.
    const Cells narrow = thick_rectangle_cells({0, 0}, {2, 3}, 2, 1);
    EXPECT_EQ(narrow.size(), 12U);
    EXPECT_TRUE(unique(narrow));
    // Thickness 0 with the other above 1 counts as 1.
    EXPECT_EQ(thick_rectangle_cells({0, 0}, {4, 4}, 0, 2).size(), 5U * 4 + 2);
    // With 1 for both, the list has the outline's paired order, not the row order of thicker
    // bands.
    EXPECT_EQ(thick_rectangle_cells({0, 0}, {4, 4}, 1, 1), rectangle_outline_cells({0, 0}, {4, 4}));
}

TEST(EllipseCells, KnownOutlines) {
    EXPECT_EQ(ellipse_cells({0, 0}, {4, 4}), (Cells{{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 4}, {2, 0}, {2, 4}, {3, 0},
                                                    {3, 4}, {4, 1}, {4, 2}, {4, 3}}));
    EXPECT_EQ(ellipse_cells({0, 0}, {2, 2}), (Cells{{0, 1}, {1, 0}, {1, 2}, {2, 1}}));
    // In this 7 by 4 box columns 1 to 5 touch top and bottom and rows 1 and 2 touch the sides, 14
    // cells, gathered out of order and so sorted before comparing.
    Cells wide;
    for (std::int32_t x = 1; x <= 5; ++x) wide.insert(wide.end(), {{x, 0}, {x, 3}});
    wide.insert(wide.end(), {{0, 1}, {0, 2}, {6, 1}, {6, 2}});
    EXPECT_EQ(ellipse_cells({0, 0}, {6, 3}), sorted(wide));
}

TEST(EllipseCells, NarrowBoxIsTheRectangle) {
    // Two columns leave no room for a curve: all 2 * 10 cells come back, and row by row, unlike
    // the column order of the wider ellipses above.
    const Cells cells = ellipse_cells({0, 0}, {1, 9});
    EXPECT_EQ(cells.size(), 20U);
    EXPECT_EQ(rectangle_cells({0, 0}, {1, 9}, CellBounds{0, 1, 0, 9}), cells);
}

TEST(EllipseCells, SymmetricAndCornerIndependent) {
    // w and h are the far corner, not counts, so column x mirrors to w - x: with w = 4, column 1
    // pairs with 3.
    for (const auto& [w, h] : {std::pair{4, 4}, {6, 3}, {3, 8}, {9, 5}, {12, 7}, {2, 2}, {15, 4}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const Cells cells = ellipse_cells({0, 0}, {w, h});
        EXPECT_EQ(ellipse_cells({w, h}, {0, 0}), cells);
        EXPECT_EQ(ellipse_cells({w, 0}, {0, h}), cells);
        std::set<CellPos> set(cells.begin(), cells.end());
        for (const CellPos& c : cells) {
            EXPECT_TRUE(set.contains({w - c.x, c.y}));
            EXPECT_TRUE(set.contains({c.x, h - c.y}));
        }
        EXPECT_EQ(set.size(), cells.size());
    }
}

TEST(EllipseCells, PlotKeepsFirstOccurrences) {
    const Cells plot = ellipse_plot_cells({0, 0}, {6, 3});
    EXPECT_TRUE(unique(plot));
    // The plot keeps its own order, starting on the right edge, where ellipse_cells starts with
    // (0, 1) for the same box.
    EXPECT_EQ(plot.front(), (CellPos{6, 2}));
}

TEST(EllipseCells, RowSpansAndRings) {
    const RowSpans spans = ellipse_row_spans({0, 0}, {4, 4});
    ASSERT_EQ(spans.size(), 5U);
    EXPECT_EQ(spans[0], (std::pair{1, 3}));
    EXPECT_EQ(spans[2], (std::pair{0, 4}));

    // Thicker than half the box: the inner box is empty, giving the filled ellipse.
    const Cells filled = thick_ellipse_cells({0, 0}, {4, 4}, 3, 3);
    // Rows of 3, 5, 5, 5 and 3 cells, 21 together. Each span is dereferenced, so every row of the
    // box must have one.
    Cells expected;
    for (std::int32_t y = 0; y <= 4; ++y) {
        for (std::int32_t x = spans[y]->first; x <= spans[y]->second; ++x) expected.push_back({x, y});
    }
    EXPECT_EQ(filled, expected);

    const Cells ring = thick_ellipse_cells({0, 0}, {10, 10}, 2, 2);
    EXPECT_TRUE(unique(ring));
    const std::set<CellPos> set(ring.begin(), ring.end());
    EXPECT_FALSE(set.contains({5, 5}));
    EXPECT_TRUE(set.contains({5, 0}) && set.contains({5, 1}) && set.contains({0, 5}) && set.contains({1, 5}));
    EXPECT_EQ(thick_ellipse_cells({0, 0}, {10, 10}, 1, 1), ellipse_cells({0, 0}, {10, 10}));
}

TEST(CellMatch, ChannelsCompareTheirPartOnly) {
    // Glyph 1 in colour 2 on background 3. A candidate must agree in every chosen channel, and a
    // part it lacks does not match one that is present. With no channel chosen, even an empty cell
    // matches.
    const Cell a = Cell(CellGlyph{1, 2}, 3);
    struct Case {
        Cell candidate;
        MatchChannels channels;
        bool matches;
    };
    const Case cases[] = {
        {Cell(CellGlyph{1, 5}, 9), match_glyph, true},
        {Cell(CellGlyph{4, 2}, 3), match_glyph, false},
        {Cell(CellGlyph{4, 2}, 9), match_glyph_colour, true},
        {back_cell(3), match_glyph_colour, false},
        {back_cell(3), match_background, true},
        {glyph_cell(1, 2), match_background, false},
        {Cell(CellGlyph{1, 2}, 4), match_glyph | match_glyph_colour, true},
        {Cell(CellGlyph{1, 2}, 4), match_channels(true, true, true), false},
        {Cell(), 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(cells_match(c.candidate, a, c.channels), c.matches);
    EXPECT_TRUE(cells_match(Cell(), Cell(), match_channels(true, true, true)));
}

// A grid from rows of characters: '.' empty, a digit a background colour.
Grid grid_of(std::vector<std::string> rows) {
    // The first row sets the width, so there must be at least one row and the others should not be
    // longer.
    Grid g = new_grid(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] != '.') {
                set_grid_cell(g, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                              back_cell(static_cast<ColorId>(rows[y][x] - '0')));
            }
        }
    }
    return g;
}

std::set<CellPos> region_set(const Region& r) {
    std::set<CellPos> out;
    RegionPointWalk walk = region_points(r);
    while (const auto p = next_region_point(walk)) out.insert(*p);
    return out;
}

TEST(FloodRegion, FollowsSideNeighboursOnly) {
    const Grid g = grid_of({
        "..1..",
        ".1.1.",
        "1...1",
        ".111.",
    });
    // The start cell is empty, so empty cells are gathered. The ring of 1s touches itself only at
    // corners, yet it holds the fill in.
    const auto inside = flood_region(g, 2, 2, match_background);
    ASSERT_TRUE(inside);
    EXPECT_EQ(region_set(*inside), (std::set<CellPos>{{2, 1}, {1, 2}, {2, 2}, {3, 2}}));
    // Diagonal cells of colour 1 are not connected.
    const auto one = flood_region(g, 2, 0, match_background);
    ASSERT_TRUE(one);
    EXPECT_EQ(region_set(*one), (std::set<CellPos>{{2, 0}}));
    // A U-shaped area fills around its bend.
    const auto outer = flood_region(g, 0, 0, match_background);
    ASSERT_TRUE(outer);
    EXPECT_EQ(region_set(*outer), (std::set<CellPos>{{0, 0}, {1, 0}, {0, 1}}));
    const auto bend = flood_region(grid_of({"...", ".1.", "..."}), 0, 0, match_background);
    ASSERT_TRUE(bend);
    EXPECT_EQ(region_set(*bend).size(), 8U);
}

TEST(FloodRegion, NoChannelTakesTheWholeGridAndOutsideNothing) {
    const Grid g = grid_of({"1.2", ".3."});
    // With nothing to compare, the region is the full 3 by 2 grid without a mask. The start must
    // still lie inside: x = 3 is one past the last column.
    const auto all = flood_region(g, 1, 1, 0);
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->mask);
    EXPECT_EQ(all->width, 3U);
    EXPECT_EQ(all->height, 2U);
    EXPECT_FALSE(flood_region(g, 3, 0, 0));
    EXPECT_FALSE(flood_region(g, -1, 0, 0));
}

TEST(MatchingCells, EveryMatchRowByRow) {
    const Grid g = grid_of({"1.1", "11.", "..1"});
    // Unlike a flood, this finds cells that are not joined, such as (2, 2), which meets (1, 1)
    // only at a corner.
    EXPECT_EQ(matching_cells(g, back_cell(1), match_background), (Cells{{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 2}}));
    const auto region = matching_region(g, back_cell(1), match_background);
    ASSERT_TRUE(region);
    EXPECT_EQ(region_set(*region).size(), 5U);
    EXPECT_FALSE(matching_region(g, back_cell(7), match_background));
}

}  // namespace
}  // namespace quillmere::core
