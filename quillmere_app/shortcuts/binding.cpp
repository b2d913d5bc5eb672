/*
 * Converts shortcut slots to their preferences text and back, holds the default slots of the
 * actions, and maps the window's keys to shortcut key codes. One name table serves both
 * directions: binding_text lowers a name taken from it, and parse_binding searches it for the same
 * lowered text, so names must stay distinct when case is ignored. The name table is indexed by key
 * code and the default table by action code, which makes row order part of their meaning. Both
 * tables are constant and nothing is kept between calls.
 */
#include "quillmere_app/shortcuts/binding.hpp"

#include <algorithm>

#include "quillmere_text/letter_case.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// Indexed by KeyCode, so a name's position must equal its key's code: "Down" is 0, "0" is 36, "A"
// is 46, "F1" is 72 and "IntlBackslash" is 116. The array size rejects extra names but not missing
// ones, which would leave empty names at the end. The lowered names are also what the preferences
// hold, so renaming a key makes texts that use the old name unreadable.
constexpr std::array<std::string_view, key_code_count> key_names = {
    "Down", "Left", "Right", "Up", "Escape", "Tab", "Backspace", "Enter", "Space", "Insert", "Delete", "Home",
    "End", "PageUp", "PageDown", "Copy", "Cut", "Paste", "Colon", "Comma", "Backslash", "Slash", "Pipe",
    "Questionmark", "Exclamationmark", "OpenBracket", "CloseBracket", "OpenCurlyBracket", "CloseCurlyBracket",
    "Backtick", "Minus", "Period", "Plus", "Equals", "Semicolon", "Quote",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17",
    "F18", "F19", "F20", "F21", "F22", "F23", "F24", "F25", "F26", "F27", "F28", "F29", "F30", "F31", "F32",
    "F33", "F34", "F35",
    "BrowserBack", "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "SuperLeft",
    "SuperRight", "IntlBackslash"};

// Folds only the table name, not the text given, so "pageup" matches "PageUp" but "PageUp" as
// input does not.
constexpr bool equal_lower(std::string_view name, std::string_view lower) {
    // Equal lengths keep both indexes in range and stop a prefix from matching, such as "f1"
    // against "F10".
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (text::ascii_lower(name[i]) != lower[i]) return false;
    return true;
}

// Works on a copy, because key_name returns a view of the constant table.
std::string lower_name(KeyCode key) {
    std::string out(key_name(key));
    for (char& c : out) c = text::ascii_lower(c);
    return out;
}

using K = KeyCode;
// These short forms keep the default table readable. The two flags of key_binding are Ctrl first,
// then Shift.
constexpr Binding key(K k) { return Binding::key_binding(k); }
constexpr Binding ctrl(K k) { return Binding::key_binding(k, true, false); }
constexpr Binding shift(K k) { return Binding::key_binding(k, false, true); }
constexpr Binding ctrl_shift(K k) { return Binding::key_binding(k, true, true); }
// A digit binding is a different kind from a key binding on Num0 to Num9, so digit(1) does not
// equal key(K::Num1).
constexpr Binding digit(std::uint8_t d) { return Binding::digit_binding(d); }
constexpr Binding shift_digit(std::uint8_t d) { return Binding::digit_binding(d, true); }
// Takes no modifiers, since a character binding is matched by the typed text; a chord such as Ctrl
// with a bracket needs a key binding instead.
constexpr Binding ch(char32_t c) { return Binding::char_binding(c); }
constexpr Binding none = Binding::none();

