/*
 * Places, senses and drags the handles that move a drawing's mirror axes. Each frame
 * mirror_axis_handles computes the handle centres, turns the visible ones into ImGui areas and
 * passes their answers to mirror_axis_step, which starts, follows, cancels or commits the drag.
 * The drag lives in CanvasState::mirror_drag together with a snapshot of the axes and size it
 * began with. Until the release the new position exists only there, and shown_axis_position lets
 * the display follow it while the document stays as it was. Positions count half cells from the
 * left or top edge.
 */
#include "quillmere_app/canvas/mirror_handles.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/canvas.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

bool contains(Rect r, Point p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

std::optional<std::uint32_t> drawing_axis(const core::Document& d, std::uint8_t axis) {
    return axis == axis_left_right ? d.mirror_x : d.mirror_y;
}

ui::Cursor toolkit_cursor(HandleCursor c) {
    return c == HandleCursor::LeftRight ? ui::Cursor::ResizeHorizontal : ui::Cursor::ResizeVertical;
}

}  // namespace

// Both axes are compared, not just the dragged one, because the commit writes both back: a change
// to either during the drag would otherwise be overwritten.
bool mirror_drag_valid(const MirrorAxisDrag& drag, const core::Document& d) {
    return drag.axes_x == d.mirror_x && drag.axes_y == d.mirror_y && drag.columns == d.width &&
           drag.rows == d.height;
}

std::optional<std::uint32_t> shown_axis_position(const core::Document& d, const std::optional<MirrorAxisDrag>& drag,
                                                 std::uint8_t axis) {
    if (drag && drag->axis == axis && mirror_drag_valid(*drag, d)) return drag->current;
    return drawing_axis(d, axis);
}

// A position becomes a distance through the size of half a cell. A drawing 16 cells wide and shown
// 320 points wide has half cells of 10 points, so position 16 lies 160 points in, at the middle.
// The centre sits 9 points outside the drawing's edge.
std::array<std::optional<Point>, 2> mirror_handle_centres(const core::Session& session, const CanvasState& state,
                                                          Rect canvas, Rect doc) {
    const core::Document& d = session.document;
    std::array<std::optional<Point>, 2> out;
    for (std::uint8_t axis : {axis_left_right, axis_top_bottom}) {
        const std::optional<std::uint32_t> position = shown_axis_position(d, state.mirror_drag, axis);
        if (!position) continue;
        const Point c = axis == axis_left_right
                            ? Point{doc.min.x + static_cast<float>(*position) *
                                                    (doc.width() / (2.0f * static_cast<float>(d.width))),
                                    doc.min.y - 9.0f}
                            : Point{doc.min.x - 9.0f,
                                    doc.min.y + static_cast<float>(*position) *
                                                    (doc.height() / (2.0f * static_cast<float>(d.height)))};
        // A centre outside the canvas leaves its entry empty, so no handle is offered there.
        if (contains(canvas, c)) out[axis] = c;
    }
    return out;
}

