/*
 * Turns a frame's keyboard events into program actions, and gives those actions their names,
 * icons, key labels and tooltips. Both halves read the shortcut table through `bindings_of`, which
 * blanks the slots a browser keeps for itself when `in_page` is set, so a key that cannot fire is
 * not shown either. Matching looks up key presses first, then typed texts, then the plain presses
 * still unanswered, and returns the hits in event order. The in-page flag lives in ImGui's own
 * storage: `set_keyboard_in_page` writes it, `shortcut_context` reads it back, and the label
 * functions take the resulting context. Texts and icons sit in arrays indexed by action code, so
 * their order must follow the codes.
 */
#include "quillmere_app/shortcuts/shortcuts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>

#include "quillmere_text/current_text.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/layer_text.hpp"
#include "quillmere_text/text_id.hpp"
#include "quillmere_app/widgets/hint.hpp"

namespace quillmere::app {
namespace {

using text::ActionTextKind;

// Matching ---------------------------------------------------------------

ImGuiStorage* toolkit_memory() {
    // Without an ImGui context there is nowhere to keep the flag. Both callers accept null: the
    // reader keeps its default and the writer does nothing.
    if (!ImGui::GetCurrentContext()) return nullptr;
    // The fallback window exists from the first frame on and is the same for
    // every caller, whichever window it draws in.
    ImGuiWindow* window = ImGui::FindWindowByName("Debug##Default");
    // The storage belongs to the ImGui window, so the pointer is only borrowed and is fetched anew
    // for each use.
    return window ? &window->StateStorage : nullptr;
}

// Hashed from the text alone, without the current window's id stack, so reader and writer get the
// same id wherever they are called from.
ImGuiID in_page_id() { return ImHashStr("quillmere-keyboard-in-page"); }

// Two ranges of key codes: everything up to Up, and Insert to PageDown. It relies on the order of
// `KeyCode`, so a key inserted inside either range would count as navigation too.
bool is_navigation_key(KeyCode key) {
    const auto k = key_index(key);
    return k <= key_index(KeyCode::Up) || (k >= key_index(KeyCode::Insert) && k <= key_index(KeyCode::PageDown));
}

// Tells whether a press is expected to bring a text event with it; `match_events` counts such
// presses to know which texts are already spoken for. Space lies outside the Colon to Z range and
// is tested by itself.
bool is_text_key(KeyCode key) {
    const auto k = key_index(key);
    return key == KeyCode::Space || (k >= key_index(KeyCode::Colon) && k <= key_index(KeyCode::Z));
}

// What the browser keeps for itself reads as an empty slot inside a page.
bool browser_keeps(const Binding& b) {
    // Digit and character bindings are not held back; the rules below concern named keys only.
    if (!b.is_key()) return false;
    // F11 is kept whatever its modifiers.
    if (b.key == KeyCode::F11) return true;
    // Shift is not looked at here, so Ctrl+T and Ctrl+Shift+T are both kept.
    if (b.ctrl && (b.key == KeyCode::Tab || b.key == KeyCode::N || b.key == KeyCode::T || b.key == KeyCode::W))
        return true;
    // These two need both modifiers: Ctrl+Shift+S reads as empty inside a page, while plain Ctrl+S
    // stays usable.
    return b.ctrl && b.shift && (b.key == KeyCode::Delete || b.key == KeyCode::S);
}

// The first action, slot A then B, whose slot passes the test.
std::optional<Action> first_action_where(bool in_page, const std::function<bool(const Binding&)>& test) {
    // Walks the actions in code order, so when two of them share a binding the lower code wins.
    // Empty slots reach the test as well, which is why each test checks the kind of binding before
    // its value.
    for (std::size_t code = 0; code < action_count; ++code) {
        const Action action = action_of_code(code);
        const BindingPair pair = bindings_of(in_page, action);
        if (test(pair[slot_a]) || test(pair[slot_b])) return action;
    }
    return std::nullopt;
}

// Shift must match exactly: a binding for Shift+3 does not answer a plain 3, nor the other way
// round. Ctrl is not compared, because `match_events` sends presses with Ctrl or Command down the
// key path instead.
std::optional<Action> action_for_digit(bool in_page, std::uint8_t digit, bool shift) {
    return first_action_where(
        in_page, [&](const Binding& b) { return b.is_digit() && b.digit == digit && b.shift == shift; });
}

// The symbol an unmatched plain press stands for when no text came with it.
std::string press_symbol(KeyCode key) {
    // The arrows and Minus are answered here, before the table below is consulted.
    switch (key) {
    case KeyCode::Down: return "\u23F7";
    case KeyCode::Left: return "\u23F4";
    case KeyCode::Right: return "\u23F5";
    case KeyCode::Up: return "\u23F6";
    case KeyCode::Minus: return "\u2212";
    default: break;
    }
    // In the order of the key codes from Colon to Semicolon, since the code's distance from Colon
    // is the index: the key three codes after Colon gives "/". A key added to that range needs an
    // entry at the same place.
    static constexpr std::array<std::string_view, 17> punctuation = {
        ":", ",", "\\", "/", "|", "?", "!", "[", "]", "{", "}", "`", "\u2212", ".", "+", "=", ";"};
    const auto k = key_index(key);
    if (k >= key_index(KeyCode::Colon) && k <= key_index(KeyCode::Semicolon))
        return std::string(punctuation[k - key_index(KeyCode::Colon)]);
    // Other keys stand for their plain name. `action_for_char` looks up single characters only, so
    // a longer name finds no action.
    return std::string(key_name(key));
}

// A press without modifiers that no key or digit binding answered, held back until the texts have
// been read.
struct PlainPress {
    // Position in the event list, kept so that a late hit is still reported at the place of its
    // press.
    std::size_t index = 0;
    KeyCode key = KeyCode::Down;
};

// Works in three steps: key presses against key and digit bindings, then texts against character
// bindings, then leftover plain presses through the symbol they stand for. The steps must keep
// this order, because the first counts the texts the second has to pass over, and the second
// gathers the texts that cancel presses in the third. `consumed` tells by event index whether
// something else already took an event.
std::vector<ShortcutHit> match_events(bool in_page, std::span<const ui::InputEvent> events,
                                      const std::function<bool(std::size_t)>& consumed) {
    std::vector<ShortcutHit> hits;
    // How many text events belong to presses that were consumed or have already found their
    // action. Without this count, one keystroke could fire twice, once by its key and once by its
    // character.
    std::size_t text_presses = 0;
    std::vector<PlainPress> plain_presses;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto* event = std::get_if<ui::KeyEvent>(&events[i]);
        // Releases and events of other types trigger nothing.
        if (!event || !event->pressed) continue;
        const ui::Modifiers& m = event->modifiers;
        if (m.alt) continue;  // Alt never belongs to a shortcut
        // Empty when the toolkit's key has no counterpart in `KeyCode`. Such a press can still
        // match through its physical digit, or through the text it types.
        const auto key = key_code_of(event->key);
        const bool command = m.ctrl || m.command;
        // A consumed press gives no hit, but its text must still be counted, or that text would be
        // taken for a later press. With Ctrl or Command held no text is expected, so nothing is
        // counted.
        if (consumed(i)) {
            // Whoever took the press also took the text it typed.
            if (key && !command && is_text_key(*key)) ++text_presses;
            continue;
        }
        // The digit is read from the physical key where the toolkit reports one, so a layout whose
        // digit row types other characters still reaches the digit bindings. Otherwise the logical
        // key serves.
        const std::optional<KeyCode> physical =
            event->physical != ui::Key::Unknown ? key_code_of(event->physical) : key;
        const std::optional<std::uint8_t> digit = physical ? digit_of_key(*physical) : std::nullopt;
        std::optional<ShortcutHit> hit;
        bool from_digit_path = false;
        // Digit bindings apply only to a digit key pressed without Ctrl or Command. A navigation
        // key goes by its meaning even if its physical key is a digit: a press that means PageDown
        // is looked up as PageDown, not as a number.
        if (command || (key && is_navigation_key(*key)) || !digit) {
            if (key) {
                // A binding that includes Shift itself comes first; the cursor rule below is tried
                // only when there is none.
                if (const auto action = action_for_key(in_page, *key, m)) {
                    hit = ShortcutHit{i, *action, false};
                } else if (m.shift) {
                    // Shift with a cursor key: if Shift+Left has no binding of its own but Left
                    // moves the cursor, the hit carries that cursor action with its last field
                    // true. Actions other than cursor actions do not fire this way, so Shift is
                    // not silently dropped for them.
                    ui::Modifiers unshifted = m;
                    unshifted.shift = false;
                    unshifted.alt = false;
                    const auto cursor = action_for_key(in_page, *key, unshifted);
                    if (cursor && is_cursor_action(*cursor)) hit = ShortcutHit{i, *cursor, true};
                }
            }
        } else if (const auto action = action_for_digit(in_page, *digit, m.shift)) {
            // Shift was already compared as part of the digit binding, so the last field stays
            // false.
            hit = ShortcutHit{i, *action, false};
            from_digit_path = true;
        }
        if (hit) {
            hits.push_back(*hit);
            // The action has been found by key, so the text this press typed must not be looked up
            // again. A hit made with Ctrl or Command held is left out of the count, as no text is
            // expected from it.
            if ((from_digit_path || !command) && key && is_text_key(*key)) ++text_presses;
        } else if (!m.any() && key) {
            // Only presses with no modifier at all wait for the symbol step. An unmatched Shift
            // press is not kept here; it can match only through the text it types.
            plain_presses.push_back({i, *key});
        }
    }

