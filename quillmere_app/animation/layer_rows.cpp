/*
 * Paints the cels of the visible layer rows and turns presses on them into selection, block drags
 * and the block menu. grid_cells fixes the picked frames and the visible range for one pass, then
 * layer_row paints a row's backgrounds and block bars before cel_cell adds marks and senses the
 * pointer. The decisions lie in functions that need no ImGui: blocks_in_view finds the runs,
 * cell_flags says what a cell allows, and block_drag_start turns a press into a drag. Rows that
 * are not layer rows go to key_row_cells.
 */
#include "quillmere_app/animation/layer_rows.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/animation/drag.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;
using ui::Rgba;

constexpr Rgba current_row_fill = WIDGET_FILL;
constexpr Rgba current_cel_fill = Rgba::opaque(36, 46, 60);
constexpr Rgba current_column_fill = WIDGET_FILL;
// Translucent, because cell_fills can lay it over the fill of the current row.
constexpr Rgba picked_tint{9, 17, 26, 26};
constexpr Rgba row_line = BORDER;
constexpr Rgba column_line{22, 26, 31, 140};
constexpr Rgba group_bar = Rgba::opaque(64, 77, 91);
constexpr Rgba bar_shown{49, 53, 58, 89};
constexpr Rgba bar_hidden{28, 30, 33, 51};
constexpr Rgba dot_shown = TEXT;
constexpr Rgba dot_hidden{70, 76, 83, 128};
constexpr Rgba ring_shown{97, 106, 115, 179};
constexpr Rgba ring_hidden{49, 53, 58, 89};
// Used both for the resize cursor in cel_cell and for the press test in block_drag_start, so the
// cursor shows exactly where a stretch would begin.
constexpr float edge_zone = 5.0f;
constexpr float mark_radius = 4.5f;

bool is_picked(const std::vector<std::uint64_t>& picked, std::uint64_t f) {
    return std::find(picked.begin(), picked.end(), f) != picked.end();
}

// Slots are stored frame after frame, slot_stride apart: layer 2 of frame 3 with a stride of 8 is
// slot 2 + 3 * 8 = 26. The layer needs its own check, since an index past the list could still
// land on a slot inside the table.
std::optional<std::uint32_t> slot_id(const core::Document& d, std::uint64_t layer, std::uint64_t frame) {
    if (layer >= d.layers.size() || frame >= d.frames.size()) return std::nullopt;
    const std::uint64_t slot = layer + frame * d.slot_stride;
    if (slot >= d.cel_slots.size()) return std::nullopt;
    return d.cel_slots[slot];
}

// The second fill goes over the first and the lines go over both. The half pixel inset keeps a
// line inside its cell: with a bottom edge at 20 it runs at 19.5 and covers 19 to 20.
void cell_backgrounds(ui::Painter& painter, Rect cell, const CellFills& fills) {
    if (fills.first) painter.rect(cell, 0.0f, *fills.first, std::nullopt);
    if (fills.second) painter.rect(cell, 0.0f, *fills.second, std::nullopt);
    painter.line({cell.min.x, cell.max.y - 0.5f}, {cell.max.x, cell.max.y - 0.5f}, {1.0f, row_line});
    painter.line({cell.max.x - 0.5f, cell.min.y}, {cell.max.x - 0.5f, cell.max.y}, {1.0f, column_line});
}

void start_mark(ui::Painter& painter, Point centre, bool drawn, bool visible) {
    if (drawn) painter.circle(centre, mark_radius, visible ? dot_shown : dot_hidden, std::nullopt);
    else painter.circle(centre, mark_radius, std::nullopt, ui::Stroke{1.5f, visible ? ring_shown : ring_hidden});
}

// Holds references only, so it must not outlive the grid_cells call that owns the picked list. The
// column range must not be empty, as layer_row takes end - 1.
struct RowPass {
    ui::Painter& painter;
    core::Session& session;
    TimelineState& state;
    const GridLayout& layout;
    const std::vector<std::uint64_t>& picked;
    VisibleRange columns;
    Rect clip;
};

