/*
 * Runs the canvas-size row in two stages per pass: show_size_bar draws the widgets and collects
 * their answers, then size_bar_step turns these into resizes or a running hold. Typed numbers and
 * quick clicks go straight to apply_canvas_size, while a held button changes just the pending size
 * in SizeBarState until it ends. A hold remembers the drawing's size and identifiers at the press,
 * both as the base for its steps and to notice that the document changed meanwhile. The row is
 * drawn before the step, so its numbers show a new pending size one pass later, while the canvas
 * preview is set at the end of the same pass.
 */
#include "quillmere_app/main_window/size_bar/size_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmere_app/main_window/size_bar/cell_shape.hpp"
#include "quillmere_app/widgets/stepper.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session/canvas.hpp"
#include "quillmere_text/current_text.hpp"

namespace quillmere::app {
namespace {

// Compares with a division, since the product itself could wrap before it was tested; the check
// for zero keeps `a` from being a zero divisor.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

// Returns a reference into `size`, so stepped_size can write through it. An axis other than
// Columns, None included, gives the rows.
std::uint32_t& axis_count(CanvasSize& size, SizeAxis axis) {
    return axis == SizeAxis::Columns ? size.columns : size.rows;
}
SizeAxis other_axis(SizeAxis axis) { return axis == SizeAxis::Columns ? SizeAxis::Rows : SizeAxis::Columns; }

CanvasSize drawing_size(const core::Session& session) {
    return {session.document.width, session.document.height};
}

std::optional<std::uint32_t> axis_maximum(const core::Session& session, std::uint32_t other) {
    return cell_limit_maximum(session.document.layers.size(), session.document.frames.size(), other,
                              session.cell_limit);
}

// `size` with the step's axis moved by `steps` from its count, the other
// axis as it is.
CanvasSize stepped_size(const core::Session& session, CanvasSize size, SizeStep step, std::uint32_t steps) {
    const std::uint32_t other = axis_count(size, other_axis(step.axis));
    std::uint32_t& count = axis_count(size, step.axis);
    count = stepped_count(count, steps, step.add, axis_maximum(session, other));
    return size;
}

// Clearing the axis is enough, as holding() tests nothing else. The pending size and the values
// from the press stay until start_hold overwrites them.
void end_hold(SizeBarState& state) { state.held_axis = SizeAxis::None; }

// One difference is enough. The size alone would miss an edit that keeps the dimensions, hence the
// state identifier and the stamp.
bool hold_outdated(const SizeBarState& state, const core::Session& session) {
    return session.document.width != state.columns_at_press || session.document.height != state.rows_at_press ||
           session.state_id != state.state_at_press || session.stamp != state.stamp_at_press;
}

// Proposes the first step at once: with 80 columns and Add, 81 is pending from the first pass. The
// document is not resized here.
void start_hold(SizeBarState& state, const core::Session& session, SizeStep step, double now) {
    const CanvasSize pending = stepped_size(session, drawing_size(session), step, 1);
    state.press_time = now;
    state.columns_at_press = session.document.width;
    state.rows_at_press = session.document.height;
    state.state_at_press = session.state_id;
    state.stamp_at_press = session.stamp;
    state.pending_columns = pending.columns;
    state.pending_rows = pending.rows;
    state.held_axis = step.axis;
    state.held_direction = step.add ? 1 : 0;
}

}  // namespace

CanvasSize shown_size(const SizeBarState& state, const core::Session& session) {
    if (state.holding()) return {state.pending_columns, state.pending_rows};
    return drawing_size(session);
}

// With 2 layers, 3 frames and 400 on the other axis, m is 2400, so a limit of 1,000,000 cells
// allows 416. With 100 it would be 1666, cut to 1024. The cut comes before the cast, so the value
// fits 32 bits. When m exceeds the limit the result is 0, which is not the same as none.
std::optional<std::uint32_t> cell_limit_maximum(std::uint64_t layers, std::uint64_t frames, std::uint32_t other,
                                                std::uint64_t cell_limit) {
    const std::uint64_t m = saturating_product(saturating_product(layers, frames), other);
    if (m == 0) return std::nullopt;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(cell_limit / m, canvas_side_max));
}

