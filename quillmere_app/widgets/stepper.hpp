#pragma once
// The control for a whole number between two bounds: a minus button, a value
// box and a plus button in a row. A press steps at once, holding repeats after
// 400 ms at ten steps a second, a typed number is taken when the box loses the
// keyboard focus, and the wheel steps where the caller asks for it. The caller
// owns the value and the state and stores the new value when it changed.
//
// The decisions are plain functions over the state with the frame's input and
// time passed in; the ImGui functions at the end only sense and paint.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app {

enum class StepperSide : std::uint8_t { Minus, Plus };

// A button held down.
struct StepperHold {
    double since = 0;  // input time in seconds when the press began
    std::uint32_t from_value = 0;
    std::uint32_t last_value = 0;
    StepperSide side = StepperSide::Minus;
};

struct StepperState {
    std::optional<std::string> edit_text;  // the digits typed while the box has the focus
    std::optional<StepperHold> hold;
    float wheel_rest = 0;  // fraction of a wheel step carried over
};

// min <= max is the caller's duty.
struct StepperBounds {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
};

// Given every frame, already in the current language.
struct StepperTexts {
    std::string_view minus_name;
    std::string_view plus_name;
    std::string_view value_label;
    std::string_view at_min_message;
    std::string_view at_max_message;
    std::optional<std::string_view> minus_key;
    std::optional<std::string_view> plus_key;
};

struct StepperResult {
    bool changed = false;
    std::uint32_t value = 0;
    friend bool operator==(const StepperResult&, const StepperResult&) = default;
};

// What a button and the value box reported this frame.
struct StepperFrame {
    bool minus_down = false;
    bool minus_quick = false;
    bool plus_down = false;
    bool plus_quick = false;
    bool box_committed = false;
    std::uint32_t box_value = 0;  // the current value when not committed
    double now = 0;               // input time in seconds
};

struct StepperDecision {
    StepperResult result;
    bool repaint_soon = false;  // a hold runs: repaint within 50 ms without input
};

// The new value from the buttons, the hold and the value box.
StepperDecision stepper_decide(StepperState& state, std::uint32_t value, StepperBounds bounds,
                               const StepperFrame& frame);

// One step without a hold, kept within the bounds and the 32-bit range.
std::uint32_t stepper_single_step(std::uint32_t value, StepperBounds bounds, StepperSide side);

// What one button senses this frame.
struct StepperButtonSense {
    bool usable = false;  // not at its limit
    bool hovered = false;
    bool primary_down = false;
    bool primary_pressed = false;  // the primary button went down this frame
    bool focused = false;          // keyboard focus
    bool activation_down = false;  // Enter or Space held
    bool activation_pressed = false;  // an Enter or Space press, not a repeat, this frame
    bool held = false;                // a hold of this button runs
};

bool stepper_button_down(const StepperButtonSense& sense);

// The button's hover hint: its name with the limit message, or "hold to
// repeat", and the key text in parentheses.
std::string stepper_button_hint(std::string_view name, std::optional<std::string_view> limit_message,
                                std::optional<std::string_view> key_text);

void paint_stepper_button(ui::Painter& painter, ui::Rect rect, bool is_plus, bool usable, bool active);

// The colour of a button's mark at its limit: WEAK_TEXT at 40 % in linear light.
ui::Rgba stepper_limit_colour();

// What the value box sensed this frame.
struct ValueBoxEvents {
    bool gained_focus = false;
    std::optional<std::string> changed_text;  // the field's text when it changed
    bool lost_focus = false;
    bool escape_pressed = false;
};

struct ValueBoxResult {
    bool committed = false;
    std::uint32_t value = 0;
    friend bool operator==(const ValueBoxResult&, const ValueBoxResult&) = default;
};

// The text the box shows: the typed digits while editing, else the value.
std::string value_box_text(const std::optional<std::string>& edit_text, std::uint32_t value);

ValueBoxResult value_box_update(std::optional<std::string>& edit_text, const ValueBoxEvents& events,
                                std::uint32_t value, StepperBounds bounds);

// An optional "+" then decimal digits, at most 4294967295.
std::optional<std::uint32_t> parse_unsigned_decimal(std::string_view text);

enum class WheelUnit : std::uint8_t { Points, Lines, Pages };

struct WheelEvent {
    float delta = 0;  // vertical, positive when the wheel turns away from the user
    WheelUnit unit = WheelUnit::Lines;
};

// Whole wheel steps from this frame's events, the fractions carried over in
// the state while hovered. min > max stops the program.
StepperResult stepper_wheel_steps(StepperState& state, bool hovered, std::span<const WheelEvent> events,
                                  std::uint32_t value, StepperBounds bounds);

// The ImGui widgets.

struct StepperButtonResult {
    bool down = false;
    bool quick_click = false;
};

// One button; a limit message means it is at its limit.
StepperButtonResult stepper_button(float width, float height, std::string_view name, bool is_plus,
                                   std::optional<std::string_view> limit_message,
                                   std::optional<std::string_view> key_text, bool held);

// The value box alone; `edit_text` as in StepperState.
ValueBoxResult stepper_value_box(std::optional<std::string>& edit_text, std::string_view label, unsigned digits,
                                 std::uint32_t value, StepperBounds bounds);

// Minus button, value box and plus button, 2 points apart.
StepperResult stepper_field(StepperState& state, std::uint32_t value, StepperBounds bounds, unsigned digits,
                            const StepperTexts& texts);

// Turns this frame's wheel movement into steps while `hovered`, and keeps the
// movement from reaching anything drawn after.
StepperResult stepper_wheel(StepperState& state, bool hovered, std::uint32_t value, StepperBounds bounds);

}  // namespace quillmere::app
