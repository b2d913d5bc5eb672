/*
 * Computes which cells lines, rectangles, ellipses, floods and matches cover. The shape functions
 * take two opposite corners in either order, sort them into a box and work in 64 bits, so that
 * differences of extreme coordinates fit. Thick ellipses are built from the row spans of an outer
 * and an inner ellipse, which in turn come from the cells of the thin ones. Flood and match share
 * cells_match as their test; the flood collects connected cells as row-major bits, the match takes
 * cells from the whole grid.
 */
#include "quillmere_core/cell_geometry.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>

namespace quillmere::core {
namespace {

using i64 = std::int64_t;

// Sorted corners of the box two cells span.
struct Box {
    i64 left = 0;
    i64 right = 0;
    i64 top = 0;
    i64 bottom = 0;
};

Box box_of(CellPos a, CellPos b) {
    return Box{std::min<i64>(a.x, b.x), std::max<i64>(a.x, b.x), std::min<i64>(a.y, b.y),
               std::max<i64>(a.y, b.y)};
}

// Positions computed in 64 bits go back to 32 bits wrapping, as the
// 32-bit coordinates themselves would.
CellPos cell(i64 x, i64 y) { return CellPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}; }

// Both halves pass through 32-bit unsigned, or a negative y would extend its sign over x: (1, -1)
// gives 0x00000001FFFFFFFF.
std::uint64_t pos_key(i64 x, i64 y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint32_t>(y);
}

void set_bit(RegionBits& bits, std::size_t index) { bits[index / 64] |= std::uint64_t{1} << (index % 64); }
bool bit(const RegionBits& bits, std::size_t index) { return ((bits[index / 64] >> (index % 64)) & 1U) != 0; }

// Both ends are included and from > to adds nothing; the thick shapes rely on that when one side
// of a row is empty.
void append_run(std::vector<CellPos>& out, i64 row, i64 from, i64 to) {
    for (i64 x = from; x <= to; ++x) out.push_back(cell(x, row));
}

}  // namespace

// Each requested channel must agree, and with no channel requested every cell matches. Two cells
// without a glyph agree on glyph and glyph colour; a cell with a glyph never agrees with one
// without on either.
bool cells_match(const Cell& candidate, const Cell& reference, MatchChannels channels) {
    const auto cg = candidate.glyph();
    const auto rg = reference.glyph();
    if ((channels & match_glyph) != 0) {
        if (cg.has_value() != rg.has_value()) return false;
        if (cg && cg->id != rg->id) return false;
    }
    if ((channels & match_glyph_colour) != 0) {
        if (cg.has_value() != rg.has_value()) return false;
        if (cg && cg->color != rg->color) return false;
    }
    if ((channels & match_background) != 0) {
        if (candidate.background() != reference.background()) return false;
    }
    return true;
}

CellBounds unlimited_bounds() {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    return CellBounds{lo, hi, lo, hi};
}

// Bresenham's line, both ends included, in order from start to end. From (0, 0) to (3, 1) the
// error starts at 2 and the cells are (0, 0), (1, 0), (2, 1), (3, 1).
std::vector<CellPos> line_cells(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x, std::int32_t to_y) {
    const i64 dx = i64{to_x} > from_x ? i64{to_x} - from_x : i64{from_x} - to_x;
    const i64 dy = i64{to_y} > from_y ? i64{to_y} - from_y : i64{from_y} - to_y;
    // Equal coordinates give -1, but that axis then never steps, as its error test fails until the
    // end is reached.
    const i64 step_x = from_x < to_x ? 1 : -1;
    const i64 step_y = from_y < to_y ? 1 : -1;
    i64 error = dx - dy;
    i64 x = from_x;
    i64 y = from_y;
    std::vector<CellPos> out;
    out.reserve(static_cast<std::size_t>(std::max(dx, dy) + 1));
    for (;;) {
        out.push_back(cell(x, y));
        if (x == to_x && y == to_y) break;
        // Both tests use the error from before this step, so one pass may move along both axes and
        // make a diagonal step.
        const i64 e2 = 2 * error;
        if (e2 >= -dy) {
            error -= dy;
            x += step_x;
        }
        if (e2 <= dx) {
            error += dx;
            y += step_y;
        }
    }
    return out;
}

