/*
 * Runs the drawing area for one pass, from raw pointer input to the painted picture. show_canvas
 * reads the toolkit into a CanvasInput, hands it to canvas_pass, then lays the resize and mirror
 * handles over the area and paints overlays. canvas_pass settles pan and zoom first, because the
 * drawing's rectangle, the hovered cell and every tool position derive from them. CanvasState
 * carries pan, zoom, hover, keyboard cursor and running drags from one pass to the next. Pointer
 * input is offered in a fixed order: panning, selection handles, the reference, and last the
 * tools.
 */
#include "quillmere_app/canvas/canvas.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmere_app/canvas/mirror_handles.hpp"
#include "quillmere_app/canvas/selection_handles.hpp"
#include "quillmere_app/canvas/canvas_overlay/canvas_overlay.hpp"
#include "quillmere_app/canvas/canvas_overlay/backdrop.hpp"
#include "quillmere_app/canvas/resize.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

using core::CellPos;
using ui::Point;
using ui::Rect;

// Looks at the events of this pass, not at whether the button is down now, so a press and a
// release inside one pass are both found.
bool has_button_event(const CanvasInput& input, std::uint8_t button, bool pressed) {
    return std::any_of(input.events.begin(), input.events.end(), [&](const ui::PointerEvent& event) {
        const auto* b = std::get_if<ui::ButtonEvent>(&event);
        return b && b->button == button && b->pressed == pressed;
    });
}

bool has_any_press(const CanvasInput& input) {
    return std::any_of(input.events.begin(), input.events.end(), [](const ui::PointerEvent& event) {
        const auto* b = std::get_if<ui::ButtonEvent>(&event);
        return b && b->pressed;
    });
}

bool inside(Point p, Rect r) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

bool typing_text(const core::Session& session) {
    return session.tool == core::Tool::Text && session.typing.active != 0;
}

// The drawing fitted into the visible part of the canvas, centred there.
void fit_view(CanvasState& state, Rect canvas, std::uint32_t width, std::uint32_t height, float ppp) {
    // The bounds narrow the free part of the canvas. If less than min_visible_width would remain
    // between them, they are ignored and the whole width is used.
    float left = canvas.min.x;
    float right = canvas.max.x;
    if (state.left_bound) left = std::max(*state.left_bound, left);
    if (state.right_bound) right = std::min(*state.right_bound, right);
    if (right - left < min_visible_width) {
        left = canvas.min.x;
        right = canvas.max.x;
    }
    // Leaves 14 points free on each side, and ppp turns points into screen pixels, the unit of
    // zoom. With 828 by 628 free points at ppp 1, a 320 by 200 drawing gives min(2.5, 3) = 2.5,
    // which becomes zoom 2.
    const float fit = std::min((right - left - 28.0f) * ppp / static_cast<float>(width),
                               (canvas.height() - 28.0f) * ppp / static_cast<float>(height));
    // Whole zooms from 1 up. Below 1 there are just two choices, so a drawing that would need less
    // than 0.25 still gets 0.25 and overflows the canvas.
    if (fit >= 1.0f) state.zoom = std::min(std::floor(fit), max_zoom);
    else state.zoom = fit >= 0.5f ? 0.5f : 0.25f;
    // Pan is measured from the canvas centre, so the centre of the free part has to be expressed
    // relative to it.
    state.pan = {(left + right) / 2.0f - canvas.centre().x, 0.0f};
    state.fit_request = false;
}

void clamp_pan(CanvasState& state, Rect canvas, std::uint32_t width, std::uint32_t height, float ppp) {
    const float k = state.zoom / ppp;
    // Pan shifts the drawing's centre, so half of both widths together is where the drawing would
    // just leave the canvas; subtracting pan_margin keeps that many points in view. A drawing 400
    // points wide in an 800 point canvas may move 600 - pan_margin either way. The lower limit of
    // 0 keeps the clamp's range from turning inside out.
    const float lx = std::max(0.0f, (k * static_cast<float>(width) + canvas.width()) / 2.0f - pan_margin);
    const float ly = std::max(0.0f, (k * static_cast<float>(height) + canvas.height()) / 2.0f - pan_margin);
    state.pan.x = std::clamp(state.pan.x, -lx, lx);
    state.pan.y = std::clamp(state.pan.y, -ly, ly);
}

