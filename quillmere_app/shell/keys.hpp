#pragma once
// Who takes each key event of a frame. Before the keys are handed out, the
// windows, pop-ups, drags, the text tool and the panels declare on the frame
// what they take (ui::KeyClaim); each event then belongs to the first owner
// in ui::KeyOwner's order whose claim covers it, and no later owner acts on
// it. The shell runs what falls to its own owners (the glyph bubble and
// window, a stroke, typing, the keyboard cursor, the shortcut table with the
// clipboard events); a window's or a panel's keys are left for it to read
// while it is drawn.
//
// A new window that is to hold the keyboard while it is open sets its flag
// in App::keyboard_windows (shell/app.hpp); a panel that takes a key declares a
// claim from its own module and is called from declare_key_owners.
#include <optional>
#include <string_view>

#include "quillmere_app/ui/input.hpp"

namespace quillmere::app {

struct App;

// The windows that hold the keyboard, by the name of their claim.
inline constexpr std::string_view dialog_claim = "dialog";
inline constexpr std::string_view fonts_window_claim = "fonts window";
inline constexpr std::string_view big_text_window_claim = "big-text window";
inline constexpr std::string_view new_glyph_window_claim = "new-glyph window";
inline constexpr std::string_view workshop_claim = "workshop";
inline constexpr std::string_view filter_preview_claim = "filter preview";
// The shell's other claims.
inline constexpr std::string_view text_field_claim = "text field";
inline constexpr std::string_view focused_widget_claim = "focused widget";
inline constexpr std::string_view popup_claim = "pop-up";
inline constexpr std::string_view stroke_claim = "stroke";
inline constexpr std::string_view reference_drag_claim = "reference drag";
inline constexpr std::string_view typing_claim = "typing";

// The first open window that holds the keyboard, or none.
std::optional<std::string_view> open_keyboard_window(const App& app);

// Every claim on the frame's keys, from the App as the frame begins.
void declare_key_owners(const App& app, ui::Tick& frame);

// The frame's key events handed to their owners: the glyph bubble and
// window, a stroke, typing, the keyboard cursor and the shortcut table with
// the clipboard events; what a window or panel claims is left to it.
void run_frame_keys(App& app, ui::Tick& frame);
// Copy and cut through the system clipboard; paste from it (the drawing's
// own clip when it holds no text), at paste_position or into the typing.
void copy_to_clipboard(App& app, bool cut);
void paste_from_clipboard(App& app);

}  // namespace quillmere::app