// For adding, the side limit is tested before the cell limit, so a canvas at 1024 gets the
// largest-size text even if the cells have run out too. The cell test uses >= because a drawing
// may already be over its maximum.
std::optional<text::TextId> step_limit_text(const core::Session& session, CanvasSize shown, SizeStep step) {
    const std::uint32_t count = axis_count(shown, step.axis);
    if (!step.add) {
        if (count < 2) return text::TextId(text::TextIdKind::AlreadySmallestSize);
        return std::nullopt;
    }
    if (count > canvas_side_max - 1) return text::TextId::already_largest_size(canvas_side_max);
    const auto maximum = axis_maximum(session, axis_count(shown, other_axis(step.axis)));
    if (maximum && count >= *maximum) return text::TextId::no_room_to_add(session.cell_limit);
    return std::nullopt;
}

// Taking the larger of count and maximum keeps Add from shrinking a drawing already over the
// limit: 500 with a maximum of 416 stays 500. Removing compares first, so the unsigned subtraction
// cannot wrap: 5 less 9 steps gives 1.
std::uint32_t stepped_count(std::uint32_t count, std::uint32_t steps, bool add, std::optional<std::uint32_t> maximum) {
    if (!add) return count > steps ? count - steps : 1;
    // Without a cell-limit maximum the canvas side still stops at 1024.
    const std::uint32_t ceiling = std::max(count, maximum.value_or(canvas_side_max));
    // Summed in 64 bits because hold_steps can return up to 4,000,000,000, which added to a large
    // count could wrap in 32.
    const std::uint64_t wanted = std::uint64_t{count} + steps;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, ceiling));
}

// Rounding to whole milliseconds keeps a time a hair under 0.4 s from missing the threshold. At
// 0.65 s, t is 650, the floor of 2.5 is 2, and the result is 4. The negated comparison also sends
// NaN to 1.
std::uint32_t hold_steps(double elapsed) {
    const double t = std::round(elapsed * 1000.0);
    if (!(t >= 400.0)) return 1;
    const double steps = std::floor((t - 400.0) / 100.0) + 2.0;
    // A hold of years still fits: the count is capped by the limits anyway.
    return steps >= 4'000'000'000.0 ? 4'000'000'000u : static_cast<std::uint32_t>(steps);
}

// True means that the size differed and a resize was asked for, not that it succeeded; the crop
// notice is set only on success.
bool apply_canvas_size(core::Session& session, CanvasState& view, CanvasSize size) {
    if (size == drawing_size(session)) return false;
    const auto resized =
        core::resize_canvas(session, size.columns, size.rows, core::anchor_start, core::anchor_start);
    if (resized) view.crop = CanvasCrop{*resized, session.edit_count};
    return true;
}

// The open pop-up comes before a hold. The anchors match those of the edits, centre as in
// apply_cell_shape and start as in apply_canvas_size, so change them together or the preview will
// differ from the result.
void update_size_preview(const SizeBarState& state, const core::Session& session, CanvasState& view) {
    const core::Document& d = session.document;
    if (state.popup_open) {
        view.size_preview = CanvasSizePreview{
            d.width, d.height, core::anchor_centre, core::anchor_centre,
            state.pending_square ? core::cell_shape_square : core::cell_shape_native};
    } else if (state.holding()) {
        view.size_preview = CanvasSizePreview{state.pending_columns, state.pending_rows, core::anchor_start,
                                              core::anchor_start, d.cell_shape};
    } else if (view.resize_drag.state == ResizeDragState::None) {
        // During a drag of the canvas handles the preview is theirs.
        view.size_preview.reset();
    }
}

