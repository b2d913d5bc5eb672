/*
 * Turns arrow and Enter actions into steps, presses and releases of a cell cursor and passes them
 * to the core tools as cell positions. declare_canvas_keys claims the keys,
 * take_key_cursor_presses consumes the presses those claims let through, and run_shortcut_action
 * chooses between moving a selection, moving the cursor and pressing. They share the cursor in
 * CanvasState: active says that it has been placed, and held keeps the button of a running stroke
 * from one key press to the next. A move while a button is held drags that stroke, and a move also
 * pans the view to follow the cursor.
 */
#include "quillmere_app/canvas/key_cursor.hpp"

#include <algorithm>
#include <utility>

#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/session/tools.hpp"

namespace quillmere::app {
namespace {

using ui::Rect;

struct Span {
    float lo = 0;
    float hi = 0;
};

// The canvas's left and right edges, narrowed by the view bounds unless
// that leaves too little to see.
Span visible_columns(const CanvasState& state, Rect canvas) {
    Span s{canvas.min.x, canvas.max.x};
    if (state.left_bound) s.lo = std::max(*state.left_bound, s.lo);
    if (state.right_bound) s.hi = std::min(*state.right_bound, s.hi);
    if (s.hi - s.lo < min_visible_width) s = {canvas.min.x, canvas.max.x};
    return s;
}

// The amount to add to the pan so that a cell comes into lo..hi, or zero when it already lies
// inside. With a view of 0..100 and a cell at 95..111 the shift is -11. A cell larger than the
// view cannot fit, so the shift stops once its start reaches lo: for a view of 0..30 and a cell at
// 10..50 it is -10, not -20.
float scroll_shift(float lo, float hi, float cell_lo, float cell_hi) {
    if (lo > cell_lo) return lo - cell_lo;
    if (cell_hi > hi) return -std::min(cell_hi - hi, cell_lo - lo);
    return 0.0f;
}

// Zero for an empty side, where n - 1 would wrap around, so the clamps in move_key_cursor get a
// valid upper bound.
std::int32_t last_index(std::uint32_t n) { return static_cast<std::int32_t>(n == 0 ? 0 : n - 1); }

// Strokes that one Enter both starts and finishes, so press_at_key_cursor never stores them as
// held. Select counts just in its magic wand mode; its other modes need a second Enter.
bool released_at_once(const core::ToolStroke& stroke) {
    switch (stroke.tool) {
    case core::Tool::Fill:
    case core::Tool::Picker:
    case core::Tool::Text: return true;
    case core::Tool::Select: return stroke.select_mode == core::SelectMode::MagicWand;
    default: return false;
    }
}

}  // namespace

// Places or steps the cursor, drags a held stroke to it, then scrolls it into view. Without the
// canvas and document rectangles it returns with the cursor untouched, so a caller has to look at
// active afterwards.
void move_key_cursor(core::Session& session, CanvasState& state, std::int32_t dx, std::int32_t dy, bool shifted) {
    if (!state.canvas_rect || !state.document_rect) return;
    const Rect canvas = *state.canvas_rect;
    const Rect doc = *state.document_rect;
    const std::uint32_t columns = session.document.width;
    const std::uint32_t rows = session.document.height;
    const float cw = doc.width() / static_cast<float>(columns);
    const float ch = doc.height() / static_cast<float>(rows);
    const Span visible = visible_columns(state, canvas);
    KeyCursor& cursor = state.cursor;
    core::CellPos target;
    if (cursor.active) {
        const std::int32_t s = shifted ? 8 : 1;
        // Saturating arithmetic keeps a large step from overflowing before the clamp below brings
        // it back onto the drawing.
        target = {core::saturating_add(cursor.x, core::saturating_mul(dx, s)),
                  core::saturating_add(cursor.y, core::saturating_mul(dy, s))};
    } else if (state.hover) {
        target = *state.hover;  // the first key only places the cursor
    } else {
        // With no cell under the pointer, the cursor starts at the middle of the columns in view,
        // which is not the canvas's centre when a bound narrows them.
        target = cell_at({(visible.lo + visible.hi) / 2.0f, canvas.centre().y}, doc, columns, rows);
    }
    cursor.active = 1;
    cursor.x = std::clamp(target.x, 0, last_index(columns));
    cursor.y = std::clamp(target.y, 0, last_index(rows));

    if (cursor.held != no_key_button) {
        // Tools that read the pointer get the centre of the cell: cell 3 gives 3.5.
        session.pointer = core::PointerPosition{static_cast<float>(cursor.x) + 0.5f, static_cast<float>(cursor.y) + 0.5f};
        core::tool_drag(session, cursor.x, cursor.y);
        if (!cursor.active) return;
    }

    // The cell's edges come from the document rectangle as it stands before this pan, so the
    // shifts are added to the current pan rather than replacing it.
    const float left = doc.min.x + static_cast<float>(cursor.x) * cw;
    const float top = doc.min.y + static_cast<float>(cursor.y) * ch;
    state.pan.x += scroll_shift(visible.lo, visible.hi, left, left + cw);
    state.pan.y += scroll_shift(canvas.min.y, canvas.max.y, top, top + ch);
    // Half the sum of both widths, less the margin, bounds the pan: a drawing of 400 in a view of
    // 600 gives 500 - pan_margin. The zero floor keeps -lx from exceeding lx, which std::clamp
    // requires.
    const float lx = std::max(0.0f, (doc.width() + (visible.hi - visible.lo)) / 2.0f - pan_margin);
    const float ly = std::max(0.0f, (doc.height() + canvas.height()) / 2.0f - pan_margin);
    state.pan.x = std::clamp(state.pan.x, -lx, lx);
    state.pan.y = std::clamp(state.pan.y, -ly, ly);
}

void press_at_key_cursor(core::Session& session, CanvasState& state, std::uint8_t button) {
    KeyCursor& cursor = state.cursor;
    // A held press ends here whichever button is passed in, and is released with the button it
    // began with. The field is cleared first, so the cursor no longer counts as holding when the
    // tool's release runs.
    if (cursor.held != no_key_button) {
        const std::uint8_t held = std::exchange(cursor.held, no_key_button);
        if (cursor.active) core::tool_release(session, held, cursor.x, cursor.y);
        return;
    }
    if (!cursor.active) return;
    const core::Tool tool = button == 0 ? session.tool : session.right_click_tool;
    // The Reference tool gets no press from the keyboard.
    if (tool == core::Tool::Reference) return;
    session.pointer = core::PointerPosition{static_cast<float>(cursor.x) + 0.5f, static_cast<float>(cursor.y) + 0.5f};
    core::tool_press(session, button, cursor.x, cursor.y);
    // The press may have started no stroke, or another button's stroke may be running. Recording
    // it as held would make the next Enter release something that this cursor did not start.
    const core::ToolStroke* stroke = running_stroke(session);
    if (!stroke || stroke->button != button) return;  // refused: nothing is held
    if (released_at_once(*stroke)) core::tool_release(session, button, cursor.x, cursor.y);
    else cursor.held = button;
}

void declare_canvas_keys(const CanvasState& state, ui::Tick& frame) {
    using namespace ui::takes;
    if (state.resize_drag.state != ResizeDragState::None)
        frame.claim({ui::KeyOwner::Drag, resize_drag_claim, escape});
    if (state.mirror_drag) frame.claim({ui::KeyOwner::Drag, mirror_drag_claim, escape});
    if (state.cursor.active) {
        // Arrows and Enter are claimed without modifiers, so Shift with an arrow stays with the
        // shortcuts, which step by 8. Escape is a separate claim because it does not carry that
        // restriction.
        frame.claim({ui::KeyOwner::KeyCursor, key_cursor_claim, arrows | enter, ui::ClaimModifiers::NoModifier});
        frame.claim({ui::KeyOwner::KeyCursor, key_cursor_claim, escape});
    }
}

std::size_t take_key_cursor_presses(core::Session& session, CanvasState& state, ui::Tick& frame) {
    std::size_t taken = 0;
    for (std::size_t i = 0; i < frame.input.events.size(); ++i) {
        // Tested again for each event, so that once the cursor is inactive the remaining presses
        // are left to others.
        if (!state.cursor.active) break;
        const auto* key = std::get_if<ui::KeyEvent>(&frame.input.events[i]);
        // Skips events of other kinds, key releases, presses with a modifier and presses this
        // claim may not have.
        if (!key || !key->pressed || key->modifiers.any() || !frame.available_to(i, key_cursor_claim)) continue;
        std::optional<Action> action;
        switch (key->key) {
        case ui::Key::Left: action = Action::CursorLeft; break;
        case ui::Key::Right: action = Action::CursorRight; break;
        case ui::Key::Up: action = Action::CursorUp; break;
        case ui::Key::Down: action = Action::CursorDown; break;
        case ui::Key::Enter: action = Action::PressRelease; break;
        default: break;
        }
        // Other keys, Escape among them, are left unconsumed and uncounted.
        if (!action) continue;
        frame.consume(i);
        ++taken;
        (void)run_shortcut_action(session, state, *action, false);
    }
    return taken;
}

// Carries out the cursor's own actions and returns nothing for them; an action that comes back is
// still for the caller to run.
std::optional<Action> run_shortcut_action(core::Session& session, CanvasState& state, Action action, bool shifted,
                                          EscapeTakers escape) {
    auto step = [&](std::int32_t dx, std::int32_t dy) -> std::optional<Action> {
        const bool something_selected = session.selection || session.floating;
        // While a press is held the arrows must go on dragging its stroke, so a selection is
        // nudged only when nothing is held.
        if (session.tool == core::Tool::Select && state.cursor.held == no_key_button && something_selected) {
            // The selection or the floating paste moves instead of the cursor.
            const std::int32_t s = shifted ? 8 : 1;
            core::nudge_selection(session, dx * s, dy * s);
        } else {
            move_key_cursor(session, state, dx, dy, shifted);
        }
        return std::nullopt;
    };
    switch (action) {
    case Action::CursorLeft: return step(-1, 0);
    case Action::CursorRight: return step(1, 0);
    case Action::CursorUp: return step(0, -1);
    case Action::CursorDown: return step(0, 1);
    case Action::PressRelease:
        // A floating paste takes Enter before the cursor does, whether or not the cursor is active
        // and with either button.
        if (session.floating) {
            (void)core::set_floating_down(session);  // refusals show as the session's notices
            return std::nullopt;
        }
        // A step of zero places an inactive cursor, so this one Enter both places it and presses.
        // If it could not be placed, the press below does nothing.
        if (!state.cursor.active) move_key_cursor(session, state, 0, 0, false);
        press_at_key_cursor(session, state, shifted ? 1 : 0);
        return std::nullopt;
    case Action::Deselect:
        // Swallowed rather than returned, so an Escape meant for a palette edit, a handle drag or
        // the App does not also drop the selection.
        if (session.pending_palette_edit || escape.handle_drag || escape.app_takes_escape) return std::nullopt;
        return action;
    default: return action;
    }
}

}  // namespace quillmere::app
