/*
 * Edits and searches one shortcut table per thread so that a key has a single holder.
 * binding_holder looks a key up, and binding_conflicts uses it to list the slots that stand in the
 * way of a change. The editing functions ask for those conflicts before they store a key, then
 * refuse, empty the other slots or fall back to the defaults. Installing overrides starts from a
 * fresh default table, and customized_shortcuts is the way back: it lists what differs from the
 * defaults in the form that installing takes.
 */
#include "quillmere_app/shortcuts/table.hpp"

#include <algorithm>

#include "quillmere_text/failure.hpp"

namespace quillmere::app {
namespace {

// The table of the calling thread; only the UI thread has a use for it.
ShortcutTable& live_table() {
    thread_local ShortcutTable table;
    return table;
}

// A slot past slot_b goes to text::fail before it is used as an index.
Binding& slot_of(ShortcutTable& table, Action action, std::size_t slot) {
    if (slot > slot_b) text::fail();
    return table.slots[action_code(action)][slot];
}

// binding_holder scans the codes from the first to the last of these two, so reordering the
// actions changes which of them claim Shift forms.
constexpr Action first_cursor_action = Action::CursorLeft;
constexpr Action last_cursor_action = Action::PressRelease;

}  // namespace

const ShortcutTable& shortcut_table() { return live_table(); }

const BindingPair& table_bindings(Action action) { return live_table().slots[action_code(action)]; }

std::optional<BindingHolder> binding_holder(const Binding& binding) {
    if (binding.empty()) return std::nullopt;
    const ShortcutTable& table = live_table();
    for (std::size_t code = 0; code < action_count; ++code) {
        const BindingPair& pair = table.slots[code];
        if (pair[slot_a] == binding) return BindingHolder{slot_a, action_of_code(code), false};
        if (pair[slot_b] == binding) return BindingHolder{slot_b, action_of_code(code), false};
    }
    // Exact matches were tried above, so a claim through Shift is reported only when no slot holds
    // the Shift form itself.
    if (!binding.is_key() || !binding.shift) return std::nullopt;
    // A plain key on a cursor action claims its Shift form as well.
    const Binding plain = Binding::key_binding(binding.key, binding.ctrl, false);
    for (std::size_t code = action_code(first_cursor_action); code <= action_code(last_cursor_action); ++code) {
        const BindingPair& pair = table.slots[code];
        if (pair[slot_a] == plain) return BindingHolder{slot_a, action_of_code(code), true};
        if (pair[slot_b] == plain) return BindingHolder{slot_b, action_of_code(code), true};
    }
    return std::nullopt;
}

std::vector<BindingHolder> binding_conflicts(Action action, std::size_t slot, const Binding& binding) {
    if (slot > slot_b) text::fail();
    std::vector<BindingHolder> holders;
    if (binding.empty()) return holders;
    std::vector<Binding> candidates{binding};
    if (is_cursor_action(action))
        if (const auto shifted = shift_form(binding)) candidates.push_back(*shifted);
    for (const Binding& candidate : candidates) {
        const auto holder = binding_holder(candidate);
        // The slot's own present key is no obstacle, but the same action's other slot is.
        if (!holder || (holder->action == action && holder->slot == slot)) continue;
        // One slot is one holder, whether it holds the key itself or its Shift form.
        const auto same_slot = [&](const BindingHolder& h) {
            return h.action == holder->action && h.slot == holder->slot;
        };
        if (std::any_of(holders.begin(), holders.end(), same_slot)) continue;
        holders.push_back(*holder);
    }
    return holders;
}

std::optional<BindingHolder> try_assign_binding(Action action, std::size_t slot, const Binding& binding) {
    if (!binding.empty()) {
        const auto conflicts = binding_conflicts(action, slot, binding);
        if (!conflicts.empty()) return conflicts.front();
    }
    // An empty binding skips the check above and simply clears the slot.
    slot_of(live_table(), action, slot) = binding;
    return std::nullopt;
}

void assign_binding(Action action, std::size_t slot, const Binding& binding) {
    const auto conflicts = binding_conflicts(action, slot, binding);
    ShortcutTable& table = live_table();
    for (const BindingHolder& holder : conflicts) slot_of(table, holder.action, holder.slot) = Binding::none();
    slot_of(table, action, slot) = binding;
}

void reset_action_bindings(Action action) {
    ShortcutTable& table = live_table();
    // Emptied first so that the action's own old keys cannot block its defaults, as when slot A
    // holds the default of slot B.
    table.slots[action_code(action)] = BindingPair{};
    const BindingPair& defaults = default_binding(action);
    for (std::size_t slot : {slot_a, slot_b}) {
        const Binding& wanted = defaults[slot];
        // A default that another action took meanwhile stays with it.
        if (!wanted.empty() && binding_conflicts(action, slot, wanted).empty()) slot_of(table, action, slot) = wanted;
    }
}

bool has_default_bindings(Action action) {
    // Stays false after a reset that had to leave out a taken default, so customized_shortcuts
    // still lists that action.
    return binding_pair_eq(live_table().slots[action_code(action)], default_binding(action));
}

void install_shortcuts(std::span<const ShortcutOverride> overrides) {
    ShortcutTable& table = live_table();
    table = ShortcutTable{};
    // Every listed action is emptied first, so keys can move between
    // listed actions whatever their order in the list.
    for (const ShortcutOverride& o : overrides) table.slots[action_code(o.action)] = BindingPair{};
    for (const ShortcutOverride& o : overrides) {
        const BindingPair wanted{o.a, o.b};
        for (std::size_t slot : {slot_a, slot_b}) {
            const Binding& binding = wanted[slot];
            if (!binding.empty() && !binding_conflicts(o.action, slot, binding).empty()) {
                // The whole action falls back: when slot B conflicts, the key just stored in slot
                // A goes too. Equal keys in both slots end here, since slot A then holds what slot
                // B wants.
                reset_action_bindings(o.action);
                break;
            }
            slot_of(table, o.action, slot) = binding;
        }
    }
}

std::vector<ShortcutOverride> customized_shortcuts() {
    std::vector<ShortcutOverride> list;
    const ShortcutTable& table = live_table();
    for (std::size_t code = 0; code < action_count; ++code) {
        const Action action = action_of_code(code);
        if (has_default_bindings(action)) continue;
        list.push_back(ShortcutOverride{action, table.slots[code][slot_a], table.slots[code][slot_b]});
    }
    return list;
}

}  // namespace quillmere::app
