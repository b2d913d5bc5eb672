#pragma once
// The vocabulary of the keyboard shortcuts over the actions of
// shell/actions.hpp: the value one shortcut slot holds, the default bindings of every action,
// and the text form the preferences file keeps a binding in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/ui/input.hpp"

namespace quillmere::app {

// The five actions matched with Shift held although their binding has none.
constexpr bool is_cursor_action(Action action) {
    return action_code(action) >= action_code(Action::CursorLeft) &&
           action_code(action) <= action_code(Action::PressRelease);
}

// The toolkit's logical key codes, in code order.
enum class KeyCode : std::uint8_t {
    Down, Left, Right, Up, Escape, Tab, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
    Copy, Cut, Paste, Colon, Comma, Backslash, Slash, Pipe, Questionmark, Exclamationmark, OpenBracket,
    CloseBracket, OpenCurlyBracket, CloseCurlyBracket, Backtick, Minus, Period, Plus, Equals, Semicolon, Quote,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23,
    F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,
    BrowserBack, ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight, SuperLeft, SuperRight,
    IntlBackslash,
};
inline constexpr std::size_t key_code_count = 117;
static_assert(static_cast<std::size_t>(KeyCode::IntlBackslash) + 1 == key_code_count);

constexpr std::uint8_t key_index(KeyCode key) { return static_cast<std::uint8_t>(key); }
// The key of a code 0 to 116; none above.
std::optional<KeyCode> key_of_code(std::size_t code);
// The toolkit's name of a key ("PageUp", "5", "F10").
std::string_view key_name(KeyCode key);
// The digit 0 to 9 of a digit key (codes 36 to 45); none for other keys.
std::optional<std::uint8_t> digit_of_key(KeyCode key);
// The shortcut key code of a key the window delivers; none when it has none.
std::optional<KeyCode> key_code_of(ui::Key key);

enum class BindingKind : std::uint8_t { Empty, Key, Digit, Character };

// One shortcut slot. Alt is never recorded; a digit binding answers the
// digit keys by their place on the keyboard and never has Ctrl; a character
// binding answers typed text that is exactly that character.
struct Binding {
    BindingKind kind = BindingKind::Empty;
    KeyCode key = KeyCode::Down;  // key
    bool ctrl = false;            // key: the command modifier (Cmd on a Mac)
    bool shift = false;           // key, digit
    std::uint8_t digit = 0;       // digit: 0 to 9
    char32_t ch = 0;              // character

    static constexpr Binding none() { return {}; }
    static constexpr Binding key_binding(KeyCode key, bool ctrl = false, bool shift = false) {
        return {BindingKind::Key, key, ctrl, shift, 0, 0};
    }
    static constexpr Binding digit_binding(std::uint8_t digit, bool shift = false) {
        return {BindingKind::Digit, KeyCode::Down, false, shift, digit, 0};
    }
    static constexpr Binding char_binding(char32_t ch) {
        return {BindingKind::Character, KeyCode::Down, false, false, 0, ch};
    }

    constexpr bool empty() const { return kind == BindingKind::Empty; }
    constexpr bool is_key() const { return kind == BindingKind::Key; }
    constexpr bool is_digit() const { return kind == BindingKind::Digit; }
    constexpr bool is_char() const { return kind == BindingKind::Character; }

    // Equal kinds and equal fields of that kind; the other fields do not count.
    friend constexpr bool operator==(const Binding& a, const Binding& b) {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
        case BindingKind::Key: return a.key == b.key && a.ctrl == b.ctrl && a.shift == b.shift;
        case BindingKind::Digit: return a.digit == b.digit && a.shift == b.shift;
        case BindingKind::Character: return a.ch == b.ch;
        case BindingKind::Empty: return true;
        }
        return false;
    }
};

// Slot 0 (shown as A) and slot 1 (shown as B) of one action.
using BindingPair = std::array<Binding, 2>;
inline constexpr std::size_t slot_a = 0;
inline constexpr std::size_t slot_b = 1;

// Slot by slot, an empty slot equal only to an empty slot.
bool binding_pair_eq(const BindingPair& a, const BindingPair& b);

// The same key with the same Ctrl and Shift set: what a cursor action's
// plain key also claims. None for anything but a key binding without Shift.
std::optional<Binding> shift_form(const Binding& binding);

// One customised action as the preferences hold it.
struct ShortcutOverride {
    Action action = Action::Pencil;
    Binding a;
    Binding b;
    friend bool operator==(const ShortcutOverride&, const ShortcutOverride&) = default;
};

// The default slots of every action, indexed by action code.
const std::array<BindingPair, action_count>& default_bindings();
const BindingPair& default_binding(Action action);

// The text form of a non-empty binding ("ctrl+shift+s", "shift+digit:0",
// "char:space"); the empty slot has none (the preferences write "-").
std::string binding_text(const Binding& binding);
// The binding a text form names, or none; case-sensitive, no blanks.
std::optional<Binding> parse_binding(std::string_view text);

}  // namespace quillmere::app