// Both the conversion and the sum saturate, so a huge wheel value cannot overflow the step count.
std::int64_t add_steps(std::int64_t steps, float t) {
    return core::saturating_add(steps, core::saturating_cast<std::int64_t>(t));
}

// The keyboard cursor's part of a pass (before the pointer reaches the tools).
void keyboard_cursor_step(const CanvasInput& input, core::Session& session, CanvasState& state) {
    // The order matters: a pointer press first ends the stroke a key holds, which clears held, and
    // only then can the pointer switch the cursor off in the same pass.
    KeyCursor& cursor = state.cursor;
    const bool press_seen = has_any_press(input);
    if (press_seen && input.hovered) {
        // The stroke ends at the keyboard cursor's cell, not under the pointer, since that is
        // where it was being drawn.
        if (cursor.held != no_key_button && cursor.active) core::tool_release(session, cursor.held, cursor.x, cursor.y);
        cursor.held = no_key_button;
    }
    // The stroke may have ended by another way; a held button left behind would keep the pointer
    // locked out in canvas_pass.
    if (cursor.held != no_key_button && !running_stroke(session)) cursor.held = no_key_button;
    const bool moved = input.pointer_delta.x != 0.0f || input.pointer_delta.y != 0.0f;
    // Pointer movement hides the keyboard cursor, but not while a key still holds a stroke.
    if (input.hovered && (press_seen || moved) && cursor.held == no_key_button) cursor.active = 0;
    // While text is typed the cursor follows the insertion place. That place is relative to the
    // layer, so the layer's offset is added to get a cell of the drawing.
    if (typing_text(session)) {
        const core::CellOffset offset = core::layer_offset(session);
        cursor.active = 1;
        cursor.x = core::saturating_add(session.typing.column, offset.dx);
        cursor.y = core::saturating_add(session.typing.row, offset.dy);
    }
    // An active cursor replaces the pointer's hover cell set earlier in the pass. It is clamped to
    // the drawing: width 80 allows columns 0 to 79, and a width of 0 gives column 0.
    if (cursor.active) {
        const auto last = [](std::uint32_t n) { return static_cast<std::int32_t>(n == 0 ? 0 : n - 1); };
        cursor.x = std::clamp(cursor.x, 0, last(session.document.width));
        cursor.y = std::clamp(cursor.y, 0, last(session.document.height));
        state.hover = CellPos{cursor.x, cursor.y};
    }
}

ReferencePointer reference_pointer(const CanvasInput& input) {
    ReferencePointer p;
    p.drag_started = input.drag_started;
    p.primary_down = input.down[ui::primary_button];
    p.primary_pressed = has_button_event(input, ui::primary_button, true);
    p.primary_released = has_button_event(input, ui::primary_button, false);
    // The position of a running drag goes before the plain hover position.
    p.position = input.interact_pos ? input.interact_pos : input.hover_pos;
    return p;
}

// A cell shape being previewed by a resize is passed along, so the reference is placed and
// hit-tested with the shape on show.
std::uint8_t reference_shape(const core::Session& session, const CanvasState& state) {
    std::optional<std::uint8_t> preview;
    if (state.size_preview) preview = state.size_preview->cell_shape;
    return reference_cell_shape(session, preview);
}

HandlePointer handle_pointer(const CanvasInput& input, std::optional<Point> position) {
    HandlePointer p;
    p.position = position;
    p.primary_pressed = has_button_event(input, ui::primary_button, true);
    p.primary_down = input.down[ui::primary_button];
    p.over_canvas = input.hovered;
    p.shift = input.modifiers.shift;
    p.alt = input.modifiers.alt;
    // Filled from command, not ctrl; show_canvas sets both from the same key.
    p.ctrl = input.modifiers.command;
    return p;
}

