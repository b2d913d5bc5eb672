#pragma once
// The screen eyedropper: a worker thread photographs the whole screen,
// covers it with a borderless top-most window that shows the frozen picture
// with the loupe following the pointer, and answers one ScreenPickResult
// over a channel. A click, Enter or Space picks for the purpose the colour
// panel chose; the first key of color-to-glyph or color-to-background picks
// for that slot; Escape, a right click, closing the window or losing the
// focus cancels. Nothing here touches the drawing.
//
// The decisions are plain functions over ScreenPickState and the window's
// events, so that tests drive them with a fake surface; the X11 window lives
// in screen_pick/windows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/canvas/screen_pick/loupe.hpp"
#include "quillmere_app/shortcuts/binding.hpp"
#include "quillmere_app/shell/job_thread.hpp"

namespace quillmere::app {

inline constexpr std::string_view screen_pick_thread_name = "screen eyedropper";

struct ScreenPickRequest {
    std::vector<std::string> hint_lines;
    // The glyph colour's and the background's key; either may be none.
    std::array<Binding, 2> bindings{};
};

// For each of color-to-glyph and color-to-background, its first key or digit
// binding in the live table of this thread (a character never reaches the
// eyedropper's window).
std::array<Binding, 2> screen_pick_bindings();
// The hint lines under the loupe with those keys: "Click to pick · Esc to
// cancel", then "Shift+C: Glyph color" and the like.
ScreenPickRequest screen_pick_hint_lines();

// The colour panel's start hook: the eyedropper with the panel's lines and
// the keys of the live table.
std::optional<ScreenPickReceiver> start_screen_pick(std::vector<std::string> lines);
// Starts the thread; when it cannot start, the channel ends without a word.
ScreenPickReceiver spawn_screen_pick(ScreenPickRequest request);
// The thread's body: one pick, one word sent (cancelled without a screen).
void screen_pick_thread(ScreenPickRequest request, Sender<ScreenPickResult> sender);

// The thread's state while its window exists.
struct ScreenPickState {
    LoupeState loupe;
    std::array<Binding, 2> bindings{};
    ScreenPickResult result = screen_pick_nothing_yet;
    bool active = true;  // losing the focus cancels; arrows move the system cursor
};

// What the window hands the state. Keys come as Windows virtual-key codes,
// which the table of keys is written in.
enum class PickEventKind : std::uint8_t { Move, LeftDown, RightDown, Close, Deactivate, KeyDown };
struct PickEvent {
    PickEventKind kind = PickEventKind::Move;
    std::int32_t x = 0;  // Move, LeftDown: window coordinates
    std::int32_t y = 0;
    std::uint32_t key = 0;  // KeyDown
    bool shift = false;
    bool ctrl = false;
};

// Windows virtual-key code of a key, none for keys the window never reports.
std::optional<std::uint32_t> virtual_key_of(KeyCode key);
bool pick_binding_matches(const Binding& binding, std::uint32_t key, bool shift, bool ctrl);

// Keeps the first decision only.
void finish_screen_pick(ScreenPickState& state, std::uint8_t code);
// Handles one event; true when the pick is decided and the window must go.
bool screen_pick_event(ScreenPickState& state, PickSurface& surface, const PickEvent& event);
// The word the thread sends: a pick never decided reads as cancelled.
ScreenPickResult screen_pick_answer(const ScreenPickState& state);

}  // namespace quillmere::app
