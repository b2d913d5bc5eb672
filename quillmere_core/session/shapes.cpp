/*
 * Turns a start and an end cell into the cells of a rectangle, ellipse or line-drawn box, and such
 * cells into one paint edit. A shape is laid out unmirrored first; the mirror axes then multiply
 * its cells, and the copies are resolved with respect to the start cell. A box also keeps a map of
 * line arms beside its cells, so that copies which cross can share a joined glyph. The preview
 * uses the same cell builders as the commit, and those builders only read the session.
 */
#include "quillmere_core/session/shapes.hpp"

#include <algorithm>
#include <limits>

#include "quillmere_core/session/paint.hpp"

namespace quillmere::core {
namespace {

// Each direction has a byte of its own, so arms combine with | and are tested with &. Mirroring
// clears a bit and sets that of the opposite direction.
constexpr BoxArmFlags arm_up = 1U << 0;
constexpr BoxArmFlags arm_right = 1U << 8;
constexpr BoxArmFlags arm_down = 1U << 16;
constexpr BoxArmFlags arm_left = 1U << 24;

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// The first and last column or row that a filled shape may cover. An axis maps cell c to axis - 1
// - c, and the range widens to hold the canvas's image: size 10 with axis 6 gives -4..9, with axis
// 15 it gives 0..14.
std::pair<std::int32_t, std::int32_t> clip_range(std::optional<std::uint32_t> axis, std::uint32_t size) {
    std::int64_t low = 0;
    std::int64_t high = std::int64_t{size} - 1;
    if (axis) {
        low = std::min<std::int64_t>(0, std::int64_t{*axis} - size);
        high = std::max<std::int64_t>(high, std::int64_t{*axis} - 1);
    }
    return {saturate(low), saturate(high)};
}

// Both arms of a pair are read before either is cleared, so a cell with left and right keeps both.
// A corner with right and down becomes left and down when bit 0 of the variant is set.
BoxArmFlags mirrored_arms(BoxArmFlags arms, MirrorVariant variant) {
    if ((variant & 1U) != 0) {
        const BoxArmFlags right = arms & arm_right;
        const BoxArmFlags left = arms & arm_left;
        arms = (arms & ~(arm_right | arm_left)) | (right != 0 ? arm_left : 0) | (left != 0 ? arm_right : 0);
    }
    if ((variant & 2U) != 0) {
        const BoxArmFlags up = arms & arm_up;
        const BoxArmFlags down = arms & arm_down;
        arms = (arms & ~(arm_up | arm_down)) | (up != 0 ? arm_down : 0) | (down != 0 ? arm_up : 0);
    }
    return arms;
}

struct ArmCell {
    CellPos at;
    BoxArmFlags arms = 0;  // 0: the filled interior
};

// Lays out the box before mirroring; the two ends may come in either order. Outline cells carry at
// least one arm and interior cells none, which is how box_cells tells them apart.
std::vector<ArmCell> box_base_cells(const Session& s, CellPos start, CellPos end) {
    std::vector<ArmCell> base;
    const std::int32_t left = std::min(start.x, end.x);
    const std::int32_t right = std::max(start.x, end.x);
    const std::int32_t top = std::min(start.y, end.y);
    const std::int32_t bottom = std::max(start.y, end.y);
    // A single cell, where start equals end, also lands here and gets a horizontal line piece
    // instead of an empty arm set.
    if (start.y == end.y) {
        // The 64-bit counter can step past the largest 32-bit coordinate, so the loop ends even
        // when right has that value.
        for (std::int64_t x = left; x <= right; ++x) {
            base.push_back({CellPos{static_cast<std::int32_t>(x), top}, arm_left | arm_right});
        }
        return base;
    }
    if (start.x == end.x) {
        for (std::int64_t y = top; y <= bottom; ++y) {
            base.push_back({CellPos{left, static_cast<std::int32_t>(y)}, arm_up | arm_down});
        }
        return base;
    }
    for (const CellPos& at : rectangle_outline_cells(start, end)) {
        BoxArmFlags arms = 0;
        // A side gives an arm towards each neighbour along it. In a box from 0,0 to 4,2 the cell
        // 0,0 gets right and down, 2,0 gets left and right, and 4,1 gets up and down.
        if (at.y == top || at.y == bottom) arms |= (at.x != left ? arm_left : 0) | (at.x != right ? arm_right : 0);
        if (at.x == left || at.x == right) arms |= (at.y != top ? arm_up : 0) | (at.y != bottom ? arm_down : 0);
        base.push_back({at, arms});
    }
    const std::int64_t columns = std::int64_t{right} - left + 1;
    const std::int64_t rows = std::int64_t{bottom} - top + 1;
    // With two columns or two rows the outline covers the whole box, and the inner rectangle would
    // start after its end. The clip bounds apply to the interior here, not to the outline.
    if (s.shape_filled && columns >= 3 && rows >= 3) {
        for (const CellPos& at :
             rectangle_cells(CellPos{left + 1, top + 1}, CellPos{right - 1, bottom - 1}, shape_clip_bounds(s))) {
            base.push_back({at, 0});
        }
    }
    return base;
}

}  // namespace

// Recomputes the side with the smaller pixel extent, rounded to the nearest cell and at least one.
// With cells of 8 by 16, a drag over 10 columns and 3 rows is 80 by 48 pixels, so rows become (160
// + 16) / 32 = 5 and the shape 80 by 80. An aspect side of zero counts as 1, which keeps the
// divisions defined.
CellPos square_end(CellPos start, CellPos end, CellAspect aspect) {
    const std::int64_t cw = std::max<std::uint32_t>(aspect.width, 1);
    const std::int64_t ch = std::max<std::uint32_t>(aspect.height, 1);
    std::int64_t columns = std::abs(std::int64_t{end.x} - start.x) + 1;
    std::int64_t rows = std::abs(std::int64_t{end.y} - start.y) + 1;
    const std::int64_t width = columns * cw;
    const std::int64_t height = rows * ch;
    if (width < height) columns = std::max<std::int64_t>(1, (2 * height + cw) / (2 * cw));
    else rows = std::max<std::int64_t>(1, (2 * width + ch) / (2 * ch));
    const std::int64_t step_x = end.x < start.x ? -1 : 1;
    const std::int64_t step_y = end.y < start.y ? -1 : 1;
    return CellPos{saturate(start.x + step_x * (columns - 1)), saturate(start.y + step_y * (rows - 1))};
}

CellBounds shape_clip_bounds(const Session& s) {
    const auto [left, right] = clip_range(s.document.mirror_x, s.document.width);
    const auto [top, bottom] = clip_range(s.document.mirror_y, s.document.height);
    return CellBounds{left, right, top, bottom};
}

// The thickness counts cells across their narrower side, and scaled_cells converts it for the
// other direction. It is clamped first, so 0 acts as 1.
ShapeThickness shape_thickness(std::uint8_t thickness, CellAspect aspect) {
    const std::int64_t t = std::clamp<std::uint8_t>(thickness, 1, max_thickness);
    if (aspect.height >= aspect.width) {
        return {static_cast<std::int32_t>(t), static_cast<std::int32_t>(scaled_cells(t, aspect.width, aspect.height))};
    }
    return {static_cast<std::int32_t>(scaled_cells(t, aspect.height, aspect.width)), static_cast<std::int32_t>(t)};
}

std::vector<StrokeCell> shape_cells(const Session& s, const ToolStroke& stroke, CellPos end) {
    if (stroke.tool != Tool::Rectangle && stroke.tool != Tool::Ellipse) return {};
    const CellAspect aspect = cell_aspect(s.document);
    const CellPos start = stroke.start_point;
    // The end must be final before the cells are built, because both the outline and the mirrored
    // copies derive from it.
    if (s.square_modifier) end = square_end(start, end, aspect);
    const ShapeThickness thick = shape_thickness(s.thickness, aspect);
    const CellBounds bounds = shape_clip_bounds(s);

    std::vector<CellPos> cells;
    if (stroke.tool == Tool::Rectangle) {
        cells = s.shape_filled ? rectangle_cells(start, end, bounds)
                               : thick_rectangle_cells(start, end, thick.columns, thick.rows);
    } else if (!s.shape_filled) {
        cells = thick_ellipse_cells(start, end, thick.columns, thick.rows);
    } else {
        const std::int32_t top = std::min(start.y, end.y);
        const RowSpans spans = ellipse_row_spans(start, end);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const std::int64_t row = std::int64_t{top} + static_cast<std::int64_t>(i);
            // Entry i belongs to row top + i. A row without a span or outside the bounds is
            // skipped; a span wholly beyond the side bounds leaves from greater than to and adds
            // nothing.
            if (!spans[i] || row < bounds.top || row > bounds.bottom) continue;
            const std::int64_t from = std::max(spans[i]->first, bounds.left);
            const std::int64_t to = std::min(spans[i]->second, bounds.right);
            for (std::int64_t x = from; x <= to; ++x) {
                cells.push_back(CellPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(row)});
            }
        }
    }
    const MirrorAxes axes = mirror_axes(s.document);
    return resolve_mirror_copies(axes, start, mirror_expand(axes, cells));
}

