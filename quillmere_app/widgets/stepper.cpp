/*
 * Turns button presses, holds, typed digits and wheel movement into new values for a bounded whole
 * number. Each frame stepper_field draws the two buttons and the box with the same incoming value,
 * gathers what they sensed into one StepperFrame and lets stepper_decide settle on a single
 * result. The running hold, the edited text and the wheel fraction live in the caller's
 * StepperState between frames. The caller must store the returned value and pass it back, because
 * a hold that meets a value it did not produce ends. The wheel goes its own way through
 * stepper_wheel_steps and leaves the hold alone.
 */
#include "quillmere_app/widgets/stepper.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

constexpr std::int64_t repeat_delay_ms = 400;
constexpr std::int64_t repeat_every_ms = 100;
constexpr float button_width = 14.0f;
// The value box pads itself to this height too, so the three parts line up.
constexpr float button_height = 22.0f;
constexpr float part_gap = 2.0f;
constexpr float mark_half = 3.5f;
constexpr float mark_width = 1.5f;
constexpr float button_radius = 3.0f;

constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();

using core::saturating_add;

// Compares in 64 bits before subtracting, so the unsigned result can't wrap below zero: from 3, 5
// steps give 0, which is then raised to bounds.min.
std::uint32_t minus_steps(std::uint32_t from, std::int64_t steps, StepperBounds bounds) {
    const std::uint32_t down = steps >= static_cast<std::int64_t>(from) ? 0u : from - static_cast<std::uint32_t>(steps);
    return std::max(down, bounds.min);
}

// u32_max - from is the room left above: from 4294967290 it is 5, so 10 steps stop at 4294967295
// instead of wrapping, and bounds.max then caps that.
std::uint32_t plus_steps(std::uint32_t from, std::int64_t steps, StepperBounds bounds) {
    const std::uint32_t up =
        steps >= static_cast<std::int64_t>(u32_max - from) ? u32_max : from + static_cast<std::uint32_t>(steps);
    return std::min(up, bounds.max);
}

std::uint32_t steps_from(std::uint32_t from, std::int64_t steps, StepperBounds bounds, StepperSide side) {
    return side == StepperSide::Minus ? minus_steps(from, steps, bounds) : plus_steps(from, steps, bounds);
}

// The steps a hold has made: 1 at the press, 2 at 400 ms, then one more
// every further 100 ms.
std::int64_t hold_steps(double since, double now) {
    const std::int64_t elapsed = core::saturating_round<std::int64_t>((now - since) * 1000.0);
    // Negative k must be caught before the division, which truncates toward zero and would give 2
    // steps at 399 ms. At 400 ms k is 0 and the result 2; at 650 ms k is 250 and the result 4.
    const std::int64_t k = saturating_add(elapsed, -repeat_delay_ms);
    return k < 0 ? 1 : k / repeat_every_ms + 2;
}

}  // namespace

std::uint32_t stepper_single_step(std::uint32_t value, StepperBounds bounds, StepperSide side) {
    return steps_from(value, 1, bounds, side);
}

// Settles one frame in order of precedence: a hold broken by an outside change, a hold that goes
// on, a new press, a release, and last a quick click or a typed number. It must run once per
// frame, since it starts, advances and clears state.hold.
StepperDecision stepper_decide(StepperState& state, std::uint32_t v, StepperBounds bounds, const StepperFrame& f) {
    const bool any_down = f.minus_down || f.plus_down;
    // Minus wins when both buttons are down, and likewise for two quick clicks below.
    const StepperSide pressed_side = f.minus_down ? StepperSide::Minus : StepperSide::Plus;
    std::optional<StepperSide> quick_side;
    if (f.minus_quick)
        quick_side = StepperSide::Minus;
    else if (f.plus_quick)
        quick_side = StepperSide::Plus;
    const StepperResult from_box{f.box_committed && f.box_value != v, f.box_committed ? f.box_value : v};

    // Records the value handed out, so that the next frame can tell the hold's own change from
    // someone else's. The step is reported as changed only if it moved the value; at a bound the
    // hold goes on with changed false.
    auto held_to = [&](std::uint32_t next) {
        state.hold->last_value = next;
        state.hold->side = pressed_side;
        return StepperDecision{{next != v, next}, true};
    };
    // Starts the hold at the current value and time; held_to then replaces last_value with the
    // stepped one.
    auto single_step = [&] {
        state.hold = StepperHold{f.now, v, v, pressed_side};
        return held_to(stepper_single_step(v, bounds, pressed_side));
    };
    // With no button down, a quick click makes one step and leaves no hold behind. A number
    // committed by the box in the same frame replaces that step's result.
    auto no_button = [&] {
        if (!quick_side) return StepperDecision{from_box, false};
        std::uint32_t next = stepper_single_step(v, bounds, *quick_side);
        if (f.box_committed) next = f.box_value;
        return StepperDecision{{next != v, next}, false};
    };

    if (state.hold && state.hold->last_value != v) {
        // Something else changed the value: this hold is over.
        state.hold.reset();
        return any_down ? single_step() : no_button();
    }
    // Counts from the value at the press, not from the last frame's, so slow frames lose no steps:
    // a hold begun at 10 shows 14 after 650 ms however many frames were drawn between.
    if (any_down && state.hold && state.hold->side == pressed_side)
        return held_to(steps_from(state.hold->from_value, hold_steps(state.hold->since, f.now), bounds, pressed_side));
    // Reached with no hold, or with one on the other side, which the new hold replaces.
    if (any_down) return single_step();
    // The release frame only ends the hold. Its steps were already handed out, so a click reported
    // now must not add another.
    if (state.hold) {
        state.hold.reset();
        return StepperDecision{from_box, false};
    }
    return no_button();
}

