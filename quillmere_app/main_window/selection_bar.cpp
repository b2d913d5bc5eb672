/*
 * Shows a small floating ImGui window of action buttons beside the selection and, while a paste
 * floats, buttons to apply or cancel it. In a pass, show_selection_bar asks whether there is
 * anything to show, picks an anchor next to the drawing, turns it into a corner kept inside the
 * canvas area, and draws the window there. A clicked action is returned to the caller, while the
 * two paste buttons change the session directly. The bar's rectangle is kept in the canvas state,
 * where the next pass compares against it.
 */
#include "quillmere_app/main_window/selection_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

constexpr ui::Rgba bar_fill = WINDOW_FILL;
constexpr ui::Rgba bar_border = BORDER;

// The bar's size as its row lays out: the buttons 2 points apart, the
// separator line with its spacing on both sides, inside the frame's margins.
// Known before the toolkit has measured the area, so the first pass places
// it where it belongs.
ui::Size bar_size(bool floating) {
    // The 4 and 3 stand for four action buttons and the gaps between them, so they have to follow
    // the length of selection_bar_buttons. With a side of 28, gap 2, separator space 6 and margin
    // 4 the plain bar is 118 + 8 = 126 wide, and the floating one 118 + 71 + 8 = 197.
    float width = 4 * selection_bar_button_side + 3 * selection_bar_gap;
    if (floating) width += 2 * selection_bar_separator_space + 1 + 2 * selection_bar_button_side + selection_bar_gap;
    return {width + 2 * selection_bar_margin, selection_bar_button_side + 2 * selection_bar_margin};
}

}  // namespace

std::optional<SelectionBarContent> selection_bar_content(const core::Session& session, bool input) {
    if (!input) return std::nullopt;
    const bool enabled = core::can_transform_selection(session);
    const bool floating = session.floating.has_value();
    // A floating paste keeps the bar up even when the selection can't be transformed; the action
    // buttons are then shown disabled.
    if (!enabled && !floating) return std::nullopt;
    std::optional<core::Region> bounds = core::selection_bounds(session);
    if (!bounds) return std::nullopt;
    return SelectionBarContent{std::move(*bounds), enabled, floating};
}

// Takes the canvas area c and the drawing's rectangle d, and returns a point with the pivot of the
// bar that belongs on it: pivot y 0 hangs the bar below the point, 1 stands it above. The order of
// preference is below the drawing, above it, then inside the canvas area.
SelectionBarPlacement selection_bar_placement(ui::Rect c, ui::Rect d, std::uint32_t columns, std::uint32_t rows,
                                              const core::Region& bounds) {
    // At least one column is assumed, so an empty document can't divide by zero. A drawing 600
    // wide with 60 columns has cells of 10, so a selection at column 10, 20 wide, spans 100 to 300
    // from the drawing's left edge.
    const float cw = d.width() / static_cast<float>(std::max<std::uint32_t>(columns, 1));
    const float sx0 = d.min.x + static_cast<float>(bounds.x) * cw;
    const float sx1 = sx0 + static_cast<float>(bounds.width) * cw;
    // The middle of the part of the selection that the canvas area shows.
    const float cx = (std::min(sx1, c.max.x) + std::max(sx0, c.min.x)) / 2;
    const float gap = selection_bar_distance;
    const float room = selection_bar_room;
    const float inset = selection_bar_inset;
    // With a canvas bottom of 600, inset 8, gap 8 and room 40, a drawing that ends at 500 passes,
    // since 592 >= 548, and the bar's top goes to 508.
    if (c.max.y - inset >= d.max.y + gap + room) return {{cx, d.max.y + gap}, {0.5f, 0.0f}};
    if (d.min.y - gap - room >= c.min.y + inset) return {{cx, d.min.y - gap}, {0.5f, 1.0f}};
    // No room outside the drawing: the edge of the canvas area away from the selection.
    const float rh = d.height() / static_cast<float>(std::max<std::uint32_t>(rows, 1));
    const float sy0 = d.min.y + static_cast<float>(bounds.y) * rh;
    const float sy1 = sy0 + static_cast<float>(bounds.height) * rh;
    const float canvas_middle = (c.min.y + c.max.y) / 2;
    const float selection_middle = (std::min(sy1, c.max.y) + std::max(sy0, c.min.y)) / 2;
    // A selection in the upper half sends the bar to the bottom edge, so the bar tends not to
    // cover it. Equal middles go to the top edge.
    if (canvas_middle > selection_middle) return {{cx, c.max.y - inset}, {0.5f, 1.0f}};
    return {{cx, c.min.y + inset}, {0.5f, 0.0f}};
}

