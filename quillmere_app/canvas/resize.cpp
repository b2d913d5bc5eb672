/*
 * Lays up to eight drag handles around the document and turns a drag on one of them into a new
 * canvas size. In each pass the visible handle areas are computed, ImGui reports how the pointer
 * touches them, and a step free of ImGui calls advances the drag kept in the canvas state. While
 * the button is held just the size preview changes; the document is resized once, on release.
 * Handle numbers index the rule table, the areas and the senses alike, so their order must agree.
 */
#include "quillmere_app/canvas/resize.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/canvas.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;
using K = text::TextIdKind;

// All four edges count as inside.
bool contains(Rect r, Point p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

// An intersection of rectangles that do not meet has no positive width or height, and this rejects
// it.
bool has_area(Rect r) { return r.max.x > r.min.x && r.max.y > r.min.y; }

// Works in 64 bits so that neither the product nor the sum can overflow before the clamp. With 80
// columns and a factor of -1, a move of -5 gives 85; a factor of 0 ignores the move.
std::uint32_t proposed(std::uint32_t now, std::int8_t factor, std::int32_t moved) {
    const std::int64_t size = std::int64_t{now} + std::int64_t{factor} * moved;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(size, 1, core::max_canvas_side));
}

ui::Cursor toolkit_cursor(HandleCursor c) {
    switch (c) {
    case HandleCursor::LeftRight: return ui::Cursor::ResizeHorizontal;
    case HandleCursor::UpDown: return ui::Cursor::ResizeVertical;
    // GLFW 3.3 has no diagonal resize shapes.
    case HandleCursor::DiagonalDown:
    case HandleCursor::DiagonalUp: return ui::Cursor::Crosshair;
    }
    // Follows a switch that covers the named cursors, so it serves a value outside them.
    return ui::Cursor::Crosshair;
}

}  // namespace

// The order is the handle number: four edges, then four corners, as the area computation fills
// them. A factor of -1 makes the canvas grow when the pointer moves left or up, and it is paired
// with anchor 2 on that axis; the other factors go with anchor 0.
const std::array<ResizeHandleRule, resize_handle_count> resize_handle_rules{{
    {K::ResizeHandleLeft, -1, 0, 2, 0, HandleCursor::LeftRight},
    {K::ResizeHandleRight, 1, 0, 0, 0, HandleCursor::LeftRight},
    {K::ResizeHandleTop, 0, -1, 0, 2, HandleCursor::UpDown},
    {K::ResizeHandleBottom, 0, 1, 0, 0, HandleCursor::UpDown},
    {K::ResizeHandleTopLeft, -1, -1, 2, 2, HandleCursor::DiagonalDown},
    {K::ResizeHandleTopRight, 1, -1, 0, 2, HandleCursor::DiagonalUp},
    {K::ResizeHandleBottomLeft, -1, 1, 2, 0, HandleCursor::DiagonalUp},
    {K::ResizeHandleBottomRight, 1, 1, 0, 0, HandleCursor::DiagonalDown},
}};

// Strips are 10 pixels thick and start 4 pixels outside the document. Corner squares are 10 pixels
// wide around a point 9 pixels out on both axes. With the document's corner at (100, 50), the left
// strip spans x from 86 to 96 and the top left square spans 86 to 96 by 36 to 46, so the two do
// not overlap.
std::array<std::optional<Rect>, resize_handle_count> resize_handle_areas(Rect canvas, Rect doc) {
    const float x0 = doc.min.x, y0 = doc.min.y, x1 = doc.max.x, y1 = doc.max.y;
    const std::array<Rect, 4> strips{Rect{{x0 - 14, y0}, {x0 - 4, y1}}, Rect{{x1 + 4, y0}, {x1 + 14, y1}},
                                     Rect{{x0, y0 - 14}, {x1, y0 - 4}}, Rect{{x0, y1 + 4}, {x1, y1 + 14}}};
    const std::array<Point, 4> corners{Point{x0 - 9, y0 - 9}, Point{x1 + 9, y0 - 9}, Point{x0 - 9, y1 + 9},
                                       Point{x1 + 9, y1 + 9}};
    std::array<std::optional<Rect>, resize_handle_count> areas;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        // A strip that is partly out of view keeps its visible part as the handle.
        const Rect r = intersect(strips[i], canvas);
        if (has_area(r)) areas[i] = r;
    }
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point c = corners[i];
        // A corner is stricter than a strip: once its centre leaves the canvas, the handle is gone
        // even if some of the square would still show.
        if (!contains(canvas, c)) continue;
        const Rect r = intersect(Rect{{c.x - 5, c.y - 5}, {c.x + 5, c.y + 5}}, canvas);
        // Corners take the numbers after the four strips, so the top left one is 4.
        if (has_area(r)) areas[4 + i] = r;
    }
    return areas;
}