SizeBarOutcome size_bar_step(SizeBarState& state, core::Session& session, CanvasState& view,
                             const SizeBarRowResult& row, double now) {
    SizeBarOutcome outcome;
    const CanvasSize drawing = drawing_size(session);
    std::optional<CanvasSize> typed;
    // If both boxes report a number in one pass, the columns win and the rows are ignored.
    if (row.columns_typed)
        typed = CanvasSize{*row.columns_typed, drawing.rows};
    else if (row.rows_typed)
        typed = CanvasSize{drawing.columns, *row.rows_typed};
    // Done before the hold is checked, so a typed resize that changes the drawing makes a running
    // hold outdated below.
    if (typed && *typed != drawing) {
        apply_canvas_size(session, view, *typed);
        outcome.repaint = true;
    }

    bool dropped = false;
    if (state.holding() && hold_outdated(state, session)) {
        // An edit, an undo or another drawing came in between: the proposal is stale.
        end_hold(state);
        dropped = true;
    }

    // A dropped hold takes this branch even with the button still down: nothing pending is applied
    // and a click in this pass is ignored. If the button is still held in the next pass, a fresh
    // hold starts from the current drawing.
    if (!row.held || dropped) {
        if (state.holding()) {
            const CanvasSize pending{state.pending_columns, state.pending_rows};
            end_hold(state);
            if (apply_canvas_size(session, view, pending)) outcome.repaint = true;
        } else if (row.clicked && !dropped) {
            // Reads the size again instead of using `drawing`, which is out of date if a typed
            // number was applied above.
            const CanvasSize one = stepped_size(session, drawing_size(session), *row.clicked, 1);
            if (apply_canvas_size(session, view, one)) outcome.repaint = true;
        }
    } else if (!state.holding()) {
        start_hold(state, session, *row.held, now);
        outcome.repaint_after = size_hold_repaint;
    } else if (state.hold() != *row.held) {
        // Another button is held now: the old proposal is applied and the hold ends. The new
        // button starts its own hold in a later pass, once holding() is false.
        const CanvasSize pending{state.pending_columns, state.pending_rows};
        end_hold(state);
        if (apply_canvas_size(session, view, pending)) outcome.repaint = true;
    } else {
        // The total is counted from the size at the press, not added to the last proposal, so the
        // pass rate does not matter: 80 columns held on Add for 0.65 s gives 84, however many
        // passes ran.
        const std::uint32_t steps = hold_steps(now - state.press_time);
        CanvasSize at_press{state.columns_at_press, state.rows_at_press};
        const CanvasSize pending = stepped_size(session, at_press, *row.held, steps);
        state.pending_columns = pending.columns;
        state.pending_rows = pending.rows;
        outcome.repaint_after = size_hold_repaint;
    }

    // Has to follow the branches above: a hold that ended in this pass must no longer leave its
    // preview over the resized canvas.
    update_size_preview(state, session, view);
    return outcome;
}

// The preview's shape goes before the document's, so the label follows the choice in the open
// pop-up. For an 8 x 16 font and 80 x 25 cells it gives 640 x 400 native and 1280 x 400 square.
text::TextId pixel_size_text(const core::Session& session, const CanvasState& view, CanvasSize shown) {
    const bool square = view.size_preview ? view.size_preview->cell_shape == core::cell_shape_square
                                          : session.document.cell_shape == core::cell_shape_square;
    std::uint64_t cw = session.document.font->cell_width;
    std::uint64_t ch = session.document.font->cell_height;
    if (square) cw = ch = std::max(cw, ch);
    return text::TextId::pixel_size(cw * shown.columns, ch * shown.rows);
}

std::optional<std::uint32_t> size_field(std::optional<std::string>& box, SizeAxis axis, std::uint32_t shown) {
    const std::string name =
        text::current_text(axis == SizeAxis::Columns ? text::TextIdKind::CanvasColumns : text::TextIdKind::CanvasRows);
    const ValueBoxResult r = stepper_value_box(box, name, 4, shown, StepperBounds{1, canvas_side_max});
    if (!r.committed) return std::nullopt;
    return r.value;
}

namespace {

// Add is drawn above Remove. Both axes write to the same `results`, and the first answer is kept,
// so the columns group, drawn first, has priority. Limits are judged on `shown`, so during a hold
// they follow the proposal.
void size_step_buttons(const core::Session& session, SizeAxis axis, CanvasSize shown, const SizeBarState& state,
                       SizeBarRowResult& results) {
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 1.0f));
    const bool columns = axis == SizeAxis::Columns;
    for (const bool add : {true, false}) {
        const SizeStep step{axis, add};
        const text::TextIdKind name_id = columns ? (add ? text::TextIdKind::AddColumn : text::TextIdKind::RemoveColumn)
                                                 : (add ? text::TextIdKind::AddRow : text::TextIdKind::RemoveRow);
        const std::string name = text::current_text(name_id);
        const std::optional<text::TextId> limit = step_limit_text(session, shown, step);
        // Kept in a local because the button receives a view into this string.
        const std::optional<std::string> limit_text = limit ? std::optional(text::current_text(*limit)) : std::nullopt;
        const bool held = state.holding() && state.hold() == step;
        const StepperButtonResult r =
            stepper_button(size_step_width, size_step_height, name, add,
                           limit_text ? std::optional<std::string_view>(*limit_text) : std::nullopt, std::nullopt,
                           held);
        if (r.down && !results.held) results.held = step;
        if (r.quick_click && !results.clicked) results.clicked = step;
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();
}

