#pragma once
// The keyboard shortcuts: the actions and their bindings, the live table,
// the matching of each frame's key events to actions, and the names, labels
// and tooltips that show an action's keys everywhere in the interface.
//
// Every label is built from the live table when it is asked for, so a key
// changed in the shortcut editor shows everywhere in the next frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/shortcuts/search.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/shortcuts/binding.hpp"
#include "quillmere_app/shortcuts/table.hpp"
#include "quillmere_app/ui/input.hpp"

namespace quillmere::app {

// Matching ---------------------------------------------------------------

// `in_page`: the program runs inside a web page, whose browser keeps some
// keys. `mac`: labels name the command modifier "Cmd+". Matching reads only
// `in_page`.
struct ShortcutContext {
    bool in_page = false;
    bool mac = false;
    friend bool operator==(const ShortcutContext&, const ShortcutContext&) = default;
};

// One matched shortcut of a frame. `shifted`: Shift was held on a cursor
// action whose binding has none (a selection then moves by 8 cells).
struct ShortcutHit {
    std::uint64_t event_index = 0;
    Action action = Action::Pencil;
    bool shifted = false;
    friend bool operator==(const ShortcutHit&, const ShortcutHit&) = default;
};

// The in-page flag lives in the toolkit's memory for the frame; nothing is
// stored or read without a toolkit frame (the flag then reads false).
ShortcutContext shortcut_context();
void set_keyboard_in_page(bool in_page);

// An action's two slots as the host allows them: inside a web page the keys
// the browser keeps read as empty.
BindingPair bindings_of(bool in_page, Action action);
std::optional<Action> action_for_key(bool in_page, KeyCode key, const ui::Modifiers& modifiers);
// The text must be exactly one character.
std::optional<Action> action_for_char(bool in_page, std::string_view text);

// The frame's key presses and typed texts as actions, one hit per event at
// most, in event order.
std::vector<ShortcutHit> match_shortcuts(bool in_page, std::span<const ui::InputEvent> events);
// The same over a frame's events, where a consumed event gives no hit
// (a consumed key press still pairs with the text it typed).
std::vector<ShortcutHit> match_shortcuts(bool in_page, const ui::Tick& frame);

// Names, labels and tooltips -------------------------------------------------

// In the current language.
std::string action_name(Action action);
std::string action_hint(Action action);
std::optional<Icon> action_icon(Action action);
inline constexpr std::size_t section_count = 7;
// Sections 0 to 6: "Tools" ... "View".
std::string section_title(std::size_t section);

// Slot A when it holds a key, else slot B, else none (through bindings_of).
std::optional<Binding> first_key(bool in_page, Action action);

std::string key_label(KeyCode key);
// The label of a non-empty binding ("Ctrl+Shift+S", "Maj+Suppr", "Cmd+Z").
std::string binding_label(bool mac, const Binding& binding);
// "[ / ]": the first keys of two actions, none when either has none.
std::optional<std::string> pair_keys_label(ShortcutContext context, Action first, Action second);
// "Pencil (B)", or the bare name.
std::string action_name_with_keys(ShortcutContext context, Action action);
// "Label: description (key)" with the action's first key, or without a key.
std::string keyed_tooltip(ShortcutContext context, Action action, std::string_view label, std::string_view description);
// keyed_tooltip with the action's own name and description.
std::string action_tooltip(ShortcutContext context, Action action);

// The label of every action's first key, for panels that take them in one
// pass; built afresh from the live table in each frame that shows them.
struct ShortcutLabels {
    std::array<std::optional<std::string>, action_count> first_key{};
    const std::optional<std::string>& of(Action action) const { return first_key[action_code(action)]; }
};
ShortcutLabels shortcut_labels(ShortcutContext context);

// lowercase_text, the search key of the list filters, comes with search.hpp.

}  // namespace quillmere::app
