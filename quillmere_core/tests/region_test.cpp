/*
 * Checks the region code, which holds a set of grid cells as a box plus an optional bit mask, in
 * two ways. The table tests compare results with small shapes drawn as text, which go through
 * region_from_bits and so arrive in normalised form. The RegionModel tests build random shapes,
 * work out the same operation on plain sets of cells, and compare the two. Both rest on cells_of,
 * which reads a region through its point walk, so a failure in that walk shows up across many
 * tests; RegionWalks checks the walk against a list written by hand.
 */
#include "quillmere_core/region.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace quillmere::core {
namespace {

using CellSet = std::set<std::pair<std::int32_t, std::int32_t>>;  // (y, x): row-major order

// Dereferences the optional unchecked, so callers must pass sizes that give a region. Cases that
// expect no region use std::nullopt instead.
Region rect(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    return *rect_region(x, y, w, h);
}

// Rows of '#' (in the region) and '.' (not), placed at (x, y).
std::optional<Region> drawn(std::int32_t x, std::int32_t y, std::vector<std::string> rows) {
    // The first row sets the width for the whole drawing, so the list may not be empty (at throws)
    // and later rows must be as long as the first.
    const auto w = static_cast<std::uint32_t>(rows.at(0).size());
    const auto h = static_cast<std::uint32_t>(rows.size());
    // Rounds up to whole 64-bit words: 15 cells give (15 + 63) / 64 = 1 word, 65 cells give 2.
    RegionBits bits((std::uint64_t{w} * h + 63) / 64, 0);
    for (std::uint32_t r = 0; r < h; ++r) {
        for (std::uint32_t c = 0; c < w; ++c) {
            // Cells are numbered row by row with no padding between rows, lowest bit first. In a
            // 7-wide grid the cell at row 1, column 2 is bit 9, and a row may straddle two words.
            const std::uint64_t i = std::uint64_t{r} * w + c;
            if (rows[r][c] == '#') bits[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
    return region_from_bits(x, y, w, h, std::move(bits));
}

// Points go in as (y, x), so the set sorts them in row order. A set drops repeats, so a walk that
// gave a cell twice would not show here; RegionWalks compares the exact sequence.
CellSet cells_of(const Region& region) {
    CellSet out;
    RegionPointWalk walk = region_points(region);
    while (auto p = next_region_point(walk)) out.insert({p->y, p->x});
    return out;
}

// Turns "no region" into the empty set, which lets the model tests compare an empty result with an
// empty set without a special case.
CellSet cells_of(const std::optional<Region>& region) {
    return region ? cells_of(*region) : CellSet{};
}

// The normalised form: a tight box, a mask only when a cell is missing, and
// exactly the box's bits.
void expect_normalised(const Region& r, const std::string& what) {
    // A failed ASSERT returns from this helper only, not from the test that called it. The early
    // exits keep the later checks from working on an empty cell set, whose extremes would be
    // meaningless.
    ASSERT_GT(r.width, 0u) << what;
    ASSERT_GT(r.height, 0u) << what;
    const CellSet cells = cells_of(r);
    ASSERT_FALSE(cells.empty()) << what;
    std::int32_t xmin = INT32_MAX, xmax = INT32_MIN, ymin = INT32_MAX, ymax = INT32_MIN;
    for (auto [y, x] : cells) {
        xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    EXPECT_EQ(r.x, xmin) << what;
    EXPECT_EQ(r.y, ymin) << what;
    // Widened to 64 bits because adding the unsigned width to a negative x in 32 bits would wrap
    // round. With x = -5 and width 2 the last column is -4.
    EXPECT_EQ(std::int64_t{r.x} + r.width - 1, xmax) << what;
    EXPECT_EQ(std::int64_t{r.y} + r.height - 1, ymax) << what;
    const std::uint64_t box = std::uint64_t{r.width} * r.height;
    // Checks both directions: a full box must have no mask, and a box with a gap must have one.
    // Without this rule the same cells could be stored in two forms that differ in their mask.
    EXPECT_EQ(r.mask != nullptr, cells.size() < box) << what;
    if (r.mask) {
        EXPECT_EQ(r.mask->size(), (box + 63) / 64) << what;
        std::uint64_t bits = 0;
        // Counts the raw bits in the words, since bits beyond width * height are not cells of the
        // box. A 3 x 3 box uses 9 bits of its word, and a set bit 9 or above would make this total
        // larger than the cell count.
        for (std::uint64_t w : *r.mask) bits += static_cast<std::uint64_t>(std::popcount(w));
        EXPECT_EQ(bits, cells.size()) << what << ": stray bits past the box";
    }
}

TEST(RegionFromBits, NormalisesTheBox) {
    // A full 3 x 2 block inside a 10 x 10 grid: a plain rectangle.
    RegionBits block(2, 0);
    // Sets bits 42 to 44 and 52 to 54. The box shrinks to columns 2 to 4 and rows 4 to 5, so the
    // corner moves from (100, -50) to (102, -46).
    for (std::uint32_t r = 4; r < 6; ++r) {
        for (std::uint32_t c = 2; c < 5; ++c)
            block[(r * 10 + c) / 64] |= std::uint64_t{1} << ((r * 10 + c) % 64);
    }
    const std::optional<Region> full = region_from_bits(100, -50, 10, 10, block);
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, rect(102, -46, 3, 2));
    EXPECT_FALSE(full->mask);

    const std::optional<Region> one = drawn(7, 8, {"....", "..#.", "...."});
    EXPECT_EQ(*one, rect(9, 9, 1, 1));

    // An L that spans its whole grid keeps the given bits at the given corner.
    RegionBits l_bits = {0b1111'0001'0001};
    // Copied first because the bits are moved into the call below. The lowest bit is the top-left
    // cell, so the literal reads from the last row back to the first: rows 0 and 1 hold only
    // column 0 and row 2 is full.
    const RegionBits expected_mask = l_bits;
    const std::optional<Region> l = region_from_bits(-3, 4, 4, 3, std::move(l_bits));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->x, -3);
    EXPECT_EQ(l->y, 4);
    EXPECT_EQ(l->width, 4u);
    EXPECT_EQ(l->height, 3u);
    ASSERT_TRUE(l->mask);
    EXPECT_EQ(*l->mask, expected_mask);

    // A ring inside a larger grid: the box is cut out row by row.
    const std::optional<Region> ring =
        drawn(0, 0, {".......", "..###..", "..#.#..", "..###..", "......."});
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->x, 2);
    EXPECT_EQ(ring->y, 1);
    EXPECT_EQ(ring->width, 3u);
    EXPECT_EQ(ring->height, 3u);
    ASSERT_TRUE(ring->mask);
    // Nine bits for the 3 x 3 box, with bit 4, the centre, clear. In the 7-wide source the ring's
    // rows start at bits 9, 16 and 23, so they must be moved together to bits 0, 3 and 6.
    EXPECT_EQ(*ring->mask, RegionBits{0b111'101'111});
}

TEST(RegionFromBits, EmptyInputsAndUntidyBitLists) {
    // A zero width or height means no region, even though the word passed has its bits set.
    EXPECT_FALSE(region_from_bits(0, 0, 0, 5, {~std::uint64_t{0}}));
    EXPECT_FALSE(region_from_bits(0, 0, 5, 0, {~std::uint64_t{0}}));
    EXPECT_FALSE(region_from_bits(0, 0, 8, 8, RegionBits(1, 0)));
    // Missing words read as clear.
    const std::optional<Region> short_list = region_from_bits(0, 0, 8, 16, {0b11});
    // The 8 x 16 grid needs two words and gets one. The two set bits are columns 0 and 1 of row 0,
    // and the absent word adds nothing to the box.
    EXPECT_EQ(*short_list, rect(0, 0, 2, 1));
    // Bits past the grid and extra words are not cells.
    const std::optional<Region> stray =
        region_from_bits(0, 0, 3, 3, {~std::uint64_t{0} & ~std::uint64_t{0b10}, 7});
    ASSERT_TRUE(stray);
    expect_normalised(*stray, "stray bits");
    // Nine cells less the one cleared at bit 1, which is row 0, column 1.
    EXPECT_EQ(cells_of(*stray).size(), 8u);
    EXPECT_EQ(*stray, *drawn(0, 0, {"#.#", "###", "###"}));
}

TEST(RegionContains, RectangleAndMask) {
    // The box ends on the last column an int32 can hold: x + width would be INT32_MAX + 1, so a
    // test against that sum in 32-bit arithmetic would overflow.
    const Region r = *drawn(INT32_MAX - 2, INT32_MIN, {"#.#", "###"});
    EXPECT_TRUE(region_contains(r, INT32_MAX - 2, INT32_MIN));
    EXPECT_FALSE(region_contains(r, INT32_MAX - 1, INT32_MIN));
    EXPECT_TRUE(region_contains(r, INT32_MAX, INT32_MIN + 1));
    // Points at the opposite ends of the range give differences too large for a signed 32-bit
    // value. They must come out as outside, not wrap round to a column or row within the box.
    EXPECT_FALSE(region_contains(r, INT32_MIN, INT32_MIN));
    EXPECT_FALSE(region_contains(r, INT32_MAX, INT32_MAX));
    const Region plain = rect(-5, -5, 2, 2);
    EXPECT_TRUE(region_contains(plain, -4, -4));
    // The box starts at -5 and is 2 wide, so -4 is its last column and -3 the first one outside.
    EXPECT_FALSE(region_contains(plain, -3, -4));
}

// One row for the union, intersection and difference tables. The order of a and b matters for
// region_without, which takes b away from a, and an empty expected value means that no cells are
// left.
struct AlgebraCase {
    const char* name;
    Region a;
    Region b;
    std::optional<Region> expected;
};

TEST(RegionUnion, RectanglesThatJoinStayMaskFree) {
    // The result has a mask only when the joint box has gaps. The gap column case gives a 5 x 2
    // box with column 2 missing, while two opposite diagonals fill their 2 x 2 box and the mask
    // must go.
    const AlgebraCase cases[] = {
        {"side by side", rect(0, 0, 2, 2), rect(2, 0, 2, 2), rect(0, 0, 4, 2)},
        {"stacked, overlapping", rect(0, 0, 3, 2), rect(0, 1, 3, 4), rect(0, 0, 3, 5)},
        {"contained", rect(0, 0, 5, 5), rect(1, 1, 2, 2), rect(0, 0, 5, 5)},
        {"contained the other way", rect(1, 1, 2, 2), rect(0, 0, 5, 5), rect(0, 0, 5, 5)},
        {"contained mask", rect(0, 0, 3, 3), *drawn(0, 0, {"#.", ".#"}), rect(0, 0, 3, 3)},
        {"gap column", rect(0, 0, 2, 2), rect(3, 0, 2, 2), drawn(0, 0, {"##.##", "##.##"})},
        {"corner pieces", rect(0, 0, 2, 1), rect(1, 1, 1, 1), drawn(0, 0, {"##", ".#"})},
        {"two masks fill the box", *drawn(0, 0, {"#.", ".#"}), *drawn(0, 0, {".#", "#."}),
         rect(0, 0, 2, 2)},
    };
    for (const AlgebraCase& c : cases) {
        const Region got = region_union(c.a, c.b);
        EXPECT_EQ(got, *c.expected) << c.name;
        // Equality alone would not catch an expected value that was itself badly formed, so the
        // form of the result is checked separately.
        expect_normalised(got, c.name);
    }
    const Region masked = *drawn(0, 0, {"#.#", "###"});
    EXPECT_EQ(region_union(masked, masked), masked);
}

TEST(RegionIntersection, OverlapsAndEmptyResults) {
    // The result's box may be smaller than the overlap of the two boxes. In the mask and rectangle
    // case the overlap starts at row 0, but that row holds no shared cell, so the result starts at
    // (1, 1). Masks can also share a box and still have no cell in common.
    const AlgebraCase cases[] = {
        {"rectangles", rect(0, 0, 4, 4), rect(2, 1, 5, 5), rect(2, 1, 2, 3)},
        {"touching only", rect(0, 0, 2, 2), rect(2, 0, 2, 2), std::nullopt},
        {"far apart", rect(0, 0, 2, 2), rect(-10, -10, 2, 2), std::nullopt},
        {"mask and rectangle", *drawn(0, 0, {"#..", ".#.", "..#"}), rect(1, 0, 2, 3),
         drawn(1, 1, {"#.", ".#"})},
        {"masks that miss", *drawn(0, 0, {"#.", ".#"}), *drawn(0, 0, {".#", "#."}), std::nullopt},
    };
    for (const AlgebraCase& c : cases) {
        const std::optional<Region> got = region_intersection(c.a, c.b);
        EXPECT_EQ(got, c.expected) << c.name;
        if (got) expect_normalised(*got, c.name);
    }
}

TEST(RegionWithout, BandsHolesAndNothingLeft) {
    // A cut that spans a whole side leaves a plain rectangle, so the first four cases expect no
    // mask. A cut through the middle, or a hole, keeps the box and needs one. The subtracted shape
    // may reach beyond the first: the left band covers columns -2 to 0, and only column 0 is lost.
    const AlgebraCase cases[] = {
        {"top band", rect(0, 0, 4, 4), rect(0, 0, 4, 1), rect(0, 1, 4, 3)},
        {"bottom band", rect(0, 0, 4, 4), rect(-1, 2, 6, 9), rect(0, 0, 4, 2)},
        {"left band", rect(0, 0, 4, 4), rect(-2, -2, 3, 8), rect(1, 0, 3, 4)},
        {"right band", rect(0, 0, 4, 4), rect(3, 0, 1, 4), rect(0, 0, 3, 4)},
        {"middle band", rect(0, 0, 3, 3), rect(0, 1, 3, 1), drawn(0, 0, {"###", "...", "###"})},
        {"hole", rect(0, 0, 4, 4), rect(1, 1, 2, 2), drawn(0, 0, {"####", "#..#", "#..#", "####"})},
        {"covered", rect(0, 0, 4, 4), rect(-1, -1, 10, 10), std::nullopt},
        {"covered by a mask", rect(0, 0, 2, 1), *drawn(0, 0, {"##", "#."}), std::nullopt},
        {"mask loses a corner", *drawn(0, 0, {"##", "#."}), rect(0, 0, 1, 1),
         drawn(0, 0, {".#", "#."})},
        {"apart", rect(0, 0, 2, 2), rect(5, 5, 1, 1), rect(0, 0, 2, 2)},
    };
    for (const AlgebraCase& c : cases) {
        const std::optional<Region> got = region_without(c.a, c.b);
        EXPECT_EQ(got, c.expected) << c.name;
        if (got) expect_normalised(*got, c.name);
    }
    const Region masked = *drawn(0, 0, {"#.#", "###"});
    // Compares the mask pointers, not the bits, so an equal copy would fail. A cut that misses the
    // region has to hand back the mask it was given.
    EXPECT_EQ(region_without(masked, rect(9, 9, 1, 1))->mask, masked.mask) << "given back shared";
}

TEST(TurnRegion, KeepsTheCornerAndTurnsTheCells) {
    EXPECT_EQ(turn_region(rect(5, 5, 3, 1), Turn::RotateRight), rect(5, 5, 1, 3));
    EXPECT_EQ(turn_region(rect(5, 5, 3, 1), Turn::FlipVertical), rect(5, 5, 3, 1));
    // Not symmetric under any of the four turns, so each one gives a different picture and a
    // mix-up between them fails.
    const Region l = *drawn(2, 3, {"#..", "###"});
    struct Case {
        Turn turn;
        std::vector<std::string> expected;
    };
    // A quarter turn swaps width and height but leaves the box's top-left corner at (2, 3).
    // Turning right makes the bottom row the left column, so its three cells run down the left
    // side.
    const Case cases[] = {
        {Turn::FlipHorizontal, {"..#", "###"}},
        {Turn::FlipVertical, {"###", "#.."}},
        {Turn::RotateRight, {"##", "#.", "#."}},
        {Turn::RotateLeft, {".#", ".#", "##"}},
    };
    for (const Case& c : cases) {
        const Region got = turn_region(l, c.turn);
        EXPECT_EQ(got, *drawn(2, 3, c.expected)) << static_cast<int>(c.turn);
        expect_normalised(got, "turned");
    }
    // Four quarter turns come back; two flips each way too.
    Region r = *drawn(0, 0, {"#.#.#", "##...", "....#"});
    Region turned = r;
    // The 5 x 3 shape alternates between 3 x 5 and 5 x 3 on the way round, so both row widths are
    // read and written.
    for (int i = 0; i < 4; ++i) turned = turn_region(turned, Turn::RotateRight);
    EXPECT_EQ(turned, r);
    EXPECT_EQ(turn_region(turn_region(r, Turn::RotateLeft), Turn::RotateRight), r);
    EXPECT_EQ(turn_region(turn_region(r, Turn::FlipHorizontal), Turn::FlipHorizontal), r);
}

TEST(ClipRegion, KeepsTheCellsOnTheCanvas) {
    // The canvas starts at (0, 0) and its size is exclusive. Columns -2 to 1 keep 0 and 1, while
    // in the next two lines a box ending at column -1 and one starting at column 10 both miss a
    // 10-wide canvas.
    EXPECT_EQ(clip_region(rect(-2, -2, 4, 4), 10, 10), rect(0, 0, 2, 2));
    EXPECT_FALSE(clip_region(rect(-5, 0, 5, 3), 10, 10));
    EXPECT_FALSE(clip_region(rect(10, 0, 5, 3), 10, 10));
    EXPECT_FALSE(clip_region(rect(0, 0, 5, 3), 0, 10));
    EXPECT_EQ(clip_region(rect(8, 8, 5, 5), 10, 10), rect(8, 8, 2, 2));
    const Region diagonal = *drawn(-1, -1, {"#..", ".#.", "..#"});
    EXPECT_EQ(clip_region(diagonal, 10, 10), drawn(0, 0, {"#.", ".#"}));
    // Only the middle cell of the diagonal, at (0, 0), lies on a 1 x 1 canvas. The box shrinks to
    // that cell and the mask goes.
    EXPECT_EQ(clip_region(diagonal, 1, 1), rect(0, 0, 1, 1));
    // Only cells off the canvas would be cut: the cut that is left is none.
    EXPECT_FALSE(clip_region(*drawn(-1, -1, {"#.", ".."}), 10, 10));
    const Region inside = *drawn(1, 1, {"#.", ".#"});
    // Compares pointers again: a region wholly on the canvas keeps its mask instead of getting a
    // rebuilt one.
    EXPECT_EQ(clip_region(inside, 10, 10)->mask, inside.mask);
}

TEST(CombineRegions, EachModeWithMissingSides) {
    const Region old_r = rect(0, 0, 4, 4);
    const Region new_r = rect(2, 0, 4, 4);
    struct Case {
        const char* name;
        std::optional<Region> old_region;
        std::optional<Region> new_region;
        SelectCombine mode;
        std::optional<Region> expected;
    };
    // A missing side acts as the empty set. Replace then gives the new side whatever it is, Add
    // gives the side that exists, Remove needs an old side to cut from, and Intersect needs both.
    // With both present the regions share columns 2 and 3.
    const Case cases[] = {
        {"replace", old_r, new_r, SelectCombine::Replace, new_r},
        {"replace with nothing", old_r, std::nullopt, SelectCombine::Replace, std::nullopt},
        {"add", old_r, new_r, SelectCombine::Add, rect(0, 0, 6, 4)},
        {"add to nothing", std::nullopt, new_r, SelectCombine::Add, new_r},
        {"add nothing", old_r, std::nullopt, SelectCombine::Add, old_r},
        {"add, neither", std::nullopt, std::nullopt, SelectCombine::Add, std::nullopt},
        {"remove", old_r, new_r, SelectCombine::Remove, rect(0, 0, 2, 4)},
        {"remove from nothing", std::nullopt, new_r, SelectCombine::Remove, std::nullopt},
        {"remove nothing", old_r, std::nullopt, SelectCombine::Remove, old_r},
        {"intersect", old_r, new_r, SelectCombine::Intersect, rect(2, 0, 2, 4)},
        {"intersect with nothing", old_r, std::nullopt, SelectCombine::Intersect, std::nullopt},
        {"intersect nothing", std::nullopt, new_r, SelectCombine::Intersect, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(combine_regions(c.old_region, c.new_region, c.mode), c.expected) << c.name;
    }
}

TEST(RegionOutline, RectangleAndLShape) {
    using K = OutlineKind;
    // Edges are counted from the box's own corner, so the rectangle at (7, 7) starts at 0. An edge
    // holds its line, then a start and an exclusive end along it; horizontal edges come first, in
    // order of their line.
    EXPECT_EQ(region_outline(rect(7, 7, 3, 2)), (std::vector<OutlineEdge>{{K::Horizontal, 0, 0, 3},
                                                                          {K::Horizontal, 2, 0, 3},
                                                                          {K::Vertical, 0, 0, 2},
                                                                          {K::Vertical, 3, 0, 2}}));
    // A 2 x 2 square with its top-right cell missing.
    EXPECT_EQ(region_outline(*drawn(0, 0, {"#.", "##"})),
              (std::vector<OutlineEdge>{{K::Horizontal, 0, 0, 1},
                                        {K::Horizontal, 1, 1, 2},
                                        {K::Horizontal, 2, 0, 2},
                                        {K::Vertical, 0, 0, 2},
                                        {K::Vertical, 1, 0, 1},
                                        {K::Vertical, 2, 1, 2}}));
    // A hole has its own edges, and runs split where the boundary stops.
    const std::vector<OutlineEdge> ring = region_outline(*drawn(0, 0, {"###", "#.#", "###"}));
    EXPECT_EQ(ring.size(), 8u);
    EXPECT_EQ(ring[1], (OutlineEdge{K::Horizontal, 1, 1, 2}));
}

TEST(RegionWalks, PointsCellsAndCuts) {
    const Region shape = *drawn(-1, 0, {"##.", ".##"});
    RegionPointWalk points = region_points(shape);
    std::vector<CellPos> seen;
    while (auto p = next_region_point(points)) seen.push_back(*p);
    EXPECT_EQ(seen, (std::vector<CellPos>{{-1, 0}, {0, 0}, {0, 1}, {1, 1}}));
    // A finished walk must stay finished when asked again.
    EXPECT_FALSE(next_region_point(points));

    Grid grid = new_grid(2, 2);
    // Each cell has just one of its two parts set, and either part alone must count as filled.
    const Cell a{CellGlyph{1, 1}, std::nullopt};
    const Cell b{std::nullopt, 2};
    set_grid_cell(grid, 0, 0, a);
    set_grid_cell(grid, 1, 1, b);
    // Only filled cells inside the grid come out.
    RegionCellWalk cells = region_cells(grid, shape);
    std::vector<PlacedCell> placed;
    while (auto c = next_region_grid_cell(cells)) placed.push_back(*c);
    // Of the four cells in the region, (-1, 0) lies off the grid and (0, 1) is blank, which leaves
    // two.
    EXPECT_EQ(placed, (std::vector<PlacedCell>{{0, 0, a}, {1, 1, b}}));

    // A 3 x 3 box from (-1, -1): only positions in the region and the grid show.
    RegionCutWalk cut = region_cut(grid, shape, 3, 3, -1, -1);
    std::vector<Cell> box;
    while (auto c = next_region_cell(cut)) box.push_back(*c);
    // The cut gives one cell for each position of the box, blank or not, so a position follows
    // from the index: (0, 0) is (0 + 1) * 3 + (0 + 1) = 4 and (1, 1) is 8.
    ASSERT_EQ(box.size(), 9u);
    EXPECT_EQ(box,
              (std::vector<Cell>{Cell{}, Cell{}, Cell{}, Cell{}, a, Cell{}, Cell{}, Cell{}, b}));
    RegionCutWalk empty_box = region_cut(grid, shape, 0, 3, 0, 0);
    EXPECT_FALSE(next_region_cell(empty_box));
}

// Random shapes checked against plain sets of cells, with widths that do not
// line up with words, so every shifted read and write of the bit code is hit.
class RegionModel : public ::testing::Test {
protected:
    // The fixed seed makes failures repeatable. GoogleTest builds a new fixture for each test, so
    // each starts from the same sequence, and adding a draw changes the shapes that follow it.
    std::mt19937 random{20261221};

    Region random_region(std::uint32_t max_side) {
        std::uniform_int_distribution<std::uint32_t> side(1, max_side);
        std::uniform_int_distribution<std::int32_t> place(-40, 40);
        const std::uint32_t w = side(random);
        const std::uint32_t h = side(random);
        const std::int32_t x = place(random);
        const std::int32_t y = place(random);
        // About one shape in five is a plain rectangle, so the code for regions without a mask
        // gets its share of rounds.
        if (std::uniform_int_distribution<int>(0, 4)(random) == 0) return rect(x, y, w, h);
        std::bernoulli_distribution ink(std::uniform_real_distribution<double>(0.1, 0.95)(random));
        // A sparse draw can leave no cell set, for which region_from_bits gives nothing, so it
        // draws again. The chance of a cell is at least 0.1, so even a 1 x 1 shape gets there
        // soon.
        for (;;) {
            RegionBits bits((std::uint64_t{w} * h + 63) / 64, 0);
            for (std::uint64_t i = 0; i < std::uint64_t{w} * h; ++i) {
                if (ink(random)) bits[i / 64] |= std::uint64_t{1} << (i % 64);
            }
            if (auto r = region_from_bits(x, y, w, h, std::move(bits))) return *r;
        }
    }
};

TEST_F(RegionModel, AlgebraAgreesWithCellSets) {
    for (int round = 0; round < 200; ++round) {
        // The two remainders mix the sizes: small with small, small with large either way round,
        // and large with large.
        const Region a = random_region(round % 2 == 0 ? 9 : 90);
        const Region b = random_region(round % 3 == 0 ? 9 : 90);
        const CellSet ca = cells_of(a);
        const CellSet cb = cells_of(b);
        expect_normalised(a, "a");
        CellSet both, either = ca, only_a;
        // Splits a's cells by whether b has them, giving the expected intersection and difference
        // in one pass. The expected union starts as a copy of a's cells and takes in b's below.
        for (const auto& p : ca) (cb.contains(p) ? both : only_a).insert(p);
        either.insert(cb.begin(), cb.end());

        const Region u = region_union(a, b);
        expect_normalised(u, "union");
        EXPECT_EQ(cells_of(u), either) << "union, round " << round;
        const std::optional<Region> i = region_intersection(a, b);
        if (i) expect_normalised(*i, "intersection");
        EXPECT_EQ(cells_of(i), both) << "intersection, round " << round;
        const std::optional<Region> d = region_without(a, b);
        if (d) expect_normalised(*d, "without");
        EXPECT_EQ(cells_of(d), only_a) << "without, round " << round;

        for (auto [y, x] : ca) ASSERT_TRUE(region_contains(a, x, y));
        EXPECT_FALSE(region_contains(a, a.x - 1, a.y));
    }
}

TEST_F(RegionModel, TurnsAndClipsAgreeWithCellSets) {
    for (int round = 0; round < 100; ++round) {
        const Region r = random_region(round % 2 == 0 ? 7 : 80);
        const CellSet cells = cells_of(r);
        for (Turn turn :
             {Turn::FlipHorizontal, Turn::FlipVertical, Turn::RotateRight, Turn::RotateLeft}) {
            CellSet expected;
            const bool swaps = turn == Turn::RotateRight || turn == Turn::RotateLeft;
            const std::int64_t w = r.width, h = r.height;
            for (auto [y, x] : cells) {
                // Works on offsets within the box, because a turn keeps the corner and moves only
                // the cells relative to it.
                const std::int64_t c = x - r.x, row = y - r.y;
                std::int64_t nc = c, nr = row;
                if (turn == Turn::FlipHorizontal) nc = w - 1 - c;
                if (turn == Turn::FlipVertical) nr = h - 1 - row;
                // The bottom row becomes the first column. In a 3 x 2 box the cell at column 2,
                // row 0 goes to column 2 - 1 - 0 = 1, row 2. Turning left below is the exact
                // reverse.
                if (turn == Turn::RotateRight) {
                    nc = h - 1 - row;
                    nr = c;
                }
                if (turn == Turn::RotateLeft) {
                    nc = row;
                    nr = w - 1 - c;
                }
                expected.insert(
                    {static_cast<std::int32_t>(r.y + nr), static_cast<std::int32_t>(r.x + nc)});
            }
            const Region turned = turn_region(r, turn);
            expect_normalised(turned, "turned");
            EXPECT_EQ(turned.width, swaps ? r.height : r.width);
            EXPECT_EQ(cells_of(turned), expected) << "turn " << static_cast<int>(turn);
        }
        // The sizes run over 0 to 49 and 0 to 44, so some rounds clip to a canvas with no width or
        // no height and expect nothing back.
        const std::uint32_t cw = static_cast<std::uint32_t>(round % 50);
        const std::uint32_t ch = static_cast<std::uint32_t>((round * 7) % 45);
        CellSet on_canvas;
        for (auto [y, x] : cells) {
            if (x >= 0 && y >= 0 && x < static_cast<std::int64_t>(cw) &&
                y < static_cast<std::int64_t>(ch))
                on_canvas.insert({y, x});
        }
        const std::optional<Region> clipped = clip_region(r, cw, ch);
        if (clipped) expect_normalised(*clipped, "clipped");
        EXPECT_EQ(cells_of(clipped), on_canvas) << "clip, round " << round;
    }
}

TEST_F(RegionModel, OutlineEdgesAreExactlyTheBoundary) {
    for (int round = 0; round < 60; ++round) {
        const Region r = random_region(round % 2 == 0 ? 6 : 70);
        // Runs are broken into edges one cell long, so the comparison is about which sides are
        // covered, not about where a run is split. The exact runs are checked in RegionOutline.
        std::set<std::tuple<OutlineKind, std::uint32_t, std::uint32_t>> unit_edges;
        for (const OutlineEdge& e : region_outline(r)) {
            ASSERT_LT(e.start, e.end);
            for (std::uint32_t i = e.start; i < e.end; ++i) {
                ASSERT_TRUE(unit_edges.insert({e.kind, e.line, i}).second) << "edges overlap";
            }
        }
        // Takes offsets from the box corner and accepts -1 and the width or height, which fall
        // outside the box and read as not in the region.
        auto in = [&](std::int64_t c, std::int64_t row) {
            return region_contains(r, static_cast<std::int32_t>(r.x + c),
                                   static_cast<std::int32_t>(r.y + row));
        };
        std::size_t boundary = 0;
        // There is one more line than there are rows. Line e lies between rows e - 1 and e, and is
        // an edge where exactly one of the two cells is in the region.
        for (std::uint32_t e = 0; e <= r.height; ++e) {
            for (std::uint32_t c = 0; c < r.width; ++c) {
                const bool edge = in(c, std::int64_t{e} - 1) != in(c, e);
                boundary += edge;
                EXPECT_EQ(unit_edges.contains({OutlineKind::Horizontal, e, c}), edge);
            }
        }
        for (std::uint32_t g = 0; g <= r.width; ++g) {
            for (std::uint32_t row = 0; row < r.height; ++row) {
                const bool edge = in(std::int64_t{g} - 1, row) != in(g, row);
                boundary += edge;
                EXPECT_EQ(unit_edges.contains({OutlineKind::Vertical, g, row}), edge);
            }
        }
        // The loops look only at positions on the box, so equal totals rule out outline edges
        // anywhere else.
        EXPECT_EQ(unit_edges.size(), boundary);
    }
}

}  // namespace
}  // namespace quillmere::core