// Runs in a fixed order: begin a drag from this frame's senses, drop it on Escape or a changed
// drawing, work out the position, then keep it or commit it. The document changes in the last step
// alone.
MirrorHandlesResult mirror_axis_step(const std::array<std::optional<AreaSense>, 2>& senses, const HandleFrame& frame,
                                     core::Session& session, CanvasState& state, Rect doc) {
    MirrorHandlesResult out;
    const core::Document& d = session.document;
    for (std::uint8_t axis : {axis_left_right, axis_top_bottom}) {
        // An axis without a handle this frame can start nothing, but a drag already running on it
        // still goes on below.
        if (!senses[axis]) continue;
        const AreaSense& sense = *senses[axis];
        const HandleCursor cursor = axis == axis_left_right ? HandleCursor::LeftRight : HandleCursor::UpDown;
        if (sense.hovered || sense.dragged) out.cursor = cursor;
        if (sense.hovered) out.hovered = axis;
        const std::optional<std::uint32_t> on = drawing_axis(d, axis);
        // The start and current positions are both the drawing's, so a press without movement
        // counts as no change. The axes and size are stored for mirror_drag_valid.
        if (sense.drag_started && frame.primary_down && on && frame.press_position)
            state.mirror_drag = MirrorAxisDrag{d.mirror_x, d.mirror_y, *on, *on, *frame.press_position,
                                               d.width, d.height, axis};
    }
    if (!state.mirror_drag) return out;
    MirrorAxisDrag& drag = *state.mirror_drag;
    if (frame.escape || !mirror_drag_valid(drag, d)) {
        state.mirror_drag.reset();
        return out;
    }
    // Without a pointer position the last one reached is kept, and a release then commits that.
    std::uint32_t position = drag.current;
    if (frame.position) {
        const bool across = drag.axis == axis_left_right;
        const std::uint32_t n = across ? d.width : d.height;
        // Travel is measured from the press and not from the last frame, so rounding errors do not
        // add up.
        const float moved = across ? frame.position->x - drag.press.x : frame.position->y - drag.press.y;
        const float half = (across ? doc.width() : doc.height()) / (2.0f * static_cast<float>(n));
        // With half cells of 10 points, a travel of 26 points is 2.6 and rounds to 3 steps, so a
        // start of 16 becomes 19.
        const std::int64_t steps = core::saturating_round<std::int64_t>(moved / half);
        // The range leaves out both outer edges: with 16 cells the axis stays within 1..31. The
        // sum is taken in 64 bits and saturates, so an extreme travel ends at a limit instead of
        // wrapping.
        position = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(core::saturating_add(std::int64_t{drag.start}, steps), 1, 2 * std::int64_t{n} - 1));
    }
    if (frame.primary_down) {
        drag.current = position;
        return out;
    }
    // Copied first, because drag refers into the optional that the next line empties.
    const MirrorAxisDrag ended = drag;
    state.mirror_drag.reset();
    // An axis brought back to where it started makes no edit.
    if (position == ended.start) return out;
    // The other axis goes back in with its value from the start of the drag, which the check above
    // has just found equal to the drawing's.
    if (ended.axis == axis_left_right) core::set_mirror_axes(session, position, ended.axes_y);
    else core::set_mirror_axes(session, ended.axes_x, position);
    return out;
}

std::uint8_t mirror_axis_handles(ui::Tick& frame, core::Session& session, CanvasState& state, Rect canvas,
                                 Rect doc) {
    const auto centres = mirror_handle_centres(session, state, canvas, doc);
    std::array<std::optional<AreaSense>, 2> senses;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Rect clip{{list->GetClipRectMin().x, list->GetClipRectMin().y},
                    {list->GetClipRectMax().x, list->GetClipRectMax().y}};
    const std::string tooltip = text::current_text(text::TextIdKind::DragToMoveAxis);
    ImGui::PushID("canvas");
    for (std::uint8_t axis : {axis_left_right, axis_top_bottom}) {
        if (!centres[axis]) continue;
        const Point c = *centres[axis];
        // The handle is a square of 10 points, cut to the window's clip rectangle so that a hidden
        // part does not react to the pointer.
        const Rect square{{std::max(c.x - 5, clip.min.x), std::max(c.y - 5, clip.min.y)},
                          {std::min(c.x + 5, clip.max.x), std::min(c.y + 5, clip.max.y)}};
        // Negating the comparison skips empty and inverted squares, and also those with a NaN
        // edge.
        if (!(square.max.x > square.min.x) || !(square.max.y > square.min.y)) continue;
        const std::string label = text::current_text(axis == axis_left_right ? text::TextIdKind::MirrorAxisLeftRight
                                                                  : text::TextIdKind::MirrorAxisTopBottom);
        senses[axis] = handle_area(label.c_str(), square);
        // The text is passed as an argument and not as the format, so a percent sign in it is
        // shown as it is.
        if (senses[axis]->hovered) ImGui::SetTooltip("%s", tooltip.c_str());
    }
    ImGui::PopID();
    // Called even when neither handle was offered, since a running drag must still see the release
    // or Escape.
    const MirrorHandlesResult result = mirror_axis_step(senses, handle_frame(frame), session, state, doc);
    // Left alone when no handle is hovered or dragged, so a cursor set elsewhere in the frame
    // stays.
    if (result.cursor) frame.output.cursor = toolkit_cursor(*result.cursor);
    return result.hovered;
}

}  // namespace quillmere::app
