#pragma once
// The selection menu and the help menu: small pop-up lists of actions that
// live in dialog slot 1 like the modal dialogs and answer with a command.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "quillmere_app/main_window/action_menu.hpp"
#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app {

// The action codes of the two menus, in the order shown.
inline constexpr std::array<std::uint8_t, 13> selection_menu_actions{
    action_code(Action::Deselect),       action_code(Action::Reselect),       action_code(Action::InvertSelection),
    action_code(Action::Cut),            action_code(Action::Copy),           action_code(Action::Delete),
    action_code(Action::FillSelection),  action_code(Action::LayerViaCopy),   action_code(Action::LayerViaCut),
    action_code(Action::FlipHorizontal), action_code(Action::FlipVertical),   action_code(Action::RotateRight),
    action_code(Action::RotateLeft)};
inline constexpr std::array<std::uint8_t, 4> help_menu_actions{
    action_code(Action::Shortcuts), action_code(Action::WhatsNew), action_code(Action::Website),
    action_code(Action::About)};
inline constexpr std::uint8_t selection_menu_action = action_code(Action::SelectionMenu);
inline constexpr std::uint8_t help_action = action_code(Action::Help);
static_assert(selection_menu_actions[0] == 55 && selection_menu_action == 69 && help_action == 105 &&
              help_menu_actions[0] == 107);

// ActionMenu and show_action_menu come with action_menu.hpp.

// Where the help menu hangs: 4 points below the help button's bottom-right
// corner, else below the window's top-right corner.
ui::Point help_menu_anchor(const std::optional<ui::Rect>& help_button, float window_width);
// The top bar keeps its help button's rectangle in the toolkit's memory.
void remember_help_button(ui::Rect rect);
std::optional<ui::Rect> remembered_help_button();

void show_help_menu(std::optional<DialogCommand>& command, ui::Tick& frame, std::uint64_t& highlighted,
                    bool just_opened);
// The menu arm of the dialog host: reads and clears the just-opened flag.
void show_menu(std::optional<DialogCommand>& command, ui::Tick& frame, Dialog& dialog);

}  // namespace quillmere::app
