/*
 * Decides what each pointer, key and window event means for a screen pick, and runs the pick on
 * its own thread. spawn_screen_pick moves the request and the channel's sender to the thread,
 * where run_x11_screen_pick feeds events to screen_pick_event until one decides. The first
 * decision is packed into state.result as a code with a colour, and later ones leave it alone. The
 * position of a binding in its array doubles as its answer code, so the order of the two actions
 * must stay the same in bindings, hints and codes.
 */
#include "quillmere_app/canvas/screen_pick/screen_pick.hpp"

#include <utility>

#include "quillmere_app/canvas/screen_pick/windows.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {

namespace {

// These must equal what virtual_key_of and virtual_key_of_keysym return for the same keys.
constexpr std::uint32_t vk_enter = 13;
constexpr std::uint32_t vk_space = 32;
constexpr std::uint32_t vk_escape = 27;
constexpr std::uint32_t vk_left = 37;
constexpr std::uint32_t vk_up = 38;
constexpr std::uint32_t vk_right = 39;
constexpr std::uint32_t vk_down = 40;


// Samples at the stored pointer, so callers must have set it before; a pointer outside the capture
// is clamped by loupe_pixel.
void finish_with_colour(ScreenPickState& state, std::uint8_t code) {
    if (state.result != screen_pick_nothing_yet) return;
    const core::Rgb c = loupe_pixel(state.loupe.capture, state.loupe.pointer.x, state.loupe.pointer.y);
    state.result = screen_pick_word(code, c);
}

bool on_key(ScreenPickState& state, PickSurface& surface, const PickEvent& e) {
    // Bindings are tried before the fixed keys, so a user's binding on Enter or Space picks for
    // its slot and not as a plain click.
    for (std::size_t i = 0; i < state.bindings.size(); ++i) {
        if (!pick_binding_matches(state.bindings[i], e.key, e.shift, e.ctrl)) continue;
        finish_with_colour(state, static_cast<std::uint8_t>(i));
        return true;
    }
    // Shift and Ctrl are not looked at here, so these keys work with either held.
    if (e.key == vk_enter || e.key == vk_space) {
        finish_with_colour(state, screen_pick_clicked);
        return true;
    }
    if (e.key == vk_escape) {
        finish_screen_pick(state, screen_pick_cancelled);
        return true;
    }
    std::int32_t dx = 0, dy = 0;
    switch (e.key) {
    case vk_left: dx = -1; break;
    case vk_right: dx = 1; break;
    case vk_up: dy = -1; break;
    case vk_down: dy = 1; break;
    default: return false;
    }
    // Steps one screen pixel for exact aiming. The system cursor is moved along, in screen
    // coordinates, so that the next mouse movement goes on from the new place. The pick stays
    // open, hence false.
    const PixelPoint at{state.loupe.pointer.x + dx, state.loupe.pointer.y + dy};
    move_loupe(state.loupe, surface, at.x, at.y);
    if (state.active) surface.move_cursor(at.x + state.loupe.origin.x, at.y + state.loupe.origin.y);
    return false;
}

}  // namespace

std::array<Binding, 2> screen_pick_bindings() {
    std::array<Binding, 2> kept{};
    const std::array<Action, 2> actions{Action::ColorToGlyph, Action::ColorToBackground};
    // Takes the first suitable binding and stops; an action without one keeps its default Binding
    // at its index, so the other's index does not shift.
    for (std::size_t i = 0; i < actions.size(); ++i) {
        for (const Binding& b : bindings_of(false, actions[i])) {
            if (b.is_key() || b.is_digit()) {
                kept[i] = b;
                break;
            }
        }
    }
    return kept;
}

ScreenPickRequest screen_pick_hint_lines() {
    ScreenPickRequest request;
    request.bindings = screen_pick_bindings();
    const std::string escape = text::current_text(text::ActionTextKind::KeyEscape);
    request.hint_lines.push_back(text::current_text(text::TextId::click_to_pick(escape)));
    // Same order as the actions in screen_pick_bindings, since one index serves both arrays.
    const std::array<text::TextIdKind, 2> purposes{text::TextIdKind::GlyphColor, text::TextIdKind::BackgroundColor};
    for (std::size_t i = 0; i < request.bindings.size(); ++i) {
        const Binding& b = request.bindings[i];
        // An action without a key gets no line, so there are one to three lines in all.
        if (b.empty()) continue;
        request.hint_lines.push_back(text::current_text(text::TextId::label_value(binding_label(false, b), text::current_text(purposes[i]))));
    }
    return request;
}

std::optional<ScreenPickReceiver> start_screen_pick(std::vector<std::string> lines) {
    return spawn_screen_pick({std::move(lines), screen_pick_bindings()});
}

