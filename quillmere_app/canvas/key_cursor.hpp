#pragma once
// The drawing worked with the keyboard alone: the arrow keys move a cell
// cursor over the canvas, Enter presses the tool there as a pointer would,
// holding the press for tools that drag so that further arrows drag the
// stroke, and the next Enter releases it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

// The canvas's claims on the frame's keys.
inline constexpr std::string_view resize_drag_claim = "resize drag";
inline constexpr std::string_view mirror_drag_claim = "mirror drag";
inline constexpr std::string_view key_cursor_claim = "keyboard cursor";

// What the canvas takes before the frame's keys are handed out: Escape
// while a canvas resize or mirror-axis drag runs (the handles cancel it
// when they are drawn), and while the keyboard cursor is active its arrows
// and Enter pressed without modifiers, and Escape, which it keeps from the
// shortcuts without acting on it.
void declare_canvas_keys(const CanvasState& state, ui::Tick& frame);

// Escape is not "deselect" while one of these takes it.
struct EscapeTakers {
    bool app_takes_escape = false;  // a pop-up or field of the App
    bool handle_drag = false;       // a canvas resize or mirror-axis drag
};

// One action of the frame's shortcut hits; the action the caller runs with
// run_action when it is not the keyboard cursor's own.
std::optional<Action> run_shortcut_action(core::Session& session, CanvasState& state, Action action, bool shifted,
                               EscapeTakers escape = {});

void move_key_cursor(core::Session& session, CanvasState& state, std::int32_t dx, std::int32_t dy, bool shifted);

// While the cursor is active, the frame's arrow and Enter presses without a
// modifier (repeats too) that no earlier owner claims are its own: each
// moves it, or presses and releases at it, and is consumed so that no
// shortcut runs it again. The number taken.
std::size_t take_key_cursor_presses(core::Session& session, CanvasState& state, ui::Tick& frame);

// Presses, or releases a held press, at the cursor with button 0 or 1.
void press_at_key_cursor(core::Session& session, CanvasState& state, std::uint8_t button);

}  // namespace quillmere::app