// Advances or finishes the drag in progress. It returns true when a release asked the Session for
// a different size, and false for previews, cancelled drags and unchanged sizes.
bool drag_canvas_edge(const HandleFrame& frame, core::Session& session, CanvasState& state, Rect doc,
                      bool released) {
    CanvasResizeDrag& drag = state.resize_drag;
    if (drag.state == ResizeDragState::None) return false;
    const ResizeHandleRule& rule = resize_handle_rules[drag.handle];
    // Once cancelled, a drag stays cancelled until its release, even though Escape is seen in a
    // single pass.
    const bool cancel = frame.escape || drag.state == ResizeDragState::Cancelled;
    const core::Document& document = session.document;
    std::uint32_t width = document.width;
    std::uint32_t height = document.height;
    if (frame.position) {
        // The document keeps its size during the drag, so the move is measured from the press in
        // whole cells and not added up pass by pass. At 800 pixels for 80 columns a cell is 10
        // wide; a move of 26 pixels rounds to 3, giving 83 on the right handle and 77 on the left.
        const float cw = doc.width() / static_cast<float>(document.width);
        const float ch = doc.height() / static_cast<float>(document.height);
        const auto dx = core::saturating_round<std::int32_t>((frame.position->x - drag.press.x) / cw);
        const auto dy = core::saturating_round<std::int32_t>((frame.position->y - drag.press.y) / ch);
        width = proposed(document.width, rule.width_factor, dx);
        height = proposed(document.height, rule.height_factor, dy);
    } else if (state.size_preview) {
        // Without a pointer position the last preview stands, so a release at that moment still
        // uses the size last shown.
        width = state.size_preview->width;
        height = state.size_preview->height;
    }
    if (released) {
        // The drag is cleared before the early return below, so every release leaves the state
        // idle. The cancel flag, the rule and the sizes were taken beforehand and survive this.
        drag = CanvasResizeDrag{};
        state.size_preview.reset();
        if (cancel || (width == document.width && height == document.height)) return false;
        const auto resized = core::resize_canvas(session, width, height, rule.anchor_x, rule.anchor_y);
        // The edit count is read after the resize, so the stored crop carries the count that the
        // resize left behind.
        if (resized) state.crop = CanvasCrop{*resized, session.edit_count};
        return true;
    }
    drag.state = cancel ? ResizeDragState::Cancelled : ResizeDragState::Dragging;
    // Cancelling removes the preview at once, while the drag itself remains until the button is
    // let go.
    if (cancel) state.size_preview.reset();
    else
        state.size_preview = CanvasSizePreview{width, height, rule.anchor_x, rule.anchor_y,
                                               document.cell_shape};
    return false;
}

// Goes through the handles that exist in this pass. Where several report the pointer, the later
// one sets the cursor and the hovered number.
ResizeHandlesResult canvas_resize_step(const std::array<std::optional<AreaSense>, resize_handle_count>& senses,
                                       const HandleFrame& frame, core::Session& session, CanvasState& state,
                                       Rect doc) {
    ResizeHandlesResult out;
    for (std::uint8_t i = 0; i < resize_handle_count; ++i) {
        if (!senses[i]) continue;
        const AreaSense& sense = *senses[i];
        if (sense.hovered || sense.dragged) out.cursor = resize_handle_rules[i].cursor;
        if (sense.hovered) out.hovered = i;
        // The drag is measured from the press position, not from where the pointer is when the
        // pass runs. The block below then handles the new drag in the same pass.
        if (sense.drag_started && frame.primary_down && frame.press_position)
            state.resize_drag = CanvasResizeDrag{*frame.press_position, i, ResizeDragState::Dragging};
        if (state.resize_drag.state != ResizeDragState::None && state.resize_drag.handle == i) {
            // Losing the active item is not enough to resize; a release of the primary button must
            // be among the pass's events too.
            const bool released = sense.drag_stopped && frame.primary_released;
            out.repaint = drag_canvas_edge(frame, session, state, doc, released) || out.repaint;
        }
    }
    // A drag whose handle vanished or missed its release ends without a resize.
    if (state.resize_drag.state != ResizeDragState::None && !frame.primary_down) {
        // Marking it cancelled first makes the call below clear the drag and preview without
        // touching the document. After a normal release the state is already idle and this is
        // skipped.
        state.resize_drag.state = ResizeDragState::Cancelled;
        out.repaint = drag_canvas_edge(frame, session, state, doc, true) || out.repaint;
    }
    return out;
}