// The block is the one layer_row found before any cell of the row ran. Painting comes first and
// actions last, so a click shows in this cell's own marks on the next pass.
void cel_cell(RowPass& pass, std::size_t r, std::uint64_t layer, CelBlock block, std::uint64_t f) {
    const core::Document& d = pass.session.document;
    const core::Layer& entry = d.layers[layer];
    const Rect cell = cell_rect(pass.layout, r, f);
    const Point c = cell.centre();
    const bool drawn = cel_drawn(d, layer, f);
    const bool current = layer == pass.session.current_layer && f == pass.session.current_frame;
    // A block that began left of the visible columns shows no mark, only its bar.
    if (f == block.start) start_mark(pass.painter, c, drawn, entry.visible);
    if (current) stroke_inside(pass.painter, {{cell.min.x + 4, cell.min.y + 3}, {cell.max.x - 4, cell.max.y - 3}},
                               4.0f, 2.0f, ACCENT);
    const CellFlags flags = cell_flags(entry.locked, block, f, drawn);
    const AreaResponse area = sense_area(area_id("timeline-cel", {layer, f}), cell, pass.clip,
                                         flags.movable || flags.stretchable);
    if (area.hovered) {
        stroke_inside(pass.painter, {{cell.min.x + 1, cell.min.y + 1}, {cell.max.x - 1, cell.max.y - 1}}, 3.0f, 1.0f,
                      ACCENT);
        Point p;
        // In a cell from 100 to 120, the last frame of a block shows the resize cursor from 115 on
        // and the first frame up to 105.
        if (flags.stretchable && pointer_position(p) &&
            ((f == block.start + block.length - 1 && p.x >= cell.max.x - edge_zone) ||
             (f == block.start && p.x <= cell.min.x + edge_zone)))
            resize_horizontal_cursor();
    }
    // A secondary press selects too, so the block menu opens over the cel that has just become
    // current.
    if (area.clicked || area.secondary) activate_cell(pass.session, pass.state, layer, f);
    if (area.drag_started) {
        // The press position decides the edge, because by the time a drag is recognised the
        // pointer may have left the zone. Without a valid press the cell's centre stands in, which
        // is outside both zones in a cell wider than 10.
        const float x = ImGui::IsMousePosValid(&ImGui::GetIO().MouseClickedPos[0]) ? area.press.x : c.x;
        if (const auto start = block_drag_start(flags, block, f, x, cell.min.x, cell.max.x)) {
            pass.state.playing.reset();
            commit_layer_rename(pass.session, pass.state);
            // The change count is read after the rename is committed, and the block's start and
            // length are stored as they were when the drag began.
            set_drag_payload(BlockDrag{start->mode, start->edge, layer, start->anchor, change_count(pass.session),
                                       block.start, block.length});
        }
    }
    if (area.shown && begin_area_menu(area_id("timeline-cel-menu", {layer, f}))) {
        block_menu(pass.session, pass.state, layer, f);
        end_area_menu();
    }
}

void layer_row(RowPass& pass, std::size_t r, std::uint64_t layer) {
    const core::Document& d = pass.session.document;
    const bool current_layer = layer == pass.session.current_layer;
    for (std::uint64_t f = pass.columns.first; f < pass.columns.end; ++f) {
        const bool current_frame = f == pass.session.current_frame;
        cell_backgrounds(pass.painter, cell_rect(pass.layout, r, f),
                         cell_fills(current_layer, current_frame, is_picked(pass.picked, f)));
    }
    const core::Layer& entry = d.layers[layer];
    const Rect first = cell_rect(pass.layout, r, pass.columns.first);
    const Rect last = cell_rect(pass.layout, r, pass.columns.end - 1);
    // A group row gets one bar across the visible columns and returns before any cell is sensed,
    // so it has no cel clicks, drags or block menu.
    if (core::is_group(entry.kind)) {
        pass.painter.rect({{first.min.x + 1, first.min.y + 9}, {last.max.x - 1, last.max.y - 9}}, 3.0f, group_bar,
                          std::nullopt);
        return;
    }
    const std::vector<CelBlock> blocks = blocks_in_view(d, layer, pass.columns.first, pass.columns.end);
    for (const CelBlock& b : blocks) {
        if (b.length < 2) continue;
        // The bar is cut to the visible columns: a block on frames 2 to 7 with columns 4 up to but
        // not including 6 is painted from 4 to 5.
        const std::uint64_t from = std::max<std::uint64_t>(b.start, pass.columns.first);
        const std::uint64_t to = std::min<std::uint64_t>(b.start + b.length - 1, pass.columns.end - 1);
        const Rect a = cell_rect(pass.layout, r, from);
        const Rect z = cell_rect(pass.layout, r, to);
        pass.painter.rect({{a.min.x, a.min.y + 6}, {z.max.x, z.max.y - 6}}, 4.0f,
                          entry.visible ? bar_shown : bar_hidden, std::nullopt);
    }
    // A second loop, so that the marks and outlines lie over the bars.
    for (const CelBlock& b : blocks) {
        const std::uint64_t from = std::max<std::uint64_t>(b.start, pass.columns.first);
        const std::uint64_t to = std::min<std::uint64_t>(b.start + b.length, pass.columns.end);
        for (std::uint64_t f = from; f < to; ++f) cel_cell(pass, r, layer, b, f);
    }
}

}  // namespace

// grid_cells took its picked list before any cell ran, so rows painted later in the same pass
// still use the earlier picks.
void activate_cell(core::Session& session, TimelineState& state, std::uint64_t layer, std::uint64_t frame) {
    state.playing.reset();
    commit_layer_rename(session, state);
    state.selection.reset();
    core::select_layer(session, layer);
    (void)core::set_current_frame(session, frame);
}