    // Texts pair with the text presses by count, not by position.
    std::vector<std::string_view> typed;
    // Drops as many texts from the front as were counted above. With a matched A followed by an
    // unmatched Q, the count is 1: the text "a" is passed over and "q" is looked up.
    std::size_t passed_over = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto* event = std::get_if<ui::TextEvent>(&events[i]);
        if (!event) continue;
        if (passed_over < text_presses) {
            ++passed_over;
            continue;
        }
        // A consumed text gives no hit, yet it is still added to `typed` below, so that it cancels
        // the plain press it came from.
        if (!consumed(i))
            if (const auto action = action_for_char(in_page, event->text)) hits.push_back({i, *action, false});
        // Only a view of the event's text, which is enough because the events outlast this call.
        typed.push_back(event->text);
    }

    // A press whose symbol was typed has had its chance in the text step and is skipped; the
    // others are looked up by symbol.
    for (const PlainPress& press : plain_presses) {
        const std::string symbol = press_symbol(press.key);
        const auto same = std::find(typed.begin(), typed.end(), symbol);
        if (same != typed.end()) {
            // Each text cancels one press. With two presses of Slash and a single "/" typed, the
            // first press is dropped and the second is looked up by its symbol.
            typed.erase(same);
            continue;
        }
        if (const auto action = action_for_char(in_page, symbol)) hits.push_back({press.index, *action, false});
    }

