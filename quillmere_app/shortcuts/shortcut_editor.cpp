/*
 * Shows, searches and rebinds the two key slots of the listed actions, drawn anew each frame from
 * one ShortcutEditorState. shortcut_editor_body first passes the frame's input to run_capture and
 * run_escape, then draws search bar, list and footer, whose clicks change that state or the
 * shortcut table. A click on a slot starts a capture; an accepted key is assigned at once or, if
 * other actions hold it, parked as a pending conflict until answered. Capture, pending conflict
 * and reset question exclude one another. Input has to be handled before drawing, because captured
 * events are consumed to hide them from the widgets.
 */
#include "quillmere_app/shortcuts/shortcut_editor.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/shortcuts/search.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/shell/preferences/preferences.hpp"
#include "quillmere_app/shortcuts/shortcut_sheet.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/letter_case.hpp"

namespace quillmere::app {
namespace {

using text::ActionText;
using text::ActionTextKind;

// The one printable, non-blank character a text event typed, if that is all it typed.
std::optional<char32_t> typed_character(const std::string& text) {
    // Counts code points, not bytes: a precomposed "é" is one character, while "e" followed by a
    // combining accent is two and gives nothing.
    const std::u32string chars = text::decode_utf8_lossy(text);
    if (chars.size() != 1) return std::nullopt;
    const char32_t c = chars.front();
    // Control characters (below 0x20, and 0x7F to 0x9F) and white space would leave a key label
    // blank. 0xFFFD is the replacement character of a lossy decoder, so malformed text is turned
    // away as well.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || text::is_white_space(c) || c == 0xFFFD) return std::nullopt;
    return c;
}

// Relies on the order of KeyCode: the codes from the first up to Up, and the run from Insert to
// PageDown, count as navigation. A code added inside either range changes the answer without an
// edit here.
bool is_navigation(KeyCode key) {
    const auto k = key_index(key);
    return k <= key_index(KeyCode::Up) || (k >= key_index(KeyCode::Insert) && k <= key_index(KeyCode::PageDown));
}

// Serves as the bounds check before capture_binding indexes punctuation_characters, so the codes
// from Colon to Quote must line up one for one with the 18 entries of that array.
bool is_punctuation(KeyCode key) {
    const auto k = key_index(key);
    return k >= key_index(KeyCode::Colon) && k <= key_index(KeyCode::Quote);
}

// The characters of the punctuation keys Colon to Quote, in key code order.
constexpr std::array<char32_t, 18> punctuation_characters{':', ',', '\\', '/', '|', '?', '!', '[', ']',
                                                          '{', '}', '`', '-', '.', '+', '=', ';', '\''};

// Tells which key bindings are refused inside a web page. F11 counts with any modifiers, the
// others only with the exact Shift state tested: Ctrl+S passes, Ctrl+Shift+S does not. Character
// and digit bindings are no key bindings and leave at the first test.
bool browser_keeps(const Binding& b) {
    if (!b.is_key()) return false;
    if (b.key == KeyCode::F11) return true;
    if (b.ctrl && !b.shift && (b.key == KeyCode::N || b.key == KeyCode::T || b.key == KeyCode::W)) return true;
    if (b.ctrl && b.shift && (b.key == KeyCode::S || b.key == KeyCode::Delete)) return true;
    return false;
}

// Shift, Alt and auto-repeat do not stop a press from counting as plain; only Ctrl and Command do.
bool is_plain_escape(const ui::InputEvent& event) {
    const auto* key = std::get_if<ui::KeyEvent>(&event);
    return key && key->pressed && key->key == ui::Key::Escape && !key->modifiers.ctrl && !key->modifiers.command;
}

// Takes every plain Escape press out of the frame; how many there were.
std::size_t take_escapes(ui::Tick& frame) {
    std::size_t taken = 0;
    for (std::size_t i = 0; i < frame.input.events.size(); ++i) {
        // An Escape that is already consumed is not counted, so when run_escape calls this after
        // run_capture it learns only of presses the capture left over.
        if (frame.is_consumed(i) || !is_plain_escape(frame.input.events[i])) continue;
        frame.consume(i);
        ++taken;
    }
    return taken;
}

}  // namespace

// The text for the footer, in the current language. A value outside the three cases leaves the
// switch and ends in the failure call.
std::string refusal_text(Refusal refusal) {
    switch (refusal) {
    case Refusal::Alt: return text::current_text(ActionTextKind::AltNotAllowed);
    case Refusal::Tab: return text::current_text(ActionTextKind::TabNotAllowed);
    case Refusal::Browser: return text::current_text(ActionTextKind::BrowserKeepsKey);
    }
    text::fail("a refusal reason is one of three");
}

// Reduces one frame's events to a single outcome. One keystroke can arrive as a key event plus a
// text event, so two passes pick out the first usable character and the first fresh press. The
// tests on the press then run in a fixed order and the first that applies decides, so moving one
// changes which keys can be bound.
CaptureResult capture_binding(std::span<const ui::InputEvent> events, bool in_page) {
    std::optional<char32_t> typed;
    for (const ui::InputEvent& event : events) {
        if (const auto* t = std::get_if<ui::TextEvent>(&event)) {
            typed = typed_character(t->text);
            if (typed) break;
        }
    }
    const ui::KeyEvent* press = nullptr;
    for (const ui::InputEvent& event : events) {
        // Auto-repeats are skipped because the key that opened the capture may still be held down,
        // and it must not become the binding by itself.
        if (const auto* k = std::get_if<ui::KeyEvent>(&event); k && k->pressed && !k->repeat) {
            press = k;
            break;
        }
    }
    const auto typed_or_nothing = [&] {
        return typed ? CaptureResult::of(Binding::char_binding(*typed)) : CaptureResult::nothing();
    };
    // Text can come without a key press, for example from an input method; its character is then
    // bound as it stands. With neither, the capture simply goes on waiting.
    if (!press) return typed_or_nothing();
    const ui::Modifiers& m = press->modifiers;
    // Tested before the modifiers are looked at, so Escape cancels in any combination and cannot
    // be bound here.
    if (press->key == ui::Key::Escape) return CaptureResult::cancel();
    // Only a bare Backspace clears the slot; Ctrl+Backspace carries on to the tests below.
    if (press->key == ui::Key::Backspace && !m.any()) return CaptureResult::remove();
    // On a German layout AltGr+Q reports Ctrl+Alt and types '@', so '@' is bound. Alt+Q without
    // Ctrl is refused, even if it typed something.
    if (m.alt) {
        // AltGr arrives as Ctrl+Alt with the character it typed.
        if (typed && m.ctrl) return CaptureResult::of(Binding::char_binding(*typed));
        return CaptureResult::refused(Refusal::Alt);
    }
    // Comes after the Alt test, so Alt+Tab is refused for Alt and the other Tab combinations for
    // Tab.
    if (press->key == ui::Key::Tab) return CaptureResult::refused(Refusal::Tab);
    const auto key = key_code_of(press->key);
    if (!m.ctrl && !m.command) {
        // The digit keys count by their place, whatever the layout types there.
        const auto place = key_code_of(press->physical != ui::Key::Unknown ? press->physical : press->key);
        // A key that means navigation stays navigation even where its place is that of a digit, as
        // can happen on a number pad. Otherwise the place wins over the text: Shift with the 1 key
        // gives digit 1 with Shift, although a US layout typed '!'.
        if (!(key && is_navigation(*key)) && place) {
            if (const auto digit = digit_of_key(*place))
                return CaptureResult::of(Binding::digit_binding(*digit, m.shift));
        }
        // The range test keeps the index below inside the table: Colon gives entry 0 and Quote
        // entry 17.
        if (key && is_punctuation(*key)) {
            const char32_t own = punctuation_characters[key_index(*key) - key_index(KeyCode::Colon)];
            // What was typed wins: Shift with the semicolon key on a US layout binds ':'. The
            // key's own character is the fallback for a press that brought no usable text in the
            // same frame.
            return CaptureResult::of(Binding::char_binding(typed ? *typed : own));
        }
    }
    // A key the shortcuts cannot name can still have typed a character.
    if (!key) return typed_or_nothing();
    const Binding binding = Binding::key_binding(*key, m.command, m.shift);
    // Digits, punctuation and bare characters have returned by now, so only named keys reach the
    // browser test. Outside a web page the same press is accepted.
    if (in_page && browser_keeps(binding)) return CaptureResult::refused(Refusal::Browser);
    return CaptureResult::of(binding);
}

// Applies the outcome of capture_binding to the slot being captured and does nothing when no
// capture is on. It has to run before anything else reads the frame's events.
void run_capture(ui::Tick& frame, ShortcutEditorState& state, bool in_page) {
    if (!state.capture) return;
    // Copied because the Binding case resets state.capture before it uses the slot.
    const SlotRef at = *state.capture;
    std::vector<ui::InputEvent> events;
    for (std::size_t i = 0; i < frame.input.events.size(); ++i) {
        if (!frame.is_consumed(i)) events.push_back(frame.input.events[i]);
    }
    // The events were copied first, so capture_binding still sees the Escape taken here. Taking it
    // before the result is known also swallows the repeats of a held Escape, which give Nothing
    // and would otherwise stay in the frame for later readers.
    take_escapes(frame);
    const CaptureResult result = capture_binding(events, in_page);
    // Mouse events and key releases alone end up here: they stay in the frame, and the capture
    // stays on.
    if (result.kind == CaptureResult::Kind::Nothing) return;
    // Nothing later in the frame (text fields, the shortcut matching) sees the captured key.
    for (std::size_t i = 0; i < frame.input.events.size(); ++i) {
        // Covers releases and repeats too, not only the press that was captured.
        const ui::InputEvent& e = frame.input.events[i];
        if (std::holds_alternative<ui::KeyEvent>(e) || std::holds_alternative<ui::TextEvent>(e)) frame.consume(i);
    }
    // Dear ImGui keeps typed characters in a queue of its own, apart from the frame's events;
    // without emptying it, a focused text field could still insert the captured character. The
    // context test lets this function run where no ImGui context exists.
    if (ImGui::GetCurrentContext()) ImGui::GetIO().InputQueueCharacters.resize(0);
    switch (result.kind) {
    case CaptureResult::Kind::Cancel:
        state.capture.reset();
        state.refusal.reset();
        break;
    case CaptureResult::Kind::Remove:
        // Emptying a slot takes no key from another action, so there is no conflict to look for.
        try_assign_binding(at.action, at.slot, Binding::none());
        state.capture.reset();
        state.refusal.reset();
        break;
    case CaptureResult::Kind::Binding: {
        state.capture.reset();
        state.refusal.reset();
        // Holders are looked up before anything is written, so a key that is in use elsewhere
        // leaves the table as it was.
        std::vector<BindingHolder> holders = binding_conflicts(at.action, at.slot, result.binding);
        if (holders.empty()) {
            try_assign_binding(at.action, at.slot, result.binding);
        } else {
            // Binding, slot and holders wait in the state for answer_conflict. The focus flag
            // makes conflict_buttons focus its first button once, so the keyboard can answer
            // straight away.
            state.pending_conflict = PendingConflict{result.binding, at.slot, at.action, std::move(holders)};
            state.focus_use_it_here = true;
        }
        break;
    }
    // The capture stays on after a refusal, so another key can be tried at once while the footer
    // gives the reason.
    case CaptureResult::Kind::Refused: state.refusal = result.reason; break;
    case CaptureResult::Kind::Nothing: break;
    }
}

// Lets Escape back out of a pending conflict or the reset question. With neither open it returns
// before touching the events, which leaves Escape to whoever reads the frame next. During a
// capture Escape belongs to run_capture.
void run_escape(ui::Tick& frame, ShortcutEditorState& state) {
    if (state.capture || (!state.pending_conflict && !state.confirm_reset)) return;
    if (take_escapes(frame) == 0) return;
    if (state.pending_conflict) {
        // The slot has to be read before the conflict is reset. Setting it as the focus target
        // gives the keyboard user the slot back once the conflict's buttons are gone.
        state.focus_target = SlotRef{state.pending_conflict->action, state.pending_conflict->slot};
        state.pending_conflict.reset();
    }
    state.confirm_reset = false;
}

// Begins waiting for a key and drops whatever else was open, including a conflict of another slot,
// which then counts as unanswered. The slot keeps its present binding until a key is accepted.
void start_capture(ShortcutEditorState& state, SlotRef slot) {
    state.capture = slot;
    state.pending_conflict.reset();
    state.refusal.reset();
    state.confirm_reset = false;
}

// The pending conflict goes even when it belongs to another line: its holders were looked up
// before this reset and may no longer hold the key.
void reset_line(ShortcutEditorState& state, Action action) {
    reset_action_bindings(action);
    state.pending_conflict.reset();
}

// Only opens the question; the table changes in confirm_reset_all. Ending the capture here matters
// because it would otherwise take the next key press while the question is showing.
void ask_reset_all(ShortcutEditorState& state) {
    state.confirm_reset = true;
    state.capture.reset();
    state.refusal.reset();
    state.pending_conflict.reset();
}

void confirm_reset_all(ShortcutEditorState& state) {
    install_shortcuts({});  // every action back to the default table
    state.confirm_reset = false;
    state.pending_conflict.reset();
    state.capture.reset();
    state.refusal.reset();
}

// Called each frame the note is shown, mostly with None, which changes nothing. Cancel leaves the
// table alone; both real answers close the note and return the focus to the slot.
void answer_conflict(ShortcutEditorState& state, ConflictAnswer answer) {
    if (answer == ConflictAnswer::None || !state.pending_conflict) return;
    // A copy, since the reset below destroys the original while its action and slot are still
    // needed for the focus.
    const PendingConflict conflict = *state.pending_conflict;
    if (answer == ConflictAnswer::UseItHere) assign_binding(conflict.action, conflict.slot, conflict.binding);
    state.pending_conflict.reset();
    state.focus_target = SlotRef{conflict.action, conflict.slot};
}

// Gives one line per holder, in the same order; conflict_note sizes itself by that number.
std::vector<std::string> conflict_messages(bool mac, const Binding& proposed,
                                           std::span<const BindingHolder> holders) {
    std::vector<std::string> lines;
    for (const BindingHolder& holder : holders) {
        const std::string name = action_name(holder.action);
        Binding held = table_bindings(holder.action)[holder.slot];
        // A slot that reads as empty has no key to name, so the proposed key stands in and the
        // sentence is never left without one.
        if (held.empty()) held = proposed;
        if (!holder.through_shift) {
            lines.push_back(text::current_text(ActionText::key_used_by(binding_label(mac, held), name)));
        } else {
            // A holder reached through Shift needs both keys in its sentence: the shifted form
            // that clashes and the held key it comes with. Where there is no shifted form the
            // proposed key is named.
            const Binding shifted = shift_form(held).value_or(proposed);
            lines.push_back(text::current_text(
                ActionText::key_comes_with(binding_label(mac, shifted), name, binding_label(mac, held))));
        }
    }
    return lines;
}

SlotAccessibleText slot_accessible_text(Action action, std::size_t slot, std::string_view label) {
    const ActionTextKind which = slot == slot_a ? ActionTextKind::KeyColumn : ActionTextKind::OtherKey;
    return {text::current_text(ActionText::name_hint(action_name(action), text::current_text(which))), std::string(label)};
}

// ---- Filters and search ---------------------------------------------------------------------

bool editor_lists(const ShortcutContext& context, Action action) {
    // Inside a web page New and SaveAs get no line. filter_counts and visible_actions both ask
    // here, so the badges do not count actions the list cannot show.
    return !(context.in_page && (action == Action::New || action == Action::SaveAs));
}

namespace {

bool both_empty(const BindingPair& pair) { return pair[slot_a].empty() && pair[slot_b].empty(); }

std::string slot_label(bool mac, const Binding& b) { return b.empty() ? std::string() : binding_label(mac, b); }

}  // namespace

// Counts over all listed actions, whatever the search text and the chosen filter are, so the
// badges hold still while the user types. An action can count in both numbers: one whose default
// keys were removed is changed and has no key.
FilterCounts filter_counts(const ShortcutContext& context) {
    FilterCounts counts;
    for (std::size_t code = 0; code < action_count; ++code) {
        const Action a = action_of_code(code);
        if (!editor_lists(context, a)) continue;
        if (!has_default_bindings(a)) ++counts.changed;
        // A key the browser keeps counts as none inside a web page.
        const BindingPair pair = context.in_page ? bindings_of(true, a) : table_bindings(a);
        if (both_empty(pair)) ++counts.no_key;
    }
    return counts;
}

// The filter and the search both have to pass. The filter goes first and can reject a row before
// any label is built.
bool shortcut_row_matches(const ShortcutEditorState& state, const ShortcutContext& context, Action action) {
    switch (state.filter) {
    case ShortcutFilter::All: break;
    case ShortcutFilter::Changed:
        if (has_default_bindings(action)) return false;
        break;
    case ShortcutFilter::NoKey:
        if (!both_empty(bindings_of(context.in_page, action))) return false;
        break;
    }
    const BindingPair pair = bindings_of(context.in_page, action);
    const std::string label_a = slot_label(context.mac, pair[slot_a]);
    const std::string label_b = slot_label(context.mac, pair[slot_b]);
    // matches_filter takes one key label at a time, so the second slot gets a call of its own. A
    // hit in the name or in either label is enough.
    return matches_filter(state.query, action_name(action), label_a) || matches_filter(state.query, "", label_b);
}

// Orders by section, then by action code, which is the order shortcut_list draws in. move_focus
// takes its neighbours from this list, so the two orders must stay the same.
std::vector<Action> visible_actions(const ShortcutEditorState& state, const ShortcutContext& context) {
    std::vector<Action> shown;
    for (std::size_t section = 0; section < section_count; ++section) {
        for (std::size_t code = 0; code < action_count; ++code) {
            const Action a = action_of_code(code);
            if (action_section(a) != section || !editor_lists(context, a)) continue;
            if (shortcut_row_matches(state, context, a)) shown.push_back(a);
        }
    }
    return shown;
}

ChipInfo filter_chip_info(std::string_view label, bool selected, std::optional<std::size_t> count) {
    ChipInfo info{std::string(label), selected, std::nullopt};
    if (count) info.value = std::to_string(*count);
    return info;
}

// ---- Drawing ----------------------------------------------------------------------------------

namespace {

constexpr ui::Rgba CONFLICT_RED = DANGER;
constexpr ui::Rgba CONFLICT_FILL = ui::Rgba::opaque(48, 15, 18);

ImU32 col(ui::Rgba c) { return ui::to_imgui_colour(c); }

// Takes the first loaded font whose configured name contains "Mono". With none loaded the current
// font serves, so the result can be used without a check.
ImFont* mono_font() {
    for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        if (font->ConfigData && std::string_view(font->ConfigData->Name).find("Mono") != std::string_view::npos)
            return font;
    }
    return ImGui::GetFont();
}

ImVec2 text_size(std::string_view t) { return ImGui::CalcTextSize(t.data(), t.data() + t.size()); }

// Both ends are passed because a string_view need not end in a zero byte.
void text_at(ImVec2 at, std::string_view t, ui::Rgba colour) {
    ImGui::GetWindowDrawList()->AddText(at, col(colour), t.data(), t.data() + t.size());
}

// A text left-aligned at x and centred on the middle line.
void text_middle(float x, float middle, std::string_view t, ui::Rgba colour) {
    text_at(ImVec2(x, middle - text_size(t).y * 0.5f), t, colour);
}

// The same within a width: a longer text (French) is set smaller to fit.
void text_middle_within(float x, float middle, float width, std::string_view t, ui::Rgba colour) {
    // The height is measured again at the reduced size, otherwise a shrunken text would sit above
    // the middle line.
    const float size = slot_label_size(t, width);
    const ImVec2 measured = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0, t.data(), t.data() + t.size());
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), size, ImVec2(x, middle - measured.y * 0.5f), col(colour),
                                        t.data(), t.data() + t.size());
}