ui::Cursor box_cursor(BoxCursor c) {
    switch (c) {
    case BoxCursor::Hidden: return ui::Cursor::Hidden;
    case BoxCursor::LeftRight: return ui::Cursor::ResizeHorizontal;
    case BoxCursor::UpDown: return ui::Cursor::ResizeVertical;
    // GLFW 3.3 has no diagonal resize shapes.
    case BoxCursor::DiagonalDown:
    case BoxCursor::DiagonalUp: return ui::Cursor::Crosshair;
    }
    // Reached only by a value outside the named cases.
    return ui::Cursor::Crosshair;
}

void write_modifiers(core::Session& session, const ui::Modifiers& modifiers) {
    session.square_modifier = modifiers.shift;
    session.line_modifier = modifiers.shift;
    // Shift is bit 1 and Alt is bit 2, so none, Shift, Alt and both give 0, 1, 2 and 3. The cast
    // relies on SelectCombine using these numbers.
    const auto combine = static_cast<std::uint8_t>((modifiers.shift ? 1 : 0) | (modifiers.alt ? 2 : 0));
    session.select_combine = static_cast<core::SelectCombine>(combine);
}

}  // namespace

// The result is not clamped, so a point outside the drawing gives a cell outside it. Flooring
// matters at the left and top: 0.2 cells before the edge is cell -1, where truncation would give
// 0. With the edge at 100 and cells 8 wide, x = 117 gives column 2.
CellPos cell_at(Point point, Rect document, std::uint32_t columns, std::uint32_t rows) {
    const float cw = document.width() / static_cast<float>(columns);
    const float ch = document.height() / static_cast<float>(rows);
    return CellPos{core::saturating_cast<std::int32_t>(std::floor((point.x - document.min.x) / cw)),
                   core::saturating_cast<std::int32_t>(std::floor((point.y - document.min.y) / ch))};
}

Rect document_rect_for(Rect canvas, Point pan, float zoom, float ppp, std::uint32_t width, std::uint32_t height) {
    const Point size{zoom / ppp * static_cast<float>(width), zoom / ppp * static_cast<float>(height)};
    Point origin = canvas.centre() + pan - size * 0.5f;
    // The corner is snapped to a whole screen pixel, so the drawing does not sit between pixels
    // while panning. At ppp 2, 10.3 points is 20.6 pixels, rounded to 21, which is 10.5 points.
    origin = {std::round(origin.x * ppp) / ppp, std::round(origin.y * ppp) / ppp};
    return Rect{origin, origin + size};
}