// Row n holds slots A and B of the action with code n, so a new action needs its row at the same
// place as in the enum. The names beside the rows are only a guide; the compiler does not check
// them. Too few rows would still compile, and the missing ones at the end would become empty
// pairs. Only deselect, redo and zoom-in fill both slots. A row of two empty slots is an action
// without a default shortcut.
constexpr std::array<BindingPair, action_count> defaults = {{
    {key(K::B), none},                 // pencil
    {key(K::E), none},                 // eraser
    {key(K::U), none},                 // rect
    {key(K::K), none},                 // box
    {key(K::O), none},                 // ellipse
    {key(K::G), none},                 // fill
    {key(K::D), none},                 // gradient
    {key(K::I), none},                 // picker
    {key(K::M), none},                 // select
    {key(K::Q), none},                 // lasso
    {key(K::W), none},                 // wand
    {key(K::T), none},                 // text
    {key(K::J), none},                 // big-letters
    {none, none},                      // big-pixels
    {key(K::P), none},                 // reference-tool
    {key(K::V), none},                 // move-layer-tool
    {ctrl(K::I), none},                // screen-picker
    {key(K::C), none},                 // pick-glyph
    {shift(K::K), none},               // glyph-window
    {digit(1), none}, {digit(2), none}, {digit(3), none}, {digit(4), none}, {digit(5), none},
    {digit(6), none}, {digit(7), none}, {digit(8), none}, {digit(9), none},
    {shift_digit(1), none}, {shift_digit(2), none}, {shift_digit(3), none}, {shift_digit(4), none},
    {shift_digit(5), none}, {shift_digit(6), none}, {shift_digit(7), none}, {shift_digit(8), none},
    {shift_digit(9), none},
    {shift_digit(0), none},            // no-background
    {ch(U'<'), none},                  // previous-color
    {ch(U'>'), none},                  // next-color
    {key(K::X), none},                 // swap-colors
    {shift(K::C), none},               // color-to-glyph
    {shift(K::B), none},               // color-to-background
    {shift(K::X), none},               // reset-colors
    {key(K::F2), none},                // write-glyph
    {key(K::F3), none},                // write-color
    {key(K::F4), none},                // write-background
    {ch(U'['), none},                  // smaller-brush
    {ch(U']'), none},                  // larger-brush
    {key(K::Left), none},              // cursor-left
    {key(K::Right), none},             // cursor-right
    {key(K::Up), none},                // cursor-up
    {key(K::Down), none},              // cursor-down
    {key(K::Enter), none},             // press-release
    {ctrl(K::A), none},                // select-all
    {key(K::Escape), ctrl(K::D)},      // deselect
    {key(K::Delete), none},            // delete
    {ctrl(K::X), none},                // cut
    {ctrl(K::C), none},                // copy
    {ctrl(K::V), none},                // paste
    {shift(K::H), none},               // flip-horizontal
    {shift(K::V), none},               // flip-vertical
    {shift(K::R), none},               // rotate-right
    {shift(K::L), none},               // rotate-left
    {ctrl_shift(K::D), none},          // reselect
    {ctrl_shift(K::I), none},          // invert-selection
    {none, none},                      // fill-selection
    {ctrl(K::J), none},                // layer-via-copy
    {ctrl_shift(K::J), none},          // layer-via-cut
    {shift(K::F10), none},             // selection-menu
    {ch(U','), none},                  // previous-frame
    {ch(U'.'), none},                  // next-frame
    {key(K::Home), none},              // first-frame
    {key(K::End), none},               // last-frame
    {shift(K::Space), none},           // play-pause
    {shift(K::P), none},               // loop-playback
    {key(K::N), none},                 // new-frame
    {shift(K::D), none},               // duplicate-frame
    {shift(K::Delete), none},          // delete-frame
    {ctrl_shift(K::Left), none},       // move-frame-left
    {ctrl_shift(K::Right), none},      // move-frame-right
    {shift(K::N), none},               // new-layer
    {ctrl_shift(K::Delete), none},     // delete-layer
    {ctrl(K::CloseBracket), none},     // move-layer-up
    {ctrl(K::OpenBracket), none},      // move-layer-down
    {key(K::PageUp), none},            // layer-above
    {key(K::PageDown), none},          // layer-below
    {shift(K::O), none},               // onion-skin
    {key(K::A), none},                 // toggle-timeline
    {ctrl(K::N), none},                // new
    {ctrl(K::O), none},                // open
    {ctrl(K::S), none},                // save
    {ctrl_shift(K::S), none},          // save-as
    {ctrl(K::E), none},                // export
    {ctrl(K::Z), none},                // undo
    {ctrl(K::Y), ctrl_shift(K::Z)},    // redo
    {key(K::Equals), ch(U'+')},        // zoom-in
    {key(K::Minus), none},             // zoom-out
    {key(K::F), none},                 // zoom-fit
    {shift(K::G), none},               // toggle-grid
    {shift(K::T), none},               // transparency
    {key(K::H), none},                 // toggle-reference
    {shift(K::I), none},               // reference-panel
    {ctrl(K::T), none},                // fonts
    {shift(K::F), none},               // filters
    {key(K::F1), none},                // help
    {ctrl(K::Comma), none},            // settings
    {ch(U'?'), none},                  // shortcuts
    {none, none},                      // whats-new
    {none, none},                      // website
    {none, none},                      // about
    {none, none},                      // customize-shortcuts
}};

}  // namespace

