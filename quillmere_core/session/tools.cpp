/*
 * Runs a tool from press through drag to release. The press maps the pointer to a cell, refuses
 * what the layer does not allow, settles earlier work and stores a ToolStroke as the running
 * interaction. Drags read and advance that stroke's last point; pencil, eraser and fill write as
 * they go, while shapes and gradients wait for the release, which takes the stroke out and commits
 * it. Selections are built from the stroke's path and the selection held at the press, with a
 * winding fill for the lasso.
 */
#include "quillmere_core/session/tools.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/mirror.hpp"
#include "quillmere_core/motion/motion.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/big_text.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/fill.hpp"
#include "quillmere_core/session/gradient.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/layer_motion.hpp"
#include "quillmere_core/session/paint.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/session/shapes.hpp"
#include "quillmere_core/session/text.hpp"
#include "quillmere_core/cell_geometry.hpp"

namespace quillmere::core {
namespace {

constexpr double degrees_per_radian = 57.29577951308232;

// Bounding both coordinates keeps later differences and line lengths within 32 bits, on which
// step_between relies.
CellPos clamp_tool_cell(CellPos at) {
    return {std::clamp(at.x, -tool_cell_limit, tool_cell_limit), std::clamp(at.y, -tool_cell_limit, tool_cell_limit)};
}

// The cell the tool works on, clamped, or none when the pointer maps nowhere.
std::optional<CellPos> mapped_cell(const Session& s, Tool tool, std::int32_t x, std::int32_t y) {
    const std::optional<CellPos> at = tool_point(s, tool, CellPos{x, y});
    if (!at) return std::nullopt;
    return clamp_tool_cell(*at);
}

bool paints_points(Tool tool) { return tool == Tool::Pencil || tool == Tool::Eraser; }

// These tools draw in the layer's own cells and need them straight.
bool needs_straight_layer(Tool tool) {
    return tool == Tool::Rectangle || tool == Tool::Ellipse || tool == Tool::Gradient || tool == Tool::Select ||
           tool == Tool::Text;
}

// Looks at the whole transform chain, so one entry that is more than a shift is enough to count as
// posed. A layer index past the end counts as not posed.
bool layer_posed(const Session& s) {
    if (s.current_layer >= s.document.layers.size()) return false;
    const std::vector<Transform> chain = transform_chain(s.document, s.current_layer, s.current_frame, std::nullopt);
    return std::ranges::any_of(chain, [](const Transform& t) { return !is_pure_shift(t); });
}

const Grid* current_cel(const Session& s) { return cel_at(s.document, s.current_layer, s.current_frame); }

bool inside_cel(const Grid* cel, CellPos at) { return cel && grid_cell(*cel, at.x, at.y).has_value(); }

std::int32_t step_between(std::int32_t from, std::int32_t to) {
    return static_cast<std::int32_t>(std::int64_t{to} - from);  // both within -4096..4096
}

// Canvas columns or rows between two ends, or none when nothing is left.
std::optional<std::pair<std::int32_t, std::int32_t>> canvas_span(std::int32_t a, std::int32_t b, std::uint32_t size) {
    // The ends may come in either order. Ends 12 and -3 on a size of 10 give 0..9; ends 12 and 15
    // give 12..9, which is nothing. A size of zero makes high -1 and also yields none.
    const std::int64_t low = std::max<std::int64_t>(std::min(a, b), 0);
    const std::int64_t high = std::min<std::int64_t>(std::max(a, b), std::int64_t{size} - 1);
    if (low > high) return std::nullopt;
    return std::pair{static_cast<std::int32_t>(low), static_cast<std::int32_t>(high)};
}

std::optional<Region> canvas_rectangle(const Session& s, CellPos a, CellPos b) {
    const auto columns = canvas_span(a.x, b.x, s.document.width);
    const auto rows = canvas_span(a.y, b.y, s.document.height);
    if (!columns || !rows) return std::nullopt;
    // Both spans include their last cell, hence the + 1 in the sizes.
    return rect_region(columns->first, rows->first, static_cast<std::uint32_t>(columns->second - columns->first + 1),
                       static_cast<std::uint32_t>(rows->second - rows->first + 1));
}

// Pixels of one cell for the move-layer tool, as its drag measures them.
CellGeometry move_cell_size(const Session& s) {
    const FontHandle& font = drawing_font(s);
    if (!font) return {};
    double width = font->cell_width;
    double height = font->cell_height;
    // A square cell takes the larger side for both, so angles and distances are measured on the
    // same square.
    if (s.document.cell_shape == cell_shape_square) width = height = std::max(width, height);
    return {width, height};
}

// Records what later moves of the drag are measured against: the pivot, the pointer and its angle
// around the pivot in pixels, and the layer's position, rotation and scale at this frame.
void capture_move_layer(const Session& s, ToolStroke& stroke) {
    const Document& d = s.document;
    const CellGeometry cell = move_cell_size(s);
    const Transform t = layer_transform_at(d, s.current_layer, s.current_frame);
    // The anchor is relative to the canvas centre, so half the canvas size is added before scaling
    // to pixels. On an 80-column canvas with no shift or anchor the pivot lies at 40 cell widths.
    stroke.pivot = {(static_cast<double>(t.x) + t.anchor_x + static_cast<double>(d.width) / 2.0) * cell.width,
                    (static_cast<double>(t.y) + t.anchor_y + static_cast<double>(d.height) / 2.0) * cell.height};

    // The middle of the pressed cell stands in for the pointer. The finer position replaces it
    // when it still falls in that cell; otherwise it belongs to another place and would skew the
    // angle.
    double px = stroke.press.x + 0.5;
    double py = stroke.press.y + 0.5;
    if (s.pointer && std::floor(s.pointer->x) == stroke.press.x && std::floor(s.pointer->y) == stroke.press.y) {
        px = s.pointer->x;
        py = s.pointer->y;
    }
    stroke.pointer_at_press = {px * cell.width, py * cell.height};
    const double dx = stroke.pointer_at_press.x - stroke.pivot.x;
    const double dy = stroke.pointer_at_press.y - stroke.pivot.y;
    stroke.angle_state = LayerAngle::Absent;
    // Directly on the pivot there is no direction to measure, so the angle stays marked as absent.
    if (dx != 0.0 || dy != 0.0) {
        stroke.angle_state = LayerAngle::Present;
        stroke.angle = std::atan2(dy, dx) * degrees_per_radian;
    }

    stroke.layer_position_at_press = {t.x, t.y};
    // These neutral values, with the position from the transform, remain when the current layer
    // index is past the end.
    stroke.rotation_at_press = 0;
    stroke.scale_at_press = 100;
    if (s.current_layer < d.layers.size()) {
        const LayerSettings& settings = d.layers[s.current_layer].settings;
        const double frame = static_cast<double>(s.current_frame);
        const PairAt position = value_pair_at(settings.position, frame);
        stroke.layer_position_at_press = {saturating_round<std::int32_t>(position.x),
                                          saturating_round<std::int32_t>(position.y)};
        stroke.rotation_at_press = saturating_round<std::int32_t>(value_at(settings.rotation, frame));
        stroke.scale_at_press = saturating_round<std::int32_t>(value_at(settings.scale, frame));
    }
}

// The selection seen from a mirror copy: its cells reflected across the axes.
Region reflected_region(const Region& region, const MirrorAxes& axes, MirrorVariant variant) {
    Region out = region;
    const auto clamp32 = [](std::int64_t v) {
        constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(std::clamp(v, low, high));
    };
    if ((variant & 1U) != 0 && axes.left_right) {
        out = turn_region(out, Turn::FlipHorizontal);
        // Reflects the region's left edge. With axis 20, a region at column 3 of width 4 covers
        // 3..6 and its image starts at 20 - 3 - 4 = 13, covering 13..16.
        out.x = clamp32(std::int64_t{*axes.left_right} - region.x - region.width);
    }
    if ((variant & 2U) != 0 && axes.top_bottom) {
        // The column is saved across the turn and put back, so a copy reflected in both directions
        // keeps its horizontal reflection.
        const std::int32_t x = out.x;
        out = turn_region(out, Turn::FlipVertical);
        out.x = x;
        out.y = clamp32(std::int64_t{*axes.top_bottom} - region.y - region.height);
    }
    return out;
}

// Fixes at the press which cells the gradient may cover, one region for each mirror copy. Returns
// none for a layer that is not editable, a missing cel, or no region at all, and commit_gradient
// then paints nothing.
std::optional<GradientRegions> capture_gradient_regions(const Session& s, CellPos press) {
    if (!layer_editable(s.document, s.current_layer)) return std::nullopt;
    const Grid* cel = current_cel(s);
    if (!cel) return std::nullopt;
    const MirrorAxes axes = mirror_axes(s.document);
    GradientRegions regions;
    // A selection supplies the regions wherever the press lands. Without one, the press must hit a
    // cell of the cel, and the fill regions grow from there.
    if (s.selection) {
        for (const MirrorVariant variant : mirror_variants(axes)) {
            regions.by_copy[variant & 3U] = reflected_region(*s.selection, axes, variant);
        }
    } else {
        if (!inside_cel(cel, press)) return std::nullopt;
        for (MirrorRegion& found : mirror_fill_regions(s, press, *cel)) {
            regions.by_copy[found.variant & 3U] = std::move(found.region);
        }
    }
    std::optional<Region> bounds;
    // Copies without a region are skipped; the first one found starts the bounds and the others
    // widen them.
    for (const std::optional<Region>& region : regions.by_copy) {
        if (!region) continue;
        bounds = bounds ? region_union(*bounds, *region) : *region;
    }
    if (!bounds) return std::nullopt;
    regions.bounds = Region{nullptr, bounds->x, bounds->y, bounds->width, bounds->height};
    return regions;
}

void press_text(Session& s, CellPos at) {
    if (s.text_mode == TextMode::Text) {
        place_text_cursor(s, at.x, at.y);
        return;
    }
    const bool inside = inside_cel(current_cel(s), at);
    // A press outside the cel passes no anchor instead of a position.
    place_big_text_anchor(s, inside ? std::optional{at} : std::nullopt);
}

void commit_gradient(Session& s, const ToolStroke& stroke, CellPos end) {
    if (!stroke.gradient_regions) return;
    const std::vector<GradientCell> cells =
        gradient_cells(s, *stroke.gradient_regions, stroke.start_point, end, whole_canvas_area(s));
    if (cells.empty()) return;
    std::vector<CellPos> positions;
    positions.reserve(cells.size());
    for (const GradientCell& c : cells) positions.push_back({c.x, c.y});
    // One brush is chosen for all the gradient's cells, using the first glyph as a sample; the
    // loop below then puts in the glyph of each cell.
    const PaintCell brush = brush_cell(s, positions, cells.front().glyph);
    std::vector<PaintTarget> targets;
    targets.reserve(cells.size());
    for (const GradientCell& c : cells) {
        PaintCell cell = brush;
        cell.glyph = c.glyph;
        targets.push_back({{c.x, c.y}, cell});
    }
    // Made from the cel it applies to: a refusal changes nothing.
    if (std::optional<Op> op = paint_targets(s, s.current_frame, targets, write_channels(s))) {
        (void)apply_edit(s, std::move(*op));
    }
}

void commit_shape(Session& s, const ToolStroke& stroke, CellPos end) {
    std::optional<Op> op;
    if (stroke.box_style) {
        const std::vector<BoxGlyphCell> entries = box_cells(s, stroke.start_point, end, *stroke.box_style);
        // The check for an empty box sits here because box_paint_op has none, whereas
        // shape_paint_op tests its own input.
        if (!entries.empty()) op = box_paint_op(s, entries);
    } else {
        const std::vector<StrokeCell> cells = shape_cells(s, stroke, end);
        op = shape_paint_op(s, cells);
    }
    if (op) (void)apply_edit(s, std::move(*op));
}

void press_select(Session& s, const ToolStroke& stroke) {
    if (stroke.selection_move) {
        place_floating_paste_at(s, stroke.press.x, stroke.press.y);
        return;
    }
    select_press(s, stroke.press.x, stroke.press.y);
}

void drag_select(Session& s, CellPos previous, CellPos at) {
    ToolStroke* stroke = running_stroke(s);
    if (!stroke) return;
    if (stroke->selection_move) {
        move_floating_paste(s, step_between(previous.x, at.x), step_between(previous.y, at.y));
        return;
    }
    if (at == previous) return;
    if (stroke->select_mode == SelectMode::Rectangle) {
        // The area is recomputed from the start and last point, which tool_drag has already
        // updated.
        update_rect_selection_preview(s);
    } else if (stroke->select_mode == SelectMode::Lasso) {
        const std::vector<CellPos> line = line_cells(previous.x, previous.y, at.x, at.y);
        // The first cell of the line is the previous point, already at the end of the path, so it
        // is left out. Filling in the cells between pointer events keeps the path connected.
        stroke->lasso_path.insert(stroke->lasso_path.end(), line.begin() + 1, line.end());
    }
}

void release_select(Session& s, const ToolStroke& stroke, CellPos end) {
    if (!stroke.selection_move) {
        finish_select_gesture(s, stroke, end);
        return;
    }
    // Earlier drags have already moved the cells as far as the last point, so only the remaining
    // step to the release cell is added.
    move_floating_paste(s, step_between(stroke.last_point.x, end.x), step_between(stroke.last_point.y, end.y));
    // Cells lifted from the drawing are put down at once; floating cells of another kind stay
    // floating after the release.
    if (s.floating && s.floating->kind == FloatingKind::Lifted) (void)set_floating_down(s);
}

// A crossing of a lasso edge with a row: its column and winding count.
struct Crossing {
    std::int32_t column = 0;
    std::int32_t count = 0;
};

// Columns of one row to be set, from path cells as well as from the inside of the loop; runs may
// overlap.
struct ColumnRun {
    std::int32_t from = 0;
    std::int32_t to = 0;  // inclusive
};

// ceil(a / b) for b > 0.

}  // namespace

void tool_press(Session& s, std::uint8_t button, std::int32_t x, std::int32_t y) {
    if (button != primary_button && button != secondary_button) return;
    // While a stroke runs, the other button is ignored. A new press of the same button goes on and
    // finishes that stroke further down.
    if (const ToolStroke* running = running_stroke(s); running && running->button != button) return;

    Tool tool = s.tool;
    if (button == secondary_button) {
        if (s.floating) return;
        // Only the drawing tools may sit on the secondary button.
        if (!may_be_right_click_tool(s.right_click_tool)) return;
        stop_typing(s);
        tool = s.right_click_tool;
    }

    if (s.text_notice && std::holds_alternative<NothingToPaste>(*s.text_notice)) s.text_notice.reset();
    // The reference picture is dragged by an interaction of its own.
    if (tool == Tool::Reference) return;

    const std::optional<CellPos> at = mapped_cell(s, tool, x, y);
    if (!at) return;

    // With Replace, a press anywhere moves floating cells, but a plain selection moves only when
    // the press is inside it. The other combine modes start a new selection gesture.
    const bool selection_move = tool == Tool::Select && s.select_combine == SelectCombine::Replace &&
                                (s.floating || (s.selection && region_contains(*s.selection, at->x, at->y)));

    // The refusals come before the running stroke and the floating cells are touched, so a refused
    // press leaves both as they were.
    if (needs_straight_layer(tool) && layer_posed(s)) {
        raise_notice(s, NoticeKind::PosedLayer);
        return;
    }
    if (tool == Tool::MoveLayer && s.current_layer < s.document.layers.size() &&
        locked_in_the_way(s.document, s.current_layer)) {
        raise_notice(s, NoticeKind::LayerLocked);
        return;
    }

    end_recording_drag(s);
    if (s.floating && tool != Tool::Select) drop_floating_paste(s);
    // The fill commits the palette edit itself, only when it paints.
    if (tool != Tool::Fill) commit_palette_edit(s);
    s.erase_notice.reset();

    // A stroke still running is finished: recording strokes keep what they
    // wrote, shapes and selections commit nothing.
    (void)take_interaction(s);

    // Under Replace, floating cells make the press a move, so this settles them for a gesture that
    // combines with the selection.
    if (tool == Tool::Select && !selection_move && s.floating) (void)set_floating_down(s);

    std::vector<CellPos> points{*at};
    CellPos start = *at;
    const bool shift_line = paints_points(tool) && s.line_modifier;
    // A shift line joins the press to the end of the last pencil or eraser stroke. Without such a
    // point it starts at the press, and the axis lock still applies to the drag.
    if (shift_line && s.last_point) {
        start = *s.last_point;
        points = line_cells(start.x, start.y, at->x, at->y);
    }

    ToolStroke stroke;
    stroke.tool = tool;
    stroke.button = button;
    // Copied after floating cells were settled, because the finished gesture is combined with this
    // selection and not with a later one.
    stroke.selection_at_press = s.selection;
    stroke.press = *at;
    stroke.start_point = start;
    stroke.last_point = *at;
    stroke.layer_tool_mode = s.layer_tool_mode;
    stroke.axis_lock = shift_line;
    stroke.axis_origin = *at;
    stroke.selection_move = selection_move;
    stroke.select_mode = s.select_mode;
    if (tool == Tool::Select) {
        stroke.combine = s.select_combine;
        // The path begins with the pressed cell, so drags can append their lines without that
        // first cell.
        if (!selection_move && s.select_mode == SelectMode::Lasso) stroke.lasso_path.push_back(*at);
    }
    if (tool == Tool::Rectangle && s.box_shape) stroke.box_style = s.box_style;
    if (tool == Tool::MoveLayer) capture_move_layer(s, stroke);
    if (tool == Tool::Gradient) stroke.gradient_regions = capture_gradient_regions(s, *at);
    // What the tool needs from the press must be captured before this call, since drags and the
    // release work on the stored stroke and not on this local one.
    begin_interaction(s, stroke);

    switch (tool) {
        case Tool::Pencil: paint_at_points(s, points); break;
        case Tool::Eraser:
            note_erase_channels(s);
            erase_at_points(s, points);
            break;
        case Tool::Fill: fill_at(s, at->x, at->y); break;
        case Tool::Picker: pick_brush_from_cell(s, at->x, at->y); break;
        case Tool::Select: press_select(s, stroke); break;
        case Tool::Text: press_text(s, *at); break;
        // These wait for drags or the release; a Reference press has already returned above.
        case Tool::Rectangle:
        case Tool::Ellipse:
        case Tool::Gradient:
        case Tool::Reference:
        case Tool::MoveLayer: break;
    }
}

void tool_drag(Session& s, std::int32_t x, std::int32_t y) {
    ToolStroke* stroke = running_stroke(s);
    if (!stroke) return;
    std::optional<CellPos> mapped = mapped_cell(s, stroke->tool, x, y);
    // A position that maps nowhere leaves the last point unchanged, so the next mapped one draws
    // its line from there.
    if (!mapped) return;
    CellPos at = *mapped;

    if (stroke->axis_lock) {
        const CellPos origin = stroke->axis_origin;
        // The axis is decided once, at the first cell that differs from the origin. From 5,5 a
        // move to 7,6 is two across and one down, so the row stays 5; a move to 6,7 holds the
        // column. A tie such as 6,6 goes across.
        if (stroke->axis_state == AxisState::Undecided && at != origin) {
            const std::int64_t across = std::abs(std::int64_t{at.x} - origin.x);
            const std::int64_t down = std::abs(std::int64_t{at.y} - origin.y);
            stroke->axis_state = across < down ? AxisState::Down : AxisState::Across;
        }
        if (stroke->axis_state == AxisState::Across) at.y = origin.y;
        if (stroke->axis_state == AxisState::Down) at.x = origin.x;
    }

    // The stored point is the one after the axis lock, so the next line starts where this one
    // really ended.
    const CellPos previous = std::exchange(stroke->last_point, at);
    const Tool tool = stroke->tool;
    switch (tool) {
        case Tool::Pencil: paint_at_points(s, line_cells(previous.x, previous.y, at.x, at.y)); break;
        case Tool::Eraser: erase_at_points(s, line_cells(previous.x, previous.y, at.x, at.y)); break;
        case Tool::Fill:
            for (const CellPos& c : line_cells(previous.x, previous.y, at.x, at.y)) fill_at(s, c.x, c.y);
            break;
        case Tool::Select: drag_select(s, previous, at); break;
        case Tool::MoveLayer: move_layer_by(s, at.x, at.y); break;
        // For shapes and gradients the updated last point is the whole work of a drag; the shape
        // preview reads it from the stroke.
        case Tool::Rectangle:
        case Tool::Ellipse:
        case Tool::Gradient:
        case Tool::Picker:
        case Tool::Text:
        case Tool::Reference: break;
    }
}

void tool_release(Session& s, std::uint8_t button, std::int32_t x, std::int32_t y) {
    const ToolStroke* running = running_stroke(s);
    if (!running || running->button != button) return;
    const std::optional<CellPos> mapped = mapped_cell(s, running->tool, x, y);
    // The last layer move has to happen while the stroke is still running, before it is taken out
    // below.
    if (running->tool == Tool::MoveLayer && mapped) move_layer_by(s, mapped->x, mapped->y);

    // Taking the stroke out closes the record of a recording tool.
    std::optional<Interaction> taken = take_interaction(s);
    if (!taken) return;
    const ToolStroke stroke = std::get<ToolStroke>(std::move(*taken));
    // A release that maps nowhere ends the shape or selection at the last known cell.
    const CellPos end = mapped.value_or(stroke.last_point);

    switch (stroke.tool) {
        case Tool::Pencil:
        // Keeps the last cell the stroke reached, axis lock included, and not the release cell, as
        // the start of a later shift line.
        case Tool::Eraser: s.last_point = stroke.last_point; break;
        case Tool::Rectangle:
        case Tool::Ellipse: commit_shape(s, stroke, end); break;
        case Tool::Gradient: commit_gradient(s, stroke, end); break;
        case Tool::Select: release_select(s, stroke, end); break;
        case Tool::Fill:
        case Tool::Picker:
        case Tool::Text:
        case Tool::Reference:
        case Tool::MoveLayer: break;
    }
}

// With Replace no combined region is needed and the raised revision is all that happens. Otherwise
// the preview combines the rectangle with the selection from the press, so it does not pile up
// from drag to drag.
void update_rect_selection_preview(Session& s) {
    ++s.revision;
    ToolStroke* stroke = running_stroke(s);
    if (!stroke || stroke->combine == SelectCombine::Replace) return;
    std::optional<Region> area = canvas_rectangle(s, stroke->start_point, stroke->last_point);
    stroke->selection_preview = combine_regions(stroke->selection_at_press, std::move(area), stroke->combine);
}

void finish_select_gesture(Session& s, const ToolStroke& stroke, CellPos end) {
    std::optional<Region> area;
    switch (stroke.select_mode) {
        case SelectMode::Rectangle: area = canvas_rectangle(s, stroke.start_point, end); break;
        case SelectMode::Lasso: {
            std::vector<CellPos> path = stroke.lasso_path;
            // A path without cells falls back to the press, so that lasso_region gets at least one
            // cell.
            if (path.empty()) path.push_back(stroke.press);
            const std::vector<CellPos> line = line_cells(stroke.last_point.x, stroke.last_point.y, end.x, end.y);
            path.insert(path.end(), line.begin() + 1, line.end());
            area = lasso_region(path, s.document.width, s.document.height);
            break;
        }
        case SelectMode::MagicWand: return;  // it selected at the press
    }
    // A rectangle or lasso wholly off the canvas arrives here as no area, and the combine mode
    // decides what remains of the old selection.
    set_selection(s, combine_regions(stroke.selection_at_press, std::move(area), stroke.combine));
}

// Selects the path's own cells plus what the closed path winds around, clipped to the canvas. Each
// row collects column runs from both sources, which are then written into one bit mask. None is
// returned for an empty path or one whose bounding box misses the canvas.
std::optional<Region> lasso_region(const std::vector<CellPos>& path, std::uint32_t width, std::uint32_t height) {
    if (path.empty()) return std::nullopt;
    // The path followed by the line that closes it.
    std::vector<CellPos> loop = path;
    const std::vector<CellPos> closing = line_cells(path.back().x, path.back().y, path.front().x, path.front().y);
    loop.insert(loop.end(), closing.begin() + 1, closing.end());

    std::int64_t left = loop.front().x;
    std::int64_t right = left;
    std::int64_t top = loop.front().y;
    std::int64_t bottom = top;
    for (const CellPos& c : loop) {
        left = std::min<std::int64_t>(left, c.x);
        right = std::max<std::int64_t>(right, c.x);
        top = std::min<std::int64_t>(top, c.y);
        bottom = std::max<std::int64_t>(bottom, c.y);
    }
    // This clips the box, not the loop: path cells off the canvas still count for the winding of
    // the rows inside.
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, std::int64_t{width} - 1);
    bottom = std::min<std::int64_t>(bottom, std::int64_t{height} - 1);
    if (left > right || top > bottom) return std::nullopt;