std::vector<BoxGlyphCell> box_cells(const Session& s, CellPos start, CellPos end, BoxStyle style) {
    if (s.square_modifier) end = square_end(start, end, cell_aspect(s.document));
    const std::vector<ArmCell> base = box_base_cells(s, start, end);
    const MirrorAxes axes = mirror_axes(s.document);

    BoxStrokeArms arm_map;
    for (const MirrorVariant variant : mirror_variants(axes)) {
        for (const ArmCell& c : base) {
            // Interior cells have no arms to merge, and indexing the map would create an entry for
            // them.
            if (c.arms == 0) continue;
            // Merging with |= joins copies that meet: a left-right piece crossed by an up-down
            // piece ends with four arms.
            arm_map[mirror_position(axes, variant, c.at)] |= mirrored_arms(c.arms, variant);
        }
    }

    std::vector<CellPos> positions;
    positions.reserve(base.size());
    for (const ArmCell& c : base) positions.push_back(c.at);
    const std::vector<StrokeCell> resolved = resolve_mirror_copies(axes, start, mirror_expand(axes, positions));

    std::vector<BoxGlyphCell> entries;
    // Without a font there is no glyph to look up, and the result is empty even for a filled
    // interior.
    if (!s.document.font) return entries;
    std::vector<BoxStrokeCell> walk_cells;
    walk_cells.reserve(resolved.size());
    for (const StrokeCell& c : resolved) walk_cells.push_back({c.at.x, c.at.y, c.variant});
    const Grid* cel = cel_at(s.document, s.current_layer, s.current_frame);
    BoxLineGlyphs walk = box_line_glyphs(walk_cells, arm_map, cel, *s.document.font, style);
    while (const auto entry = walk.next()) entries.push_back(*entry);
    return entries;
}