    // The three steps append one after the other, so a text hit may stand before the hit of a
    // later step that happened earlier. Sorting by event index restores the order in which the
    // user typed.
    if (hits.size() > 1)
        std::stable_sort(hits.begin(), hits.end(),
                         [](const ShortcutHit& a, const ShortcutHit& b) { return a.event_index < b.event_index; });
    return hits;
}

// Names and labels ---------------------------------------------------------

struct ActionTexts {
    ActionTextKind name;
    // Read for every action except the eighteen palette colours. The move-layer tool and the brush
    // sizes do take their hints from here, although their names come from elsewhere.
    ActionTextKind hint;
};

// Indexed by action code; the digit actions, the move-layer tool and the
// brush sizes take their names elsewhere (see action_name).
constexpr std::array<ActionTexts, action_count> action_texts = {{
    {ActionTextKind::Pencil, ActionTextKind::HintPencil},
    {ActionTextKind::Eraser, ActionTextKind::HintEraser},
    {ActionTextKind::Rectangle, ActionTextKind::HintRectangle},
    {ActionTextKind::Box, ActionTextKind::HintBox},
    {ActionTextKind::Ellipse, ActionTextKind::HintEllipse},
    {ActionTextKind::Fill, ActionTextKind::HintFill},
    {ActionTextKind::Gradient, ActionTextKind::HintGradient},
    {ActionTextKind::ColorPicker, ActionTextKind::HintPicker},
    {ActionTextKind::RectangleSelection, ActionTextKind::HintSelect},
    {ActionTextKind::Lasso, ActionTextKind::HintLasso},
    {ActionTextKind::MagicWand, ActionTextKind::HintWand},
    {ActionTextKind::Text, ActionTextKind::HintText},
    {ActionTextKind::BigLetters, ActionTextKind::HintBigLetters},
    {ActionTextKind::BigPixels, ActionTextKind::HintBigPixels},
    {ActionTextKind::ReferenceTool, ActionTextKind::HintReferenceTool},
    {ActionTextKind::ReferenceTool, ActionTextKind::HintMoveLayerTool},  // name from the layer texts
    {ActionTextKind::PickColorFromScreen, ActionTextKind::HintScreenPicker},
    {ActionTextKind::PickGlyph, ActionTextKind::HintPickGlyph},
    {ActionTextKind::GlyphWindow, ActionTextKind::HintGlyphWindow},
    {ActionTextKind::GlyphColorN, ActionTextKind::HintGlyphColorN},
    {ActionTextKind::GlyphColorN, ActionTextKind::HintGlyphColorN},
    {ActionTextKind::GlyphColorN, ActionTextKind::HintGlyphColorN},
    {ActionTextKind::GlyphColorN, ActionTextKind::HintGlyphColorN},
    {ActionTextKind::GlyphColorN, ActionTextKind::HintGlyphColorN},
    {ActionTextKind::GlyphColorN, ActionTextKind::HintGlyphColorN},
    {ActionTextKind::GlyphColorN, ActionTextKind::HintGlyphColorN},
    {ActionTextKind::GlyphColorN, ActionTextKind::HintGlyphColorN},
    {ActionTextKind::GlyphColorN, ActionTextKind::HintGlyphColorN},
    {ActionTextKind::BackgroundColorN, ActionTextKind::HintBackgroundColorN},
    {ActionTextKind::BackgroundColorN, ActionTextKind::HintBackgroundColorN},
    {ActionTextKind::BackgroundColorN, ActionTextKind::HintBackgroundColorN},
    {ActionTextKind::BackgroundColorN, ActionTextKind::HintBackgroundColorN},
    {ActionTextKind::BackgroundColorN, ActionTextKind::HintBackgroundColorN},
    {ActionTextKind::BackgroundColorN, ActionTextKind::HintBackgroundColorN},
    {ActionTextKind::BackgroundColorN, ActionTextKind::HintBackgroundColorN},
    {ActionTextKind::BackgroundColorN, ActionTextKind::HintBackgroundColorN},
    {ActionTextKind::BackgroundColorN, ActionTextKind::HintBackgroundColorN},
    {ActionTextKind::NoBackground, ActionTextKind::HintNoBackground},
    {ActionTextKind::PreviousColor, ActionTextKind::HintPreviousColor},
    {ActionTextKind::NextColor, ActionTextKind::HintNextColor},
    {ActionTextKind::SwapColors, ActionTextKind::HintSwapColors},
    {ActionTextKind::ColorToGlyph, ActionTextKind::HintColorToGlyph},
    {ActionTextKind::ColorToBackground, ActionTextKind::HintColorToBackground},
    {ActionTextKind::ResetColors, ActionTextKind::HintResetColors},
    {ActionTextKind::WriteGlyph, ActionTextKind::HintWriteGlyph},
    {ActionTextKind::WriteColor, ActionTextKind::HintWriteColor},
    {ActionTextKind::WriteBackground, ActionTextKind::HintWriteBackground},
    {ActionTextKind::Pencil, ActionTextKind::HintSmallerBrush},  // name from the main texts
    {ActionTextKind::Pencil, ActionTextKind::HintLargerBrush},   // name from the main texts
    {ActionTextKind::CursorLeft, ActionTextKind::HintCursorLeft},
    {ActionTextKind::CursorRight, ActionTextKind::HintCursorRight},
    {ActionTextKind::CursorUp, ActionTextKind::HintCursorUp},
    {ActionTextKind::CursorDown, ActionTextKind::HintCursorDown},
    {ActionTextKind::PressRelease, ActionTextKind::HintPressRelease},
    {ActionTextKind::SelectAll, ActionTextKind::HintSelectAll},
    {ActionTextKind::Deselect, ActionTextKind::HintDeselect},
    {ActionTextKind::DeleteSelection, ActionTextKind::HintDelete},
    {ActionTextKind::Cut, ActionTextKind::HintCut},
    {ActionTextKind::Copy, ActionTextKind::HintCopy},
    {ActionTextKind::Paste, ActionTextKind::HintPaste},
    {ActionTextKind::FlipHorizontal, ActionTextKind::HintFlipHorizontal},
    {ActionTextKind::FlipVertical, ActionTextKind::HintFlipVertical},
    {ActionTextKind::RotateRight, ActionTextKind::HintRotateRight},
    {ActionTextKind::RotateLeft, ActionTextKind::HintRotateLeft},
    {ActionTextKind::Reselect, ActionTextKind::HintReselect},
    {ActionTextKind::InvertSelection, ActionTextKind::HintInvertSelection},
    {ActionTextKind::FillSelection, ActionTextKind::HintFillSelection},
    {ActionTextKind::LayerViaCopy, ActionTextKind::HintLayerViaCopy},
    {ActionTextKind::LayerViaCut, ActionTextKind::HintLayerViaCut},
    {ActionTextKind::SelectionMenu, ActionTextKind::HintSelectionMenu},
    {ActionTextKind::PreviousFrame, ActionTextKind::HintPreviousFrame},
    {ActionTextKind::NextFrame, ActionTextKind::HintNextFrame},
    {ActionTextKind::FirstFrame, ActionTextKind::HintFirstFrame},
    {ActionTextKind::LastFrame, ActionTextKind::HintLastFrame},
    {ActionTextKind::PlayPause, ActionTextKind::HintPlayPause},
    {ActionTextKind::LoopPlayback, ActionTextKind::HintLoopPlayback},
    {ActionTextKind::AddFrame, ActionTextKind::HintNewFrame},
    {ActionTextKind::DuplicateFrame, ActionTextKind::HintDuplicateFrame},
    {ActionTextKind::DeleteFrame, ActionTextKind::HintDeleteFrame},
    {ActionTextKind::MoveFrameLeft, ActionTextKind::HintMoveFrameLeft},
    {ActionTextKind::MoveFrameRight, ActionTextKind::HintMoveFrameRight},
    {ActionTextKind::AddLayer, ActionTextKind::HintNewLayer},
    {ActionTextKind::DeleteLayer, ActionTextKind::HintDeleteLayer},
    {ActionTextKind::MoveLayerUp, ActionTextKind::HintMoveLayerUp},
    {ActionTextKind::MoveLayerDown, ActionTextKind::HintMoveLayerDown},
    {ActionTextKind::LayerAbove, ActionTextKind::HintLayerAbove},
    {ActionTextKind::LayerBelow, ActionTextKind::HintLayerBelow},
    {ActionTextKind::OnionSkin, ActionTextKind::HintOnionSkin},
    {ActionTextKind::ToggleTimeline, ActionTextKind::HintToggleTimeline},
    {ActionTextKind::New, ActionTextKind::HintNew},
    {ActionTextKind::Open, ActionTextKind::HintOpen},
    {ActionTextKind::Save, ActionTextKind::HintSave},
    {ActionTextKind::SaveAs, ActionTextKind::HintSaveAs},
    {ActionTextKind::Export, ActionTextKind::HintExport},
    {ActionTextKind::Undo, ActionTextKind::HintUndo},
    {ActionTextKind::Redo, ActionTextKind::HintRedo},
    {ActionTextKind::ZoomIn, ActionTextKind::HintZoomIn},
    {ActionTextKind::ZoomOut, ActionTextKind::HintZoomOut},
    {ActionTextKind::FitToWindow, ActionTextKind::HintZoomFit},
    {ActionTextKind::Grid, ActionTextKind::HintToggleGrid},
    {ActionTextKind::Transparency, ActionTextKind::HintTransparency},
    {ActionTextKind::ToggleReference, ActionTextKind::HintToggleReference},
    {ActionTextKind::ReferenceImage, ActionTextKind::HintReferencePanel},
    {ActionTextKind::Fonts, ActionTextKind::HintFonts},
    {ActionTextKind::Filters, ActionTextKind::HintFilters},
    {ActionTextKind::Help, ActionTextKind::HintHelp},
    {ActionTextKind::Settings, ActionTextKind::HintSettings},
    {ActionTextKind::KeyboardShortcuts, ActionTextKind::HintShortcuts},
    {ActionTextKind::WhatsNew, ActionTextKind::HintWhatsNew},
    {ActionTextKind::Website, ActionTextKind::HintWebsite},
    {ActionTextKind::About, ActionTextKind::HintAbout},
    {ActionTextKind::CustomizeShortcuts, ActionTextKind::HintCustomizeShortcuts},
}};