float button_width(std::string_view label) { return text_size(label).x + 2 * ImGui::GetStyle().FramePadding.x; }
float button_height() { return standard_button_height(); }

// A push button of the standard size at a place; true when clicked.
bool button_at(ImVec2 at, const std::string& label) {
    // The label is also the widget's ID, so two such buttons with the same label need different ID
    // scopes or windows.
    ImGui::SetCursorScreenPos(at);
    return ImGui::Button(label.c_str(), ImVec2(button_width(label), button_height()));
}

// Up and Down move the focus along the shown list, slot for slot.
void move_focus(ShortcutEditorState& state, std::span<const Action> shown, SlotRef here) {
    const bool down = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow));
    const bool up = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow));
    if (!down && !up) return;
    // Dear ImGui would also answer the arrow key by moving to a neighbour it picks by position;
    // its request is cancelled so that the shown list decides.
    ImGui::NavMoveRequestCancel();
    const auto it = std::find(shown.begin(), shown.end(), here.action);
    if (it == shown.end()) return;
    if (down && it + 1 != shown.end()) state.focus_target = SlotRef{*(it + 1), here.slot};
    if (up && it != shown.begin()) state.focus_target = SlotRef{*(it - 1), here.slot};
}

// While capturing, the slot holds the input the way a text field does, so
// that Tab, the arrows and Escape reach the capture instead of moving the focus.
void hold_for_capture(ImGuiID id) {
    ImGuiContext& g = *GImGui;
    // A widget being pressed meanwhile (another slot, "Done") keeps its press.
    if (g.ActiveId != 0 && g.ActiveId != id) return;
    // Becoming the active item clears the claims set below, so they are made after this call, and
    // again each frame.
    if (g.ActiveId != id) ImGui::SetActiveID(id, ImGui::GetCurrentWindow());
    ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
    // All bits set claims every direction, navigation input and key for this item. slot_button
    // later recognises the capture's hold by this direction mask, so the two places have to agree.
    g.ActiveIdUsingNavDirMask = ~0u;
    g.ActiveIdUsingNavInputMask = ~0u;
    g.ActiveIdUsingKeyInputMask = ~static_cast<ImU64>(0);
    // Other slots, the footer and the search stay clickable meanwhile.
    g.ActiveIdAllowOverlap = true;
}

}  // namespace

