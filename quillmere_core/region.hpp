#pragma once
// A set of canvas cells: a rectangle with an optional bit mask, never empty.
// A rectangular selection costs four numbers; any other shape one bit per
// cell of its bounding box. Results that could be empty are empty optionals.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quillmere_core/grid.hpp"

namespace quillmere::core {

// Bit i mod 64 of word i / 64 is cell i of a row-major bit grid.
using RegionBits = std::vector<std::uint64_t>;
// Shared between copies and never changed once built.
using RegionMask = std::shared_ptr<const RegionBits>;

// Kept by region_from_bits and every operation here: at least one cell; with
// a mask, the rectangle is the tight bounding box of the set bits and at
// least one of its cells is missing; the mask holds exactly width x height
// bits (rounded up to whole words) with nothing set past them.
struct Region {
    RegionMask mask;  // none: every cell of the rectangle belongs
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};

// Equal rectangles and equal masks; normalised regions are equal exactly
// when they hold the same cells.
bool operator==(const Region& a, const Region& b);

enum class Turn : std::uint8_t {
    FlipHorizontal = 0,  // columns mirrored
    FlipVertical = 1,    // rows mirrored
    RotateRight = 2,     // a quarter turn clockwise
    RotateLeft = 3,      // a quarter turn counter-clockwise
};

enum class SelectCombine : std::uint8_t { Replace = 0, Add = 1, Remove = 2, Intersect = 3 };

enum class OutlineKind : std::uint32_t { Horizontal = 0, Vertical = 1 };

// One straight piece of the border, relative to the region's rectangle: a
// horizontal edge lies on boundary row `line` (0..height) over columns
// start..end-1, a vertical one on boundary column `line` over rows start..end-1.
struct OutlineEdge {
    OutlineKind kind = OutlineKind::Horizontal;
    std::uint32_t line = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    friend constexpr bool operator==(const OutlineEdge&, const OutlineEdge&) = default;
};

// The set cells of a width x height bit grid placed at (x, y), normalised;
// none when it has no cell. Words missing from a short list count as clear.
std::optional<Region> region_from_bits(std::int32_t x, std::int32_t y, std::uint32_t width,
                                       std::uint32_t height, RegionBits bits);

// The full rectangle, or none when it has no cell.
std::optional<Region> rect_region(std::int32_t x, std::int32_t y, std::uint32_t width,
                                  std::uint32_t height);

bool region_contains(const Region& region, std::int32_t x, std::int32_t y);

Region region_union(const Region& a, const Region& b);
std::optional<Region> region_intersection(const Region& a, const Region& b);
// The cells of a that are not in b.
std::optional<Region> region_without(const Region& a, const Region& b);

// The turned shape, its rectangle keeping the top-left corner (x, y).
Region turn_region(const Region& region, Turn turn);

// The cells inside the canvas 0..width-1 by 0..height-1.
std::optional<Region> clip_region(const Region& region, std::uint32_t width, std::uint32_t height);

// Horizontal edges first, by boundary row, then vertical ones by boundary column.
std::vector<OutlineEdge> region_outline(const Region& region);

// The select tool's combination of the selection it started from with the new shape.
std::optional<Region> combine_regions(const std::optional<Region>& old_region,
                                      std::optional<Region> new_region, SelectCombine mode);

// The region's cells as canvas positions, rows top to bottom, columns left to right.
struct RegionPointWalk {
    Region region;
    std::uint32_t column = 0;
    std::uint32_t row = 0;
};

RegionPointWalk region_points(Region region);
std::optional<CellPos> next_region_point(RegionPointWalk& walk);

// The filled cells of a grid at the region's positions, in the order of
// next_region_point. The grid must outlive the walk.
struct RegionCellWalk {
    RegionPointWalk points;
    const Grid* grid = nullptr;
};

RegionCellWalk region_cells(const Grid& grid, Region region);
std::optional<PlacedCell> next_region_grid_cell(RegionCellWalk& walk);

// Cuts a region out of a grid into a width x height box whose cell (c, r) is
// the grid's cell (c + ox, r + oy) when that position is in the region and in
// the grid, else an empty cell; row-major, exactly width x height cells. The
// grid must outlive the walk.
struct RegionCutWalk {
    Region region;
    const Grid* grid = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    std::uint32_t column = 0;
    std::uint32_t row = 0;
};

RegionCutWalk region_cut(const Grid& grid, Region region, std::uint32_t width, std::uint32_t height,
                         std::int32_t ox, std::int32_t oy);
std::optional<Cell> next_region_cell(RegionCutWalk& walk);

}  // namespace quillmere::core
