/*
 * Turns strokes, single points and target lists into one SetCells Op each for the current layer.
 * Stroke points are widened by the tip, copied over the mirror axes and resolved to the cells to
 * write; changed_cells_op then sets each new cell against the cel's old one and keeps those that
 * differ. The functions that return an Op leave the document alone, while paint_at_points and
 * erase_at_points also pass it to apply_op_recorded. Painting takes its brush from brush_variants,
 * which needs the cells first, so the order is expand, settle the brush, build the Op, apply it.
 */
#include "quillmere_core/session/paint.hpp"

#include <limits>
#include <utility>

#include "quillmere_core/brush_tip.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/cell_geometry.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/turn.hpp"

namespace quillmere::core {
namespace {

// The layer tests come before cel_at is asked, so an index past the last layer gives null. Callers
// take null as nothing to write, not as an error.
const Grid* editable_cel(const Session& s, std::uint64_t frame) {
    if (s.current_layer >= s.document.layers.size() || !layer_editable(s.document, s.current_layer)) return nullptr;
    return cel_at(s.document, s.current_layer, frame);
}

// One SetCells of the new cells that differ from the cel's, row by row; the
// last of a position wins and those outside the cel are skipped. Position i
// is at(i).
template <class PositionAt, class NewCell>
std::optional<Op> changed_cells_op(const Session& s, std::uint64_t frame, const Grid& cel, std::size_t count,
                                   PositionAt at, NewCell new_cell) {
    const std::uint32_t width = cel.width();
    const std::uint32_t height = cel.height();
    const auto inside = [&](CellPos p) {
        return p.x >= 0 && p.y >= 0 && static_cast<std::uint32_t>(p.x) < width && static_cast<std::uint32_t>(p.y) < height;
    };
    // Strokes and fills mostly give their cells forward row by row, each
    // once: then they are taken as they come.
    bool ascending = count < std::numeric_limits<std::uint32_t>::max();
    std::size_t inside_count = 0;
    CellPos last;
    // This pass only tests the order and counts. An equal position fails last < p as well, so a
    // duplicate such as (1,0), (1,0) ends it and goes to the sorted path, where the last one wins.
    for (std::size_t i = 0; ascending && i < count; ++i) {
        const CellPos p = at(i);
        if (!inside(p)) continue;
        ascending = inside_count == 0 || last < p;
        last = p;
        ++inside_count;
    }
    std::vector<std::uint32_t> order;
    if (!ascending) {
        std::vector<CellPos> positions;
        positions.reserve(count);
        for (std::size_t i = 0; i < count; ++i) positions.push_back(at(i));
        order = last_in_row_order(positions, width, height);
    }

    const std::span<const Cell> cells = cel.cells();
    SetCells op{s.current_layer, frame, {}};
    // inside_count is complete only when the pass above ran to its end; after an early stop it is
    // partial, and the length of order is used instead.
    op.entries.reserve(ascending ? inside_count : order.size());
    // p must lie inside the cel, as the index is not tested here. Cells are stored row by row: at
    // width 80 the position (3, 2) is 2 * 80 + 3 = 163.
    const auto write = [&](std::uint32_t i, CellPos p) {
        const Cell& old = cells[static_cast<std::size_t>(p.y) * width + static_cast<std::size_t>(p.x)];
        const Cell cell = new_cell(i, old);
        // Cells that come out equal are dropped, so painting the same thing twice gives no Op the
        // second time.
        if (cell != old) op.entries.push_back(CellEntry{cell, p.x, p.y});
    };
    if (ascending) {
        for (std::size_t i = 0; i < count; ++i) {
            const CellPos p = at(i);
            if (inside(p)) write(static_cast<std::uint32_t>(i), p);
        }
    } else {
        // order holds indices into the caller's sequence, so new_cell still finds the target or
        // variant that belongs to the position.
        for (const std::uint32_t i : order) write(i, at(i));
    }
    if (op.entries.empty()) return std::nullopt;
    // The Op's inverse goes into the history: no room held for unchanged cells.
    if (op.entries.size() < op.entries.capacity() / 2) op.entries.shrink_to_fit();
    return Op{std::move(op)};
}

template <class PositionAt, class VariantAt>
std::optional<Op> paint_variants(const Session& s, std::uint64_t frame, const BrushVariants& brush, std::size_t count,
                                 PositionAt at, VariantAt variant_at) {
    const Grid* cel = editable_cel(s, frame);
    if (!cel) return std::nullopt;
    // Neighbours mostly hold equal cells under one variant: merged once for a run.
    struct Merged {
        // No variant is 4 after the mask with 3, so the first cell can't match this empty entry
        // and is always merged.
        unsigned variant = 4;
        Cell old;
        Cell cell;
    } last;
    return changed_cells_op(s, frame, *cel, count, at, [&](std::uint32_t i, const Cell& old) {
        const unsigned variant = variant_at(i) & 3U;
        // The brush and channels stay fixed for the whole call, so the same variant over an equal
        // old cell must give the same result.
        if (variant != last.variant || !(old == last.old)) {
            last = Merged{variant, old, paint_merge(old, brush.cells[variant], brush.channels)};
        }
        return last.cell;
    });
}

}  // namespace

WriteChannels write_channels(const Session& s) {
    return WriteChannels{s.write_glyph, s.write_colour, s.write_background};
}

// A closed channel keeps the old part; an open one takes the brush's, even when that is empty. A
// brush without a glyph thus removes the old glyph if the glyph channel is open. Colour alone
// recolours a glyph that is there but makes none in an empty cell.
Cell paint_merge(const Cell& old, const PaintCell& brush, WriteChannels channels) {
    const auto old_glyph = old.glyph();
    std::optional<CellGlyph> glyph = old_glyph;
    if (channels.glyph) {
        glyph.reset();
        if (brush.glyph) {
            // With the colour channel closed a new glyph takes over the colour of the one it
            // replaces. An empty cell has no colour to keep, so the brush's is used there.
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
    // All four variants start as the plain brush and stay so without a glyph or a font; colours
    // and background are the same in each.
    BrushVariants variants{{brush, brush, brush, brush}, write_channels(s)};
    if (brush.glyph && s.document.font) {
        const Font& font = *s.document.font;
        const GlyphId across = turned_glyph(font, *brush.glyph, Turn::FlipHorizontal);
        variants.cells[1].glyph = across;
        variants.cells[2].glyph = turned_glyph(font, *brush.glyph, Turn::FlipVertical);
        // Variant 3 is flipped both ways, made by flipping variant 1 vertically.
        variants.cells[3].glyph = turned_glyph(font, across, Turn::FlipVertical);
    }
    return variants;
}

// The channels come from the caller here and need not be those switched on in the session.
std::optional<Op> paint_targets(const Session& s, std::uint64_t frame, std::span<const PaintTarget> targets,
                                WriteChannels channels) {
    const Grid* cel = editable_cel(s, frame);
    if (!cel) return std::nullopt;
    return changed_cells_op(s, frame, *cel, targets.size(), [&](std::size_t i) { return targets[i].at; },
                            [&](std::uint32_t i, const Cell& old) {
        return paint_merge(old, targets[i].brush, channels);
    });
}

std::optional<Op> paint_cells(const Session& s, std::uint64_t frame, std::span<const StrokeCell> cells,
                              const BrushVariants& brush) {
    return paint_variants(s, frame, brush, cells.size(), [&](std::size_t i) { return cells[i].at; },
                          [&](std::size_t i) { return cells[i].variant; });
}

std::optional<Op> paint_copy(const Session& s, std::uint64_t frame, std::span<const CellPos> cells,
                             MirrorVariant variant, const BrushVariants& brush) {
    return paint_variants(s, frame, brush, cells.size(), [&](std::size_t i) { return cells[i]; },
                          [&](std::size_t) { return variant; });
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
    // The tip is stamped before mirroring, so the copies mirror its whole footprint and not just
    // the points.
    const std::vector<CellPos> stamped = stamp_brush_tip(s, static_cast<std::uint8_t>(stroke->tool), points);
    const MirrorAxes axes = mirror_axes(s.document);
    const std::vector<MirrorCopy> copies = mirror_expand(axes, stamped);
    return resolve_mirror_copies(axes, stroke->start_point, copies, stroke->claimed);
}

std::vector<StrokeCell> brush_preview_cells(const Session& s, CellPos hover) {
    const auto tip_tool = [](Tool tool) { return tool == Tool::Pencil || tool == Tool::Eraser; };
    const ToolStroke* stroke = s.interaction ? std::get_if<ToolStroke>(&*s.interaction) : nullptr;
    // Matches neither pencil nor eraser, so the hover cell is left at its own size.
    constexpr std::uint8_t no_tip = 0xFF;
    std::uint8_t tool = no_tip;
    // A running stroke decides the tip, then the chosen tool, then the one on the right button.
    if (stroke) tool = static_cast<std::uint8_t>(stroke->tool);
    else if (tip_tool(s.tool)) tool = static_cast<std::uint8_t>(s.tool);
    else if (tip_tool(s.right_click_tool)) tool = static_cast<std::uint8_t>(s.right_click_tool);

    CellPos origin = hover;
    std::vector<CellPos> points{hover};
    // With the line modifier the preview shows the line from the last point, and that point
    // becomes the origin for the mirror copies. The right button's tool gets no line.
    if (s.line_modifier && !stroke && tip_tool(s.tool) && s.last_point) {
        origin = *s.last_point;
        points = line_cells(origin.x, origin.y, hover.x, hover.y);
    }
    const std::vector<CellPos> stamped = stamp_brush_tip(s, tool, points);
    const MirrorAxes axes = mirror_axes(s.document);
    const std::vector<MirrorCopy> copies = mirror_expand(axes, stamped);
    // Cells the running stroke has already claimed count in the preview too, but are only read
    // here.
    if (stroke && tip_tool(stroke->tool)) {
        return resolve_mirror_copies(axes, stroke->start_point, copies, &stroke->claimed);
    }
    return resolve_mirror_copies(axes, origin, copies);
}

void paint_at_points(Session& s, std::span<const CellPos> points) {
    const std::vector<StrokeCell> cells = expand_stroke_points(s, points);
    // Leaving here keeps a step without cells from settling colour picks in brush_variants.
    if (cells.empty()) return;
    const BrushVariants brush = brush_variants(s, cells);
    // A refused Op is left out of the record; a stroke reports nothing.
    if (std::optional<Op> op = paint_cells(s, s.current_frame, cells, brush)) (void)apply_op_recorded(s, std::move(*op));
}

void erase_at_points(Session& s, std::span<const CellPos> points) {
    const std::vector<StrokeCell> cells = expand_stroke_points(s, points);
    const Grid* cel = editable_cel(s, s.current_frame);
    if (!cel) return;
    const auto at = [&](std::size_t i) { return cells[i].at; };
    // The old cell arrives by value, so clearing parts of it leaves the cel as it is until the Op
    // is applied. The colour channel is not asked: with only that one open, nothing is erased.
    std::optional<Op> op = changed_cells_op(s, s.current_frame, *cel, cells.size(), at, [&](std::uint32_t, Cell cell) {
        if (s.write_glyph) cell.set_glyph(std::nullopt);
        if (s.write_background) cell.set_background(std::nullopt);
        return cell;
    });
    if (op) (void)apply_op_recorded(s, std::move(*op));
}

}  // namespace quillmere::core
