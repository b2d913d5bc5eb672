/*
 * Draws the sheet's corner tool row and runs what is clicked in it. For each slot, layer_buttons
 * takes fresh names, hints and enabled flags from layer_button_row, draws the button and passes a
 * click to run_timeline_action. delete_layer_reason only words the delete hint; whether a button
 * is enabled comes from timeline_action_state. The toggle bypasses the actions and writes
 * TimelineState through toggle_animate.
 */
#include "quillmere_app/animation/layer_buttons.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// Moves the next item down so that an item `height` high sits in the middle
// of the row.
void centre_item(float row_top, float row_height, float height) {
    // A 32 high button in a 40 high row moves down by 4; an item taller than the row stays at its
    // top.
    ImGui::SetCursorPosY(row_top + std::max(0.0f, (row_height - height) * 0.5f));
}

}  // namespace

// A group comes after its members in the list, so a subtree that starts at 0 and ends at the last
// index is the whole drawing: of three layers, index 2 as a group over 0 and 1. This is tested
// before the lock, so such a group reports KeepsOneLayer even when locked.
std::optional<text::TimelineTextKind> delete_layer_reason(const core::Document& document, std::uint64_t layer) {
    const std::size_t count = document.layers.size();
    if (layer >= count) return std::nullopt;
    if (core::subtree_start(document, layer) == 0 && layer + 1 == count) return text::TimelineTextKind::KeepsOneLayer;
    if (core::locked_in_the_way(document, layer)) return text::TimelineTextKind::LayerIsLocked;
    return std::nullopt;
}

std::array<LayerButton, 4> layer_button_row(const core::Session& session, const TimelineState& state) {
    const std::optional<text::TimelineTextKind> reason = delete_layer_reason(session.document, session.current_layer);
    std::array<LayerButton, 4> row;
    for (std::size_t i = 0; i < layer_button_slots.size(); ++i) {
        const LayerButtonSlot& slot = layer_button_slots[i];
        LayerButton& b = row[i];
        b.icon = slot.icon;
        b.action = slot.action;
        b.name = action_name(slot.action);
        b.hint = (slot.action == Action::DeleteLayer && reason) ? text::current_text(*reason) : action_hint(slot.action);
        b.enabled = timeline_action_state(session, state, slot.action) == TimelineActionState::Enabled;
    }
    return row;
}

// If state.animate already holds the wanted value, the click does nothing: with `was` false and
// animate now true, it neither flips the value back nor raises animate_toggled.
void toggle_animate(TimelineState& state, bool was) {
    const bool wanted = !was;
    if (wanted == state.animate) return;
    state.animate = wanted;
    state.animate_toggled = true;
    if (was) state.playing.reset();
}

void animate_toggle(TimelineState& state, const ShortcutContext& context) {
    const bool was = state.animate;
    const std::string word = text::current_text(text::TimelineTextKind::Animate);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text = ImGui::CalcTextSize(word.c_str());
    const ImVec2 size(text.x + 2.0f * style.FramePadding.x, ImGui::GetFrameHeight());
    // Right to left from the row's end.
    const float right = ImGui::GetWindowContentRegionMax().x;
    // With the region ending at 300, a toggle 58 wide starts at 242; if the row already reaches
    // 260 it starts there, so it does not cover the buttons.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - size.x));
    const std::string id = word + "##animate";
    const bool clicked = ImGui::Selectable(id.c_str(), was, ImGuiSelectableFlags_None, size);
    if (ImGui::IsItemHovered()) ui::pointing_hand();
    ui::hover_tooltip(action_tooltip(context, Action::ToggleTimeline));
    if (clicked) toggle_animate(state, was);
}

void layer_buttons(core::Session& session, TimelineState& state) {
    const ShortcutContext context = shortcut_context();
    const float row_top = ImGui::GetCursorPosY();
    const float row_height = std::max(ImGui::GetContentRegionAvail().y, layer_button_side);
    // Must be matched by the PopStyleVar at the end. With the dummy between them, label and first
    // button are 2 + 6 + 2 = 10 apart.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(layer_buttons_gap, ImGui::GetStyle().ItemSpacing.y));

    centre_item(row_top, row_height, ImGui::GetTextLineHeight());
    const std::string label = text::current_text(text::TimelineTextKind::Layers);
    ImGui::TextUnformatted(label.c_str());
    ImGui::SameLine();
    ImGui::Dummy(ImVec2(layers_label_space, 1.0f));

    for (const LayerButtonSlot& slot : layer_button_slots) {
        // The row is worked out again before every button: an earlier one may have acted.
        const std::array<LayerButton, 4> row = layer_button_row(session, state);
        // The row is built from the same slots, so the search always finds its action.
        const auto at = std::find_if(row.begin(), row.end(), [&](const LayerButton& b) { return b.action == slot.action; });
        ImGui::SameLine();
        // SameLine returns the cursor to the line's own height, so centring has to follow it.
        centre_item(row_top, row_height, layer_button_side);
        const std::string tooltip = keyed_tooltip(context, at->action, at->name, at->hint);
        ImGui::PushID(static_cast<int>(action_code(slot.action)));
        if (icon_button(at->icon, layer_button_side, at->name, tooltip, false, at->enabled).clicked)
            (void)run_timeline_action(session, state, at->action, state.now);
        ImGui::PopID();
    }

    ImGui::SameLine();
    centre_item(row_top, row_height, ImGui::GetFrameHeight());
    animate_toggle(state, context);
    ImGui::PopStyleVar();
}

}  // namespace quillmere::app