// The range check comes before the cast, so 116 gives IntlBackslash and 117 gives none.
std::optional<KeyCode> key_of_code(std::size_t code) {
    if (code >= key_code_count) return std::nullopt;
    return static_cast<KeyCode>(code);
}

// The index is clamped to the last entry, so a KeyCode value cast from a number above 116 reads
// "IntlBackslash" rather than past the table.
std::string_view key_name(KeyCode key) { return key_names[std::min<std::size_t>(key_index(key), key_code_count - 1)]; }

// Relies on Num0 to Num9 being consecutive: Num7 has code 43, and 43 - 36 gives 7.
std::optional<std::uint8_t> digit_of_key(KeyCode key) {
    if (key < KeyCode::Num0 || key > KeyCode::Num9) return std::nullopt;
    return static_cast<std::uint8_t>(key_index(key) - key_index(KeyCode::Num0));
}

// Letters, digits and F1 to F12 are mapped by their distance from the first key of the run, which
// needs both enums to list each run in the same unbroken order. For example, U::C lies 2 after
// U::A, so it becomes code 46 + 2 = 48, KeyCode::C. The remaining keys are matched one by one.
std::optional<KeyCode> key_code_of(ui::Key key) {
    using U = ui::Key;
    if (key >= U::A && key <= U::Z)
        return static_cast<KeyCode>(key_index(KeyCode::A) + (static_cast<int>(key) - static_cast<int>(U::A)));
    if (key >= U::Num0 && key <= U::Num9)
        return static_cast<KeyCode>(key_index(KeyCode::Num0) + (static_cast<int>(key) - static_cast<int>(U::Num0)));
    if (key >= U::F1 && key <= U::F12)
        return static_cast<KeyCode>(key_index(KeyCode::F1) + (static_cast<int>(key) - static_cast<int>(U::F1)));
    // These keys are matched by name because the two enums need not agree on their order, and some
    // names differ: LeftBracket becomes OpenBracket, Apostrophe becomes Quote and Grave becomes
    // Backtick.
    switch (key) {
    case U::Escape: return KeyCode::Escape;
    case U::Enter: return KeyCode::Enter;
    case U::Tab: return KeyCode::Tab;
    case U::Backspace: return KeyCode::Backspace;
    case U::Insert: return KeyCode::Insert;
    case U::Delete: return KeyCode::Delete;
    case U::Space: return KeyCode::Space;
    case U::Left: return KeyCode::Left;
    case U::Right: return KeyCode::Right;
    case U::Up: return KeyCode::Up;
    case U::Down: return KeyCode::Down;
    case U::Home: return KeyCode::Home;
    case U::End: return KeyCode::End;
    case U::PageUp: return KeyCode::PageUp;
    case U::PageDown: return KeyCode::PageDown;
    case U::Minus: return KeyCode::Minus;
    case U::Equals: return KeyCode::Equals;
    case U::LeftBracket: return KeyCode::OpenBracket;
    case U::RightBracket: return KeyCode::CloseBracket;
    case U::Comma: return KeyCode::Comma;
    case U::Period: return KeyCode::Period;
    case U::Slash: return KeyCode::Slash;
    case U::Backslash: return KeyCode::Backslash;
    case U::Semicolon: return KeyCode::Semicolon;
    case U::Apostrophe: return KeyCode::Quote;
    case U::Grave: return KeyCode::Backtick;
    // Some key codes, such as F13, Colon or Plus, are never produced here, although parse_binding
    // accepts their names.
    default: return std::nullopt;
    }
}

