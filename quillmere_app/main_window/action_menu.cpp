/*
 * Shows a modal pop-up list of actions and turns keys, row clicks, backdrop clicks and Escape into
 * at most one command per pass. Key presses are gathered first and applied to the highlight by a
 * step that needs no toolkit, then the rows are drawn with the result. The caller keeps the
 * highlighted index between passes; whether the menu was topmost is kept in the toolkit's storage.
 * An answer given while the pop-up is drawn also closes it.
 */
#include "quillmere_app/main_window/action_menu.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/ui/popup.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/sense.hpp"

namespace quillmere::app {
namespace {

// A press of this pass that the live table maps to the menu's own action.
bool own_key_pressed(const ui::Tick& frame, std::uint8_t own_action) {
    const ShortcutContext context = shortcut_context();
    for (const ui::InputEvent& event : frame.input.events) {
        const auto* key = std::get_if<ui::KeyEvent>(&event);
        if (!key || !key->pressed) continue;
        const auto code = key_code_of(key->key);
        if (!code) continue;
        const auto action = action_for_key(context.in_page, *code, key->modifiers);
        // Comparing action codes lets any key bound to the action count. The press is only read
        // here, not consumed.
        if (action && action_code(*action) == own_action) return true;
    }
    return false;
}

// Takes every unconsumed press of the key with no modifier; true when any came.
bool take_presses(ui::Tick& frame, ui::Key key) {
    // Draining the queue makes several presses in one pass count as one: two Downs move the
    // highlight a single row.
    bool any = false;
    while (frame.consume_key(key)) any = true;
    return any;
}

// Looks without taking, so the caller can decide first whether the press is its own to consume.
bool has_plain_press(const ui::Tick& frame, ui::Key key) {
    for (std::size_t i = 0; i < frame.input.events.size(); ++i) {
        const auto* k = std::get_if<ui::KeyEvent>(&frame.input.events[i]);
        if (k && k->pressed && k->key == key && !k->modifiers.any() && !frame.is_consumed(i)) return true;
    }
    return false;
}

using ui::backdrop_clicked;

// A toolkit pop-up other than this menu (a value chip's, say) is open.
bool other_popup_open(ImGuiID menu) {
    // Entries below the menu in the stack count as well as those above it.
    ImGuiContext& g = *GImGui;
    return std::any_of(g.OpenPopupStack.begin(), g.OpenPopupStack.end(),
                       [menu](const ImGuiPopupData& popup) { return popup.PopupId != menu; });
}

// Whether the menu was the topmost modal area at the end of the last pass,
// kept in the toolkit's memory under the menu's id.
ImGuiID topmost_key(ImGuiID menu) { return ImHashStr("topmost", 0, menu); }

}  // namespace

ActionMenuKeys take_action_menu_keys(ui::Tick& frame, std::uint8_t own_action) {
    ActionMenuKeys keys;
    keys.own = own_key_pressed(frame, own_action);
    keys.down = take_presses(frame, ui::Key::Down);
    keys.up = take_presses(frame, ui::Key::Up);
    keys.enter = take_presses(frame, ui::Key::Enter);
    // With Enter pressed, the short circuit leaves any Space press unconsumed.
    keys.space = !keys.enter && take_presses(frame, ui::Key::Space);
    return keys;
}

std::optional<DialogCommand> action_menu_key_step(std::span<const std::uint8_t> rows, std::uint64_t& highlighted,
                                                  const ActionMenuKeys& keys) {
    const std::size_t n = rows.size();
    // The index may come from a longer list: 7 with three rows becomes 2.
    highlighted = n == 0 ? 0 : std::min<std::uint64_t>(highlighted, n - 1);
    if (n > 0 && keys.down) highlighted = (highlighted + 1) % n;
    // Adding n first keeps the unsigned index from wrapping below zero: with four rows, 0 goes to
    // (0 + 4 - 1) % 4 = 3.
    if (n > 0 && keys.up) highlighted = (highlighted + n - 1) % n;
    // Closing wins over running a row. Otherwise the row run is the one reached after the moves
    // above, so Down and Enter together run the next row.
    if (keys.own) return command::Close{};
    if ((keys.enter || keys.space) && n > 0) return command::RunAction{rows[highlighted]};
    return std::nullopt;
}

float action_menu_width(float widest_name, float widest_key) {
    return widest_name + 12.0f + widest_key + 2.0f * BUTTON_PADDING.x;
}

std::string menu_action_name(std::uint8_t action) { return action_name(action_of_code(action)); }

std::string menu_action_tooltip(std::uint8_t action) {
    const ShortcutContext context = shortcut_context();
    return action_tooltip(context, action_of_code(action));
}

std::string menu_action_key(const ShortcutContext& context, std::uint8_t action) {
    const auto first = first_key(context.in_page, action_of_code(action));
    // An action with no key bound gives an empty label.
    return first ? binding_label(context.mac, *first) : std::string();
}

std::optional<DialogCommand> show_action_menu(ui::Tick& frame, const ActionMenu& menu, std::uint64_t& highlighted,
                                              bool skip_keys) {
    const std::size_t n = menu.rows.size();
    // Clamped here too, because skip_keys bypasses the key step; the presses then stay unconsumed
    // in the frame.
    highlighted = n == 0 ? 0 : std::min<std::uint64_t>(highlighted, n - 1);
    std::optional<DialogCommand> answer;
    if (!skip_keys)
        answer = action_menu_key_step(menu.rows, highlighted, take_action_menu_keys(frame, menu.own_action));

    const std::string id(menu.id);
    // The id and the storage are taken before the pop-up begins, while the caller's window is
    // current; inside the pop-up both would differ.
    const ImGuiID popup_id = ImGui::GetID(id.c_str());
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const bool was_open = ImGui::IsPopupOpen(id.c_str());
    if (!was_open) {
        // Clearing the flag on opening keeps an Escape from the opening pass from closing the
        // menu.
        storage->SetBool(topmost_key(popup_id), false);
        ImGui::OpenPopup(id.c_str());
    }
    const bool topmost_last_pass = storage->GetBool(topmost_key(popup_id), false);
    const bool popup_over_menu = other_popup_open(popup_id);
    // The backdrop catches clicks but does not dim the window.
    ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);
    // The pivot puts the top right corner at the point when hung right: x 300 with width 120
    // covers 180 to 300.
    ImGui::SetNextWindowPos(ImVec2(menu.point.x, menu.point.y), ImGuiCond_Always,
                            menu.hung_right ? ImVec2(1, 0) : ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    // EndPopup must not run when this fails, but a key answer is still returned.
    if (!ImGui::BeginPopupModal(id.c_str(), nullptr, flags)) return answer;

    const ActionMenuRows rows = action_menu_rows(menu.rows, shortcut_context(), [](const std::string& text) {
        return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    });
    const bool pointer_moved = ImGui::GetIO().MouseDelta.x != 0 || ImGui::GetIO().MouseDelta.y != 0;
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < n; ++i) {
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 start = ImGui::GetCursorScreenPos();
        // The label shows no text, so name and key are painted over the row; PushID keeps the
        // equal labels distinct.
        if (ImGui::Selectable("##row", highlighted == i, 0, ImVec2(rows.width, 0))) clicked = i;
        // A pointer at rest leaves the highlight where the keys put it.
        if (pointer_moved && ui::item_pointer_hovered()) highlighted = i;
        ui::hover_tooltip(menu_action_tooltip(menu.rows[i]));
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
        const std::string& name = rows.names[i];
        const std::string& key = rows.keys[i];
        draw->AddText(ImVec2(start.x + BUTTON_PADDING.x, start.y), colour, name.data(), name.data() + name.size());
        const float key_width = ImGui::CalcTextSize(key.data(), key.data() + key.size()).x;
        draw->AddText(ImVec2(start.x + rows.width - BUTTON_PADDING.x - key_width, start.y), colour, key.data(),
                      key.data() + key.size());
        ImGui::PopID();
    }
    // A key answer outranks the pointer, and a row click outranks the backdrop. Escape counts only
    // if the menu was already topmost and no other pop-up is open, so one press cannot close both.
    if (!answer) {
        if (clicked)
            answer = command::RunAction{menu.rows[*clicked]};
        else if (backdrop_clicked())
            answer = command::Close{};
        else if (topmost_last_pass && !popup_over_menu && has_plain_press(frame, ui::Key::Escape)) {
            // Escape is taken only when it closes the menu.
            frame.consume_key(ui::Key::Escape);
            answer = command::Close{};
        }
    }
    // Must come before EndPopup, while the menu is still the current window.
    storage->SetBool(topmost_key(popup_id), !answer && ImGui::GetTopMostPopupModal() == ImGui::GetCurrentWindow());
    if (answer) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return answer;
}

}  // namespace quillmere::app