// Icon numbers by action code.
constexpr std::array<std::uint8_t, action_count> action_icons = {
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 17,  // pencil .. screen-picker
    no_icon, no_icon,                                                    // pick-glyph, glyph-window
    no_icon, no_icon, no_icon, no_icon, no_icon, no_icon, no_icon, no_icon, no_icon,  // glyph colours
    no_icon, no_icon, no_icon, no_icon, no_icon, no_icon, no_icon, no_icon, no_icon,  // backgrounds
    no_icon, no_icon, no_icon,                                           // no-background, previous, next
    29, no_icon, no_icon, 30,                                            // swap .. reset-colors
    no_icon, no_icon, no_icon, no_icon, no_icon,                         // write flags, brush sizes
    no_icon, no_icon, no_icon, no_icon, no_icon,                         // cursor actions
    no_icon, no_icon, no_icon, no_icon, no_icon,                         // select-all .. copy
    72, 31, 32, 33, 34,                                                  // paste, flips, turns
    no_icon, no_icon, no_icon, no_icon, no_icon, no_icon,                // reselect .. selection-menu
    39, 42, 38, 43, 40, 44, 48, 49, 50, 51, 52,                          // frames
    53, 50, 54, 55,                                                      // layers
    no_icon, no_icon,                                                    // layer above, below
    45, no_icon,                                                         // onion-skin, toggle-timeline
    0, 1, 2, 2, 3, 4, 5, 6, 7,                                           // new .. zoom-out
    no_icon, 8, 9, no_icon, 24, 73, 25, no_icon, 27,                     // zoom-fit .. settings
    no_icon, no_icon, no_icon, no_icon, no_icon,                         // shortcuts .. customize
};

