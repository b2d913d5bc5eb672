#pragma once
// A small pop-up list of actions, each row the action's name and its key,
// walked with the arrow keys and picked with Enter, Space or a click. The
// selection menu and the help menu are action menus; the dialog host keeps
// the open one as its current dialog and calls show_action_menu in every
// pass, which answers stay open, close, or run an action.
//
// The keys and the rows are worked out by plain functions so that tests
// drive them without a window; show_action_menu senses and paints.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app {

// The description of one menu, built by its caller for each pass.
struct ActionMenu {
    std::string_view id;                // "selection_menu" or "help_menu"
    std::span<const std::uint8_t> rows;  // Action codes, in order
    bool hung_right = false;            // the menu's top-right corner at the point, else its top-left
    ui::Point point;
    std::uint8_t own_action = 0;  // its key opens the menu; pressing it again closes it
};

// What the keys of one pass did to the menu.
struct ActionMenuKeys {
    bool own = false;  // a press that maps to the menu's own action
    bool down = false;
    bool up = false;
    bool enter = false;
    bool space = false;  // counted only when no Enter came
};

// Takes this pass's Down, Up and Enter presses (no modifier) out of the
// input, and Space when no Enter came; the own key's press is left in.
ActionMenuKeys take_action_menu_keys(ui::Tick& frame, std::uint8_t own_action);

// The highlight clamped to the rows, moved by the keys (Down then Up, each
// once and wrapping), and the answer the keys give: close for the own key,
// else run the highlighted row on Enter or Space.
std::optional<DialogCommand> action_menu_key_step(std::span<const std::uint8_t> rows, std::uint64_t& highlighted,
                                                  const ActionMenuKeys& keys);

// The rows' texts: the names, the key labels (empty when no binding is
// usable) and the width every row takes.
struct ActionMenuRows {
    std::vector<std::string> names;
    std::vector<std::string> keys;
    float width = 0;
};
// `measure` gives a text's width in the body text style.
template <class Measure>
ActionMenuRows action_menu_rows(std::span<const std::uint8_t> rows, const ShortcutContext& context,
                                Measure&& measure);
// The widest name + 12 + the widest key label + twice the buttons' padding.
float action_menu_width(float widest_name, float widest_key);

// The name and hover text of a menu row's action, in the current language.
std::string menu_action_name(std::uint8_t action);
std::string menu_action_tooltip(std::uint8_t action);
// The label of the first usable binding of the row's action, or empty.
std::string menu_action_key(const ShortcutContext& context, std::uint8_t action);

// One pass of a menu; `highlighted` is the row kept between passes, and
// `skip_keys` is true only in the pass in which the menu first shows.
// None while the menu stays open.
std::optional<DialogCommand> show_action_menu(ui::Tick& frame, const ActionMenu& menu, std::uint64_t& highlighted,
                                              bool skip_keys);

template <class Measure>
ActionMenuRows action_menu_rows(std::span<const std::uint8_t> rows, const ShortcutContext& context,
                                Measure&& measure) {
    ActionMenuRows out;
    float widest_name = 0, widest_key = 0;
    for (std::uint8_t action : rows) {
        out.names.push_back(menu_action_name(action));
        out.keys.push_back(menu_action_key(context, action));
        widest_name = std::max(widest_name, static_cast<float>(measure(out.names.back())));
        widest_key = std::max(widest_key, static_cast<float>(measure(out.keys.back())));
    }
    out.width = action_menu_width(widest_name, widest_key);
    return out;
}

}  // namespace quillmere::app