// Scales the font size in proportion when the text is too wide: at size 15, a text 125 wide in a
// space of 100 gets 15 * 100 / 125 = 12. A text that fits, or has no width, keeps the normal size,
// which also avoids dividing by zero.
float slot_label_size(std::string_view text, float width) {
    const float size = ImGui::GetFontSize();
    const float wide = text_width_in(ImGui::GetFont(), size, text);
    return wide <= width || wide <= 0 ? size : size * width / wide;
}

namespace {

// Handles and draws one slot as a hand-made ImGui item, since a stock button could not hold the
// keyboard during a capture. Focus and clicks are dealt with first and the look is chosen
// afterwards.
void slot_button(ImRect rect, Action action, std::size_t slot, const ShortcutContext& context,
                 std::span<const Action> shown, ShortcutEditorState& state) {
    const SlotRef here{action, slot};
    ImGui::PushID("shortcut-slot");
    ImGui::PushID(action_code(action));
    ImGui::PushID(static_cast<int>(slot));
    // Action code and slot number are both part of the ID, so the two slots of a line and the
    // slots of different lines never share focus or press state.
    const ImGuiID id = ImGui::GetID("slot");
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopID();
    ImGuiContext& g = *GImGui;
    const bool capturing = state.capture == here;
    const bool in_conflict = state.pending_conflict && state.pending_conflict->action == action &&
                             state.pending_conflict->slot == slot;

    ImGui::SetCursorScreenPos(rect.Min);
    ImGui::ItemSize(rect);
    if (!ImGui::ItemAdd(rect, id)) return;
    // The target works once and is cleared when the focus has moved. ImGui hides the focus
    // highlight after mouse use, so it is switched on here; without that the outline below would
    // not show.
    if (state.focus_target == here) {
        ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
        g.NavDisableHighlight = false;
        ImGui::ScrollToBringRectIntoView(ImGui::GetCurrentWindow(), rect);
        state.focus_target.reset();
    }
    bool hovered = false;
    if (capturing) {
        // A capturing slot only tests for hovering and skips the button behaviour, so Space or
        // Enter cannot press it again and can be captured.
        hovered = ImGui::ItemHoverable(rect, id);
        hold_for_capture(id);
    } else {
        // The capture ended: its hold is let go (a press of the button itself is kept).
        if (g.ActiveId == id && g.ActiveIdUsingNavDirMask == ~0u) ImGui::ClearActiveID();
        bool held = false;
        if (ImGui::ButtonBehavior(rect, id, &hovered, &held)) {
            ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
            start_capture(state, here);
        }
    }
    const bool focused = g.NavId == id && !g.NavDisableHighlight;
    if (!capturing && state.capture != here && g.NavId == id) move_focus(state, shown, here);

    const BindingPair pair = bindings_of(context.in_page, action);
    const Binding shown_binding = in_conflict ? state.pending_conflict->binding : pair[slot];
    // Read again, because a click handled above may just have begun the capture. The prompt then
    // shows in this same frame, while the hold on the keyboard starts with the next.
    const bool now_capturing = state.capture == here;
    ImDrawList* list = ImGui::GetWindowDrawList();
    std::optional<ui::Rgba> outline;
    // The order ranks the states: capture or keyboard focus hides the conflict colour, and that in
    // turn hides the hover colour.
    if (now_capturing || focused) outline = ACCENT;
    else if (in_conflict) outline = CONFLICT_RED;
    else if (hovered) outline = BORDER;
    if (outline)
        list->AddRect(ImVec2(rect.Min.x + 0.5f, rect.Min.y + 0.5f), ImVec2(rect.Max.x - 0.5f, rect.Max.y - 0.5f),
                      col(*outline), 4.0f, 0, 1.0f);
    const float x = rect.Min.x + slot_text_margin;
    const float inner = rect.GetWidth() - 2 * slot_text_margin;
    const float middle = (rect.Min.y + rect.Max.y) * 0.5f;
    std::string label;
    if (now_capturing) {
        text_middle_within(x, middle, inner, text::current_text(ActionTextKind::PressAKey), ACCENT);
    } else if (!shown_binding.empty()) {
        label = binding_label(context.mac, shown_binding);
        ImFont* mono = mono_font();
        const float size = ImGui::GetFontSize();
        const ImVec2 t = mono->CalcTextSizeA(size, FLT_MAX, 0, label.c_str());
        // The key cap is 10 wider and 4 taller than its label, leaving 5 at each side and 2 above
        // and below. The label is not shrunk to the slot as the other texts are.
        const ImVec2 min(x, middle - t.y * 0.5f - 2), max(x + t.x + 10, middle + t.y * 0.5f + 2);
        list->AddRectFilled(min, max, col(WIDGET_FILL), 3.0f);
        list->AddRect(min, max, col(WEAK_TEXT), 3.0f, 0, 1.0f);
        list->AddText(mono, size, ImVec2(x + 5, middle - t.y * 0.5f), col(TEXT), label.c_str());
    } else if (slot == slot_a && pair[slot_a].empty() && pair[slot_b].empty()) {
        text_middle_within(x, middle, inner, text::current_text(ActionTextKind::NoKey), AMBER);
    } else {
        text_middle_within(x, middle, inner, text::current_text(ActionTextKind::AddKey),
                           ui::gamma_multiply(WEAK_TEXT, 0.7f));
    }
    (void)slot_accessible_text(action, slot, label);  // no assistive layer in this toolkit to hand it to
}

}  // namespace

