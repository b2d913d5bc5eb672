/*
 * Works on ImGui's stack of open popups and on the current window's state storage, so that a
 * button can toggle its popup although ImGui closes it at the press.
 */
#include "quillmere_app/ui/popup.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace quillmere::app::ui {

void close_popup(std::uint32_t popup_id, bool restore_focus) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
        if (g.OpenPopupStack[level].PopupId == popup_id) {
            ImGui::ClosePopupToLevel(level, restore_focus);
            return;
        }
    }
}

bool popup_open_at_press(std::uint32_t popup_id, std::uint32_t key, bool press, bool click) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const bool open_now = ImGui::IsPopupOpen(popup_id, 0);
    if (press) storage->SetBool(key, open_now);
    else if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && !ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        storage->SetBool(key, false);
    // Read before the click clears the note, otherwise the toggling click would reopen the popup.
    const bool was_open = open_now || storage->GetBool(key, false);
    if (click) storage->SetBool(key, false);
    return was_open;
}

bool backdrop_clicked() {
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) return false;
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    // The false turns off clipping to the current clip rectangle, so the whole window counts as
    // inside.
    return !ImGui::IsMouseHoveringRect(window->Pos, max, false);
}

}  // namespace quillmere::app::ui
