/*
 * Draws one pass of the bar and turns a click on a reporting button into an Action in `result`;
 * the session is only read here. Each button's rectangle goes into the returned TopBarPass
 * straight after the button is drawn, because the last-item query knows only the latest widget.
 * Undo and redo take their enabled state from can_undo and can_redo, which look at unfinished work
 * as well as at the history. The reference button flips the caller's flag on the spot instead of
 * reporting.
 */
#include "quillmere_app/main_window/top_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/dialogs/menus.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

using text::ActionTextKind;

std::optional<std::string_view> key_of(const ShortcutLabels& keys, Action action) {
    const std::optional<std::string>& key = keys.of(action);
    if (!key) return std::nullopt;
    return *key;
}

}  // namespace

// An index past the palette's end counts as changed, and that test stands first so the palette is
// never read out of range. An edit that has come back to its original colour counts as unchanged.
bool palette_edit_changed(const core::Session& s) {
    if (!s.pending_palette_edit) return false;
    const core::PendingPaletteEdit& edit = *s.pending_palette_edit;
    return edit.index >= s.document.palette.size() || s.document.palette[edit.index] != edit.original;
}

// Work that has not reached the undo list counts too: a floating part, a changed palette colour,
// or an open record holding at least one operation.
bool can_undo(const core::Session& s) {
    return s.floating.has_value() || palette_edit_changed(s) || !s.undo.empty() ||
           (s.open_record && !s.open_record->ops.empty());
}

bool can_redo(const core::Session& s) { return !s.redo.empty() && !palette_edit_changed(s); }

std::string bar_action_name(Action action) { return action_name(action); }
std::string bar_action_hint(Action action) { return action_hint(action); }

std::string bar_action_tooltip(const ShortcutLabels& keys, Action action) {
    return hint_text(bar_action_name(action), bar_action_hint(action), key_of(keys, action));
}

std::string keyed_bar_tooltip(const ShortcutLabels& keys, Action action, std::string_view label,
                              std::string_view description) {
    return hint_text(label, description, key_of(keys, action));
}

TopBarPass show_top_bar(std::optional<Action>& result, const core::Session& session, bool& reference_open,
                        const ShortcutContext& keys, const std::function<void()>& size_bar) {
    TopBarPass pass;
    const float side = top_bar_button_side;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(top_bar_spacing, ImGui::GetStyle().ItemSpacing.y));
    // Taken before the first button, since the right-hand pair is set back to this height.
    const ImVec2 row_start = ImGui::GetCursorPos();

    for (std::size_t i = 0; i < top_bar_action_buttons.size(); ++i) {
        const BarButton& b = top_bar_action_buttons[i];
        if (i == 4) upright_separator(side, top_bar_spacing, 4.0f);
        else if (i > 0) ImGui::SameLine();
        bool enabled = true;
        if (b.action == Action::Undo) enabled = can_undo(session);
        if (b.action == Action::Redo) enabled = can_redo(session);
        ImGui::PushID(static_cast<int>(i));
        const ActionButtonText words{action_name(b.action), action_tooltip(keys, b.action)};
        if (action_icon_button(b.icon, side, words, false, enabled)) {
            // Save with Shift held saves under a new name: the bar's road to "save-as".
            const bool save_as = b.action == Action::Save && ImGui::GetIO().KeyShift;
            result = save_as ? Action::SaveAs : b.action;
        }
        // The loop index serves as the slot because top_bar_action_buttons follows the first six
        // TopBarButton values, New to Redo; reorder both together.
        pass.buttons[i] = ui::last_item_rect();
        ImGui::PopID();
    }

    upright_separator(side, top_bar_spacing, 4.0f);
    const std::string label = text::current_text(text::TextIdKind::ReferenceImage);
    const std::string tip =
        keyed_tooltip(keys, Action::ReferencePanel, label, action_hint(Action::ReferencePanel));
    if (icon_button(Icon::Landscape, side, label, tip, reference_open, true).clicked)
        reference_open = !reference_open;
    pass.buttons[static_cast<std::size_t>(TopBarButton::Reference)] = ui::last_item_rect();
    pass.reference = {ui::last_item_rect(), ImGui::GetCurrentWindow()->ID};
    upright_separator(side, top_bar_spacing, 4.0f);
    // The canvas size bar, right after the separator.
    if (size_bar) size_bar();

    // Settings and help at the right end, help at the very edge.
    const float right = ImGui::GetWindowContentRegionMax().x;
    // Keeps settings from starting left of the cursor. With right 800, side 32 and spacing 6, help
    // stands at 768 and settings at 730; with the cursor at 780, help moves to 818 and settings to
    // 780.
    const float help_x = std::max(right - side, ImGui::GetCursorPosX() + side + top_bar_spacing);
    const float settings_x = help_x - top_bar_spacing - side;
    auto right_button = [&](TopBarButton which, Action action, Icon icon, float x) {
        ImGui::SameLine();
        ImGui::SetCursorPos(ImVec2(x, row_start.y));
        if (icon_button(icon, side, action_name(action), action_tooltip(keys, action), false, true)
                .clicked)
            result = action;
        pass.buttons[static_cast<std::size_t>(which)] = ui::last_item_rect();
    };
    right_button(TopBarButton::Help, Action::Help, Icon::QuestionMark, help_x);
    // Must follow the call above, which fills in the rectangle read here.
    remember_help_button(pass.rect(TopBarButton::Help));
    right_button(TopBarButton::Settings, Action::Settings, Icon::Gear, settings_x);

    ImGui::PopStyleVar();
    return pass;
}

}  // namespace quillmere::app