// Returns true when the pass panned, which canvas_pass uses to keep the same drag away from the
// tools. A wheel turn changes the zoom but does not count as panning.
bool canvas_zoom_pan(const CanvasInput& input, const core::Session& session, CanvasState& state, Rect canvas,
                     std::uint32_t width, std::uint32_t height, float ppp) {
    if (input.hovered && input.hover_pos) {
        std::int64_t steps = 0;
        // Scrolling smaller than one step is kept in state between passes, so slow scrolling still
        // adds up to a step.
        float a = state.wheel_remainder;
        for (const ui::PointerEvent& event : input.events) {
            const auto* wheel = std::get_if<ui::WheelEvent>(&event);
            if (!wheel) continue;
            float d = wheel->dy;
            // A NaN or infinite value would spoil the stored remainder.
            if (!std::isfinite(d) || d == 0.0f) continue;
            if (wheel->unit != ui::WheelUnit::Points) {
                // A whole line or page is one step; its fraction counts in points.
                const float t = std::trunc(d);
                steps = add_steps(steps, t);
                // Two line events of 1.5 give one step each at once, and their two halves fill a
                // third step through the remainder.
                d = (d - t) * wheel_step_points;
            }
            a += d;
            // Truncation works alike in both directions and leaves a remainder smaller than one
            // step with the sign of the scroll.
            const float q = std::trunc(a / wheel_step_points);
            steps = add_steps(steps, q);
            a -= q * wheel_step_points;
            if (!std::isfinite(a)) a = 0.0f;
            state.wheel_remainder = a;
        }
        if (steps != 0) {
            const float z0 = state.zoom;
            float z = z0;
            // Negating after adding 1 avoids overflow for the lowest 64-bit value; -3 becomes 2 +
            // 1 = 3.
            const std::uint64_t count = steps > 0 ? static_cast<std::uint64_t>(steps)
                                                  : static_cast<std::uint64_t>(-(steps + 1)) + 1;
            for (std::uint64_t k = 0; k < count; ++k) {
                const float next = steps > 0 ? zoom_in_step(snap_zoom(z)) : zoom_out_step(snap_zoom(z));
                // Stops at the end of the zoom range, without which a saturated count would spin
                // for an enormous number of rounds.
                if (next == z) break;
                z = next;
            }
            const float z1 = snap_zoom(z);
            const Point c = canvas.centre();
            const Point p = *input.hover_pos;
            // Keeps the spot of the drawing under the pointer in place. With the pointer 100 right
            // of the centre, pan 20 and zoom going from 1 to 2, pan becomes 100 - 80 * 2 = -60:
            // the drawing's centre was 80 left of the pointer and is now 160. The clamp below can
            // still shift it.
            state.pan = (p - c) - ((p - c) - state.pan) * (z1 / z0);
            state.zoom = z1;
        }
    }
    bool panned = false;
    if (input.dragged) {
        // While text is being typed, Space belongs to the text and must not start a pan.
        const bool space = input.space_down && !typing_text(session);
        if (input.down[ui::middle_button] || (space && input.down[ui::primary_button])) {
            state.pan = state.pan + input.pointer_delta;
            panned = true;
        }
    }
    // Done on each call, even without input, because a fit, a zoom step or a resized canvas can
    // also leave pan out of range.
    clamp_pan(state, canvas, width, height, ppp);
    return panned;
}

// Zooms about the canvas centre: pan is the drawing's offset from there, so it grows by the same
// ratio. A step from 2 to 4 turns a pan of 30 into 60. Pan is not clamped here; the next
// canvas_zoom_pan does that.
void step_zoom(CanvasState& state, bool in) {
    const float old = state.zoom;
    const float next = in ? zoom_in_step(old) : zoom_out_step(old);
    state.pan = state.pan * (next / old);
    state.zoom = next;
}

// Serves the running stroke before looking for new presses, so one pass can end a stroke and begin
// the next.
void stroke_road(const CanvasInput& input, core::Session& session, CanvasState& state, CellPos c, Point pointer) {
    if (const core::ToolStroke* stroke = running_stroke(session)) {
        const std::uint8_t b = stroke->button;
        // A new press of the stroke's own button ends it without a release.
        if (has_button_event(input, b, true)) core::end_interaction(session);
        else if (b < input.down.size() && input.down[b]) core::tool_drag(session, c.x, c.y);
        else core::tool_release(session, b, c.x, c.y);
    }
    for (std::uint8_t b : {ui::primary_button, ui::secondary_button}) {
        const bool pressed = has_button_event(input, b, true);
        // With the select tool a secondary press asks for the menu at the pointer and starts no
        // stroke. The return also skips the press handling below.
        if (b == ui::secondary_button && input.hovered && session.tool == core::Tool::Select &&
            !running_stroke(session) && pressed) {
            state.selection_menu_request = pointer;
            return;
        }
        // The button must still be down at the end of the pass; the stroke then goes on through
        // the running-stroke branch in later passes.
        if (input.drag_started && input.down[b] && pressed) {
            core::tool_press(session, b, c.x, c.y);
            continue;
        }
        if (input.hovered && pressed && has_button_event(input, b, false)) {
            // A click that began and ended within one pass.
            core::tool_press(session, b, c.x, c.y);
            core::tool_release(session, b, c.x, c.y);
        }
    }
}