// A pointer press counts only if it began on the button this frame or already runs as a hold.
// Dragging a pressed pointer onto the button does nothing, and neither does sliding off and back,
// because the hold ended when it left. The keyboard needs focus and follows the same rule, so a
// key held down before the focus came does not step.
bool stepper_button_down(const StepperButtonSense& s) {
    bool down;
    if (s.hovered && s.primary_down)
        down = s.held || s.primary_pressed || (s.focused && s.activation_down && s.activation_pressed);
    else
        down = s.focused && s.activation_down && (s.held || s.activation_pressed);
    return down && s.usable;
}

std::string stepper_button_hint(std::string_view name, std::optional<std::string_view> limit_message,
                                std::optional<std::string_view> key_text) {
    // At the limit there is nothing to repeat, so the limit message takes the place of the hold
    // text.
    if (limit_message) return hint_text(name, *limit_message, key_text);
    std::string hold;
    text::fmt_text_id(hold, text::TextIdKind::HoldToRepeat);
    return hint_text(name, hold, key_text);
}

ui::Rgba stepper_limit_colour() { return ui::linear_multiply(WEAK_TEXT, 0.4f); }

void paint_stepper_button(ui::Painter& painter, ui::Rect rect, bool is_plus, bool usable, bool active) {
    // A button at its limit stays unlit even under the pointer, though the caller passes hovering
    // as active.
    const bool lit = usable && active;
    painter.rect(rect, button_radius, lit ? WIDGET_FILL : WINDOW_FILL, std::nullopt);
    const ui::Rgba mark = !usable ? stepper_limit_colour() : lit ? ACCENT : TEXT;
    const ui::Point c = rect.centre();
    painter.line({c.x - mark_half, c.y}, {c.x + mark_half, c.y}, {mark_width, mark});
    if (is_plus) painter.line({c.x, c.y - mark_half}, {c.x, c.y + mark_half}, {mark_width, mark});
}

// An empty but present edit_text is shown as empty, so the user can clear the box before typing;
// only an absent one falls back to the value.
std::string value_box_text(const std::optional<std::string>& edit_text, std::uint32_t value) {
    return edit_text ? *edit_text : std::to_string(value);
}

// Refuses an empty text, a lone "+" and anything but digits after it.
std::optional<std::uint32_t> parse_unsigned_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, so n is at most u32_max before the next multiplication and a
        // text of any length can't overflow the 64 bits. 4294967296 is refused, not cut down.
        if (n > u32_max) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

// Carries the edit from focus to commit: gaining the focus fills edit_text, changes replace it,
// losing the focus consumes it. Too small a number is dropped but too large a one is capped:
// within 1 to 50, "0" leaves the value alone and "99" commits 50. Committed may be true with the
// value unchanged, which stepper_decide sorts out.
ValueBoxResult value_box_update(std::optional<std::string>& edit_text, const ValueBoxEvents& events,
                                std::uint32_t value, StepperBounds bounds) {
    const ValueBoxResult unchanged{false, value};
    if (events.gained_focus) edit_text = value_box_text(edit_text, value);
    if (events.changed_text) {
        std::string digits;
        for (char c : *events.changed_text)
            if (c >= '0' && c <= '9') digits.push_back(c);
        edit_text = std::move(digits);
        // ImGui reverts the text on Escape and lets go of the focus in the
        // same frame: the focus loss below must still be seen.
        if (!events.lost_focus) return unchanged;
    }
    if (!events.lost_focus) return unchanged;
    std::optional<std::string> typed = std::move(edit_text);
    // A moved-from optional still holds a string, so it must be reset for the box to show the
    // value again.
    edit_text.reset();
    // Escape throws the edit away, and without any edit text there is nothing to commit.
    if (events.escape_pressed || !typed) return unchanged;
    const std::optional<std::uint32_t> parsed = parse_unsigned_decimal(*typed);
    if (!parsed || *parsed < bounds.min) return unchanged;
    return {true, std::min(*parsed, bounds.max)};
}