// Draws one line of the list: icon, name, mark for changed keys, two slots and the reset button.
// The parts are placed by absolute position, the slots and the button measured from the right
// edge, so that they form columns at any width.
void edit_action_keys(float width, Action action, const ShortcutContext& context, std::span<const Action> shown,
                      ShortcutEditorState& state) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float x0 = origin.x, x1 = origin.x + width;
    const float top = origin.y, bottom = origin.y + editor_line_height, middle = origin.y + editor_line_height / 2;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImRect line(ImVec2(x0, top), ImVec2(x1, bottom));

    // A capturing slot is the active item and would make ImGui report the window as not hovered;
    // the flag keeps the line highlight working meanwhile.
    const bool pointer_over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                              ImGui::IsMouseHoveringRect(line.Min, line.Max);
    const bool marked = pointer_over || (state.capture && state.capture->action == action) ||
                        (state.pending_conflict && state.pending_conflict->action == action);
    // Painted before the other parts because the draw list stacks in call order; later it would
    // cover them.
    if (marked) list->AddRectFilled(line.Min, line.Max, col(ui::gamma_multiply(WIDGET_FILL, 0.6f)));

    if (const auto icon = action_icon(action)) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_icon(painter, ui::Rect{{x0 + 8, top}, {x0 + 38, bottom}}, *icon, TEXT);
    }

    const std::string name = action_name(action);
    // The name may run from 42 to 392 short of the right edge, which ends it 8 before the first
    // slot. Anything longer is clipped.
    const float name_left = x0 + 42, name_right = x1 - 392;
    const ImVec2 name_size = text_size(name);
    list->PushClipRect(ImVec2(name_left, top), ImVec2(name_right, bottom), true);
    text_middle(name_left, middle, name, TEXT);
    list->PopClipRect();
    if (!has_default_bindings(action)) {
        // The dot follows the visible end of the name: the text's own end, or the clip edge when
        // the name is cut off.
        const float label_right = std::min(name_left + name_size.x, name_right);
        list->AddCircleFilled(ImVec2(label_right + 9, middle), 3.0f, col(AMBER));
    }

    const float slot_top = middle - 12, slot_bottom = middle + 12;
    slot_button(ImRect(ImVec2(x1 - 384, slot_top), ImVec2(x1 - 384 + slot_width, slot_bottom)), action, slot_a,
                context, shown, state);
    slot_button(ImRect(ImVec2(x1 - 206, slot_top), ImVec2(x1 - 206 + slot_width, slot_bottom)), action, slot_b,
                context, shown, state);

    const std::string reset = text::current_text(ActionTextKind::Reset);
    const std::string reset_label = text::current_text(ActionText::name_hint(reset, name));
    const std::string reset_tip = hint_text(reset, text::current_text(ActionTextKind::HintResetOne), std::nullopt);
    ImGui::SetCursorScreenPos(ImVec2(x1 - 36, middle - 12));
    ImGui::PushID("reset");
    if (icon_button(Icon::CircleArrow, 24, reset_label, reset_tip, false, !has_default_bindings(action)).clicked)
        reset_line(state, action);
    ImGui::PopID();

    // Placing the parts moved the layout cursor about. Going back and reserving the whole line
    // makes the next one start exactly editor_line_height lower.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, editor_line_height));
}