std::vector<ShapePreviewCell> shape_preview_cells(const Session& s) {
    const ToolStroke* stroke = s.interaction ? std::get_if<ToolStroke>(&*s.interaction) : nullptr;
    if (!stroke) return {};
    std::vector<ShapePreviewCell> out;
    if (stroke->box_style) {
        for (const BoxGlyphCell& e : box_cells(s, stroke->start_point, stroke->last_point, *stroke->box_style)) {
            out.push_back({{e.x, e.y}, e.tag, e.glyph});
        }
        return out;
    }
    for (const StrokeCell& c : shape_cells(s, *stroke, stroke->last_point)) out.push_back({c.at, c.variant, std::nullopt});
    return out;
}

std::optional<Op> shape_paint_op(Session& s, std::span<const StrokeCell> cells) {
    if (cells.empty()) return std::nullopt;
    const BrushVariants brush = brush_variants(s, cells);
    return paint_cells(s, s.current_frame, cells, brush);
}

std::optional<Op> box_paint_op(Session& s, std::span<const BoxGlyphCell> entries) {
    std::vector<CellPos> lines;
    std::vector<StrokeCell> interior;
    std::optional<GlyphId> some_glyph;
    for (const BoxGlyphCell& e : entries) {
        if (e.glyph) {
            lines.push_back({e.x, e.y});
            // The last glyph found is enough to choose the line brush, since the second loop
            // replaces it with the glyph of the cell.
            some_glyph = e.glyph;
        } else {
            interior.push_back({{e.x, e.y}, e.tag});
        }
    }
    const PaintCell line_brush = brush_cell(s, lines, some_glyph);
    const BrushVariants brush = brush_variants(s, interior);
    std::vector<PaintTarget> targets;
    targets.reserve(entries.size());
    for (const BoxGlyphCell& e : entries) {
        // The low two bits of the tag select the brush of the cell's mirror copy; line cells then
        // drop it for the shared line brush.
        PaintCell cell = brush.cells[e.tag & 3U];
        if (e.glyph) {
            cell = line_brush;
            cell.glyph = e.glyph;
        }
        targets.push_back({{e.x, e.y}, cell});
    }
    return paint_targets(s, s.current_frame, targets, brush.channels);
}

}  // namespace quillmere::core
