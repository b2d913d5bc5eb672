/*
 * Paints the canvas from back to front, so each later item covers the earlier ones: fills and
 * backdrop, frame textures, previews and floating pieces, then the grid, marks, outlines and
 * cursors. Cell positions become screen rectangles through one CellGrid, derived from the document
 * rectangle and the drawing's size on each call. Positions held relative to the layer, such as the
 * text cursor and the lasso path, are moved by the layer offset first. Font-trial marks are worked
 * out afresh on every paint by tracing canvas cells back through each layer's transforms. The
 * mirror axes are a separate call that shares only the document rectangle.
 */
#include "quillmere_app/canvas/canvas_overlay/canvas_overlay.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "quillmere_app/canvas/mirror_handles.hpp"
#include "quillmere_app/canvas/canvas_overlay/backdrop.hpp"
#include "quillmere_app/canvas/canvas_overlay/floating.hpp"
#include "quillmere_app/canvas/canvas_overlay/outline.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

using core::CellPos;
using ui::Point;
using ui::Rect;
using ui::Rgba;
using ui::Stroke;

constexpr Rgba view_fill = BACKGROUND;
constexpr Rgba grid_line{28, 28, 28, 28};
// Partly transparent, so cells that a smaller size would cut off can still be seen.
constexpr Rgba shade{0, 0, 0, 150};
constexpr Rgba mirror_colour = Rgba::opaque(210, 168, 255);
constexpr Rgba marker_outline = TEXT;

// Maps cells to screen rectangles; cw and ch are one cell's size in points. Positions outside the
// drawing, negative ones included, give rectangles beyond doc, so callers test visibility
// themselves where it matters.
struct CellGrid {
    Rect doc;
    float cw = 1;
    float ch = 1;
    Rect cell(CellPos c) const {
        const Point min{doc.min.x + static_cast<float>(c.x) * cw, doc.min.y + static_cast<float>(c.y) * ch};
        return {min, {min.x + cw, min.y + ch}};
    }
};

// Divides by the drawing's width and height, so neither may be zero. A document 800 points wide
// with 80 columns gives cells 10 points wide.
CellGrid cell_grid(Rect doc, const core::Document& document) {
    return {doc, doc.width() / static_cast<float>(document.width), doc.height() / static_cast<float>(document.height)};
}

Rect grown(Rect r, float by) { return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}}; }

// Strokes are centred on their path: an outline inside lies half its width in.
void outline_inside(ui::Painter& painter, Rect r, float width, Rgba colour) {
    painter.rect(grown(r, -width / 2.0f), 0.0f, std::nullopt, Stroke{width, colour});
}

void dashed_rect(ui::Painter& painter, Rect r, float dash, float gap, Stroke stroke) {
    // The first corner is repeated at the end so that the path closes and the fourth side is
    // drawn.
    const std::array<Point, 5> corners{r.min, Point{r.max.x, r.min.y}, r.max, Point{r.min.x, r.max.y}, r.min};
    painter.dashed_polyline(corners, dash, gap, stroke);
}

// Sharing just an edge counts as touching.
bool touches(Rect cell, Rect r) {
    return cell.min.x <= r.max.x && cell.max.x >= r.min.x && cell.min.y <= r.max.y && cell.max.y >= r.min.y;
}

bool is_empty(Rect r) { return !(r.max.x > r.min.x) || !(r.max.y > r.min.y); }

std::uint32_t to_index(float v) {
    return v <= 0.0f ? 0u : core::saturating_cast<std::uint32_t>(v);
}

