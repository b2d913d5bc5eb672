#include "quillmere_app/dialogs/menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/helpers.hpp"
#include "quillmere_app/style.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// A press of this pass that the live table maps to the menu's own action.
bool own_key_pressed(const ui::Frame& frame, std::uint8_t own_action) {
    const ShortcutContext context = shortcut_context();
    for (const ui::InputEvent& event : frame.input.events) {
        const auto* key = std::get_if<ui::KeyEvent>(&event);
        if (!key || !key->pressed) continue;
        const auto code = key_code_of(key->key);
        if (!code) continue;
        const auto action = action_for_key(context.in_page, *code, key->modifiers);
        if (action && action_code(*action) == own_action) return true;
    }
    return false;
}

// Takes every unconsumed press of the key with no modifier; true when any came.
bool take_presses(ui::Frame& frame, ui::Key key) {
    bool any = false;
    while (frame.consume_key(key)) any = true;
    return any;
}

bool backdrop_clicked() {
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) return false;
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    return !ImGui::IsMouseHoveringRect(window->Pos, max, false);
}

bool is_topmost_popup() {
    ImGuiContext& g = *GImGui;
    return !g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window == ImGui::GetCurrentWindow();
}

constexpr const char* help_button_key = "help_button";

ImGuiStorage* shared_storage() {
    // The fallback window exists from the first frame on and is the same
    // for every caller, whichever window it draws in.
    ImGuiWindow* window = ImGui::FindWindowByName("Debug##Default");
    return window ? &window->StateStorage : nullptr;
}

}  // namespace

std::string menu_action_name(std::uint8_t action) { return action_name(action_of_code(action)); }

std::string menu_action_tooltip(std::uint8_t action) {
    const ShortcutContext context = shortcut_context();
    return action_tooltip(context.in_page, context.mac, action_of_code(action));
}

std::optional<DialogCommand> show_action_menu(ui::Frame& frame, const ActionMenu& menu, std::uint64_t& highlighted,
                                              bool skip_keys) {
    const std::size_t n = menu.rows.size();
    highlighted = n == 0 ? 0 : std::min<std::uint64_t>(highlighted, n - 1);
    std::optional<DialogCommand> answer;
    if (!skip_keys) {
        const bool own = own_key_pressed(frame, menu.own_action);
        const bool down = take_presses(frame, ui::Key::Down);
        const bool up = take_presses(frame, ui::Key::Up);
        const bool enter = take_presses(frame, ui::Key::Enter);
        const bool space = !enter && take_presses(frame, ui::Key::Space);
        if (n > 0 && down) highlighted = (highlighted + 1) % n;
        if (n > 0 && up) highlighted = (highlighted + n - 1) % n;
        if (own)
            answer = command::Close{};
        else if ((enter || space) && n > 0)
            answer = command::RunAction{menu.rows[highlighted]};
    }

    const std::string id(menu.id);
    const bool was_open = ImGui::IsPopupOpen(id.c_str());
    if (!was_open) ImGui::OpenPopup(id.c_str());
    // The backdrop catches clicks but does not dim the window.
    ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);
    ImGui::SetNextWindowPos(ImVec2(menu.point.x, menu.point.y), ImGuiCond_Always,
                            menu.hung_right ? ImVec2(1, 0) : ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    if (!ImGui::BeginPopupModal(id.c_str(), nullptr, flags)) return answer;

    std::vector<std::string> names, keys;
    const ShortcutContext context = shortcut_context();
    float widest_name = 0, widest_key = 0;
    for (std::uint8_t action : menu.rows) {
        names.push_back(menu_action_name(action));
        const auto first = first_key(context.in_page, action_of_code(action));
        keys.push_back(first ? binding_label(context.mac, *first) : std::string());
        widest_name = std::max(widest_name, ImGui::CalcTextSize(names.back().c_str()).x);
        widest_key = std::max(widest_key, ImGui::CalcTextSize(keys.back().c_str()).x);
    }
    const float width = widest_name + 12 + widest_key + 2 * BUTTON_PADDING.x;
    const bool pointer_moved = ImGui::GetIO().MouseDelta.x != 0 || ImGui::GetIO().MouseDelta.y != 0;
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < n; ++i) {
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 start = ImGui::GetCursorScreenPos();
        if (ImGui::Selectable("##row", highlighted == i, 0, ImVec2(width, 0))) clicked = i;
        if (pointer_moved && ui::item_pointer_hovered()) highlighted = i;
        ui::hover_tooltip(menu_action_tooltip(menu.rows[i]));
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
        draw->AddText(start, colour, names[i].c_str());
        const float key_width = ImGui::CalcTextSize(keys[i].c_str()).x;
        draw->AddText(ImVec2(start.x + width - key_width, start.y), colour, keys[i].c_str());
        ImGui::PopID();
    }
    if (!answer) {
        if (clicked)
            answer = command::RunAction{menu.rows[*clicked]};
        else if (backdrop_clicked())
            answer = command::Close{};
        else if (was_open && is_topmost_popup() && frame.consume_key(ui::Key::Escape))
            answer = command::Close{};
    }
    if (answer) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return answer;
}

ui::Point help_menu_anchor(const std::optional<ui::Rect>& help_button, float window_width) {
    const ui::Point corner = help_button ? ui::Point{help_button->max.x, help_button->max.y} : ui::Point{window_width, 0};
    return {corner.x, corner.y + 4};
}

void remember_help_button(ui::Rect rect) {
    ImGuiStorage* storage = shared_storage();
    if (!storage) return;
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
    if (!storage || !storage->GetBool(key + 4)) return std::nullopt;
    return ui::Rect{{storage->GetFloat(key), storage->GetFloat(key + 1)},
                    {storage->GetFloat(key + 2), storage->GetFloat(key + 3)}};
}

void show_help_menu(std::optional<DialogCommand>& command, ui::Frame& frame, std::uint64_t& highlighted,
                    bool just_opened) {
    const ActionMenu menu{"help_menu", help_menu_actions, true,
                          help_menu_anchor(remembered_help_button(), ImGui::GetIO().DisplaySize.x), help_action};
    command = show_action_menu(frame, menu, highlighted, just_opened);
}

void show_menu(std::optional<DialogCommand>& command, ui::Frame& frame, Dialog& dialog) {
    if (auto* selection = std::get_if<dialog::SelectionMenu>(&dialog)) {
        const bool just_opened = std::exchange(selection->just_opened, false);
        const ActionMenu menu{"selection_menu", selection_menu_actions, false, {selection->x, selection->y},
                              selection_menu_action};
        command = show_action_menu(frame, menu, selection->menu_state, just_opened);
    } else if (auto* help = std::get_if<dialog::HelpMenu>(&dialog)) {
        const bool just_opened = std::exchange(help->just_opened, false);
        show_help_menu(command, frame, help->menu_state, just_opened);
    }
}

}  // namespace quillmere::app