// Lays the two buttons out from the right edge, because their widths depend on the language. It
// only reports the click; the caller applies it.
ConflictAnswer conflict_buttons(float right, float middle, ShortcutEditorState& state) {
    ConflictAnswer answer = ConflictAnswer::None;
    const std::string cancel(text::cancel_label(text::current_language()));
    const std::string use = text::current_text(ActionTextKind::UseItHere);
    const float h = button_height();
    const float cancel_left = right - button_width(cancel);
    const float use_left = cancel_left - 8 - button_width(use);
    ImGui::SetCursorScreenPos(ImVec2(use_left, middle - h / 2));
    // ImGui gives the focus to the next widget submitted, so this must stand directly before the
    // first button. Clearing the flag keeps it from seizing the focus again each frame.
    if (state.focus_use_it_here) {
        ImGui::SetKeyboardFocusHere();
        state.focus_use_it_here = false;
    }
    if (ImGui::Button(use.c_str(), ImVec2(button_width(use), h))) answer = ConflictAnswer::UseItHere;
    // Keeps the focus visible on this button even if the mouse was used last.
    if (ImGui::IsItemFocused()) GImGui->NavDisableHighlight = false;
    if (button_at(ImVec2(cancel_left, middle - h / 2), cancel)) answer = ConflictAnswer::Cancel;
    return answer;
}