// The Dummy reserves the fixed area and the text is painted over it, so the layout does not depend
// on the text's length. It is also the item that the hover test refers to.
void pixel_size_label(const std::string& text, ImVec2 size) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    const float y = at.y + (size.y - ImGui::GetTextLineHeight()) * 0.5f;
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x, y), ImGui::GetColorU32(ImGuiCol_Text), text.data(),
                                        text.data() + text.size());
    if (ui::item_pointer_hovered()) ui::hover_tooltip(text::current_text(text::TextIdKind::CanvasSize));
}

// A label centred on the row's height.
void row_label(const std::string& text, float row_height) {
    const ImVec2 at = ImGui::GetCursorPos();
    // The lower bound of 0 keeps a text line taller than the row from being moved above its top.
    ImGui::SetCursorPosY(at.y + std::max(0.0f, (row_height - ImGui::GetTextLineHeight()) * 0.5f));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace

SizeBarRowResult size_bar_row(ui::Tick& frame, CanvasSize shown, SizeBarState& state, core::Session& session,
                              CanvasState& view) {
    SizeBarRowResult results;
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(size_bar_spacing, ImGui::GetStyle().ItemSpacing.y));
    // Two buttons of 13 and the spacing of 1 that size_step_buttons pushes: 27. Change these
    // together.
    const float row_height = 2 * size_step_height + 1;
    const float top = ImGui::GetCursorPosY();
    auto next = [&] {
        ImGui::SameLine();
        // row_label moves the cursor down to centre its text, so each item is put back to the
        // row's top.
        ImGui::SetCursorPosY(top);
    };
    size_step_buttons(session, SizeAxis::Columns, shown, state, results);
    next();
    results.columns_typed = size_field(state.columns_box, SizeAxis::Columns, shown.columns);
    next();
    row_label(text::current_text(text::TextIdKind::TimesSign), row_height);
    next();
    results.rows_typed = size_field(state.rows_box, SizeAxis::Rows, shown.rows);
    next();
    size_step_buttons(session, SizeAxis::Rows, shown, state, results);
    next();
    row_label(text::current_text(text::TextIdKind::Cells), row_height);
    next();
    // The area fits the widest size there can be, so the row does not jump.
    const std::string widest = text::current_text(text::TextId::pixel_size(65536, 65536));
    const ImVec2 area = ImGui::CalcTextSize(widest.data(), widest.data() + widest.size());
    pixel_size_label(text::current_text(pixel_size_text(session, view, shown)), ImVec2(area.x, row_height));
    next();
    // Can edit the document while the row is still being drawn. size_bar_step runs afterwards, so
    // its check for an outdated hold sees that edit.
    cell_shape_button(frame, session, state, view);
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    return results;
}

void show_size_bar(ui::Tick& frame, core::Session& session, SizeBarState& state, CanvasState& view) {
    const SizeBarRowResult row = size_bar_row(frame, shown_size(state, session), state, session, view);
    const SizeBarOutcome outcome = size_bar_step(state, session, view, row, ImGui::GetTime());
    if (outcome.repaint) frame.repaint_after(0);
    // During a hold this asks for the next pass, so the count goes on growing without new input.
    if (outcome.repaint_after) frame.repaint_after(*outcome.repaint_after);
}

void declare_size_bar_keys(const SizeBarState& state, ui::Tick& frame) {
    using namespace ui::takes;
    if (state.popup_open) frame.claim({ui::KeyOwner::Window, cell_shape_popup_claim, everything});
    if (state.columns_box || state.rows_box) frame.claim({ui::KeyOwner::Panel, size_fields_claim, escape | enter});
}

// Tests the same three fields as declare_size_bar_keys, so keep the two in step. A running hold
// does not count.
bool size_bar_takes_escape(const SizeBarState& state) {
    return state.columns_box.has_value() || state.rows_box.has_value() || state.popup_open;
}

}  // namespace quillmere::app
