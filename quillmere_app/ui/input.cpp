/*
 * Decides which claim owns each input event and lets widgets look for and consume key presses.
 * Events are named by their index in the frame's list, which therefore must not be reordered while
 * consumed marks are in use. Consuming and ownership are separate checks, and available_to
 * combines them.
 */
#include "quillmere_app/ui/input.hpp"

namespace quillmere::app::ui {

bool Tick::consume_key(Key key, Modifiers modifiers) {
    for (std::size_t i = 0; i < input.events.size(); ++i) {
        const auto* k = std::get_if<KeyEvent>(&input.events[i]);
        // Modifiers must match exactly, so a press with Shift held is not taken by a request
        // without it. Repeats count, and one call takes one press. Claims are not consulted.
        if (k && k->pressed && k->key == key && k->modifiers == modifiers && !is_consumed(i)) {
            consume(i);
            return true;
        }
    }
    return false;
}

bool Tick::has_key_press(Key key, bool with_repeats) const {
    for (std::size_t i = 0; i < input.events.size(); ++i) {
        const auto* k = std::get_if<KeyEvent>(&input.events[i]);
        if (k && k->pressed && k->key == key && (with_repeats || !k->repeat) && !is_consumed(i)) return true;
    }
    return false;
}

namespace {

std::uint16_t key_kind(Key key) {
    switch (key) {
    case Key::Escape: return takes::escape;
    case Key::Enter: return takes::enter;
    case Key::Backspace: return takes::backspace;
    case Key::Home:
    case Key::End: return takes::home_end;
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down: return takes::arrows;
    case Key::Space: return takes::space;
    default: return takes::other_keys;
    }
}

bool modifiers_allowed(ClaimModifiers rule, const Modifiers& m) {
    switch (rule) {
    case ClaimModifiers::Any: return true;
    // Ctrl is refused by itself too, for platforms where it is not the command key.
    case ClaimModifiers::NoCommand: return !m.command && !m.ctrl;
    case ClaimModifiers::NoModifier: return !m.any();
    }
    return false;
}

}  // namespace

// Whether a key went down or up is not looked at, so releases can be owned as well.
bool claim_covers(const KeyClaim& claim, const InputEvent& event) {
    if (const auto* key = std::get_if<KeyEvent>(&event))
        return (claim.events & key_kind(key->key)) != 0 && modifiers_allowed(claim.modifiers, key->modifiers);
    if (std::holds_alternative<TextEvent>(event)) return (claim.events & takes::text) != 0;
    if (std::holds_alternative<PasteEvent>(event)) return (claim.events & takes::paste) != 0;
    // Only copy and cut events are left at this point.
    return (claim.events & takes::copy_cut) != 0;
}

const KeyClaim* Tick::owner_of(std::size_t event) const {
    if (event >= input.events.size()) return nullptr;
    const KeyClaim* owner = nullptr;
    // The strict comparison keeps the first claim among equal owners, while an earlier owner
    // replaces a later one whatever the order of declaration. The result points into claims_, so
    // adding another claim can invalidate it.
    for (const KeyClaim& claim : claims_)
        if ((!owner || claim.owner < owner->owner) && claim_covers(claim, input.events[event])) owner = &claim;
    return owner;
}

bool Tick::owned_by(std::size_t event, std::string_view name) const {
    const KeyClaim* owner = owner_of(event);
    return owner && owner->name == name;
}

bool Tick::available_to(std::size_t event, std::string_view name) const {
    if (is_consumed(event)) return false;
    const KeyClaim* owner = owner_of(event);
    return !owner || owner->name == name;
}

bool Tick::escape_claimed() const {
    // A made-up press without modifiers is tested, so the answer does not depend on Escape having
    // arrived in this frame.
    const InputEvent escape = KeyEvent{Key::Escape, Key::Escape, true, false, Modifiers{}};
    for (const KeyClaim& claim : claims_)
        if (claim.owner != KeyOwner::Shortcuts && claim_covers(claim, escape)) return true;
    return false;
}

}  // namespace quillmere::app::ui