CanvasOutcome canvas_pass(const CanvasInput& input, core::Session& session, CanvasState& state, CanvasView& view,
                          const FramePass& pass, bool input_allowed) {
    CanvasOutcome out;
    FramePass frame_pass = pass;
    // Textures are prepared with the zoom from before this pass's wheel input; the check on the
    // texture options further down catches a change.
    frame_pass.zoom = state.zoom;
    if (state.size_preview) frame_pass.preview_square = state.size_preview->cell_shape == core::cell_shape_square;
    const auto size = frame_textures(view.frame, view.onion, frame_pass, session);
    // Without a frame there is no size to place anything by. The outcome's rects stay empty, which
    // makes show_canvas put up its label instead.
    if (!size) {
        state.hover.reset();
        stop_reference_drag(session, view.reference);
        return out;
    }
    const auto [w, h] = *size;
    const Rect canvas = input.area;
    state.canvas_rect = canvas;

    ViewHold& hold = view.hold;
    if (hold.armed) {
        // Keeps the drawing still on screen while the canvas area itself moves or resizes: centre
        // plus pan stays equal to the old sum. If the centre goes from 400 to 500 with an old pan
        // of 0, pan becomes -100.
        state.pan = hold.old_pan - (canvas.centre() - hold.old_centre);
        if (hold.passes_left > 0) --hold.passes_left;
        // Checked after the pan is set, so the last pass of the hold still applies it.
        if (hold.passes_left == 0) hold.armed = false;
    }
    const float ppp = input.pixels_per_point;
    // On the very first frame the fit waits: the area's size is not final.
    if (state.fit_request && input.frames_done != 0) fit_view(state, canvas, w, h, ppp);

    out.panned = canvas_zoom_pan(input, session, state, canvas, w, h, ppp);

    const TextureSlot& slot = view.frame.canvas;
    // The zoom may have changed since the texture was made ready, and its options depend on the
    // zoom. Another pass lets frame_textures run with the new one.
    if (slot.texture && slot.key && slot.options != frame_texture_options(slot.key->divisor, state.zoom))
        out.repaint = true;
    // A finished frame goes up over the next passes.
    if (view.frame.band_upload) out.repaint = true;

    // Must come after the hold, the fit and the wheel, because everything below converts positions
    // with this rectangle.
    const Rect doc = document_rect_for(canvas, state.pan, state.zoom, ppp, w, h);
    state.document_rect = doc;
    state.pixels_per_point = ppp;
    const std::uint32_t columns = session.document.width;
    const std::uint32_t rows = session.document.height;

    state.hover.reset();
    if (input.hovered && input.hover_pos) state.hover = cell_at(*input.hover_pos, doc, columns, rows);

    keyboard_cursor_step(input, session, state);

    bool allowed = input_allowed;
    // A pointer over the bar does not reach the canvas, except during a stroke, which may pass
    // beneath the bar without breaking off.
    if (!running_stroke(session) && state.bar.shown && input.hover_pos && inside(*input.hover_pos, state.bar.rect)) {
        state.hover.reset();
        allowed = false;
    }
    out.input_allowed = allowed;

    const std::optional<Point> pointer = input.interact_pos ? input.interact_pos : input.hover_pos;
    // Drags of the reference and of the selection handles are dropped here, so that they do not
    // resume from an old position once input is allowed again.
    if (!allowed || out.panned) {
        stop_reference_drag(session, view.reference);
        state.handle_drag = HandleDrag{};
    } else {
        // The first taker wins: the selection handles, then the reference, then the tools. The
        // modifiers are written just for the tools' turn.
        const bool handles_took = drag_selection_handles(handle_pointer(input, pointer), session, state, doc);
        if (!handles_took &&
            !drag_reference(reference_pointer(input), session, view.reference, doc, reference_shape(session, state))) {
            write_modifiers(session, input.modifiers);
            // A stroke the keyboard cursor holds is not disturbed by the pointer.
            if (state.cursor.held == no_key_button && pointer) {
                const float cw = doc.width() / static_cast<float>(columns);
                const float ch = doc.height() / static_cast<float>(rows);
                // Here the position is in fractions of a cell, unlike the whole cells given to the
                // tools.
                session.pointer =
                    core::PointerPosition{(pointer->x - doc.min.x) / cw, (pointer->y - doc.min.y) / ch};
                stroke_road(input, session, state, cell_at(*pointer, doc, columns, rows), *pointer);
            }
        }
    }

    // The cursor follows the same priority as the input above, so it shows what a press would
    // grab.
    if (input.hovered) {
        if (out.panned) out.cursor = ui::Cursor::Move;
        else if (!allowed) out.cursor = ui::Cursor::Crosshair;
        else if (const auto box = selection_handle_cursor(session, state, doc, pointer)) out.cursor = box_cursor(*box);
        else if (const auto c = reference_cursor(session, view.reference, doc, reference_shape(session, state), pointer))
            // GLFW 3.3 has no diagonal resize shapes: a corner shows the crosshair.
            out.cursor = *c == ReferenceCursor::Move ? ui::Cursor::Move : ui::Cursor::Crosshair;
        else out.cursor = ui::Cursor::Crosshair;
    }
    out.rects = CanvasRects{canvas, doc};
    return out;
}

