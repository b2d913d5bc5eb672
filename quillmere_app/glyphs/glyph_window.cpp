/*
 * Runs the pop-up glyph window beside a button in the colour column: opening and closing it,
 * feeding it keys and drawing the glyph grid inside. While the window is open, keys are claimed
 * and the matching presses are put in a queue in the window state, which the grid receives when it
 * is drawn. The show function first takes the column's button click, then draws, and only then
 * decides whether to close, because that needs the window's final rectangle and the grid's
 * double-click report. It ends by writing the open state back to the column.
 */
#include "quillmere_app/glyphs/glyph_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// The min edges belong to the rectangle and the max edges do not: with x from 10 to 20, 10 is
// inside and 20 is outside.
bool contains(ui::Rect r, ui::Point p) { return p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y; }

// A press with any modifier held gives no move, which matches the unmodified claim on the arrows
// and Enter.
std::optional<GridKey> grid_key(const ui::KeyEvent& key) {
    if (!key.pressed || key.modifiers.any()) return std::nullopt;
    switch (key.key) {
    case ui::Key::Left: return GridKey::Left;
    case ui::Key::Right: return GridKey::Right;
    case ui::Key::Up: return GridKey::Up;
    case ui::Key::Down: return GridKey::Down;
    case ui::Key::Enter: return GridKey::Choose;
    default: return std::nullopt;
    }
}


// True only in the frame a button goes down, not while it is held; right and middle presses count
// too.
bool any_pointer_press() {
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
        if (ImGui::IsMouseClicked(b)) return true;
    return false;
}

std::optional<ui::Point> pointer_position() {
    const ImGuiIO& io = ImGui::GetIO();
    if (!ImGui::IsMousePosValid(&io.MousePos)) return std::nullopt;
    return ui::Point{io.MousePos.x, io.MousePos.y};
}

// Returns whether the grid reported a double-click.
bool glyph_window_body(GlyphWindowState& state, core::Session& session, std::uint64_t editor, GlyphCache& cache,
                       const GlyphPass& pass) {
    const text::Language language = text::current_language();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const std::string title = text::current_text(text::FontTextKind::Characters);
    // Centres the title on the close button's height: a 24-point button and a 14-point line put
    // the text 5 points down.
    const float title_y = top.y + (glyph_window_close_side - ImGui::GetTextLineHeight()) * 0.5f;
    ImGui::SetCursorScreenPos(ImVec2(top.x, title_y));
    ImGui::TextUnformatted(title.c_str());
    ImGui::SetCursorScreenPos(ImVec2(top.x + glyph_window_width - glyph_window_close_side, top.y));
    const std::string close(text::close_label(language));
    const std::string escape = text::current_text(text::ActionTextKind::KeyEscape);
    const std::string tooltip =
        hint_text(close, text::current_text(text::FontTextKind::ClosesCharacters), escape);
    // A click only clears the flag; the rest of the body is still drawn, so Begin and End calls
    // stay paired in this frame.
    if (icon_button(Icon::Cross, glyph_window_close_side, close, tooltip, false, true).clicked) state.open = false;
    ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + glyph_window_close_side + ImGui::GetStyle().ItemSpacing.y));
    bool double_clicked = false;
    ImGui::BeginChild("glyph-window-area", ImVec2(glyph_window_width, glyph_window_grid_height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    show_glyph_grid(session, editor, cache, pass, state.grid_state, GridInWindow{&state.key_state, &double_clicked});
    ImGui::EndChild();
    return double_clicked;
}

}  // namespace

bool take_glyph_window_request(GlyphWindowState& state, ColorColumnState& column) {
    // Reading the flag also clears it, so one click toggles the window once even if this is called
    // again.
    if (!std::exchange(column.glyph_button_clicked, false)) return false;
    state.open = !state.open;
    // Cursor, queued moves and scroll request start afresh on each toggle, while the grid state
    // keeps its tab and zoom.
    state.key_state = GlyphKeyState{};
    return true;
}

void declare_glyph_window_keys(const GlyphWindowState& state, ui::Tick& frame) {
    if (!state.open) return;
    using namespace ui::takes;
    frame.claim({ui::KeyOwner::Window, glyph_window_claim, arrows | enter, ui::ClaimModifiers::NoModifier});
    // Escape has its own claim because its modifier rule is looser than that of the arrows and
    // Enter.
    frame.claim({ui::KeyOwner::Window, glyph_window_claim, escape, ui::ClaimModifiers::NoCommand});
}

void queue_glyph_window_keys(GlyphWindowState& state, ui::Tick& frame) {
    if (!state.open) return;
    for (std::size_t i = 0; i < frame.input.events.size(); ++i) {
        if (!frame.available_to(i, glyph_window_claim)) continue;
        const auto* key = std::get_if<ui::KeyEvent>(&frame.input.events[i]);
        if (!key) continue;
        if (const auto move = grid_key(*key)) {
            state.key_state.queue.push_back(*move);
            // Only keys turned into moves are consumed; Escape maps to none and stays for the
            // closing step.
            frame.consume(i);
        }
    }
}

// The first match wins. Presses on the button are exempt because closing here would let the click
// that follows toggle the window open again. Without a known pointer position a press closes
// nothing.
WindowClose glyph_window_close(bool pointer_pressed, std::optional<ui::Point> pointer, ui::Rect window,
                               ui::Rect button, bool escape, bool double_clicked) {
    if (pointer_pressed && pointer && !contains(window, *pointer) && !contains(button, *pointer))
        return WindowClose::PressOutside;
    if (escape) return WindowClose::Escape;
    if (double_clicked) return WindowClose::DoubleClick;
    return WindowClose::Stay;
}

bool show_glyph_window(GlyphWindowState& state, ui::Tick& frame, core::Session& session, std::uint64_t editor,
                       GlyphCache& cache, const GlyphPass& pass, ColorColumnState& column) {
    // Taken before the request, so a toggle by the button counts as a change as well.
    const bool was_open = state.open;
    take_glyph_window_request(state, column);
    bool double_clicked = false;
    if (state.open && column.glyph_button_rect) {
        const ui::Rect button = *column.glyph_button_rect;
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::SetNextWindowPos(ImVec2(button.max.x + glyph_window_gap, button.min.y), ImGuiCond_Always);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_PopupBg]);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, style.PopupRounding);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.PopupBorderSize);
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;
        ImGui::Begin("glyph_window", nullptr, flags);
        // Begin has already used these values, so popping them here keeps them off the windows the
        // body opens.
        ImGui::PopStyleVar(2);
        ImGui::PopStyleColor();
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        double_clicked = glyph_window_body(state, session, editor, cache, pass);
        // Position and size refer to the current window, so they are read before End.
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        ImGui::End();
        const ui::Rect window{{pos.x, pos.y}, {pos.x + size.x, pos.y + size.y}};
        switch (glyph_window_close(any_pointer_press(), pointer_position(), window, button, has_escape_press(frame),
                                   double_clicked)) {
        case WindowClose::Stay: break;
        case WindowClose::Escape:
            // Consumed only when Escape is what closes the window, so the same press does not act
            // elsewhere too.
            consume_escape_presses(frame);
            state.open = false;
            break;
        case WindowClose::PressOutside:
        case WindowClose::DoubleClick: state.open = false; break;
        }
    }
    if (state.open != was_open) frame.repaint_after(0);
    column.glyph_window_open = state.open;
    return double_clicked;
}

}  // namespace quillmere::app
