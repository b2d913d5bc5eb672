/*
 * Builds the set of cell offsets a brush covers and stamps it onto a list of points. The size is
 * clamped first, then one side is scaled by the cell's proportions, and the resulting box is
 * filled whole or, for round tips, tested cell by cell against an ellipse. Stamping adds that mask
 * to each point and drops repeated cells.
 */
#include "quillmere_core/brush_tip.hpp"

#include <algorithm>

namespace quillmere::core {
namespace {

// Added as unsigned, because signed overflow is undefined: the largest value plus 1 becomes the
// smallest.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// At least 8 of the cell's 4 x 4 samples inside the ellipse of semi-axes
// c / 2 and r / 2 around the box centre; all in eighths of a cell.
bool round_tip_takes(std::int64_t column, std::int64_t row, std::int64_t c, std::int64_t r,
                     std::int64_t centre_x8, std::int64_t centre_y8) {
    // The point's own cell is taken without a test, so a round mask is never empty.
    if (column == 0 && row == 0) return true;
    // The ellipse equation multiplied through by both semi-axes, 4c and 4r eighths, so that it
    // needs no division. With c and r at most 20 the squares stay small.
    const std::int64_t limit = (4 * c) * (4 * r);
    int inside = 0;
    for (const std::int64_t sy : {-3, -1, 1, 3}) {
        for (const std::int64_t sx : {-3, -1, 1, 3}) {
            const std::int64_t dx = 8 * column + sx - centre_x8;
            const std::int64_t dy = 8 * row + sy - centre_y8;
            const std::int64_t ey = dy * 4 * c;
            const std::int64_t ex = dx * 4 * r;
            if (ey * ey + ex * ex <= limit * limit) ++inside;
        }
    }
    return inside >= 8;
}

}  // namespace

std::uint8_t clamped_brush_size(std::uint8_t size) { return std::clamp<std::uint8_t>(size, 1, max_brush_size); }

CellAspect cell_aspect(const Document& document) {
    std::uint32_t width = document.font ? document.font->cell_width : 1;
    std::uint32_t height = document.font ? document.font->cell_height : 1;
    if (document.cell_shape == cell_shape_square) width = height = std::max(width, height);
    return CellAspect{std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1)};
}

std::int64_t scaled_cells(std::int64_t s, std::int64_t a, std::int64_t b) {
    // Half up in integers: s 3, a 8, b 16 gives (48 + 16) / 32 = 2 for 1.5. b must be positive.
    return std::max<std::int64_t>(1, (2 * a * s + b) / (2 * b));
}

std::vector<CellPos> brush_tip_mask(std::uint8_t shape, std::uint8_t size, CellAspect aspect) {
    const std::int64_t s = clamped_brush_size(size);
    const std::int64_t w = std::max<std::uint32_t>(aspect.width, 1);
    const std::int64_t h = std::max<std::uint32_t>(aspect.height, 1);
    std::int64_t c = s;
    std::int64_t r = s;
    const auto kind = static_cast<BrushShape>(shape);
    // Line tips keep their full size along the line and skip the aspect scaling.
    if (kind == BrushShape::HorizontalLine) {
        r = 1;
    } else if (kind == BrushShape::VerticalLine) {
        c = 1;
    } else if (w > h) {
        c = scaled_cells(s, h, w);
    } else {
        // Size 4 with an 8 x 16 cell gives 4 columns and 2 rows, 32 pixels each way.
        r = scaled_cells(s, w, h);
    }
    // An even side puts its extra cell below or to the right: r = 4 covers rows -1 to 2. Offset 0
    // is inside for every size.
    const std::int64_t top = -((r - 1) / 2);
    const std::int64_t bottom = r / 2;
    const std::int64_t left = -((c - 1) / 2);
    const std::int64_t right = c / 2;
    const bool round = kind != BrushShape::Square && kind != BrushShape::HorizontalLine &&
                       kind != BrushShape::VerticalLine;
    std::vector<CellPos> mask;
    for (std::int64_t row = top; row <= bottom; ++row) {
        for (std::int64_t column = left; column <= right; ++column) {
            // Half of left + right is the box centre in cells, so 4 times the sum is that centre
            // in eighths: -1 to 2 gives 4, half a cell.
            if (round && !round_tip_takes(column, row, c, r, 4 * (left + right), 4 * (top + bottom))) continue;
            mask.push_back(CellPos{static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)});
        }
    }
    return mask;
}

std::vector<CellPos> stamp_points(std::span<const CellPos> points, std::uint8_t shape, std::uint8_t size,
                                  CellAspect aspect) {
    // Returned unchanged, so repeated points stay repeated here, unlike below.
    if (size < 2) return {points.begin(), points.end()};
    const std::vector<CellPos> mask = brush_tip_mask(shape, size, aspect);
    std::vector<CellPos> stamped;
    stamped.reserve(points.size() * mask.size());
    for (const CellPos& point : points) {
        for (const CellPos& offset : mask) {
            stamped.push_back({wrapping_add(point.x, offset.x), wrapping_add(point.y, offset.y)});
        }
    }
    std::vector<CellPos> out;
    for (const MarkedPos& m : first_seen_positions(stamped, {})) out.push_back(m.at);
    return out;
}

}  // namespace quillmere::core