void paint_canvas_resize_handles(ui::Painter& painter, const CanvasState& state, Rect canvas, Rect document,
                                 std::optional<std::uint8_t> hovered, std::optional<Point> pointer) {
    std::optional<std::uint8_t> dragged;
    if (state.resize_drag.state != ResizeDragState::None) dragged = state.resize_drag.handle;
    const float x0 = document.min.x, y0 = document.min.y, x1 = document.max.x, y1 = document.max.y;
    const float mx = (x0 + x1) / 2.0f, my = (y0 + y1) / 2.0f;
    // The index is the handle's number, compared with hovered and dragged: left, right, top,
    // bottom, then the corners top left, top right, bottom left and bottom right. Changing the
    // order would light the wrong square. Centres lie 9 points out and squares reach 5, leaving a
    // gap of 4.
    const std::array<Point, 8> centres{Point{x0 - 9, my}, Point{x1 + 9, my},     Point{mx, y0 - 9},
                                       Point{mx, y1 + 9}, Point{x0 - 9, y0 - 9}, Point{x1 + 9, y0 - 9},
                                       Point{x0 - 9, y1 + 9}, Point{x1 + 9, y1 + 9}};
    for (std::uint8_t i = 0; i < centres.size(); ++i) {
        const Point c = centres[i];
        // A handle is dropped once its centre leaves the canvas, even if part of its square would
        // still show.
        if (!inside(c, canvas)) continue;
        const Rect square{{c.x - 5, c.y - 5}, {c.x + 5, c.y + 5}};
        painter.rect(square, 2.0f, WIDGET_FILL, std::nullopt);
        const bool lit = hovered == i || dragged == i;
        // A border of one point inside the square's edge.
        painter.rect({{square.min.x + 0.5f, square.min.y + 0.5f}, {square.max.x - 0.5f, square.max.y - 0.5f}}, 1.5f,
                     std::nullopt,
                     ui::Stroke{1.0f, lit ? ACCENT : BORDER});
    }
    // The size label appears only during a resize drag with a known pointer.
    if (!state.size_preview || !dragged || !pointer) return;
    const std::string label = canvas_size_text(state.size_preview->width, state.size_preview->height);
    const Point size = painter.text_size(label);
    Point at{pointer->x + 14, pointer->y + 14};
    // Flips to the pointer's other side when it would stick out. With the pointer at 780, a label
    // 60 wide and the canvas ending at 800, 794 + 60 is too far, so it starts at 706.
    if (at.x + size.x > canvas.max.x) at.x = pointer->x - 14 - size.x;
    if (at.y + size.y > canvas.max.y) at.y = pointer->y - 14 - size.y;
    // The inner max keeps the clamp's limits in order when the label is wider than the canvas; it
    // then starts at the left edge.
    at.x = std::clamp(at.x, canvas.min.x, std::max(canvas.min.x, canvas.max.x - size.x));
    at.y = std::clamp(at.y, canvas.min.y, std::max(canvas.min.y, canvas.max.y - size.y));
    painter.text(at, label, TEXT);
}

