/*
 * Hands each keyboard, text and clipboard event of a frame to one taker. First the claims are
 * declared on the frame from the state of the app; if a window holds the keyboard, the work stops
 * there and the events are left for it. Otherwise the glyph bubble, the glyph window and the
 * keyboard cursor go first, and a loop gives each remaining event to a stroke, a reference drag,
 * the typing or, when nobody claimed it, the shortcuts. Consumed marks on the frame keep an event
 * from being acted on twice.
 */
#include "quillmere_app/shell/keys.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/canvas/key_cursor.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/session/text.hpp"

namespace quillmere::app {
namespace {

using ui::ClaimModifiers;
using ui::KeyOwner;

// Both parts are needed: typing may be left active in the session while another tool is chosen,
// and then the keys are not the text's.
bool is_typing(const core::Session& s) { return s.tool == core::Tool::Text && s.typing.active; }

void declare_focus(const ui::FrameInput& input, ui::Tick& frame) {
    namespace takes = ui::takes;
    // A live focus claims everything, so it is tested first. The weaker claim leaves letters and
    // command shortcuts to the drawing.
    if (input.focus_live) {
        frame.claim({KeyOwner::TextField, text_field_claim, takes::everything});
    } else if (input.focus_recorded) {
        // A focus left behind keeps the keys that would activate or move it.
        frame.claim({KeyOwner::TextField, focused_widget_claim, takes::arrows | takes::enter | takes::space,
                     ClaimModifiers::NoCommand});
    }
}

// Escape ends a stroke, a glyph-editor stroke or a reference drag.
void declare_session_drags(const core::Session& s, ui::Tick& frame) {
    if (!s.interaction) return;
    if (std::holds_alternative<core::ToolStroke>(*s.interaction) ||
        std::holds_alternative<core::GlyphStroke>(*s.interaction))
        frame.claim({KeyOwner::Drag, stroke_claim, ui::takes::escape});
    else if (std::holds_alternative<core::ReferenceDrag>(*s.interaction))
        frame.claim({KeyOwner::Drag, reference_drag_claim, ui::takes::escape});
}

// While typing every plain key is the text's (a shortcut with the command
// modifier still runs), and so are typed and pasted text. Enter is left to
// set a floating paste down.
void declare_typing(const core::Session& s, ui::Tick& frame) {
    if (!is_typing(s)) return;
    namespace takes = ui::takes;
    // Starts from every key and takes Enter's bit out while a paste floats. Text and paste events
    // need the second claim, because the first is limited to events without the command modifier.
    std::uint16_t keys = takes::every_key;
    if (s.floating) keys &= static_cast<std::uint16_t>(~takes::enter);
    frame.claim({KeyOwner::Typing, typing_claim, keys, ClaimModifiers::NoCommand});
    frame.claim({KeyOwner::Typing, typing_claim, static_cast<std::uint16_t>(takes::text | takes::paste)});
}

// The arrows move the text cursor through their cursor shortcuts, and only
// in a frame that brought no text.
void typing_key(core::Session& s, ui::Key key, std::optional<Action> matched, bool frame_has_text) {
    // These keys act by themselves, whatever the shortcut table says of them. Any other key does
    // something only if it matched one of the four cursor actions; the caller consumes it either
    // way, so a plain letter can't set off a shortcut while typing.
    switch (key) {
    case ui::Key::Escape: core::stop_typing(s); return;
    case ui::Key::Backspace: core::type_backspace(s); return;
    case ui::Key::Enter: core::text_cursor_new_line(s); return;
    case ui::Key::Home: core::text_cursor_to_line_start(s); return;
    case ui::Key::End: core::text_cursor_to_line_end(s); return;
    default: break;
    }
    if (frame_has_text || !matched) return;
    switch (*matched) {
    case Action::CursorLeft: core::move_text_cursor(s, -1, 0); return;
    case Action::CursorRight: core::move_text_cursor(s, 1, 0); return;
    case Action::CursorUp: core::move_text_cursor(s, 0, -1); return;
    case Action::CursorDown: core::move_text_cursor(s, 0, 1); return;
    default: return;
    }
}

void typing_event(core::Session& s, const ui::InputEvent& event, const ShortcutHit* hit, bool frame_has_text) {
    if (const auto* typed = std::get_if<ui::TextEvent>(&event)) {
        core::type_text(s, typed->text);
    } else if (const auto* paste = std::get_if<ui::PasteEvent>(&event)) {
        // Pasted text goes in the same way as typed text. Key releases fall through all three
        // branches and do nothing.
        core::type_text(s, paste->text);
    } else if (const auto* key = std::get_if<ui::KeyEvent>(&event); key && key->pressed) {
        typing_key(s, key->key, hit ? std::optional(hit->action) : std::nullopt, frame_has_text);
    }
}

// While typing, the text goes in at the text cursor and playback is left alone; otherwise playback
// stops before the place is asked for and the text is pasted there.
void paste_text_here(App& app, std::string_view text) {
    core::Session& s = app.editor.session;
    if (is_typing(s)) {
        core::type_text(s, text);
        return;
    }
    app.timeline.playing.reset();
    const auto [x, y] = paste_position(app);
    core::paste_text(s, text, x, y);
}

// A shortcut hit: the keyboard cursor's actions act on it, the rest go to
// the runner; deselect waits while anything else takes Escape.
void run_hit(App& app, const ShortcutHit& hit, const ui::Tick& frame) {
    const EscapeTakers escape{frame.escape_claimed(), false};
    // An empty return means the session or view has dealt with the action; only what comes back
    // goes to run_action.
    if (const auto rest =
            run_shortcut_action(app.editor.session, app.editor.view, hit.action, hit.shifted, escape))
        run_action(app, *rest, frame.input.time);
}

// An event nobody claimed: the clipboard events, Escape ending what runs,
// and the shortcut table.
void shortcut_event(App& app, ui::Tick& frame, std::size_t i, const ShortcutHit* hit) {
    core::Session& s = app.editor.session;
    const ui::InputEvent& event = frame.input.events[i];
    if (std::holds_alternative<ui::CopyEvent>(event) || std::holds_alternative<ui::CutEvent>(event)) {
        copy_to_clipboard(app, std::holds_alternative<ui::CutEvent>(event));
        frame.consume(i);
        return;
    }
    if (const auto* paste = std::get_if<ui::PasteEvent>(&event)) {
        paste_text_here(app, paste->text);
        frame.consume(i);
        return;
    }
    if (std::holds_alternative<ui::TextEvent>(event)) {
        // Text that matches no shortcut is left unconsumed, unlike copy, cut and paste, which are
        // consumed in each case.
        if (!hit) return;
        run_hit(app, *hit, frame);
        frame.consume(i);
        return;
    }
    const auto* key = std::get_if<ui::KeyEvent>(&event);
    if (!key || !key->pressed) return;
    // Comes before the shortcut table, so Escape first ends what is under way. Only when there was
    // nothing to end does it go on to its shortcut, if it has one.
    if (key->key == ui::Key::Escape && core::end_interaction(s)) {
        app.editor.view.cursor.held = no_key_button;
        frame.consume(i);
        return;
    }
    if (!hit) return;
    run_hit(app, *hit, frame);
    frame.consume(i);
}

}  // namespace

// The order of the tests decides when several are open: with a dialog over the workshop, the
// dialog's name is returned.
std::optional<std::string_view> open_keyboard_window(const App& app) {
    if (app.shown_dialog) return dialog_claim;
    if (app.fonts.open || app.keyboard_windows.fonts) return fonts_window_claim;
    if (app.big_text.open || app.keyboard_windows.big_text) return big_text_window_claim;
    if (app.glyph_editor.new_glyph_open) return new_glyph_window_claim;
    if (app.workshop.open) return workshop_claim;
    if (app.editor.session.filter_preview) return filter_preview_claim;
    return std::nullopt;
}

bool any_window_open(const App& app) { return open_keyboard_window(app).has_value(); }

void declare_key_owners(const App& app, ui::Tick& frame) {
    declare_focus(frame.input, frame);
    if (const auto window = open_keyboard_window(app)) frame.claim({KeyOwner::Window, *window, ui::takes::everything});
    declare_glyph_bubble_keys(app.glyph_bubble, frame);
    declare_glyph_window_keys(app.glyph_window, frame);
    if (ui::toolkit_popup_open()) frame.claim({KeyOwner::Window, popup_claim, ui::takes::everything});
    declare_size_bar_keys(app.size_bar, frame);
    declare_session_drags(app.editor.session, frame);
    declare_canvas_keys(app.editor.view, frame);
    declare_typing(app.editor.session, frame);
    declare_colour_column_keys(app.editor.session, frame);
    declare_reference_window_keys(app.view_flags.reference_panel, frame);
}

void copy_to_clipboard(App& app, bool cut) {
    core::Session& s = app.editor.session;
    app.timeline.playing.reset();
    core::copy_selection(s);
    // The copy must come first, since the cut deletes the very cells it reads. When there is no
    // text for the clipboard, what was written before stays.
    if (cut) core::delete_selected_cells(s);
    if (auto text = core::clipboard_text(s)) app.clipboard.written = std::move(*text);
}

void paste_from_clipboard(App& app) {
    std::optional<std::string> text;
    // The reader may be unset, which counts as no text. Without text the drawing's own clip is
    // pasted, but not while typing, where nothing happens.
    if (app.clipboard.read) text = app.clipboard.read();
    if (text && !text->empty()) {
        paste_text_here(app, *text);
        return;
    }
    core::Session& s = app.editor.session;
    if (is_typing(s)) return;
    app.timeline.playing.reset();
    const auto [x, y] = paste_position(app);
    core::paste_clip(s, x, y);
}

void run_frame_keys(App& app, ui::Tick& frame) {
    // Has to run before anything below asks for an event's owner, as owners are found from these
    // claims.
    declare_key_owners(app, frame);
    if (any_window_open(app)) {
        // Keys belong to the open window: no playback, no keyboard cursor, no bubble.
        app.timeline.playing.reset();
        app.editor.view.cursor.active = 0;
        app.glyph_bubble.open = false;
        // Returns without consuming anything, so the open window still finds the events when it is
        // drawn.
        return;
    }
    core::Session& s = app.editor.session;
    run_glyph_bubble_keys(app.glyph_bubble, frame, s);
    queue_glyph_window_keys(app.glyph_window, frame);
    take_key_cursor_presses(s, app.editor.view, frame);

    const std::vector<ShortcutHit> hits = match_shortcuts(shortcut_context().in_page, frame);
    std::size_t next_hit = 0;
    // Walks the hits once beside the events, so it needs hits sorted by event and must be asked
    // with rising numbers. With hits for events 1 and 4, asking for 2 skips the first and returns
    // none, and asking for 4 finds the second. Hits of consumed events are skipped the same way.
    const auto hit_of = [&](std::size_t event) -> const ShortcutHit* {
        while (next_hit < hits.size() && hits[next_hit].event_index < event) ++next_hit;
        return next_hit < hits.size() && hits[next_hit].event_index == event ? &hits[next_hit] : nullptr;
    };
    const auto& events = frame.input.events;
    // Looks at the whole frame, consumed events included, before the loop begins, so an arrow key
    // is held back even when the text comes after it.
    const bool frame_has_text = std::any_of(events.begin(), events.end(), [](const ui::InputEvent& e) {
        return std::holds_alternative<ui::TextEvent>(e);
    });
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (frame.is_consumed(i)) continue;
        const ShortcutHit* hit = hit_of(i);
        const ui::KeyClaim* owner = frame.owner_of(i);
        if (!owner) {
            shortcut_event(app, frame, i, hit);
        } else if (owner->name == stroke_claim || owner->name == reference_drag_claim) {
            const auto* key = std::get_if<ui::KeyEvent>(&events[i]);
            if (key && key->pressed && core::end_interaction(s)) app.editor.view.cursor.held = no_key_button;
            // Consumed even when there was no interaction left to end, so a claimed Escape never
            // goes on to a shortcut.
            frame.consume(i);
        } else if (owner->name == typing_claim) {
            typing_event(s, events[i], hit, frame_has_text);
            frame.consume(i);
        }
        // Anything else claimed is read by its window or panel as it is drawn.
    }
}

}  // namespace quillmere::app