std::string canvas_size_text(std::uint32_t width, std::uint32_t height) {
    std::string out;
    text::fmt_text_id(out, text::TextId::size_pair(width, height));
    return out;
}

// Needs an area with positive sides, since ImGui does not accept an invisible button of zero size;
// the area computation drops such rectangles.
AreaSense handle_area(const char* id, Rect area) {
    ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.min.y));
    ImGui::InvisibleButton(id, ImVec2(area.width(), area.height()),
                           static_cast<int>(ImGuiButtonFlags_MouseButtonLeft) | ImGuiButtonFlags_AllowItemOverlap);
    // Handles laid out later (the mirror axes' over the top strip) take the
    // pointer from this one; the item hovered last frame keeps it.
    ImGui::SetItemAllowOverlap();
    ui::report_widget(id, ImGui::IsItemActive() ? "dragging" : "idle");
    const ImGuiContext& g = *GImGui;
    const ImGuiID self = g.LastItemData.ID;
    // If another item was hovered in the previous frame, this one does not report hovering, which
    // lets an overlapping handle keep the pointer.
    const bool hovered =
        ImGui::IsItemHovered() && (g.HoveredIdPreviousFrame == 0 || g.HoveredIdPreviousFrame == self);
    // The drag starts with the press itself, with no distance to cover first.
    return AreaSense{hovered, ImGui::IsItemActivated(), ImGui::IsItemActive(), ImGui::IsItemDeactivated()};
}

HandleFrame handle_frame(const ui::Tick& frame) {
    HandleFrame out;
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsMousePosValid()) out.position = Point{io.MousePos.x, io.MousePos.y};
    if (ImGui::IsMousePosValid(&io.MouseClickedPos[0]))
        out.press_position = Point{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
    out.primary_down = frame.input.buttons_down[ui::primary_button];
    // A release is noted even if the button went down again later in the same pass, which the
    // button's final state alone would not show.
    for (const ui::PointerEvent& event : frame.input.pointer_events) {
        const auto* b = std::get_if<ui::ButtonEvent>(&event);
        if (b && b->button == ui::primary_button && !b->pressed) out.primary_released = true;
    }
    out.escape = frame.has_key_press(ui::Key::Escape);
    return out;
}

// The entry point for one pass. It returns the hovered handle's number, or nothing.
std::optional<std::uint8_t> canvas_resize_handles(ui::Tick& frame, core::Session& session, CanvasState& state,
                                                  Rect canvas, Rect doc) {
    const auto areas = resize_handle_areas(canvas, doc);
    std::array<std::optional<AreaSense>, resize_handle_count> senses;
    ImGui::PushID("canvas");
    for (std::size_t i = 0; i < resize_handle_count; ++i) {
        if (!areas[i]) continue;
        const text::UiText label = text::current_text(resize_handle_rules[i].label);
        // The label doubles as the ImGui ID within the pushed scope, so the eight labels must
        // differ from one another. The copy supplies the terminated string ImGui expects.
        const std::string id(label.view());
        senses[i] = handle_area(id.c_str(), *areas[i]);
    }
    ImGui::PopID();
    const HandleFrame input = handle_frame(frame);
    // Runs after all handles are laid out, so a resize cannot shift the areas halfway through the
    // loop.
    const ResizeHandlesResult result = canvas_resize_step(senses, input, session, state, doc);
    if (result.cursor) frame.output.cursor = toolkit_cursor(*result.cursor);
    if (result.repaint) frame.repaint_after(0);
    return result.hovered;
}

}  // namespace quillmere::app