void canvas_unavailable_label() {
    const text::Language language = text::current_language();
    const text::UiText label = text::id_text(text::TextIdKind::CanvasCannotBeDisplayed, language);
    const std::string_view s = label.view();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 size = ImGui::CalcTextSize(s.data(), s.data() + s.size());
    ImGui::BeginChild("canvas-unavailable", avail, false, ImGuiWindowFlags_NoScrollbar);
    // Centres the text, or starts it at the edge when it is larger than the space, instead of at a
    // negative position.
    ImGui::SetCursorPos(ImVec2(std::max(0.0f, (avail.x - size.x) / 2), std::max(0.0f, (avail.y - size.y) / 2)));
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    ImGui::EndChild();
}

std::optional<CanvasRects> show_canvas(ui::Tick& frame, core::Session& session, CanvasState& state,
                                       CanvasView& view, const FramePass& pass, bool input_allowed) {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImVec2 avail = ImGui::GetContentRegionAvail();
    // The invisible button does not accept a size of zero, so a collapsed window still gets one
    // point.
    avail = ImVec2(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f));
    // Senses the drag of any button; the toolkit's pixels per point is the
    // framebuffer scale.
    // The handles laid over the area later in the pass take the pointer
    // from it: the area lets them overlap it.
    const ImGuiID canvas_id = ImGui::GetID("canvas");
    ImGui::InvisibleButton("canvas", avail,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle | ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    // The handles placed over the area move the layout cursor; this position is restored after
    // them, so later widgets follow the canvas.
    const ImVec2 after_area = ImGui::GetCursorScreenPos();
    CanvasInput input;
    input.area = Rect{{start.x, start.y}, {start.x + avail.x, start.y + avail.y}};
    const ImGuiID hovered_before = GImGui->HoveredIdPreviousFrame;
    // A handle is submitted after the canvas, so the canvas learns of it from the previous frame:
    // if another widget was hovered then, the canvas does not count as hovered now.
    input.hovered = ImGui::IsItemHovered() && (hovered_before == 0 || hovered_before == canvas_id);
    input.drag_started = ImGui::IsItemActivated();
    input.dragged = ImGui::IsItemActive();
    const bool pointer_known = ImGui::IsMousePosValid();
    if (pointer_known) input.hover_pos = Point{io.MousePos.x, io.MousePos.y};
    // Set only while a button holds the area, which is how canvas_pass tells a drag's position
    // from mere hovering.
    if (input.dragged && pointer_known) input.interact_pos = input.hover_pos;
    input.pointer_delta = pointer_known ? Point{io.MouseDelta.x, io.MouseDelta.y} : Point{};
    input.events = frame.input.pointer_events;
    input.down = frame.input.buttons_down;
    input.modifiers.shift = io.KeyShift;
    input.modifiers.ctrl = io.KeyCtrl;
    input.modifiers.alt = io.KeyAlt;
    input.modifiers.command = io.KeyCtrl;
    input.space_down = ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Space));
    // The toolkit counts the first frame as 1, so this is 0 there, the value on which canvas_pass
    // puts off the fit.
    input.frames_done = static_cast<std::uint64_t>(std::max(ImGui::GetFrameCount() - 1, 0));
    // A scale of 0 would lead to divisions by zero in the position math, so it falls back to 1.
    input.pixels_per_point = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;

    // Input is handled before painting, so the picture shows the state this pass produced.
    const CanvasOutcome outcome = canvas_pass(input, session, state, view, pass, input_allowed);
    if (!outcome.rects) {
        // Goes back to the area's corner so that the label fills the space the button already
        // took.
        ImGui::SetCursorScreenPos(start);
        canvas_unavailable_label();
        return std::nullopt;
    }
    if (outcome.repaint) frame.repaint_after(0);
    if (outcome.cursor) frame.output.cursor = *outcome.cursor;
    const Rect canvas = outcome.rects->canvas;
    const Rect doc = outcome.rects->document;

    // The handles around the drawing, over the area; they set the cursor
    // while they are hovered or dragged.
    std::optional<std::uint8_t> resize_hovered;
    std::uint8_t axis_hovered = mirror_axis_none;
    if (outcome.input_allowed) {
        resize_hovered = canvas_resize_handles(frame, session, state, canvas, doc);
        axis_hovered = mirror_axis_handles(frame, session, state, canvas, doc);
        // While a mirror axis is dragged no cell counts as hovered, so the previews prepared below
        // get none.
        if (state.mirror_drag) state.hover.reset();
    } else {
        // Input that is not allowed ends a mirror drag, as canvas_pass does for the other drags.
        state.mirror_drag.reset();
    }
    ImGui::SetCursorScreenPos(after_area);

    ImDrawList* list = ImGui::GetWindowDrawList();
    // Keeps the painting inside the canvas area and needs the pop at the end; the early return
    // above comes before it.
    list->PushClipRect(start, ImVec2(start.x + avail.x, start.y + avail.y), true);
    ui::DrawListPainter painter(list, ImGui::GetFont(), ImGui::GetFontSize());
    if (pass.textures && view.transparency) checkerboard_texture(view.checkerboard, *pass.textures);
    const std::uint8_t shape = reference_shape(session, state);
    view.backdrop.reference = reference_placement(view.reference.slot, pass.textures, doc, session, shape);
    view.previews = prepare_preview_cells(session, doc, painter.clip(), state.hover, shape, view.glyphs,
                                          GlyphPass{pass.textures, static_cast<std::uint64_t>(ImGui::GetFrameCount())});
    if (pass.textures) {
        FloatingPass floating;
        floating.now = ImGui::GetTime();
        floating.frame_pending = view.frame.on_worker.has_value() || view.frame.band_upload.has_value();
        // A returned value is the time until the floating pieces need another pass.
        if (auto rest = update_floating_pieces(view.floating, view.frame.floating_refresh, session, view.frame.canvas,
                                               *pass.textures, doc, painter.clip(), floating))
            frame.repaint_after(*rest);
    }
    DashClock clock{ImGui::GetTime(), outline_animation_time};
    paint_canvas_overlays(painter, canvas, doc, session, state, view, clock);
    // The painters set this flag on the clock, so it can be read only after the overlays are
    // painted. When nothing asks, no repaint is scheduled here.
    if (clock.repaint_asked) frame.repaint_after(outline_repaint_seconds);
    // Handles are painted after the overlays so that they lie on top, and only while they can be
    // used.
    if (outcome.input_allowed) {
        const std::optional<Point> pointer =
            ImGui::IsMousePosValid() ? std::optional(Point{io.MousePos.x, io.MousePos.y}) : std::nullopt;
        paint_selection_handles(painter, session, state, doc, pointer);
        paint_reference_handles(painter, session, view.reference, doc, shape, pointer);
        paint_canvas_resize_handles(painter, state, canvas, doc, resize_hovered, pointer);
        paint_mirror_axes(painter, session, state.mirror_drag, canvas, doc, axis_hovered);
    }
    list->PopClipRect();
    return outcome.rects;
}

}  // namespace quillmere::app
