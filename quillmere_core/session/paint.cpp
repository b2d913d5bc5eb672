#include "quillmere_core/session/paint.hpp"

#include <utility>

#include "quillmere_core/brush_tip.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/shape.hpp"
#include "quillmere_core/turn.hpp"

namespace quillmere::core {
namespace {

ToolStroke* running_stroke(Session& s) {
    return s.interaction ? std::get_if<ToolStroke>(&*s.interaction) : nullptr;
}

const Grid* editable_cel(const Session& s, std::uint64_t frame) {
    if (s.current_layer >= s.document.layers.size() || !layer_editable(s.document, s.current_layer)) return nullptr;
    return cel_at(s.document, s.current_layer, frame);
}

std::vector<CellPos> positions_of(std::span<const StrokeCell> cells) {
    std::vector<CellPos> positions;
    positions.reserve(cells.size());
    for (const StrokeCell& c : cells) positions.push_back(c.at);
    return positions;
}

// One SetCells of the new cells that differ from the cel's, row by row; the
// last of a position wins and those outside the cel are skipped.
template <class NewCell>
std::optional<Op> changed_cells_op(const Session& s, std::uint64_t frame, const Grid& cel,
                                   std::span<const CellPos> positions, NewCell new_cell) {
    const std::vector<std::uint32_t> order = last_in_row_order(positions, cel.width(), cel.height());
    const std::span<const Cell> cells = cel.cells();
    SetCells op{s.current_layer, frame, {}};
    op.entries.reserve(order.size());
    for (const std::uint32_t i : order) {
        const CellPos at = positions[i];
        const Cell& old = cells[static_cast<std::size_t>(at.y) * cel.width() + static_cast<std::size_t>(at.x)];
        const Cell cell = new_cell(i, old);
        if (cell != old) op.entries.push_back(CellEntry{cell, at.x, at.y});
    }
    if (op.entries.empty()) return std::nullopt;
    // The Op's inverse goes into the history: no room held for unchanged cells.
    if (op.entries.size() < op.entries.capacity() / 2) op.entries.shrink_to_fit();
    return Op{std::move(op)};
}

}  // namespace

WriteChannels write_channels(const Session& s) {
    return WriteChannels{s.write_glyph, s.write_colour, s.write_background};
}

Cell paint_merge(const Cell& old, const PaintCell& brush, WriteChannels channels) {
    const auto old_glyph = old.glyph();
    std::optional<CellGlyph> glyph = old_glyph;
    if (channels.glyph) {
        glyph.reset();
        if (brush.glyph) {
            const ColorId colour = channels.colour || !old_glyph ? brush.glyph_colour : old_glyph->color;
            glyph = CellGlyph{*brush.glyph, colour};
        }
    } else if (glyph && channels.colour) {
        glyph->color = brush.glyph_colour;
    }
    const std::optional<ColorId> background = channels.background ? brush.background : old.background();
    return Cell{glyph, background};
}

BrushVariants brush_variants(Session& s, std::span<const StrokeCell> cells) {
    std::vector<CellPos> positions;
    positions.reserve(cells.size());
    for (const StrokeCell& c : cells) positions.push_back(c.at);
    const std::optional<GlyphId> glyph = s.brush.has_glyph ? std::optional{s.brush.glyph} : std::nullopt;
    const PaintCell brush = brush_cell(s, positions, glyph);
    BrushVariants variants{{brush, brush, brush, brush}, write_channels(s)};
    if (brush.glyph && s.document.font) {
        const Font& font = *s.document.font;
        const GlyphId across = turned_glyph(font, *brush.glyph, Turn::FlipHorizontal);
        variants.cells[1].glyph = across;
        variants.cells[2].glyph = turned_glyph(font, *brush.glyph, Turn::FlipVertical);
        variants.cells[3].glyph = turned_glyph(font, across, Turn::FlipVertical);
    }
    return variants;
}

std::optional<Op> paint_targets(const Session& s, std::uint64_t frame, std::span<const PaintTarget> targets,
                                WriteChannels channels) {
    const Grid* cel = editable_cel(s, frame);
    if (!cel) return std::nullopt;
    std::vector<CellPos> positions;
    positions.reserve(targets.size());
    for (const PaintTarget& target : targets) positions.push_back(target.at);
    return changed_cells_op(s, frame, *cel, positions, [&](std::uint32_t i, const Cell& old) {
        return paint_merge(old, targets[i].brush, channels);
    });
}

std::optional<Op> paint_cells(const Session& s, std::uint64_t frame, std::span<const StrokeCell> cells,
                              const BrushVariants& brush) {
    const Grid* cel = editable_cel(s, frame);
    if (!cel) return std::nullopt;
    return changed_cells_op(s, frame, *cel, positions_of(cells), [&](std::uint32_t i, const Cell& old) {
        return paint_merge(old, brush.cells[cells[i].variant & 3U], brush.channels);
    });
}

std::vector<CellPos> stamp_brush_tip(const Session& s, std::uint8_t tool, std::span<const CellPos> points) {
    BrushTip tip{0, 0};
    if (tool == static_cast<std::uint8_t>(Tool::Pencil)) tip = s.pencil_tip;
    if (tool == static_cast<std::uint8_t>(Tool::Eraser)) tip = s.eraser_tip;
    return stamp_points(points, tip.shape, tip.size, cell_aspect(s.document));
}

std::vector<StrokeCell> expand_stroke_points(Session& s, std::span<const CellPos> points) {
    ToolStroke* stroke = running_stroke(s);
    if (!stroke) return {};
    const std::vector<CellPos> stamped = stamp_brush_tip(s, static_cast<std::uint8_t>(stroke->tool), points);
    const MirrorAxes axes = mirror_axes(s.document);
    const std::vector<MirrorCopy> copies = mirror_expand(axes, stamped);
    return resolve_mirror_copies(axes, stroke->start_point, copies, stroke->claimed);
}

std::vector<StrokeCell> brush_preview_cells(const Session& s, CellPos hover) {
    const auto tip_tool = [](Tool tool) { return tool == Tool::Pencil || tool == Tool::Eraser; };
    const ToolStroke* stroke = s.interaction ? std::get_if<ToolStroke>(&*s.interaction) : nullptr;
    constexpr std::uint8_t no_tip = 0xFF;
    std::uint8_t tool = no_tip;
    if (stroke) tool = static_cast<std::uint8_t>(stroke->tool);
    else if (tip_tool(s.tool)) tool = static_cast<std::uint8_t>(s.tool);
    else if (tip_tool(s.right_click_tool)) tool = static_cast<std::uint8_t>(s.right_click_tool);

    CellPos origin = hover;
    std::vector<CellPos> points{hover};
    if (s.line_modifier && !stroke && tip_tool(s.tool) && s.last_point) {
        origin = *s.last_point;
        points = line_cells(origin.x, origin.y, hover.x, hover.y);
    }
    const std::vector<CellPos> stamped = stamp_brush_tip(s, tool, points);
    const MirrorAxes axes = mirror_axes(s.document);
    const std::vector<MirrorCopy> copies = mirror_expand(axes, stamped);
    if (stroke && tip_tool(stroke->tool)) {
        return resolve_mirror_copies(axes, stroke->start_point, copies, &stroke->claimed);
    }
    return resolve_mirror_copies(axes, origin, copies);
}

void paint_at_points(Session& s, std::span<const CellPos> points) {
    const std::vector<StrokeCell> cells = expand_stroke_points(s, points);
    if (cells.empty()) return;
    const BrushVariants brush = brush_variants(s, cells);
    // A refused Op is left out of the record; a stroke reports nothing.
    if (std::optional<Op> op = paint_cells(s, s.current_frame, cells, brush)) (void)apply_op_recorded(s, std::move(*op));
}

void erase_at_points(Session& s, std::span<const CellPos> points) {
    const std::vector<StrokeCell> cells = expand_stroke_points(s, points);
    const Grid* cel = editable_cel(s, s.current_frame);
    if (!cel) return;
    std::optional<Op> op = changed_cells_op(s, s.current_frame, *cel, positions_of(cells), [&](std::uint32_t, Cell cell) {
        if (s.write_glyph) cell.set_glyph(std::nullopt);
        if (s.write_background) cell.set_background(std::nullopt);
        return cell;
    });
    if (op) (void)apply_op_recorded(s, std::move(*op));
}

}  // namespace quillmere::core