void paint_grid(ui::Painter& painter, const CellGrid& g, Rect clip) {
    // The grid disappears as a whole when either cell side is too small, not just the lines of
    // that direction.
    if (g.cw < min_grid_cell || g.ch < min_grid_cell) return;
    const Rect v = intersect(g.doc, clip);
    if (is_empty(v)) return;
    const Stroke line{1.0f, grid_line};
    // Rounding outward covers cells that are only partly visible. With 10-point cells and a
    // visible span from 25 to 47 points, the indexes run from 2 to 5, and the lines at 20 and 50
    // fall outside the clip.
    const std::uint32_t i0 = to_index(std::floor((v.min.x - g.doc.min.x) / g.cw));
    const std::uint32_t i1 = to_index(std::ceil((v.max.x - g.doc.min.x) / g.cw));
    // The counter is wider than i1, so the loop still ends if i1 is the largest 32-bit value.
    for (std::uint64_t i = i0; i <= i1; ++i) {
        const float x = g.doc.min.x + static_cast<float>(i) * g.cw;
        painter.line({x, v.min.y}, {x, v.max.y}, line);
    }
    const std::uint32_t j0 = to_index(std::floor((v.min.y - g.doc.min.y) / g.ch));
    const std::uint32_t j1 = to_index(std::ceil((v.max.y - g.doc.min.y) / g.ch));
    for (std::uint64_t j = j0; j <= j1; ++j) {
        const float y = g.doc.min.y + static_cast<float>(j) * g.ch;
        painter.line({v.min.x, y}, {v.max.x, y}, line);
    }
}

// How many cells the proposal adds before the old left or top edge; negative when it cuts there.
// Growing from 80 to 85 about the centre gives 2, and shrinking from 85 to 80 gives -3.
std::int32_t anchor_offset(std::uint8_t anchor, std::uint32_t proposed, std::uint32_t now) {
    const std::int64_t difference = static_cast<std::int64_t>(proposed) - static_cast<std::int64_t>(now);
    if (anchor == 0) return 0;
    const auto d = static_cast<std::int32_t>(difference);
    return anchor == 2 ? d : (d >> 1);  // halved toward minus infinity
}

void paint_size_preview(ui::Painter& painter, const CellGrid& g, const core::Document& document,
                        const CanvasSizePreview& preview) {
    const std::int32_t dx = anchor_offset(preview.anchor_x, preview.width, document.width);
    const std::int32_t dy = anchor_offset(preview.anchor_y, preview.height, document.height);
    const Rect d = g.doc;
    // Cells added on the left push the proposed edge outward, hence the subtraction.
    const float left = d.min.x - static_cast<float>(dx) * g.cw;
    const float top_edge = d.min.y - static_cast<float>(dy) * g.ch;
    const Rect p{{left, top_edge},
                 {left + static_cast<float>(preview.width) * g.cw, top_edge + static_cast<float>(preview.height) * g.ch}};
    // From here the parts of the drawing outside the proposal are shaded in up to four strips. On
    // a side where the proposal reaches as far as the drawing or beyond, the max and min leave
    // nothing to shade.
    const float top = std::max(d.min.y, p.min.y);
    const float bottom = std::min(d.max.y, p.max.y);
    auto fill = [&](Rect r) { painter.rect(r, 0.0f, shade, std::nullopt); };
    if (d.max.x > d.min.x && top > d.min.y) fill({d.min, {d.max.x, top}});
    if (d.max.x > d.min.x && d.max.y > bottom) fill({{d.min.x, bottom}, d.max});
    // The side strips run only between top and bottom, so the corners are not shaded twice and do
    // not come out darker.
    const float l = std::max(d.min.x, p.min.x);
    if (l > d.min.x && bottom > top) fill({{d.min.x, top}, {l, bottom}});
    const float r = std::min(d.max.x, p.max.x);
    if (d.max.x > r && bottom > top) fill({{r, top}, {d.max.x, bottom}});
    dashed_rect(painter, p, 4.0f, 4.0f, Stroke{1.0f, ACCENT});
}

CellPos shifted(CellPos c, core::CellOffset offset) {
    return {core::saturating_add(c.x, offset.dx), core::saturating_add(c.y, offset.dy)};
}

// Marks appear only during a trial that is not set to replace and that has missing glyphs.
bool shows_lacking(const core::Session& session) {
    return session.font_trial && !session.font_trial->replace && !session.font_trial->missing.empty();
}

}  // namespace