// Top and bottom come first, in pairs by column, then the sides without the corners. The
// inequality tests keep a box one row high or one column wide from giving cells twice; a 3 x 3 box
// gives 6 + 2 = 8 cells.
std::vector<CellPos> rectangle_outline_cells(CellPos a, CellPos b) {
    const Box box = box_of(a, b);
    std::vector<CellPos> out;
    for (i64 x = box.left; x <= box.right; ++x) {
        out.push_back(cell(x, box.top));
        if (box.bottom != box.top) out.push_back(cell(x, box.bottom));
    }
    for (i64 y = box.top + 1; y < box.bottom; ++y) {
        out.push_back(cell(box.left, y));
        if (box.right != box.left) out.push_back(cell(box.right, y));
    }
    return out;
}

std::vector<CellPos> rectangle_cells(CellPos a, CellPos b, CellBounds bounds) {
    const Box box = box_of(a, b);
    // Clipped before the walk, so the cost follows the visible part and not the size of the
    // rectangle.
    const i64 left = std::max<i64>(box.left, bounds.left);
    const i64 right = std::min<i64>(box.right, bounds.right);
    const i64 top = std::max<i64>(box.top, bounds.top);
    const i64 bottom = std::min<i64>(box.bottom, bounds.bottom);
    std::vector<CellPos> out;
    if (left > right || top > bottom) return out;
    for (i64 y = top; y <= bottom; ++y) append_run(out, y, left, right);
    return out;
}

std::vector<CellPos> thick_rectangle_cells(CellPos a, CellPos b, std::int32_t tx, std::int32_t ty) {
    // True when both are 0 or 1, and also when either is negative, since the sign bit survives the
    // or. Past this line a 0 counts as 1.
    if ((tx | ty) <= 1) return rectangle_outline_cells(a, b);
    const i64 thick_x = std::max<i64>(tx, 1);
    const i64 thick_y = std::max<i64>(ty, 1);
    const Box box = box_of(a, b);
    const i64 left_end = std::min(box.right, box.left + thick_x - 1);
    // Starting no earlier than left_end + 1 keeps the bands from overlapping: columns 0 to 4 with
    // thickness 3 give 0 to 2 and 3 to 4, each cell once.
    const i64 right_start = std::max(left_end + 1, box.right - thick_x + 1);
    std::vector<CellPos> out;
    for (i64 y = box.top; y <= box.bottom; ++y) {
        if (y - box.top < thick_y || box.bottom - y < thick_y) {
            append_run(out, y, box.left, box.right);
        } else {
            append_run(out, y, box.left, left_end);
            append_run(out, y, right_start, box.right);
        }
    }
    return out;
}

// Plots the outline with an integer error term, starting at the left and right tips and moving the
// columns inwards while the rows spread apart. Four mirrored cells are emitted per step;
// ellipse_cells tidies the result.
std::vector<CellPos> ellipse_plot_cells(CellPos a, CellPos b) {
    const Box box = box_of(a, b);
    const i64 w = box.right - box.left;
    const i64 h = box.bottom - box.top;
    const i64 h1 = h % 2;
    i64 dx = 4 * (1 - w) * h * h;
    i64 dy = 4 * (h1 + 1) * w * w;
    i64 error = dx + dy + h1 * w * w;
    i64 x0 = box.left;
    i64 x1 = box.right;
    // An odd h has two middle rows: h = 5 starts at rows 3 and 2 from the top, h = 4 at row 2 for
    // both.
    i64 y0 = box.top + (h + 1) / 2;
    i64 y1 = y0 - h1;
    const i64 a8 = 8 * w * w;
    const i64 b8 = 8 * h * h;

    std::vector<CellPos> out;
    // The mirrored cells coincide on the axes, so repeats are dropped here while the plotting
    // order is kept.
    std::unordered_set<std::uint64_t> seen;
    const auto emit = [&](i64 x, i64 y) {
        if (seen.insert(pos_key(x, y)).second) out.push_back(cell(x, y));
    };
    while (x0 <= x1) {
        emit(x1, y0);
        emit(x0, y0);
        emit(x0, y1);
        emit(x1, y1);
        const i64 e2 = 2 * error;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a8;
            error += dy;
        }
        if (e2 >= dx || 2 * error > dy) {
            ++x0;
            --x1;
            dx += b8;
            error += dx;
        }
    }
    // In a narrow box the columns can cross before the rows reach top and bottom; this carries the
    // last columns on until they do.
    while (y0 - y1 < h) {
        emit(x0 - 1, y0);
        emit(x1 + 1, y0);
        emit(x0 - 1, y1);
        emit(x1 + 1, y1);
        ++y0;
        --y1;
    }
    return out;
}