// 1 to 9 for the glyph and background colour actions.
std::optional<std::uint8_t> palette_digit(Action action) {
    // Counts from the first colour of each group, so the nine codes of a group must stay
    // consecutive: GlyphColor4 lies 3 after GlyphColor1 and gives 4.
    const auto code = action_code(action);
    if (code >= action_code(Action::GlyphColor1) && code <= action_code(Action::GlyphColor9))
        return static_cast<std::uint8_t>(code - action_code(Action::GlyphColor1) + 1);
    if (code >= action_code(Action::BackgroundColor1) && code <= action_code(Action::BackgroundColor9))
        return static_cast<std::uint8_t>(code - action_code(Action::BackgroundColor1) + 1);
    // An empty answer sends `action_name` and `action_hint` to the `action_texts` table.
    return std::nullopt;
}

// Only meaningful once `palette_digit` has returned a digit. It tests the upper end alone, so the
// tools, whose codes come before the glyph colours, would pass as well.
bool is_glyph_colour(Action action) { return action_code(action) <= action_code(Action::GlyphColor9); }

}  // namespace

// Matching ---------------------------------------------------------------

ShortcutContext shortcut_context() {
    // Without an ImGui context the defaults of `ShortcutContext` are returned unchanged.
    ShortcutContext context;
    if (!ImGui::GetCurrentContext()) return context;
    // Reads as false until `set_keyboard_in_page` has stored something.
    if (const ImGuiStorage* memory = toolkit_memory()) context.in_page = memory->GetBool(in_page_id(), false);
    // Follows ImGui's own setting, so the labels say Cmd exactly when the toolkit behaves as on a
    // Mac.
    context.mac = ImGui::GetIO().ConfigMacOSXBehaviors;
    return context;
}