// Keeps one flag per canvas cell, so a cell lacking its glyph in several layers is returned once,
// and the final scan gives row order whatever order the layers set the flags in.
std::vector<CellPos> font_trial_marks(const core::Session& session) {
    std::vector<CellPos> out;
    if (!shows_lacking(session)) return out;
    const core::Document& document = session.document;
    const auto& missing = session.font_trial->missing;
    const std::uint32_t columns = document.width;
    const std::uint32_t rows = document.height;
    // Widened before multiplying, so that a large drawing does not overflow 32 bits.
    std::vector<std::uint8_t> mark(static_cast<std::size_t>(columns) * rows, 0);
    // Cells without a glyph never count as lacking.
    auto lacking = [&](const core::Cell& cell) {
        const auto glyph = cell.glyph();
        return glyph && missing.contains(glyph->id);
    };
    // The drawing's own cell shape, not a size preview's.
    const core::CellGeometry geometry = core::cell_geometry(document);
    for (std::size_t layer = 0; layer < document.layers.size(); ++layer) {
        if (!core::shown_in_tree(document, layer)) continue;
        const core::Grid* cel = core::cel_at(document, layer, session.current_frame);
        if (!cel) continue;
        const std::vector<core::Transform> chain =
            core::transform_chain(document, layer, session.current_frame, std::nullopt);
        // Without transforms a cel index serves directly as the canvas index, which relies on the
        // cel being as wide as the drawing. The second bound keeps a longer cel from writing past
        // the flags.
        if (chain.empty()) {
            const auto cells = cel->cells();
            for (std::size_t i = 0; i < cells.size() && i < mark.size(); ++i)
                if (lacking(cells[i])) mark[i] = 1;
            continue;
        }
        for (std::uint32_t y = 0; y < rows; ++y)
            for (std::uint32_t x = 0; x < columns; ++x) {
                // Works backward, from the canvas cell to the cel cell it shows, so a cel cell
                // that covers several canvas cells marks each of them. Every transform takes the
                // previous one's result, so the chain's order matters, and a point that leaves the
                // cel on the way marks nothing.
                std::optional<CellPos> at = CellPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
                for (const core::Transform& t : chain) {
                    at = core::point_in_cel(t, geometry, cel->width(), cel->height(), *at);
                    if (!at) break;
                }
                if (!at) continue;
                const auto cell = core::grid_cell(*cel, at->x, at->y);
                if (cell && lacking(*cell)) mark[static_cast<std::size_t>(y) * columns + x] = 1;
            }
    }
    // With 80 columns, index 165 becomes column 5 of row 2.
    for (std::size_t i = 0; i < mark.size(); ++i)
        if (mark[i])
            out.push_back(CellPos{static_cast<std::int32_t>(i % columns), static_cast<std::int32_t>(i / columns)});
    return out;
}

void paint_canvas_overlays(ui::Painter& painter, Rect canvas, Rect document, const core::Session& session,
                           const CanvasState& state, CanvasView& view, DashClock& clock) {
    const core::Document& doc = session.document;
    const CellGrid g = cell_grid(document, doc);
    const Rect clip = painter.clip();
    painter.rect(canvas, 0.0f, view_fill, std::nullopt);
    // A copy takes the current transparency settings, leaving the view's own backdrop as it was.
    // The previews and floating pieces below get the same copy, so their empty cells match the
    // surroundings.
    Backdrop backdrop = view.backdrop;
    backdrop.transparency = view.transparency;
    backdrop.checkerboard = view.checkerboard;
    paint_backdrop(backdrop, painter, document);
    if (view.frame.canvas.texture) painter.image(*view.frame.canvas.texture, document, {0, 0}, {1, 1}, WHITE);
    if (view.frame.onion.texture) painter.image(*view.frame.onion.texture, document, {0, 0}, {1, 1}, WHITE);
    // Growing by half the stroke's width puts the border just outside the drawing, covering none
    // of its cells.
    painter.rect(grown(document, 0.5f), 0.0f, std::nullopt, Stroke{1.0f, BORDER});
    // Without a font in the drawing, the preview cells are skipped.
    if (doc.font) paint_preview_cells(painter, view.previews, backdrop, *doc.font, state.pixels_per_point);
    paint_floating_pieces(painter, view.floating, backdrop, document, doc.width, doc.height);

    if (view.grid) paint_grid(painter, g, clip);

    // Each mark is drawn one point inside its cell, so marks on neighbouring cells stay apart.
    for (CellPos c : font_trial_marks(session)) {
        const Rect r = g.cell(c);
        if (touches(r, canvas)) dashed_rect(painter, grown(r, -1.0f), 2.0f, 2.0f, Stroke{1.0f, WEAK_TEXT});
    }

    paint_selection_outline(painter, document, session, view.outline, state.pixels_per_point, clock);

    const bool typing = session.tool == core::Tool::Text && session.typing.active != 0;
    if (typing) {
        // The typing position is relative to the layer, whereas the hover cell and keyboard cursor
        // below are used as canvas cells without a shift.
        const CellPos c = shifted({session.typing.column, session.typing.row}, core::layer_offset(session));
        outline_inside(painter, g.cell(c), 2.0f, ACCENT);
    }
    if (state.size_preview) paint_size_preview(painter, g, doc, *state.size_preview);
    if (state.hover) outline_inside(painter, g.cell(*state.hover), 1.0f, WEAK_TEXT);
    // The keyboard cursor gives way to the text cursor, which has the same outline.
    if (state.cursor.active && !typing)
        outline_inside(painter, g.cell({state.cursor.x, state.cursor.y}), 2.0f, ACCENT);

    if (session.interaction) {
        const auto* stroke = std::get_if<core::ToolStroke>(&*session.interaction);
        // The path shows only while a lasso is being drawn; a Select stroke that moves the
        // selection has none to show.
        if (stroke && stroke->tool == core::Tool::Select && stroke->select_mode == core::SelectMode::Lasso &&
            !stroke->selection_move) {
            const core::CellOffset offset = core::layer_offset(session);
            for (CellPos c : stroke->lasso_path) {
                const Rect r = g.cell(shifted(c, offset));
                if (touches(r, clip)) dashed_rect(painter, grown(r, -1.0f), 2.0f, 2.0f, Stroke{1.0f, ACCENT});
            }
        }
    }
}

