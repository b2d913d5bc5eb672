#pragma once
// The live shortcut table: two slots for each action, filled from the
// preferences at start-up and changed by the shortcut editor. It keeps one
// binding to one action: no two slots hold equal bindings, and no slot holds
// the Shift form that a cursor action's plain key claims.
//
// The table belongs to the thread that uses it (the UI thread); it starts as
// a copy of the defaults. Every lookup is a linear scan in code order.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_app/shortcuts/binding.hpp"

namespace quillmere::app {

struct ShortcutTable {
    std::array<BindingPair, action_count> slots = default_bindings();
    friend bool operator==(const ShortcutTable&, const ShortcutTable&) = default;
};

// Which slot holds a binding. `through_shift`: the holder holds the same key
// without Shift on a cursor action, which claims the Shift form too.
struct BindingHolder {
    std::size_t slot = slot_a;
    Action action = Action::Pencil;
    bool through_shift = false;
    friend bool operator==(const BindingHolder&, const BindingHolder&) = default;
};

// The calling thread's table, read as it is (the edits below see this; the
// matching and the labels read through bindings_of).
const ShortcutTable& shortcut_table();
const BindingPair& table_bindings(Action action);

std::optional<BindingHolder> binding_holder(const Binding& binding);
// At most two holders, without repeats, that stand in the way of storing the
// binding in this slot; the slot itself does not count.
std::vector<BindingHolder> binding_conflicts(Action action, std::size_t slot, const Binding& binding);
// Stores the binding unless it conflicts; the first conflict otherwise.
std::optional<BindingHolder> try_assign_binding(Action action, std::size_t slot, const Binding& binding);
// "Use it here": the conflicting slots are emptied, then the binding stored.
void assign_binding(Action action, std::size_t slot, const Binding& binding);
// Both slots emptied, then each default put back when nobody else holds it now.
void reset_action_bindings(Action action);
bool has_default_bindings(Action action);

// The table becomes the defaults changed by the overrides, in list order.
void install_shortcuts(std::span<const ShortcutOverride> overrides);
// Every action whose slots differ from its defaults, in code order.
std::vector<ShortcutOverride> customized_shortcuts();

}  // namespace quillmere::app