namespace {

// The numbers are offsets from the note's corner: a triangle from 27 to 43 across, centred on 35,
// with the mark centred in it. The note's text starts at 54, clear of the sign.
void warning_sign(ImVec2 at) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddTriangle(ImVec2(at.x + 35, at.y + 10), ImVec2(at.x + 43, at.y + 24), ImVec2(at.x + 27, at.y + 24),
                      col(CONFLICT_RED), 1.5f);
    ImFont* font = ImGui::GetFont();
    const ImVec2 mark = font->CalcTextSizeA(10.0f, FLT_MAX, 0, "!");
    list->AddText(font, 10.0f, ImVec2(at.x + 35 - mark.x / 2, at.y + 19 - mark.y / 2), col(CONFLICT_RED), "!");
}

// Draws the note under the line whose slot wants a key that is taken. It requires a pending
// conflict and dereferences it without a check; shortcut_list tests for it first.
void conflict_note(ShortcutEditorState& state, const ShortcutContext& context, float width) {
    const PendingConflict& conflict = *state.pending_conflict;
    const std::vector<std::string> lines = conflict_messages(context.mac, conflict.binding, conflict.holders);
    // Each message takes 22; the other 50 are 6 above them and 44 for the buttons. Two messages
    // give 94: texts at 6 to 28 and 28 to 50, buttons centred at 69.
    const float height = 22.0f * static_cast<float>(lines.size()) + 50;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float left = origin.x, top = origin.y, right = origin.x + width, bottom = origin.y + height;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(origin, ImVec2(right, bottom), col(CONFLICT_FILL));
    list->AddLine(ImVec2(left, bottom - 0.5f), ImVec2(right, bottom - 0.5f), col(CONFLICT_RED), 1.0f);
    warning_sign(origin);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float line_top = top + 6 + 22.0f * static_cast<float>(i);
        list->PushClipRect(ImVec2(left + 54, line_top), ImVec2(right - 8, line_top + 22), true);
        text_middle(left + 54, line_top + 11, lines[i], TEXT);
        list->PopClipRect();
    }
    const ConflictAnswer answer = conflict_buttons(right - 8, ((bottom - 44) + (bottom - 6)) / 2, state);
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, height));
    // Has to come last: an answer resets the pending conflict, and the reference taken at the top
    // would then refer to nothing.
    answer_conflict(state, answer);
}

// Draws straight to the window and then reserves 30, twice the 15 at which the text is centred.
void section_heading(float width, std::string_view title) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    text_middle(origin.x + 12, origin.y + 15, text::upper_case(title), ACCENT);
    ImGui::Dummy(ImVec2(width, 30));
}

