#include "quillmere_app/ui/sense.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace quillmere::app::ui {
namespace {

bool key_down(ImGuiKey key) {
    const int index = ImGui::GetKeyIndex(key);
    return index >= 0 && ImGui::IsKeyDown(index);
}

bool key_pressed(ImGuiKey key, bool repeat) {
    const int index = ImGui::GetKeyIndex(key);
    return index >= 0 && ImGui::IsKeyPressed(index, repeat);
}

}  // namespace

Rect last_item_rect() {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    return {{min.x, min.y}, {max.x, max.y}};
}

bool item_pointer_hovered() {
    return ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
           ImGui::IsMouseHoveringRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

bool item_has_keyboard_focus() { return ImGui::IsItemFocused() && !GImGui->NavDisableHighlight; }

bool activation_key_down() {
    return key_down(ImGuiKey_Enter) || key_down(ImGuiKey_KeyPadEnter) || key_down(ImGuiKey_Space);
}

bool activation_key_pressed() {
    return key_pressed(ImGuiKey_Enter, false) || key_pressed(ImGuiKey_KeyPadEnter, false) ||
           key_pressed(ImGuiKey_Space, false);
}

bool escape_pressed() { return key_pressed(ImGuiKey_Escape, true); }

bool toolkit_popup_open() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g) return false;
    // An entry whose window was not drawn last pass is left over from a
    // panel that is gone; it must not hold the keyboard.
    for (const ImGuiPopupData& popup : g->OpenPopupStack)
        if (popup.Window && popup.Window->WasActive) return true;
    return false;
}

bool primary_down() { return ImGui::IsMouseDown(ImGuiMouseButton_Left); }
bool primary_pressed() { return ImGui::IsMouseClicked(ImGuiMouseButton_Left, false); }

void hover_tooltip(std::string_view text) {
    if (text.empty() || !item_pointer_hovered()) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

void pointing_hand() { ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); }

// The context's user data is the application's own slot, used for this alone.
void collect_reported_widgets(std::vector<ReportedWidget>* widgets) { ImGui::GetIO().UserData = widgets; }

void report_widget(std::string_view name, std::string_view value) { report_widget(name, last_item_rect(), value); }

void report_widget(std::string_view name, Rect rect, std::string_view value) {
    auto* widgets = static_cast<std::vector<ReportedWidget>*>(ImGui::GetIO().UserData);
    if (!widgets) return;
    // A window measuring itself in its first frame is not on screen yet, nor
    // where it will stand: a test must not click there.
    if (const ImGuiWindow* window = ImGui::GetCurrentWindowRead(); window && window->Hidden) return;
    widgets->push_back({std::string(name), rect.min.x, rect.min.y, rect.width(), rect.height(), std::string(value)});
}

}  // namespace quillmere::app::ui