// Adds the movement to the carried fraction and takes out the whole steps: 0.6 and then 0.6 make
// 1.2, one step with 0.2 kept. The hovered path also brings a value outside the bounds back
// inside, and reports that as a change even without movement.
StepperResult stepper_wheel_steps(StepperState& state, bool hovered, std::span<const WheelEvent> events,
                                  std::uint32_t value, StepperBounds bounds) {
    if (!hovered) {
        // Leaving drops the fraction, so an old part-turn can't tip the next visit into a step.
        state.wheel_rest = 0;
        return {false, value};
    }
    float rest = state.wheel_rest;
    std::int64_t steps = 0;
    for (const WheelEvent& e : events) {
        float d = e.delta;
        if (d == 0 || !std::isfinite(d)) continue;
        // A hundred points make one step; lines and pages count one step per unit.
        if (e.unit == WheelUnit::Points) d /= 100.0f;
        rest += d;
        const std::int64_t whole = core::saturating_cast<std::int64_t>(rest);
        steps = saturating_add(steps, whole);
        rest -= static_cast<float>(whole);
        // Huge deltas can push the float sum to infinity, which would otherwise stick in the state
        // for good.
        if (!std::isfinite(rest)) rest = 0;
        state.wheel_rest = rest;
    }
    // Must come before std::clamp, whose behaviour is undefined when the low bound exceeds the
    // high one.
    if (bounds.min > bounds.max) text::fail();
    // The sum is made in 64 bits and clamped to 32-bit bounds, so the cast in the return can't
    // lose anything.
    const std::int64_t next = std::clamp(saturating_add(std::int64_t{value}, steps), static_cast<std::int64_t>(bounds.min),
                                         static_cast<std::int64_t>(bounds.max));
    return {next != value, static_cast<std::uint32_t>(next)};
}

// Draws one button, senses it and reports whether it is down. The name is also its ImGui ID, since
// "##step" is the same for every button: two buttons in one ID scope need different names.
StepperButtonResult stepper_button(float width, float height, std::string_view name, bool is_plus,
                                   std::optional<std::string_view> limit_message,
                                   std::optional<std::string_view> key_text, bool held) {
    const bool usable = !limit_message;
    ImGui::PushID(name.data(), name.data() + name.size());
    bool clicked = false;
    if (usable)
        clicked = ImGui::InvisibleButton("##step", ImVec2(width, height));
    else
        ImGui::Dummy(ImVec2(width, height));  // hover only: no click, no focus
    StepperButtonSense sense;
    sense.usable = usable;
    sense.hovered = ui::item_pointer_hovered();
    sense.primary_down = ui::primary_down();
    sense.primary_pressed = ui::primary_pressed();
    sense.focused = usable && ui::item_has_keyboard_focus();
    sense.activation_down = ui::activation_key_down();
    sense.activation_pressed = ui::activation_key_pressed();
    sense.held = held;
    const bool down = stepper_button_down(sense);
    // Only the painting is skipped when the button is clipped away; sensing above has already
    // happened.
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_stepper_button(painter, ui::last_item_rect(), is_plus, usable, down || sense.hovered);
    }
    if (sense.hovered) ui::hover_tooltip(stepper_button_hint(name, limit_message, key_text));
    ImGui::PopID();
    // InvisibleButton reports a pointer click on release, so a click together with a press means
    // both fell into this one frame. Longer presses have already stepped through down.
    const bool quick = usable && clicked && (sense.primary_pressed || sense.activation_pressed);
    return {down, quick};
}

namespace {

// Passed to box_callback through UserData: move_to_end is the request, moved the answer that it
// was carried out.
struct BoxEdit {
    bool move_to_end = false;
    bool moved = false;
};

// Returning 1 discards the typed character, so only digits get in. The other event this is
// registered for runs while the field is active and moves the cursor once, clearing the selection
// so that typing appends.
int box_callback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter)
        return data->EventChar >= '0' && data->EventChar <= '9' ? 0 : 1;
    auto* edit = static_cast<BoxEdit*>(data->UserData);
    if (edit->move_to_end) {
        data->CursorPos = data->BufTextLen;
        data->SelectionStart = data->SelectionEnd = data->CursorPos;
        edit->move_to_end = false;
        edit->moved = true;
    }
    return 0;
}

}  // namespace