// The value stays in the current ImGui context until it is set again. A call made before the
// context and its fallback window exist is dropped without notice, so it has to be repeated once
// they do.
void set_keyboard_in_page(bool in_page) {
    if (ImGuiStorage* memory = toolkit_memory()) memory->SetBool(in_page_id(), in_page);
}

// Gives the two slots as they count in the current surroundings. Every lookup and label in this
// file goes through here, which keeps what is displayed in step with what fires. The blanking is
// done on a local pair.
BindingPair bindings_of(bool in_page, Action action) {
    BindingPair pair = table_bindings(action);
    if (!in_page) return pair;
    // Inside a page this action has no key at all, whatever the user bound to it.
    if (action == Action::SaveAs) return BindingPair{};
    for (Binding& b : pair)
        if (browser_keeps(b)) b = Binding::none();
    return pair;
}

// Looks for an exact match over all actions before trying the Backspace fallback, so a Backspace
// binding wins even when its action has a higher code than the one bound to Delete.
std::optional<Action> action_for_key(bool in_page, KeyCode key, const ui::Modifiers& modifiers) {
    if (modifiers.alt) return std::nullopt;
    const auto exact = first_action_where(in_page, [&](const Binding& b) {
        // The binding's `ctrl` flag is compared with the toolkit's `command` modifier, not with
        // `ctrl`; `binding_label` accordingly writes the same flag as Cmd on a Mac.
        return b.is_key() && b.key == key && b.ctrl == modifiers.command && b.shift == modifiers.shift;
    });
    if (exact) return exact;
    // A plain Backspace does what a plain Delete does, unless something takes Backspace itself.
    if (key == KeyCode::Backspace && !modifiers.ctrl && !modifiers.shift && !modifiers.mac_cmd && !modifiers.command)
        return first_action_where(
            in_page, [](const Binding& b) { return b.is_key() && b.key == KeyCode::Delete && !b.ctrl && !b.shift; });
    return std::nullopt;
}