void no_action_matches() {
    // The first spacer adds room above; the second, joined to the text by SameLine without a gap,
    // indents it by 12.
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::Dummy(ImVec2(12, 0));
    ImGui::SameLine(0, 0);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(WEAK_TEXT)));
    ImGui::TextUnformatted(text::current_text(ActionTextKind::NoActionMatches).c_str());
    ImGui::PopStyleColor();
}

// One chip: a pill with its label and, for two of them, a count badge.
bool filter_chip(std::string_view label, bool selected, std::optional<std::size_t> count) {
    const ImVec2 label_size = text_size(label);
    const ImVec2 three = text_size("000");
    // The badge is given the room of three digits whatever the count is, so the chip keeps its
    // width when 9 becomes 10 and its neighbours do not shift.
    const float width = label_size.x + 14 + (count ? three.x + 16 : 0) + 14;
    const float height = std::max(standard_button_height(), label_size.y + 12);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const std::string id(label);
    // The label is the ID here as well, so chips side by side need different labels.
    const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(width, height));
    const bool hovered = ImGui::IsItemHovered();
    const bool focused = ui::item_has_keyboard_focus();
    if (hovered) ui::pointing_hand();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 max(at.x + width, at.y + height);
    const float round = height / 2;
    list->AddRectFilled(at, max, col(selected ? WIDGET_FILL : BACKGROUND), round);
    list->AddRect(ImVec2(at.x + 0.5f, at.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                  col(selected || hovered || focused ? ACCENT : BORDER), round - 0.5f, 0, 1.0f);
    const float middle = at.y + height / 2;
    text_middle(at.x + 14, middle, label, TEXT);
    if (count) {
        const float badge_w = three.x + 4, badge_h = std::max(three.y, 18.0f);
        // The badge's centre lies 8 plus half of three digits behind the label. With a label 50
        // wide and digits 20 wide, that is 14 + 50 + 8 + 10 = 82 from the chip's left edge.
        const float cx = at.x + 14 + label_size.x + 8 + three.x / 2;
        list->AddRectFilled(ImVec2(cx - badge_w / 2, middle - badge_h / 2), ImVec2(cx + badge_w / 2, middle + badge_h / 2),
                            col(AMBER), badge_h / 2);
        const std::string digits = std::to_string(*count);
        const ImVec2 d = text_size(digits);
        text_at(ImVec2(cx - d.x / 2, middle - d.y / 2), digits, BACKGROUND);
    }
    (void)filter_chip_info(label, selected, count);  // no assistive layer in this toolkit to hand it to
    return clicked;
}

}  // namespace

// Drawn before the list, so a new query or filter already applies to the rows of the same frame.
void shortcut_search_bar(ShortcutEditorState& state, const FilterCounts& counts) {
    const float area_height = standard_button_height();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float frame_height = ImGui::GetFrameHeight();
    // Field and chips can differ in height from the bar, so each is centred on it by itself; the
    // offset turns negative for a part taller than the bar.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + (area_height - frame_height) / 2));
    // One request, one focus: left set, the flag would pull the keyboard back to the search field
    // each frame.
    if (state.focus_search) {
        ImGui::SetKeyboardFocusHere();
        state.focus_search = false;
    }
    search_field("##shortcut-search", state.query, text::current_text(ActionTextKind::SearchActionOrKey), 300);
    struct Chip {
        ActionTextKind label;
        ShortcutFilter filter;
        std::optional<std::size_t> count;
    };
    const Chip chips[] = {{ActionTextKind::FilterAll, ShortcutFilter::All, std::nullopt},
                          {ActionTextKind::FilterChanged, ShortcutFilter::Changed, counts.changed},
                          {ActionTextKind::NoKey, ShortcutFilter::NoKey, counts.no_key}};
    for (const Chip& chip : chips) {
        ImGui::SameLine();
        const std::string label = text::current_text(chip.label);
        const float chip_height = std::max(standard_button_height(), text_size(label).y + 12);
        // SameLine supplies only the horizontal place; the vertical one is worked out from the
        // bar's origin.
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, origin.y + (area_height - chip_height) / 2));
        if (filter_chip(label, state.filter == chip.filter, chip.count)) state.filter = chip.filter;
    }
    // Reserves the bar's own height rather than that of the tallest chip, so the layout below does
    // not depend on the text size of the chips.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(editor_width, area_height));
}

// Draws the matching lines under their section headings, with the conflict note directly below the
// line it belongs to.
void shortcut_list(ShortcutEditorState& state, const ShortcutContext& context, float width) {
    // Without vertical spacing the lines touch, so there is no gap between them where the pointer
    // highlights nothing.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    // Taken once per frame. A change made while drawing, such as resetting a line under the
    // Changed filter, removes the line in the next frame, not in the middle of this loop.
    const std::vector<Action> shown = visible_actions(state, context);
    bool any = false;
    for (std::size_t section = 0; section < section_count; ++section) {
        bool titled = false;
        for (Action a : shown) {
            if (action_section(a) != section) continue;
            // The heading waits for the section's first match, so sections without one leave no
            // empty title.
            if (!titled) {
                section_heading(width, section_title(section));
                titled = any = true;
            }
            // Gives the line its own ID scope; the reset button and the conflict buttons use the
            // same IDs in each line and would collide without it.
            ImGui::PushID(std::string(action_word(a)).c_str());
            edit_action_keys(width, a, context, shown, state);
            // Tested after the line is drawn, because a click in the line may just have dropped
            // the conflict.
            if (state.pending_conflict && state.pending_conflict->action == a) conflict_note(state, context, width);
            ImGui::PopID();
        }
    }
    if (!any) no_action_matches();
    ImGui::PopStyleVar();
}