ValueBoxResult stepper_value_box(std::optional<std::string>& edit_text, std::string_view label, unsigned digits,
                                 std::uint32_t value, StepperBounds bounds) {
    const std::string shown = value_box_text(edit_text, value);
    // The width is that of a run of zeros, plus one point of padding on each side, so it stays the
    // same while the value changes.
    const std::string zeros(digits, '0');
    const float width = ImGui::CalcTextSize(zeros.c_str()).x + 2.0f;
    // Room for n digits, or for the whole value when the caller's bounds allow more.
    std::vector<char> buffer(std::max<std::size_t>(digits, shown.size()) + 1, '\0');
    std::copy(shown.begin(), shown.end(), buffer.begin());

    ImGui::PushID(label.data(), label.data() + label.size());
    // Whether the cursor still has to go to the end once the field is active:
    // kept per field from the frame the focus came to the first callback.
    const ImGuiID pending = ImGui::GetID("##cursor-to-end");
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Without edit text the field was not being edited, so any callback now is the first since
    // activation. Once edit text exists, only the stored flag can still ask for the move.
    BoxEdit edit{!edit_text || storage->GetBool(pending), false};

    // Centres the text in the button height: a 14-point font gets 4 above and below, making 22. A
    // font taller than the buttons gets no padding and a taller box.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(1.0f, std::max(0.0f, (button_height - ImGui::GetFontSize()) * 0.5f)));
    ImGui::SetNextItemWidth(width);
    const bool changed = ImGui::InputText("##value", buffer.data(), buffer.size(),
                                          ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackAlways,
                                          box_callback, &edit);
    ImGui::PopStyleVar();

    ValueBoxEvents events;
    // These queries are about the last item, so no other item may come between InputText and them.
    events.gained_focus = ImGui::IsItemActivated();
    events.lost_focus = ImGui::IsItemDeactivated();
    events.escape_pressed = ui::escape_pressed();
    if (changed) events.changed_text = std::string(buffer.data());
    // Stays set only if the focus came and no callback has moved the cursor yet; every other frame
    // clears it.
    storage->SetBool(pending, events.gained_focus && !edit.moved);
    ImGui::PopID();
    return value_box_update(edit_text, events, value, bounds);
}

StepperResult stepper_field(StepperState& state, std::uint32_t value, StepperBounds bounds, unsigned digits,
                            const StepperTexts& texts) {
    // Reads the hold as the last frame left it; stepper_decide updates it only after all three
    // parts are drawn.
    auto holding = [&](StepperSide side) { return state.hold && state.hold->side == side; };
    auto limit = [](bool at_limit, std::string_view message) {
        return at_limit ? std::optional<std::string_view>(message) : std::nullopt;
    };
    const StepperButtonResult minus =
        stepper_button(button_width, button_height, texts.minus_name, false,
                       limit(value <= bounds.min, texts.at_min_message), texts.minus_key, holding(StepperSide::Minus));
    ImGui::SameLine(0.0f, part_gap);
    const ValueBoxResult box = stepper_value_box(state.edit_text, texts.value_label, digits, value, bounds);
    ImGui::SameLine(0.0f, part_gap);
    const StepperButtonResult plus =
        stepper_button(button_width, button_height, texts.plus_name, true,
                       limit(value >= bounds.max, texts.at_max_message), texts.plus_key, holding(StepperSide::Plus));

    StepperFrame frame;
    frame.minus_down = minus.down;
    frame.minus_quick = minus.quick_click;
    frame.plus_down = plus.down;
    frame.plus_quick = plus.quick_click;
    frame.box_committed = box.committed;
    frame.box_value = box.value;
    frame.now = ImGui::GetTime();
    // While a hold runs the host's frame loop keeps waking every 50 ms (a
    // widget is held with the pointer), so the repeat goes on without input.
    return stepper_decide(state, value, bounds, frame).result;
}

StepperResult stepper_wheel(StepperState& state, bool hovered, std::uint32_t value, StepperBounds bounds) {
    ImGuiIO& io = ImGui::GetIO();
    // Passed as lines, so ImGui's wheel value of 1.0 makes one step.
    const std::array<WheelEvent, 1> events{{{io.MouseWheel, WheelUnit::Lines}}};
    const StepperResult result = stepper_wheel_steps(state, hovered, events, value, bounds);
    if (hovered) {
        // Cleared only after the movement was copied into events; the sideways part is dropped
        // too, though it makes no steps.
        io.MouseWheel = 0;
        io.MouseWheelH = 0;
    }
    return result;
}

}  // namespace quillmere::app