std::vector<CellPos> ellipse_cells(CellPos a, CellPos b) {
    const Box box = box_of(a, b);
    const i64 w = box.right - box.left;
    const i64 h = box.bottom - box.top;
    // w and h are differences, so this takes boxes one or two cells wide or high, which are filled
    // whole.
    if (w < 2 || h < 2) return rectangle_cells(a, b, unlimited_bounds());

    // Plotted along the longer axis, where the algorithm is well behaved.
    const bool exchanged = w < h;
    std::vector<CellPos> plotted =
        exchanged ? ellipse_plot_cells(CellPos{a.y, a.x}, CellPos{b.y, b.x}) : ellipse_plot_cells(a, b);
    if (exchanged) {
        // Swapped back before use, since everything below measures from the unswapped box.
        for (CellPos& p : plotted) std::swap(p.x, p.y);
    }

    const i64 half_w = w / 2;
    const i64 half_h = h / 2;
    // Just the upper left quarter of the plot is kept, relative to the box and including the
    // middle row and column. Mirroring it makes the result symmetric. A 5 x 5 box keeps (0, 1),
    // (0, 2), (1, 0) and (2, 0), which mirror to 12 cells.
    std::set<std::pair<i64, i64>> quarter;
    for (const CellPos& p : plotted) {
        const i64 c = i64{p.x} - box.left;
        const i64 r = i64{p.y} - box.top;
        if (c >= 0 && r >= 0 && c <= half_w && r <= half_h) quarter.insert({c, r});
    }
    // The raw plot leaves doubled cells at the tips of the axes.
    for (i64 c = 1; c <= half_w; ++c) {
        // Starting at column 1 leaves the tip itself, column 0, in the middle row; other cells
        // there move up one row. The set absorbs a cell that is already present.
        if (quarter.erase({c, half_h}) != 0) quarter.insert({c, half_h - 1});
    }
    if (half_w > 0) {
        for (i64 r = 1; r <= half_h; ++r) {
            // The same for the middle column: row 0 keeps the tip, the rest move one column left.
            if (quarter.erase({half_w, r}) != 0) quarter.insert({half_w - 1, r});
        }
    }

    // Cells on an axis mirror onto themselves, which the set reduces to one.
    std::set<std::pair<i64, i64>> cells;  // (column, row): the result order
    for (const auto& [c, r] : quarter) {
        cells.insert({box.left + c, box.top + r});
        cells.insert({box.left + w - c, box.top + r});
        cells.insert({box.left + c, box.top + h - r});
        cells.insert({box.left + w - c, box.top + h - r});
    }
    std::vector<CellPos> out;
    out.reserve(cells.size());
    for (const auto& [x, y] : cells) out.push_back(cell(x, y));
    return out;
}

// Entry 0 is the top row of the box, and each entry holds the leftmost and rightmost outline
// column, both included. The span therefore also covers the hollow between them.
RowSpans ellipse_row_spans(CellPos a, CellPos b) {
    const Box box = box_of(a, b);
    RowSpans spans(static_cast<std::size_t>(box.bottom - box.top + 1));
    for (const CellPos& p : ellipse_cells(a, b)) {
        auto& span = spans[static_cast<std::size_t>(i64{p.y} - box.top)];
        if (!span) span = std::pair{p.x, p.x};
        span->first = std::min(span->first, p.x);
        span->second = std::max(span->second, p.x);
    }
    return spans;
}