// Draws the message on the left and the buttons on the right; true means the close button was
// clicked. Resets are carried out here, closing is left to the caller.
bool shortcut_editor_footer(ShortcutEditorState& state) {
    const text::Language language = text::current_language();
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float h = button_height();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float middle = origin.y + h / 2;
    const std::string done = text::current_text(ActionTextKind::Done);
    const std::string reset_all = text::current_text(ActionTextKind::ResetAll);
    const std::string reset = text::current_text(ActionTextKind::Reset);
    const std::string cancel(text::cancel_label(language));
    const float done_w = button_width(done);
    // Room for the wider of the two button sets, so the message keeps its width when the question
    // appears. With 90 for the single button and 50 + 8 + 60 = 118 for the pair, 118 is set aside
    // in both states.
    const float reset_area = std::max(button_width(reset_all), button_width(reset) + gap + button_width(cancel));
    const float right = origin.x + editor_width;

    const bool closed = button_at(ImVec2(right - done_w, origin.y), done);

    const float area_right = right - done_w - gap;
    if (!state.confirm_reset) {
        // The click changes the state at once, so the question is shown below in this frame and
        // its two buttons replace this one in the next.
        if (button_at(ImVec2(area_right - button_width(reset_all), origin.y), reset_all)) ask_reset_all(state);
        ui::hover_tooltip(hint_text(reset_all, text::current_text(ActionTextKind::HintResetAll), std::nullopt));
    } else {
        const float cancel_left = area_right - button_width(cancel);
        // Both buttons are submitted before either click is acted on, so the pair is complete in
        // each frame it is shown.
        const bool cancelled = button_at(ImVec2(cancel_left, origin.y), cancel);
        const bool confirmed = button_at(ImVec2(cancel_left - gap - button_width(reset), origin.y), reset);
        if (confirmed) confirm_reset_all(state);
        else if (cancelled) state.confirm_reset = false;
    }

    const float message_left = origin.x;
    const float message_width = editor_width - done_w - reset_area - 2 * gap;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PushClipRect(ImVec2(message_left, origin.y), ImVec2(message_left + message_width, origin.y + h), true);
    // One message at a time: the question outranks a refusal, and the general help shows when
    // there is neither.
    if (state.confirm_reset) {
        text_middle(message_left, middle, text::current_text(ActionTextKind::ResetEveryQuestion), TEXT);
    } else if (state.refusal) {
        text_middle(message_left, middle, refusal_text(*state.refusal), AMBER);
    } else {
        text_middle(message_left, middle, text::current_text(ActionTextKind::EditorHelp), WEAK_TEXT);
    }
    list->PopClipRect();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(editor_width, h));
    return closed;
}

// Runs one frame of the whole editor and returns a close command only when the footer's button was
// clicked. Edits take effect as they are made, so closing has nothing left to save.
std::optional<CloseDialog> shortcut_editor_body(ui::Tick& frame, ShortcutEditorState& state,
                                                const ShortcutContext& context) {
    run_capture(frame, state, context.in_page);
    run_escape(frame, state);

    dialog_heading(text::current_text(ActionTextKind::CustomizeShortcutsTitle));

    // Counted after run_capture, so a key assigned in this frame is already in the badges.
    const FilterCounts counts = filter_counts(context);
    // The parts below stand exactly the spaces given between them.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    ImGui::Dummy(ImVec2(editor_width, 2));
    shortcut_search_bar(state, counts);
    ImGui::Dummy(ImVec2(0, 2));

    const ImVec2 frame_min = ImGui::GetCursorScreenPos();
    // The frame is 346 high and its child 344, placed 1 in from the corner, which leaves the
    // border line uncovered on all sides.
    const ImVec2 frame_max(frame_min.x + editor_width, frame_min.y + 346);
    ImGui::GetWindowDrawList()->AddRect(ImVec2(frame_min.x + 0.5f, frame_min.y + 0.5f),
                                        ImVec2(frame_max.x - 0.5f, frame_max.y - 0.5f), col(BORDER), 4.0f, 0, 1.0f);
    ImGui::SetCursorScreenPos(ImVec2(frame_min.x + 1, frame_min.y + 1));
    // The outer child never scrolls, which holds the column header in place; only the inner list
    // moves.
    ImGui::BeginChild("shortcut-frame", ImVec2(editor_width - 2, 344), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // The scrollbar's width is left free even when no scrollbar shows, so header and lines share
    // one width and the columns do not jump when the list grows.
    const float w = ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ScrollbarSize;
    const ImVec2 header = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(header, ImVec2(header.x + w, header.y + 26), col(WIDGET_FILL));
    const float header_middle = header.y + 13;
    text_middle(header.x + 42, header_middle, text::current_text(ActionTextKind::ActionColumn), WEAK_TEXT);
    // The column titles start 8 inside the slots, whose left edges are 384 and 206 from the right.
    // Moving a slot in edit_action_keys means moving its title here.
    text_middle(header.x + w - 376, header_middle, text::current_text(ActionTextKind::KeyColumn), WEAK_TEXT);
    text_middle(header.x + w - 198, header_middle, text::current_text(ActionTextKind::OtherKey), WEAK_TEXT);
    ImGui::Dummy(ImVec2(w, 26));
    // 318 is what the 26 high header leaves of 344.
    ImGui::BeginChild("shortcut-list", ImVec2(0, std::min(318.0f, ImGui::GetContentRegionAvail().y)), false);
    shortcut_list(state, context, w);
    ImGui::EndChild();
    ImGui::EndChild();
    // Set from the frame's corner, not from where the children ended, so the footer stands 6 below
    // the border however long the list is.
    ImGui::SetCursorScreenPos(ImVec2(frame_min.x, frame_max.y + 6));
    const bool done = shortcut_editor_footer(state);
    ImGui::PopStyleVar();
    if (done) return CloseDialog{};
    return std::nullopt;
}

}  // namespace quillmere::app
