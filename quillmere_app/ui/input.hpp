#pragma once
// The frame's input as the interface sees it: key and text events in the
// order they happened (Dear ImGui only keeps key state), the window's
// viewport, and what the frame asks of the window in return. The GUI host
// fills it from GLFW callbacks; tests fill it by hand.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
    // A termination signal came: the session is ending, and no question
    // put to the user can be answered any more.
    bool stop_signal = false;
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
    // The system clipboard's text, read only when a paste asks for it; unset
    // where there is no window.
    std::function<std::optional<std::string>()> read_clipboard;
    // The tests' state report is on: widgets say where they are.
    bool report_widgets = false;
};

// A widget as the state report names it: its rectangle in points and what
// it holds.
struct ReportedWidget {
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;
    std::string value;
};

struct FrameOutput {
    std::optional<std::string> title;
    bool close = false;
    int exit_code = 0;  // the process's, once the window closes
    std::optional<Size> inner_size;
    std::optional<Size> min_inner_size;
    std::optional<double> repaint_after;  // seconds, the soonest asked
    std::optional<std::string> clipboard_text;
    std::vector<std::string> open_links;
    Cursor cursor = Cursor::Default;
    // Characters the frame shows or is about to show (a drawing's font, its
    // layer names): the host adds those its interface font lacks.
    std::vector<char32_t> wanted_characters;
    // For the state report only (FrameInput::report_widgets): the widgets
    // that said where they are, and the program's state as name and value.
    std::vector<ReportedWidget> widgets;
    std::vector<std::pair<std::string, std::string>> state;
};

// Who takes a key event, in the order they are asked: an event belongs to
// the first owner with a claim that covers it, and no later owner acts on
// it. Nothing claimed belongs to the shortcut table.
enum class KeyOwner : std::uint8_t {
    TextField,  // a widget holding the keyboard focus
    Window,     // a modal window or dialog, the glyph bubble, a pop-up
    Drag,       // a running drag that Escape ends or cancels
    Typing,     // the text tool while it types
    Panel,      // a panel taking Enter or Escape in this frame
    KeyCursor,  // the canvas's keyboard cursor
    Shortcuts,  // the shortcut table, and the clipboard events
};

// The kinds of event a claim covers.
namespace takes {
inline constexpr std::uint16_t escape = 1 << 0;
inline constexpr std::uint16_t enter = 1 << 1;
inline constexpr std::uint16_t backspace = 1 << 2;
inline constexpr std::uint16_t home_end = 1 << 3;
inline constexpr std::uint16_t arrows = 1 << 4;
inline constexpr std::uint16_t space = 1 << 5;
inline constexpr std::uint16_t other_keys = 1 << 6;  // every key not named above
inline constexpr std::uint16_t text = 1 << 7;        // typed text
inline constexpr std::uint16_t copy_cut = 1 << 8;    // the window's copy and cut events
inline constexpr std::uint16_t paste = 1 << 9;       // the window's paste event
inline constexpr std::uint16_t every_key =
    escape | enter | backspace | home_end | arrows | space | other_keys;
inline constexpr std::uint16_t everything = every_key | text | copy_cut | paste;
}  // namespace takes

// Which modifiers a claim's key presses may carry (text and clipboard
// events carry none).
enum class ClaimModifiers : std::uint8_t { Any, NoCommand, NoModifier };

struct KeyClaim {
    KeyOwner owner = KeyOwner::Shortcuts;
    std::string_view name;  // who declared it ("swatch edit"); names are static texts
    std::uint16_t events = 0;  // takes:: bits
    ClaimModifiers modifiers = ClaimModifiers::Any;
};

bool claim_covers(const KeyClaim& claim, const InputEvent& event);

// One frame: its input, which events widgets consumed, who owns each key
// event, and its requests.
class Tick {
public:
    FrameInput input;
    FrameOutput output;

    // Declared before the frame's keys are handed out: windows and panels
    // say what they take.
    void claim(KeyClaim claim) { claims_.push_back(claim); }
    const std::vector<KeyClaim>& claims() const { return claims_; }
    // The claim that owns an event: the first of the earliest owner that
    // covers it; none when nothing claims it (the shortcut table has it).
    const KeyClaim* owner_of(std::size_t event) const;
    bool owned_by(std::size_t event, std::string_view name) const;
    // Not consumed, and owned by the named claim or by nobody.
    bool available_to(std::size_t event, std::string_view name) const;
    // Some owner before the shortcut table claims an Escape press of this frame.
    bool escape_claimed() const;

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
    std::vector<KeyClaim> claims_;
};

}  // namespace quillmere::app::ui