    const auto rows = static_cast<std::size_t>(bottom - top + 1);
    std::vector<std::vector<ColumnRun>> runs(rows);
    std::vector<std::vector<Crossing>> crossings(rows);
    for (const CellPos& c : loop) {
        if (c.x < left || c.x > right || c.y < top || c.y > bottom) continue;
        // The path's cells are added on their own, so a thin or straight lasso that encloses
        // nothing still selects its line.
        runs[static_cast<std::size_t>(c.y - top)].push_back({c.x, c.x});
    }

    // Non-zero winding: every step between rows is an edge crossing the rows
    // from its upper cell down to the row before its lower cell.
    for (std::size_t i = 0; i + 1 < loop.size(); ++i) {
        const CellPos a = loop[i];
        const CellPos b = loop[i + 1];
        if (a.y == b.y) continue;
        const CellPos upper = a.y < b.y ? a : b;
        const CellPos lower = a.y < b.y ? b : a;
        const std::int32_t count = b.y > a.y ? 1 : -1;
        const std::int64_t dy = std::int64_t{lower.y} - upper.y;
        const std::int64_t dx = std::int64_t{lower.x} - upper.x;
        const std::int64_t first = std::max<std::int64_t>(upper.y, top);
        // The lower cell's row is left out, so a cell where two downward steps meet is counted
        // once. A step from row 2 to row 3 crosses row 2 only.
        const std::int64_t last = std::min<std::int64_t>(std::int64_t{lower.y} - 1, bottom);
        for (std::int64_t r = first; r <= last; ++r) {
            // dy is positive because level steps were skipped and the ends ordered. From 2,0 to
            // 5,2 the edge crosses row 1 at 2 + ceil(3 / 2) = 4.
            const std::int64_t column = upper.x + ceil_div((r - upper.y) * dx, dy);
            crossings[static_cast<std::size_t>(r - top)].push_back({static_cast<std::int32_t>(column), count});
        }
    }

