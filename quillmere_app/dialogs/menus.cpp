/*
 * Draws the selection menu and the help menu through the shared show_action_menu and passes its
 * answer on as the dialog command. The help menu hangs from a rectangle that remember_help_button
 * stores in ImGui's state storage and show_help_menu reads back, so the button's drawer and the
 * menu share no object of their own.
 */
#include "quillmere_app/dialogs/menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

constexpr const char* help_button_key = "help_button";

ImGuiStorage* shared_storage() {
    // The fallback window exists from the first frame on and is the same
    // for every caller, whichever window it draws in.
    ImGuiWindow* window = ImGui::FindWindowByName("Debug##Default");
    // Null when the window does not exist; both callers check for it.
    return window ? &window->StateStorage : nullptr;
}

}  // namespace

// A button whose bottom-right corner is (900, 30) gives (900, 34); with no button, a 1280-point
// window gives (1280, 4).
ui::Point help_menu_anchor(const std::optional<ui::Rect>& help_button, float window_width) {
    const ui::Point corner = help_button ? ui::Point{help_button->max.x, help_button->max.y} : ui::Point{window_width, 0};
    return {corner.x, corner.y + 4};
}

void remember_help_button(ui::Rect rect) {
    ImGuiStorage* storage = shared_storage();
    if (!storage) return;
    // The hash takes no seed from the window's ID stack, so writer and reader get the same key
    // wherever they run. The four edges and a flag take the key and the four after it;
    // remembered_help_button must read them in this order.
    const ImGuiID key = ImHashStr(help_button_key);
    storage->SetFloat(key, rect.min.x);
    storage->SetFloat(key + 1, rect.min.y);
    storage->SetFloat(key + 2, rect.max.x);
    storage->SetFloat(key + 3, rect.max.y);
    storage->SetBool(key + 4, true);
}

std::optional<ui::Rect> remembered_help_button() {
    ImGuiStorage* storage = shared_storage();
    const ImGuiID key = ImHashStr(help_button_key);
    // An entry that was not stored reads as false, so the flag tells a missing rectangle from one
    // at zero.
    if (!storage || !storage->GetBool(key + 4)) return std::nullopt;
    return ui::Rect{{storage->GetFloat(key), storage->GetFloat(key + 1)},
                    {storage->GetFloat(key + 2), storage->GetFloat(key + 3)}};
}

void show_help_menu(std::optional<DialogCommand>& command, ui::Tick& frame, std::uint64_t& highlighted,
                    bool just_opened) {
    const ActionMenu menu{"help_menu", help_menu_actions, true,
                          help_menu_anchor(remembered_help_button(), ImGui::GetIO().DisplaySize.x), help_action};
    command = show_action_menu(frame, menu, highlighted, just_opened);
}

void show_menu(std::optional<DialogCommand>& command, ui::Tick& frame, Dialog& dialog) {
    if (auto* selection = std::get_if<dialog::SelectionMenu>(&dialog)) {
        // The flag is cleared as it is read, so just the first drawing after opening sees true.
        const bool just_opened = std::exchange(selection->just_opened, false);
        const ActionMenu menu{"selection_menu", selection_menu_actions, false, {selection->x, selection->y},
                              selection_menu_action};
        // The command is assigned whatever the menu answers, replacing an earlier value; for other
        // dialog kinds it stays untouched.
        command = show_action_menu(frame, menu, selection->menu_state, just_opened);
    } else if (auto* help = std::get_if<dialog::HelpMenu>(&dialog)) {
        const bool just_opened = std::exchange(help->just_opened, false);
        show_help_menu(command, frame, help->menu_state, just_opened);
    }
}

}  // namespace quillmere::app