// Row by row, the outer ellipse's span minus the span of an ellipse shrunk by the thickness on
// each side.
std::vector<CellPos> thick_ellipse_cells(CellPos a, CellPos b, std::int32_t tx, std::int32_t ty) {
    if ((tx | ty) <= 1) return ellipse_cells(a, b);
    const i64 thick_x = std::max<i64>(tx, 1);
    const i64 thick_y = std::max<i64>(ty, 1);
    const Box box = box_of(a, b);
    const RowSpans outer = ellipse_row_spans(a, b);

    const i64 inner_left = box.left + thick_x;
    const i64 inner_right = box.right - thick_x;
    const i64 inner_top = box.top + thick_y;
    const i64 inner_bottom = box.bottom - thick_y;
    RowSpans inner;
    // When the shrunk box turns inside out, inner stays empty and the ellipse comes out solid:
    // columns 0 to 4 with thickness 3 would leave 3 to 1.
    if (inner_left <= inner_right && inner_top <= inner_bottom) {
        inner = ellipse_row_spans(cell(inner_left, inner_top), cell(inner_right, inner_bottom));
    }

    std::vector<CellPos> out;
    for (std::size_t i = 0; i < outer.size(); ++i) {
        if (!outer[i]) continue;
        const i64 row = box.top + static_cast<i64>(i);
        const auto [l, r] = *outer[i];
        const i64 inner_index = row - inner_top;
        const bool has_inner = !inner.empty() && inner_index >= 0 &&
                               inner_index < static_cast<i64>(inner.size()) &&
                               inner[static_cast<std::size_t>(inner_index)].has_value();
        if (has_inner) {
            const auto [c, d] = *inner[static_cast<std::size_t>(inner_index)];
            // An outer span 0 to 9 around an inner one 3 to 6 gives 0 to 2 and 7 to 9. The min and
            // max keep both runs within the outer span.
            append_run(out, row, l, std::min<i64>(i64{c} - 1, r));
            append_run(out, row, std::max<i64>(l, i64{d} + 1), r);
        } else {
            append_run(out, row, l, r);
        }
    }
    return out;
}

// Fills whole horizontal runs from a stack of seeds. Cells connect by their sides only, because
// the rows above and below are searched just over the run's own columns. A start outside the grid
// gives none.
std::optional<Region> flood_region(const Grid& grid, std::int32_t x, std::int32_t y, MatchChannels channels) {
    const i64 width = grid.width();
    const i64 height = grid.height();
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    const std::span<const Cell> cells = grid.cells();
    const auto at = [&](i64 cx, i64 cy) { return static_cast<std::size_t>(cy * width + cx); };
    const Cell reference = cells[at(x, y)];
    // One bit per cell, row by row, rounded up to whole words: 10 x 7 cells need 70 bits, so 2
    // words.
    RegionBits visited(static_cast<std::size_t>((width * height + 63) / 64), 0);
    const auto open = [&](i64 cx, i64 cy) {
        const std::size_t i = at(cx, cy);
        return !bit(visited, i) && cells_match(cells[i], reference, channels);
    };

    std::vector<std::pair<i64, i64>> seeds{{x, y}};
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        // Different runs can push seeds into the same stretch, so a seed may already be filled
        // when its turn comes.
        if (bit(visited, at(sx, sy))) continue;
        i64 l = sx;
        i64 r = sx;
        while (l > 0 && open(l - 1, sy)) --l;
        while (r + 1 < width && open(r + 1, sy)) ++r;
        for (i64 cx = l; cx <= r; ++cx) set_bit(visited, at(cx, sy));
        for (const i64 ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= height) continue;
            bool in_stretch = false;
            for (i64 cx = l; cx <= r; ++cx) {
                const bool o = open(cx, ny);
                // One seed per open stretch is enough, since the run grows both ways from it: open
                // columns 2 to 5 and 7 push 2 and 7.
                if (o && !in_stretch) seeds.emplace_back(cx, ny);
                in_stretch = o;
            }
        }
    }
    return region_from_bits(0, 0, grid.width(), grid.height(), std::move(visited));
}

// Looks at the whole grid, connected or not, and returns the cells in row order; with width 10,
// index 23 is column 3, row 2.
std::vector<CellPos> matching_cells(const Grid& grid, const Cell& reference, MatchChannels channels) {
    std::vector<CellPos> out;
    const std::span<const Cell> cells = grid.cells();
    const std::size_t width = grid.width();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells_match(cells[i], reference, channels)) out.push_back(cell(static_cast<i64>(i % width), static_cast<i64>(i / width)));
    }
    return out;
}

std::optional<Region> matching_region(const Grid& grid, const Cell& reference, MatchChannels channels) {
    const std::span<const Cell> cells = grid.cells();
    // The same row-major layout as the flood's bits, so that index i sets the bit of cell i.
    RegionBits bits((cells.size() + 63) / 64, 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells_match(cells[i], reference, channels)) set_bit(bits, i);
    }
    return region_from_bits(0, 0, grid.width(), grid.height(), std::move(bits));
}

}  // namespace quillmere::core