// Draws each axis that has a position as a dashed line across the whole drawing, with a triangular
// marker outside its top or left edge. The two axes are independent, so either, both or neither
// may show.
void paint_mirror_axes(ui::Painter& painter, const core::Session& session, const std::optional<MirrorAxisDrag>& drag,
                       Rect canvas, Rect document, std::uint8_t hovered_axis) {
    const core::Document& doc = session.document;
    const Stroke line{1.5f, mirror_colour};
    const auto inside = [&](Point p) {
        return p.x >= canvas.min.x && p.x <= canvas.max.x && p.y >= canvas.min.y && p.y <= canvas.max.y;
    };
    // Outlined while hovered or dragged, whether the drag is still valid or not.
    const auto lit = [&](std::uint8_t axis) { return hovered_axis == axis || (drag && drag->axis == axis); };
    const auto marker = [&](std::array<Point, 3> corners, bool outlined) {
        painter.path(corners, true, mirror_colour, outlined ? std::optional(Stroke{1.0f, marker_outline}) : std::nullopt);
    };
    if (const auto p = shown_axis_position(doc, drag, mirror_axis_left_right)) {
        // Positions count half cells, so an axis can run through a cell or between two. In a
        // drawing 800 points wide with 80 columns a half cell is 5 points, and position 81 lies
        // 405 points in, the middle of column 40.
        const float x = document.min.x + static_cast<float>(*p) *
                                             (document.width() / (2.0f * static_cast<float>(doc.width)));
        const std::array<Point, 2> path{Point{x, document.min.y}, Point{x, document.max.y}};
        painter.dashed_polyline(path, 4.0f, 3.0f, line);
        // Nine points out is halfway along the marker, which reaches from 14 to 4 points above the
        // drawing and points down at the axis. When that spot is off the canvas the marker is left
        // out, though the line is still drawn.
        if (inside({x, document.min.y - 9.0f}))
            marker({Point{x - 5, document.min.y - 14}, Point{x + 5, document.min.y - 14}, Point{x, document.min.y - 4}},
                   lit(mirror_axis_left_right));
    }
    if (const auto p = shown_axis_position(doc, drag, mirror_axis_top_bottom)) {
        const float y = document.min.y + static_cast<float>(*p) *
                                             (document.height() / (2.0f * static_cast<float>(doc.height)));
        const std::array<Point, 2> path{Point{document.min.x, y}, Point{document.max.x, y}};
        painter.dashed_polyline(path, 4.0f, 3.0f, line);
        // The same test turned sideways: this marker sits left of the drawing and points right.
        if (inside({document.min.x - 9.0f, y}))
            marker({Point{document.min.x - 14, y - 5}, Point{document.min.x - 4, y}, Point{document.min.x - 14, y + 5}},
                   lit(mirror_axis_top_bottom));
    }
}

}  // namespace quillmere::app