// Takes a text of exactly one character; an empty or longer one matches nothing. Modifiers play no
// part, since whatever they did to the key already shows in the character.
std::optional<Action> action_for_char(bool in_page, std::string_view text) {
    const auto c = text::single_character(text);
    if (!c) return std::nullopt;
    return first_action_where(in_page, [&](const Binding& b) { return b.is_char() && b.ch == *c; });
}

// For a bare list of events with no record of consumption: every event is open to matching.
std::vector<ShortcutHit> match_shortcuts(bool in_page, std::span<const ui::InputEvent> events) {
    return match_events(in_page, events, [](std::size_t) { return false; });
}

// Leaves out what the frame marks as consumed. The hits' event indexes refer to
// `frame.input.events`.
std::vector<ShortcutHit> match_shortcuts(bool in_page, const ui::Tick& frame) {
    return match_events(in_page, frame.input.events, [&](std::size_t i) { return frame.is_consumed(i); });
}

// Names, labels and tooltips -------------------------------------------------

std::string action_name(Action action) {
    // These three have only placeholder names in `action_texts`, so they must be answered before
    // the table is read.
    switch (action) {
    case Action::MoveLayerTool: return text::current_text(text::LayerTextKind::MoveLayer);
    case Action::SmallerBrush: return text::current_text(text::TextIdKind::SmallerBrush);
    case Action::LargerBrush: return text::current_text(text::TextIdKind::LargerBrush);
    default: break;
    }
    // The nine colours of a group share one text with a number in it, so the digit is passed
    // along: GlyphColor4 asks for `glyph_color_n(4)`.
    if (const auto digit = palette_digit(action))
        return text::current_text(is_glyph_colour(action) ? text::ActionText::glyph_color_n(*digit)
                                                     : text::ActionText::background_color_n(*digit));
    return text::current_text(action_texts[action_code(action)].name);
}

// Unlike `action_name`, this needs no special cases beyond the palette colours, because the table
// holds a proper hint for all other actions.
std::string action_hint(Action action) {
    if (const auto digit = palette_digit(action))
        return text::current_text(is_glyph_colour(action) ? text::ActionText::hint_glyph_color_n(*digit)
                                                     : text::ActionText::hint_background_color_n(*digit));
    return text::current_text(action_texts[action_code(action)].hint);
}

std::optional<Icon> action_icon(Action action) {
    const std::uint8_t icon = action_icons[action_code(action)];
    // `no_icon` is a marker, not an icon number, and must not reach the cast.
    if (icon == no_icon) return std::nullopt;
    return static_cast<Icon>(icon);
}

std::string section_title(std::size_t section) {
    static constexpr std::array<ActionTextKind, section_count> titles = {
        ActionTextKind::GroupTools,     ActionTextKind::GroupGlyphAndColor, ActionTextKind::GroupDrawWithKeys,
        ActionTextKind::GroupSelection, ActionTextKind::GroupAnimation,     ActionTextKind::GroupFileAndEdit,
        ActionTextKind::GroupView};
    // Checked before `titles` is indexed, as a number past the end would read outside the array.
    if (section >= section_count) text::fail("a shortcut section is numbered 0 to 6");
    return text::current_text(titles[section]);
}

// Slot A is preferred and slot B stands in when A is empty. Inside a page, an action with F11 in A
// and F2 in B therefore shows F2, because `bindings_of` has blanked the first.
std::optional<Binding> first_key(bool in_page, Action action) {
    const BindingPair pair = bindings_of(in_page, action);
    if (!pair[slot_a].empty()) return pair[slot_a];
    if (!pair[slot_b].empty()) return pair[slot_b];
    return std::nullopt;
}

