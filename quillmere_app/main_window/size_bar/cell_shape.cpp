/*
 * Draws the cell-shape button and, while the state's popup_open is set, a small window under it
 * whose check box edits pending_square. cell_shape_button runs the whole pass: it handles the
 * click, draws the contents through cell_shape_popup, then either applies the choice or tests
 * whether the window should close. The document stays as it is until Apply or Enter, when
 * apply_cell_shape makes one resize call with the size unchanged. Closing in another way leaves
 * the document alone.
 */
#include "quillmere_app/main_window/size_bar/cell_shape.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session/canvas.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// The maximum edges are outside: in a span from 100 to 128, 127.9 is inside and 128 is not.
bool inside(ImVec2 p, ImVec2 min, ImVec2 max) { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }

constexpr const char* popup_id = "cell_shape_popup";

}  // namespace

bool square_choice_enabled(std::uint32_t cell_width, std::uint32_t cell_height, bool square_now) {
    return cell_width != cell_height || square_now;
}

// Equal sides are tested first, so an 8 x 8 font gives the same line whatever the choice. For 8 x
// 16 with square chosen, m is 16 and the text gets 16, 16, 8, 16.
text::TextId cell_size_text(std::uint32_t w, std::uint32_t h, bool square) {
    if (w == h) return text::TextIdKind::CellsAlreadySquare;
    if (square) {
        const std::uint32_t m = std::max(w, h);
        return text::TextId::each_cell_pixels_centered(m, m, w, h);
    }
    return text::TextId::each_cell_pixels(w, h);
}

bool toggle_cell_shape_popup(SizeBarState& state, const core::Session& session) {
    state.popup_open = !state.popup_open;
    if (!state.popup_open) return false;
    // Reloaded at each opening, so a choice left unapplied last time does not come back.
    state.pending_square = session.document.cell_shape == core::cell_shape_square;
    return true;
}

void apply_cell_shape(SizeBarState& state, core::Session& session, CanvasState& view) {
    const core::Document& d = session.document;
    // Copied before the resize because `d` refers to the live document, whose shape the call can
    // change; the comparison below needs the old value.
    const std::uint8_t before = d.cell_shape;
    const auto resized = core::resize_canvas_and_cells(session, d.width, d.height, core::anchor_centre,
                                                       core::anchor_centre, state.pending_square);
    if (resized) {
        view.crop = CanvasCrop{*resized, session.edit_count};
        if (session.document.cell_shape != before) view.fit_request = true;
    }
    state.popup_open = false;
}

// The pass that opens the pop-up is left out so that one key press cannot both open it and apply.
// While the check box has the focus, Enter does not apply either.
bool cell_shape_enter_applies(bool opened_this_pass, bool check_box_focused, bool enter_pressed) {
    return !opened_this_pass && !check_box_focused && enter_pressed;
}

bool cell_shape_popup(ui::Tick& frame, bool& pending_square, bool enabled, std::uint32_t cell_width,
                      std::uint32_t cell_height, bool opened_this_pass) {
    const std::string hint = text::current_text(text::TextIdKind::DragBorderToResize);
    const float least = std::ceil(ImGui::CalcTextSize(hint.data(), hint.data() + hint.size()).x);
    ImGui::Dummy(ImVec2(least, 0.0f));

    const std::string square = text::current_text(text::TextIdKind::SquareCells);
    if (!enabled) ImGui::BeginDisabled();
    ImGui::Checkbox(square.c_str(), &pending_square);
    // Asks about the last item, so it has to follow the check box before another widget is drawn.
    const bool check_focused = ui::item_has_keyboard_focus();
    if (!enabled) ImGui::EndDisabled();
    if (enabled) ui::hover_tooltip(text::current_text(text::TextIdKind::SquareCellsHint));

    // Built after the check box has written `pending_square`, so the line follows a toggle in the
    // same pass.
    const std::string line = text::current_text(cell_size_text(cell_width, cell_height, pending_square));
    ImGui::TextUnformatted(line.data(), line.data() + line.size());
    ImGui::TextUnformatted(hint.data(), hint.data() + hint.size());

    const std::string_view apply = text::apply_label(text::current_language());
    bool asked = ImGui::Button(std::string(apply).c_str());
    if (cell_shape_enter_applies(opened_this_pass, check_focused, frame.has_key_press(ui::Key::Enter))) {
        asked = true;
        // The press is the pop-up's: no shortcut acts on it later in the pass.
        for (std::size_t i = 0; i < frame.input.events.size(); ++i) {
            const auto* key = std::get_if<ui::KeyEvent>(&frame.input.events[i]);
            if (key && key->pressed && key->key == ui::Key::Enter) frame.consume(i);
        }
    }
    return asked;
}

void cell_shape_button(ui::Tick& frame, core::Session& session, SizeBarState& state, CanvasState& view) {
    const std::string label = text::current_text(text::TextIdKind::CellShape);
    const std::string tip = text::current_text(text::TextIdKind::CellShapeHint);
    const ButtonResponse button =
        icon_button(Icon::TwoCells, cell_shape_button_side, label, tip, state.popup_open, true);
    bool opened_this_pass = false;
    if (button.clicked) opened_this_pass = toggle_cell_shape_popup(state, session);
    if (!state.popup_open) return;

    // A window of its own that stays over everything while open; a press
    // outside it and outside the button closes it, as does Escape.
    ImGui::SetNextWindowPos(ImVec2(button.rect.min.x, button.rect.max.y + 4.0f), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImGui::GetStyle().WindowPadding);
    ImGui::Begin(popup_id, nullptr, flags);
    ImGui::PopStyleVar();
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const core::Font& font = *session.document.font;
    const bool square_now = session.document.cell_shape == core::cell_shape_square;
    const bool enabled = square_choice_enabled(font.cell_width, font.cell_height, square_now);
    const bool apply =
        cell_shape_popup(frame, state.pending_square, enabled, font.cell_width, font.cell_height, opened_this_pass);
    // Position and size belong to the current window, so they are read before End; the
    // outside-press test below uses them.
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 max(min.x + ImGui::GetWindowSize().x, min.y + ImGui::GetWindowSize().y);
    ImGui::End();

    // The state is already closed here, and returning skips the closing tests, so Escape is not
    // consumed in this pass.
    if (apply) {
        apply_cell_shape(state, session, view);
        return;
    }
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    // The button's own rectangle is left out because its click already toggles the pop-up: closing
    // here on the press could let the click that follows open it again.
    const bool pressed_outside = !opened_this_pass && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false) &&
                                 !inside(pointer, min, max) &&
                                 !inside(pointer, ImVec2(button.rect.min.x, button.rect.min.y),
                                         ImVec2(button.rect.max.x, button.rect.max.y));
    if (pressed_outside || frame.consume_key(ui::Key::Escape)) state.popup_open = false;
}

}  // namespace quillmere::app
