#pragma once
// The frame's input as the interface sees it: key and text events in the
// order they happened (Dear ImGui only keeps key state), the window's
// viewport, and what the frame asks of the window in return. The GUI host
// fills it from GLFW callbacks; tests fill it by hand.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillmere::app::ui {

enum class Key : std::uint16_t {
    Unknown,
    Escape, Enter, Tab, Backspace, Insert, Delete, Space,
    Left, Right, Up, Down, Home, End, PageUp, PageDown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Minus, Equals, LeftBracket, RightBracket, Comma, Period, Slash, Backslash, Semicolon, Apostrophe, Grave,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool mac_cmd = false;
    bool command = false;  // ctrl here, cmd on a Mac
    bool any() const { return alt || ctrl || shift || mac_cmd || command; }
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct KeyEvent {
    Key key = Key::Unknown;       // logical: what the layout makes of it
    Key physical = Key::Unknown;  // where it sits on the keyboard
    bool pressed = true;
    bool repeat = false;
    Modifiers modifiers;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};
struct TextEvent {
    std::string text;
    friend bool operator==(const TextEvent&, const TextEvent&) = default;
};
struct CopyEvent {
    friend bool operator==(const CopyEvent&, const CopyEvent&) = default;
};
struct CutEvent {
    friend bool operator==(const CutEvent&, const CutEvent&) = default;
};
struct PasteEvent {
    std::string text;
    friend bool operator==(const PasteEvent&, const PasteEvent&) = default;
};
using InputEvent = std::variant<KeyEvent, TextEvent, CopyEvent, CutEvent, PasteEvent>;

// Pointer buttons in the order the canvas numbers them.
inline constexpr std::uint8_t primary_button = 0;
inline constexpr std::uint8_t secondary_button = 1;
inline constexpr std::uint8_t middle_button = 2;

struct ButtonEvent {
    std::uint8_t button = primary_button;
    bool pressed = true;
    friend bool operator==(const ButtonEvent&, const ButtonEvent&) = default;
};
enum class WheelUnit : std::uint8_t { Points, Lines, Pages };
struct WheelEvent {
    float dx = 0;
    float dy = 0;  // positive: turned away from the user
    WheelUnit unit = WheelUnit::Lines;
    friend bool operator==(const WheelEvent&, const WheelEvent&) = default;
};
// Pointer button and wheel events in the order they happened: a press and
// a release within one frame both arrive.
using PointerEvent = std::variant<ButtonEvent, WheelEvent>;

struct Size {
    float width = 0;
    float height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
struct WindowRect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

struct Viewport {
    std::optional<WindowRect> inner;  // points
    std::optional<WindowRect> outer;
    std::optional<Size> monitor;
    std::optional<bool> minimised;
    std::optional<bool> maximised;
    bool close_requested = false;
};

// Hidden shows no system cursor: the widget paints its own sign.
enum class Cursor : std::uint8_t {
    Default, Text, Hand, Crosshair, Move, ResizeHorizontal, ResizeVertical, NotAllowed, Hidden,
};
inline constexpr std::size_t cursor_count = 9;

struct FrameInput {
    double time = 0;  // seconds since start
    std::vector<InputEvent> events;
    Viewport viewport;
    float zoom = 1;            // window logical units per point
    bool focus_recorded = false;  // the toolkit names a focused widget
    bool focus_live = false;      // and that widget exists in this frame
    std::vector<PointerEvent> pointer_events;
    std::array<bool, 3> buttons_down{};  // after this frame's events, by button
};

struct FrameOutput {
    std::optional<std::string> title;
    bool close = false;
    std::optional<Size> inner_size;
    std::optional<Size> min_inner_size;
    std::optional<double> repaint_after;  // seconds, the soonest asked
    std::optional<std::string> clipboard_text;
    std::vector<std::string> open_links;
    Cursor cursor = Cursor::Default;
    // Characters the frame shows or is about to show (a drawing's font, its
    // layer names): the host adds those its interface font lacks.
    std::vector<char32_t> wanted_characters;
};

// One frame: its input, which events widgets consumed, and its requests.
class Frame {
public:
    FrameInput input;
    FrameOutput output;

    void consume(std::size_t event) {
        if (consumed_.size() < input.events.size()) consumed_.resize(input.events.size(), false);
        if (event < consumed_.size()) consumed_[event] = true;
    }
    bool is_consumed(std::size_t event) const { return event < consumed_.size() && consumed_[event]; }
    void repaint_after(double seconds) {
        if (!output.repaint_after || seconds < *output.repaint_after) output.repaint_after = seconds;
    }
    // Escape pressed with no modifier, not yet consumed: consumed now.
    bool consume_key(Key key, Modifiers modifiers = {});
    bool has_key_press(Key key, bool with_repeats = true) const;

private:
    std::vector<bool> consumed_;
};

}  // namespace quillmere::app::ui