// Keys with a translated name come first, then punctuation by its character, then all others by
// their untranslated `key_name`.
std::string key_label(KeyCode key) {
    switch (key) {
    case KeyCode::Down: return text::current_text(ActionTextKind::KeyDown);
    case KeyCode::Left: return text::current_text(ActionTextKind::KeyLeft);
    case KeyCode::Right: return text::current_text(ActionTextKind::KeyRight);
    case KeyCode::Up: return text::current_text(ActionTextKind::KeyUp);
    case KeyCode::Escape: return text::current_text(ActionTextKind::KeyEscape);
    case KeyCode::Enter: return text::current_text(ActionTextKind::KeyEnter);
    case KeyCode::Space: return text::current_text(ActionTextKind::KeySpace);
    case KeyCode::Delete: return text::current_text(ActionTextKind::KeyDelete);
    case KeyCode::Home: return text::current_text(ActionTextKind::KeyHome);
    case KeyCode::End: return text::current_text(ActionTextKind::KeyEnd);
    case KeyCode::PageUp: return text::current_text(ActionTextKind::KeyPageUp);
    case KeyCode::PageDown: return text::current_text(ActionTextKind::KeyPageDown);
    default: break;
    }
    const auto k = key_index(key);
    // The punctuation keys show their character, Minus the minus sign.
    if (k >= key_index(KeyCode::Colon) && k <= key_index(KeyCode::Semicolon)) return press_symbol(key);
    return std::string(key_name(key));
}

// Writes modifiers in a fixed order, Ctrl or Cmd and then Shift, followed by the key. The slot
// must not be empty: callers here get their bindings from `first_key`, which returns only filled
// ones.
std::string binding_label(bool mac, const Binding& binding) {
    std::string out;
    const auto shift = [&] {
        if (binding.shift) out += text::current_text(ActionTextKind::ShiftModifier);
    };
    switch (binding.kind) {
    case BindingKind::Key:
        if (binding.ctrl) out += text::current_text(mac ? ActionTextKind::CmdModifier : ActionTextKind::CtrlModifier);
        shift();
        out += key_label(binding.key);
        return out;
    case BindingKind::Digit:
        shift();
        // Limited to 9 so that the label is always a single digit character, even for a larger
        // stored number.
        out += static_cast<char>('0' + std::min<std::uint8_t>(binding.digit, 9));
        return out;
    // No modifier is written, since a character binding is matched by its character alone.
    case BindingKind::Character: text::append_utf8(out, binding.ch); return out;
    case BindingKind::Empty: break;
    }
    text::fail("an empty slot has no label");
}

std::optional<std::string> pair_keys_label(ShortcutContext context, Action first, Action second) {
    const auto a = first_key(context.in_page, first);
    const auto b = first_key(context.in_page, second);
    // A pair is shown whole or not at all: if either action lacks a key, the caller gets nothing
    // instead of half a label.
    if (!a || !b) return std::nullopt;
    return text::current_text(
        text::ActionText::key_pair(binding_label(context.mac, *a), binding_label(context.mac, *b)));
}

// Shows just the first usable key, even if both slots are filled, and falls back to the bare name
// when there is none.
std::string action_name_with_keys(ShortcutContext context, Action action) {
    const auto key = first_key(context.in_page, action);
    if (!key) return action_name(action);
    return text::current_text(text::ActionText::name_key(action_name(action), binding_label(context.mac, *key)));
}

// The wording comes from the caller and only the key from the action, so a control can describe
// itself in its own words and still show the current shortcut.
std::string keyed_tooltip(ShortcutContext context, Action action, std::string_view label,
                          std::string_view description) {
    const auto key = first_key(context.in_page, action);
    if (!key) return hint_text(label, description, std::nullopt);
    const std::string key_text = binding_label(context.mac, *key);
    return hint_text(label, description, key_text);
}

std::string action_tooltip(ShortcutContext context, Action action) {
    return keyed_tooltip(context, action, action_name(action), action_hint(action));
}

// A snapshot of the first key of every action, indexed by action code; entries of actions without
// a key keep their initial value. It does not follow later changes, so a new binding, language or
// context needs a new call.
ShortcutLabels shortcut_labels(ShortcutContext context) {
    ShortcutLabels labels;
    for (std::size_t code = 0; code < action_count; ++code)
        if (const auto key = first_key(context.in_page, action_of_code(code)))
            labels.first_key[code] = binding_label(context.mac, *key);
    return labels;
}

}  // namespace quillmere::app