// Slots are compared in place, so the same two bindings in swapped slots count as a different
// pair.
bool binding_pair_eq(const BindingPair& a, const BindingPair& b) { return a[0] == b[0] && a[1] == b[1]; }

// Ctrl is carried over: Left gives shift+Left, and ctrl+Left gives ctrl+shift+Left. Digit bindings
// give none even though they can hold Shift.
std::optional<Binding> shift_form(const Binding& binding) {
    if (!binding.is_key() || binding.shift) return std::nullopt;
    return Binding::key_binding(binding.key, binding.ctrl, true);
}

const std::array<BindingPair, action_count>& default_bindings() { return defaults; }

// The index is not checked, so the action must be a real enum value with a code below
// action_count.
const BindingPair& default_binding(Action action) { return defaults[action_code(action)]; }

// Writes the form parse_binding reads back, with the modifiers in the order it strips them: S with
// both flags set becomes "ctrl+shift+s". Callers must deal with an empty slot themselves before
// calling.
std::string binding_text(const Binding& binding) {
    std::string out;
    switch (binding.kind) {
    case BindingKind::Key:
        if (binding.ctrl) out += "ctrl+";
        if (binding.shift) out += "shift+";
        out += lower_name(binding.key);
        return out;
    case BindingKind::Digit:
        if (binding.shift) out += "shift+";
        out += "digit:";
        // The clamp keeps the output to one decimal digit, the only length parse_binding accepts;
        // a value above 9 is written as 9.
        out += static_cast<char>('0' + std::min<std::uint8_t>(binding.digit, 9));
        return out;
    case BindingKind::Character:
        out += "char:";
        // The blank and the bar separate the fields of a preferences line.
        if (binding.ch == U' ') out += "space";
        else if (binding.ch == U'|') out += "bar";
        else text::append_utf8(out, binding.ch);
        return out;
    case BindingKind::Empty: break;
    }
    text::fail();  // the empty slot has no text form
}

// Tries the character form first, then strips the modifiers, then tries the digit form and last
// the key names. The order matters because "ctrl+char:a" must not become a character binding: its
// start is not "char:", and what is left after the modifier is no key name, so it gives none.
std::optional<Binding> parse_binding(std::string_view text) {
    constexpr std::string_view char_prefix = "char:";
    if (text.size() > 4 && text.starts_with(char_prefix)) {
        const std::string_view rest = text.substr(char_prefix.size());
        if (rest.empty()) return std::nullopt;
        // A raw blank or bar is refused here, since either would break up a preferences line; they
        // are accepted only as the words "space" and "bar" below.
        if (const auto c = text::single_character(rest); c && *c != U' ' && *c != U'|') return Binding::char_binding(*c);
        if (rest == "bar") return Binding::char_binding(U'|');
        if (rest == "space") return Binding::char_binding(U' ');
        return std::nullopt;
    }
    bool ctrl = false;
    bool shift = false;
    // Ctrl is looked for only once and before Shift, so "shift+ctrl+s" leaves "ctrl+s" as the key
    // name and gives none.
    if (text.size() > 4 && text.starts_with("ctrl+")) {
        ctrl = true;
        text.remove_prefix(5);
    }
    if (text.size() > 5 && text.starts_with("shift+")) {
        shift = true;
        text.remove_prefix(6);
    }
    // The bare text "digit:" gets in here too, with an empty rest, and is refused by the length
    // test.
    if (text.size() > 5 && text.starts_with("digit:")) {
        const std::string_view rest = text.substr(6);
        // A digit binding has no Ctrl field to set, so "ctrl+digit:5" is refused rather than
        // losing its modifier.
        if (ctrl || rest.size() != 1 || rest[0] < '0' || rest[0] > '9') return std::nullopt;
        return Binding::digit_binding(static_cast<std::uint8_t>(rest[0] - '0'), shift);
    }
    // What is left must be a whole key name. "5" gives a key binding on Num5, unlike "digit:5",
    // and a lone "ctrl+" leaves an empty text that matches no name.
    for (std::size_t code = 0; code < key_code_count; ++code)
        if (equal_lower(key_names[code], text)) return Binding::key_binding(static_cast<KeyCode>(code), ctrl, shift);
    return std::nullopt;
}

}  // namespace quillmere::app