    // One bit for each cell of the box, rounded up to whole words: 70 cells take (70 + 63) / 64 =
    // 2.
    RegionBits bits((static_cast<std::size_t>(right - left + 1) * rows + 63) / 64, 0);
    const auto box_width = static_cast<std::size_t>(right - left + 1);
    for (std::size_t row = 0; row < rows; ++row) {
        std::vector<Crossing>& line = crossings[row];
        std::ranges::sort(line, {}, &Crossing::column);
        std::int32_t sum = 0;
        // Between two neighbouring crossings the winding sum is constant, and a sum other than
        // zero means inside. Crossings at 2 with +1 and 7 with -1 give the run 2..6. Crossings
        // left of the box still add to the sum, and only the run is cut. Two crossings on one
        // column give an empty run.
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            sum += line[k].count;
            if (sum == 0) continue;
            const std::int64_t from = std::max<std::int64_t>(line[k].column, left);
            const std::int64_t to = std::min<std::int64_t>(std::int64_t{line[k + 1].column} - 1, right);
            if (from <= to) runs[row].push_back({static_cast<std::int32_t>(from), static_cast<std::int32_t>(to)});
        }
        std::vector<ColumnRun>& spans = runs[row];
        std::ranges::sort(spans, {}, &ColumnRun::from);
        // Since the runs are sorted by start, this mark lets overlapping runs set a column once:
        // after 2..6, a run 4..8 continues at 7.
        std::int64_t filled_to = left - 1;  // columns up to here are set
        for (const ColumnRun& run : spans) {
            for (std::int64_t column = std::max<std::int64_t>(run.from, filled_to + 1); column <= run.to; ++column) {
                // Bits go row by row without padding: in a box 5 wide, the fourth column of the
                // third row is bit 2 * 5 + 3 = 13.
                const std::size_t bit = row * box_width + static_cast<std::size_t>(column - left);
                bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
            }
            filled_to = std::max<std::int64_t>(filled_to, run.to);
        }
    }
    return region_from_bits(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                            static_cast<std::uint32_t>(box_width), static_cast<std::uint32_t>(rows), std::move(bits));
}

}  // namespace quillmere::core