ScreenPickReceiver spawn_screen_pick(ScreenPickRequest request) {
    auto [sender, receiver] = make_channel<ScreenPickResult>();
    // The lambda holds request and sender through a shared pointer and moves both out when it
    // runs, so it may run only once.
    auto shared = std::make_shared<std::pair<ScreenPickRequest, Sender<ScreenPickResult>>>(std::move(request),
                                                                                           std::move(sender));
    // When the thread cannot start, its body (and the sender with it) is
    // dropped here, so the channel ends without a word.
    (void)spawn_named_thread(std::string(screen_pick_thread_name), [shared] {
        screen_pick_thread(std::move(shared->first), std::move(shared->second));
    });
    return std::move(receiver);
}

void screen_pick_thread(ScreenPickRequest request, Sender<ScreenPickResult> sender) {
    // Blocks until the pick is decided or cannot be shown; either way exactly one word is sent.
    const ScreenPickResult answer = run_x11_screen_pick(request);
    sender.send(answer);
}

// Letters, digits and function keys are found by their offset, so those KeyCode ranges must stay
// contiguous: C gives 65 + 2 = 67 and F5 gives 112 + 4 = 116.
std::optional<std::uint32_t> virtual_key_of(KeyCode key) {
    const auto k = key_index(key);
    if (k >= key_index(KeyCode::A) && k <= key_index(KeyCode::Z)) return 65u + (k - key_index(KeyCode::A));
    if (k >= key_index(KeyCode::Num0) && k <= key_index(KeyCode::Num9)) return 48u + (k - key_index(KeyCode::Num0));
    if (k >= key_index(KeyCode::F1) && k <= key_index(KeyCode::F24)) return 112u + (k - key_index(KeyCode::F1));
    switch (key) {
    case KeyCode::Down: return 40;
    case KeyCode::Left: return 37;
    case KeyCode::Right: return 39;
    case KeyCode::Up: return 38;
    case KeyCode::Escape: return 27;
    case KeyCode::Tab: return 9;
    case KeyCode::Backspace: return 8;
    case KeyCode::Enter: return 13;
    case KeyCode::Space: return 32;
    case KeyCode::Insert: return 45;
    case KeyCode::Delete: return 46;
    case KeyCode::Home: return 36;
    case KeyCode::End: return 35;
    case KeyCode::PageUp: return 33;
    case KeyCode::PageDown: return 34;
    case KeyCode::Minus: return 189;
    case KeyCode::Equals: return 187;
    case KeyCode::Quote: return 222;
    case KeyCode::Comma: return 188;
    case KeyCode::Backslash: return 220;
    case KeyCode::Slash: return 191;
    case KeyCode::OpenBracket: return 219;
    case KeyCode::CloseBracket: return 221;
    case KeyCode::Backtick: return 192;
    case KeyCode::Period: return 190;
    case KeyCode::Semicolon: return 186;
    default: return std::nullopt;
    }
}

// Modifiers must match exactly: a binding of Shift+C is not met by C or by Ctrl+Shift+C.
bool pick_binding_matches(const Binding& binding, std::uint32_t key, bool shift, bool ctrl) {
    if (binding.is_key()) {
        const auto vk = virtual_key_of(binding.key);
        return vk && *vk == key && shift == binding.shift && ctrl == binding.ctrl;
    }
    // A digit matches on the main row and on the keypad, so 3 accepts 51 and 99, but never with
    // Ctrl held.
    if (binding.is_digit())
        return !ctrl && shift == binding.shift && (key == 48u + binding.digit || key == 96u + binding.digit);
    return false;
}

void finish_screen_pick(ScreenPickState& state, std::uint8_t code) {
    if (state.result == screen_pick_nothing_yet) state.result = screen_pick_word(code, {0, 0, 0});
}

bool screen_pick_event(ScreenPickState& state, PickSurface& surface, const PickEvent& e) {
    switch (e.kind) {
    case PickEventKind::Move: move_loupe(state.loupe, surface, e.x, e.y); return false;
    case PickEventKind::LeftDown:
        // The click's own position replaces the last motion's, so the colour comes from the point
        // clicked. The loupe is not moved, as the window is about to go.
        state.loupe.pointer = {e.x, e.y};
        finish_with_colour(state, screen_pick_clicked);
        return true;
    case PickEventKind::RightDown:
    case PickEventKind::Close: finish_screen_pick(state, screen_pick_cancelled); return true;
    case PickEventKind::Deactivate:
        // Once active is cleared, losing the focus is no longer a decision.
        if (!state.active) return false;
        finish_screen_pick(state, screen_pick_cancelled);
        return true;
    case PickEventKind::KeyDown: return on_key(state, surface, e);
    }
    return false;
}

ScreenPickResult screen_pick_answer(const ScreenPickState& state) {
    if (screen_pick_code(state.result) == screen_pick_nothing_yet) return screen_pick_word(screen_pick_cancelled, {});
    return state.result;
}

}  // namespace quillmere::app