CelAccess cel_access(const core::Session& session, std::uint64_t layer, CelBlock block, std::uint64_t frame) {
    using text::TimelineText;
    CelAccess access;
    access.label = text::current_text(TimelineText::layer_frame_cell(layer + 1, frame + 1));
    // Frames are counted from 0 inside and from 1 in the text: start 2 and length 3 read as held
    // from 3 to 5. A held block says so whether it is drawn or empty.
    if (block.length >= 2) access.state = text::current_text(TimelineText::held_from_to(block.start + 1, block.start + block.length));
    else access.state = text::current_text(cel_drawn(session.document, layer, frame) ? text::TimelineTextKind::Drawn
                                                                      : text::TimelineTextKind::Empty);
    access.selected = layer == session.current_layer && frame == session.current_frame;
    return access;
}

// A block is a run of equal slot ids. With ids 5 5 5 7 and columns 1 up to 3, the walk goes back
// to 0 and on to 2, gives {0, 3}, and then jumps to frame 3, which ends the loop. An invalid layer
// gives an empty list.
std::vector<CelBlock> blocks_in_view(const core::Document& d, std::uint64_t layer, std::uint64_t first,
                                     std::uint64_t end) {
    std::vector<CelBlock> blocks;
    const std::uint64_t frames = d.frames.size();
    std::uint64_t f = first;
    while (f < end) {
        const auto id = slot_id(d, layer, f);
        if (!id) break;
        std::uint64_t start = f;
        while (start > 0 && slot_id(d, layer, start - 1) == id) --start;
        std::uint64_t last = f;
        while (last + 1 < frames && slot_id(d, layer, last + 1) == id) ++last;
        blocks.push_back({start, last - start + 1});
        f = last + 1;
    }
    return blocks;
}

bool cel_drawn(const core::Document& d, std::uint64_t layer, std::uint64_t frame) {
    const auto id = slot_id(d, layer, frame);
    // The slot may hold an id past the cel table, so the id is checked as well as the slot.
    if (!id || *id >= d.cels.size()) return false;
    return d.cels[*id].filled() > 0;
}

// Only the ends of a block stretch, while a drawn block can be moved from any of its frames. For a
// drawn block on frames 4 to 6, frames 4 and 6 do both and 5 only moves. A single empty frame does
// neither.
CellFlags cell_flags(bool locked, CelBlock block, std::uint64_t frame, bool drawn) {
    if (locked) return {};
    const bool first = frame == block.start;
    const bool last = frame == block.start + block.length - 1;
    if (first) return {drawn, drawn || block.length >= 2};
    // A one-frame block has already returned as first, so the length here is at least 2 and even
    // an empty block may stretch.
    if (last) return {drawn, true};
    return {drawn, false};
}

// The current row wins over the current column, and the column over the picked tint. The tint is
// added as a second fill on the current row, except on the current cel.
CellFills cell_fills(bool current_layer, bool current_frame, bool picked) {
    if (current_layer) {
        CellFills fills{current_frame ? current_cel_fill : current_row_fill, std::nullopt};
        if (picked && !current_frame) fills.second = picked_tint;
        return fills;
    }
    if (current_frame) return {current_column_fill, std::nullopt};
    if (picked) return {picked_tint, std::nullopt};
    return {};
}

// The anchor of a stretch is the block's opposite end, that of a move the pressed frame's offset.
// For a block on frames 4 to 6, the end edge gives 4, the start edge 6, and a move from frame 5
// gives 1. The end edge is tested first, so it wins where both zones overlap in a narrow one-frame
// block.
std::optional<BlockDragStart> block_drag_start(CellFlags flags, CelBlock block, std::uint64_t frame, float x,
                                               float x0, float x1) {
    const std::uint64_t last = block.start + block.length - 1;
    if (flags.stretchable && frame == last && x >= x1 - edge_zone) return BlockDragStart{block_stretch, end_edge, block.start};
    if (flags.stretchable && frame == block.start && x <= x0 + edge_zone) return BlockDragStart{block_stretch, start_edge, last};
    if (flags.movable) return BlockDragStart{block_move, end_edge, frame - block.start};
    return std::nullopt;
}

void grid_cells(ui::Painter& painter, core::Session& session, TimelineState& state, const GridLayout& layout) {
    const std::vector<std::uint64_t> picked = picked_frames(state, session);
    const VisibleRange rows = visible_rows(layout);
    const VisibleRange columns = visible_columns(layout);
    // An empty column range would make end - 1 in layer_row name a column outside the range, or
    // wrap around at 0.
    if (rows.empty() || columns.empty()) return;
    RowPass pass{painter, session, state, layout, picked, columns, cells_area(layout)};
    for (std::size_t r = rows.first; r < rows.end; ++r) {
        const TimelineRow& row = layout.rows[r];
        if (const auto* layer_row_of = std::get_if<LayerRow>(&row)) {
            // The layout carries its own layer numbers, so each is checked against the document
            // before layer_row indexes with it.
            if (layer_row_of->layer < session.document.layers.size()) layer_row(pass, r, layer_row_of->layer);
        } else {
            key_row_cells(painter, session, state, layout, r);
        }
    }
}

}  // namespace quillmere::app