// The pivot is a share of the bar's size: at x 300 with pivot 0.5 a bar 126 wide starts at 237.
// The limits also pull in a bar whose anchor lies outside the canvas area, as happens when the
// selection is scrolled out of view.
ui::Point selection_bar_origin(const SelectionBarPlacement& placement, ui::Size bar, ui::Rect canvas) {
    const float inset = selection_bar_inset;
    // The lower limit is applied last, so in a canvas smaller than the bar, where hi falls below
    // lo, the left or top edge wins. std::clamp does not allow such limits.
    auto keep = [](float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); };
    const float x = placement.at.x - placement.pivot.x * bar.width;
    const float y = placement.at.y - placement.pivot.y * bar.height;
    return {keep(x, canvas.min.x + inset, canvas.max.x - inset - bar.width),
            keep(y, canvas.min.y + inset, canvas.max.y - inset - bar.height)};
}

// Word 0 means apply and any other number cancel; floating_paste_button makes the same choice for
// its label.
std::string floating_paste_tooltip(const FloatingPasteButton& button) {
    const text::Language language = text::current_language();
    const std::string_view word = button.word == 0 ? text::apply_label(language) : text::cancel_label(language);
    const std::string description = text::current_text(button.description);
    const std::string key = key_label(button.key);
    return hint_text(word, description, key);
}

bool floating_paste_button(const FloatingPasteButton& button) {
    const text::Language language = text::current_language();
    const std::string_view word = button.word == 0 ? text::apply_label(language) : text::cancel_label(language);
    return icon_button(button.icon, selection_bar_button_side, word, floating_paste_tooltip(button), false, true)
        .clicked;
}

std::optional<Action> show_selection_bar(ui::Tick& frame, core::Session& session, CanvasState& state,
                                         ui::Rect canvas, ui::Rect document, bool input) {
    // Copied before shown is reset, since the end of the function needs the previous rectangle. An
    // early return leaves shown false.
    const SelectionBarRect last = state.bar;
    state.bar.shown = false;
    const std::optional<SelectionBarContent> content = selection_bar_content(session, input);
    if (!content) return std::nullopt;

    const SelectionBarPlacement placement =
        selection_bar_placement(canvas, document, session.document.width, session.document.height, content->bounds);
    const ui::Point origin = selection_bar_origin(placement, bar_size(content->floating), canvas);

    std::string title;
    text::fmt_text_id(title, text::TextIdKind::SelectionActions);
    // ImGui takes the identity from the part starting at "###", so the window stays the same one
    // when the translated title changes.
    title += "###selection_bar";
    ImGui::SetNextWindowPos(ImVec2(origin.x, origin.y), ImGuiCond_Always);
    // The padding, gap and separator sizes must be those bar_size counts with, or the bar is
    // placed for a size it doesn't have. The five style variables and two colours pushed here are
    // popped after End.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(selection_bar_margin, selection_bar_margin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, selection_bar_rounding);
    // Lowers ImGui's minimum window size so that it can't stretch the bar beyond its buttons.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(selection_bar_gap, selection_bar_gap));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_imgui_colour(bar_fill));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_imgui_colour(bar_border));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav;
    ImGui::Begin(title.c_str(), nullptr, flags);
    // Over the canvas whatever was clicked last.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());

    std::optional<Action> result;
    const ShortcutContext keys = shortcut_context();
    for (std::size_t i = 0; i < selection_bar_buttons.size(); ++i) {
        const SelectionBarButton& b = selection_bar_buttons[i];
        if (i > 0) ImGui::SameLine();
        const ActionButtonText words{action_name(b.action), action_tooltip(keys, b.action)};
        if (action_icon_button(b.icon, selection_bar_button_side, words, false, content->transform_enabled))
            result = b.action;
    }
    // Uses the flag taken at the start of the pass, so both buttons are drawn even when the first
    // one has just ended the paste.
    if (content->floating) {
        upright_separator(selection_bar_button_side, selection_bar_separator_space, 4.0f);
        if (floating_paste_button(apply_paste_button)) core::set_floating_down(session);
        ImGui::SameLine();
        if (floating_paste_button(cancel_paste_button)) core::drop_floating_paste(session);
    }
    // Position and size belong to the current window, so they have to be read before End.
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 extent = ImGui::GetWindowSize();
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(5);

    const ui::Rect rect{{pos.x, pos.y}, {pos.x + extent.x, pos.y + extent.y}};
    // A new or resized area lands in its place only in the pass after.
    if (!last.shown || last.rect.width() != rect.width() || last.rect.height() != rect.height())
        frame.repaint_after(0);
    state.bar = SelectionBarRect{true, rect};
    return result;
}

}  // namespace quillmere::app
