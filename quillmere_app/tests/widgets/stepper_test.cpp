/*
 * Exercises the stepper's logic with hand-made frames, button states and wheel events, so that
 * each timing and edge case is exact and needs no window. The hold tests go through a small driver
 * that keeps the value and the state from one frame to the next, because a repeat depends on when
 * and from which value the press began. Wheel tests carry a fraction of a step in the same state
 * type, and the text box tests carry the text being edited in an optional string. The interface
 * language is shared by the whole process, so the test that changes it puts English back.
 */
#include "quillmere_app/widgets/stepper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// Drives the decisions frame by frame with a clock the test sets, feeding
// each frame's new value back as the caller would.
class Stepper {
public:
    explicit Stepper(std::uint32_t value, StepperBounds bounds = {1, 20}) : value(value), bounds(bounds) {}

    // The box reports the current value, as one that nobody is typing in would, so just the
    // buttons and the clock can move the value.
    std::uint32_t frame(double now, bool minus_down, bool plus_down) {
        StepperFrame f;
        f.minus_down = minus_down;
        f.plus_down = plus_down;
        f.now = now;
        f.box_value = value;
        return apply(f);
    }
    // Takes a complete frame, for tests that need quick clicks or a typed value. Each frame also
    // checks that the changed flag agrees with whether the value really differs.
    std::uint32_t apply(StepperFrame f) {
        const StepperDecision d = stepper_decide(state, value, bounds, f);
        last_repaint = d.repaint_soon;
        EXPECT_EQ(d.result.changed, d.result.value != value);
        value = d.result.value;
        return value;
    }

    // Left open to the tests, which overwrite it between frames to act as another control that
    // sets the same value.
    std::uint32_t value;
    StepperBounds bounds;
    StepperState state;
    bool last_repaint = false;
};

// The step count follows from the time since the press, not from the number of frames: one step at
// the press, one at 400 ms and one for each further 100 ms. At 11.0, one second in, that is 1 + 1
// + 6 = 8 steps, so 5 becomes 13 although no frame ran between 10.6 and 11.0.
TEST(StepperHold, PlusHeldFromFiveRepeatsAfter400MsThenEvery100) {
    Stepper s(5);
    struct Frame {
        double t;
        std::uint32_t expected;
    };
    // 399.4 ms is still too early but 399.6 ms already counts as 400, as rounding to whole
    // milliseconds gives. The last rows stay at the maximum of 20.
    const Frame timeline[] = {{10.0, 6},  {10.2, 6},  {10.3994, 6}, {10.3996, 7}, {10.45, 7},
                              {10.5, 8},  {10.6, 9},  {11.0, 13},   {11.6, 19},  {11.7, 20},
                              {12.5, 20}, {14.0, 20}};
    for (const Frame& f : timeline) {
        EXPECT_EQ(s.frame(f.t, false, true), f.expected) << "at " << f.t;
        // A repaint is asked for while the button is held, even at the maximum. Without it, an
        // idle interface might not draw the frame in which the next step is due.
        EXPECT_TRUE(s.last_repaint) << "at " << f.t;
    }
}

TEST(StepperHold, MinusCountsDownFromTheValueAtThePress) {
    Stepper s(10, {3, 50});
    EXPECT_EQ(s.frame(0.0, true, false), 9);
    EXPECT_EQ(s.frame(0.4, true, false), 8);
    // At 900 ms there have been 1 + 1 + 5 = 7 steps. At 1500 ms there would be 13, which would
    // take an unsigned 10 below zero, so the result has to stop at 3.
    EXPECT_EQ(s.frame(0.9, true, false), 3);  // 10 - 7, then the minimum
    EXPECT_EQ(s.frame(1.5, true, false), 3);
}

TEST(StepperHold, ReleaseEndsTheHoldAndTheNextPressStartsAfresh) {
    Stepper s(5);
    s.frame(0.0, false, true);
    s.frame(0.5, false, true);
    // Three steps by 500 ms: at the press, at 400 ms and at 500 ms.
    ASSERT_EQ(s.value, 8u);
    EXPECT_EQ(s.frame(0.6, false, false), 8);  // the pointer left or the button came up
    EXPECT_FALSE(s.state.hold);
    EXPECT_FALSE(s.last_repaint);
    // The new press counts from 0.7, so 1.0 is just 300 ms into it and 1.1 brings the first
    // repeat. If the old hold had survived, the value would run on from the press at 0.0.
    EXPECT_EQ(s.frame(0.7, false, true), 9);
    EXPECT_EQ(s.frame(1.0, false, true), 9);  // a new 400 ms delay
    EXPECT_EQ(s.frame(1.1, false, true), 10);
}

TEST(StepperHold, AValueChangedElsewhereEndsTheHoldAndStepsFromIt) {
    Stepper s(5);
    s.frame(0.0, false, true);
    s.frame(0.45, false, true);
    ASSERT_EQ(s.value, 7u);
    s.value = 15;  // another control set it
    // The hold expected 7 but finds 15, so it is dropped and, with the button still down, a new
    // one begins in the same frame. It steps at once to 16 and remembers 15, the value before that
    // step, along with the new start time.
    EXPECT_EQ(s.frame(0.5, false, true), 16);
    ASSERT_TRUE(s.state.hold);
    EXPECT_EQ(s.state.hold->from_value, 15u);
    EXPECT_EQ(s.state.hold->since, 0.5);
    s.value = 2;  // and again, with the button now up: no step
    EXPECT_EQ(s.frame(0.6, false, false), 2);
    EXPECT_FALSE(s.state.hold);
}

TEST(StepperHold, SwitchingButtonsStartsANewHold) {
    Stepper s(10);
    s.frame(0.0, false, true);
    s.frame(0.45, false, true);
    ASSERT_EQ(s.value, 12u);
    // The minus press starts from 12, where the plus hold got to, and not from the 10 it began
    // with. At 0.8 it is 300 ms old, so no repeat is due yet.
    EXPECT_EQ(s.frame(0.5, true, false), 11);
    EXPECT_EQ(s.state.hold->side, StepperSide::Minus);
    EXPECT_EQ(s.frame(0.8, true, false), 11);
}

TEST(StepperHold, OddClocksGiveOneStep) {
    Stepper s(5);
    s.frame(1.0, false, true);
    // A time that isn't a number, or one before the press, counts as no time passed and leaves
    // just the step made at the press. An infinite time is taken as a very long hold and ends at
    // the maximum.
    EXPECT_EQ(s.frame(std::numeric_limits<double>::quiet_NaN(), false, true), 6);
    EXPECT_EQ(s.frame(0.0, false, true), 6);  // the clock went back
    EXPECT_EQ(s.frame(std::numeric_limits<double>::infinity(), false, true), 20);
}

TEST(StepperHold, StepsStopAtTheEndsOfThe32BitRange) {
    constexpr std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
    Stepper up(top - 2, {0, top});
    up.frame(0.0, false, true);
    // Five seconds make 1 + 1 + 46 = 48 steps, far more than the one still left before the end of
    // the range. Plain unsigned addition would wrap round to a small number here, and the
    // subtraction below to a huge one.
    EXPECT_EQ(up.frame(5.0, false, true), top);
    Stepper down(2, {0, top});
    down.frame(0.0, true, false);
    EXPECT_EQ(down.frame(5.0, true, false), 0u);
    // A single step at a limit returns the value unchanged, for both ends of the range.
    EXPECT_EQ(stepper_single_step(0, {0, 10}, StepperSide::Minus), 0u);
    EXPECT_EQ(stepper_single_step(top, {0, top}, StepperSide::Plus), top);
}

TEST(StepperClick, QuickClickStepsOnceAndATypedValueWins) {
    Stepper s(5);
    StepperFrame quick;
    // A quick click is reported without the button being down in the frame. It gives its one step
    // but leaves no hold behind, so later frames don't repeat it.
    quick.plus_quick = true;
    quick.box_value = 5;
    EXPECT_EQ(s.apply(quick), 6);
    EXPECT_FALSE(s.state.hold);

    StepperFrame typed;
    typed.box_committed = true;
    typed.box_value = 12;
    EXPECT_EQ(s.apply(typed), 12);
    // Both arrive in one frame: the minus click alone would give 11 from 12, but the committed 3
    // is taken as it is, without a step on top.
    typed.minus_quick = true;
    typed.box_value = 3;
    EXPECT_EQ(s.apply(typed), 3);
}

TEST(StepperClick, APressHeldOverFramesStepsOnlyAtThePress) {
    Stepper s(5);
    EXPECT_EQ(s.frame(0.0, false, true), 6);
    EXPECT_EQ(s.frame(0.1, false, true), 6);
    // The step was already made at the press, so a release that counted as a click would step
    // twice and give 7.
    StepperFrame release;  // the click is reported on release, without a press in that frame
    release.now = 0.2;
    release.box_value = 6;
    EXPECT_EQ(s.apply(release), 6);
}

TEST(StepperClick, TheBoxIsIgnoredWhileAButtonIsDown) {
    Stepper s(5);
    StepperFrame f;
    f.plus_down = true;
    f.box_committed = true;
    f.box_value = 17;
    // The result is one step from 5. The committed 17 is neither taken over nor used as the start
    // of the step.
    EXPECT_EQ(s.apply(f), 6);
}

// A usable button counts as down when the pointer is over it with the primary button down, or when
// it has focus with the activation key down. Either way, the press must also have begun in this
// frame or be held from before, which keeps out a press begun elsewhere and a key that merely
// repeats.
TEST(StepperButton, DownFromPointerOrKeys) {
    struct Case {
        const char* what;
        StepperButtonSense sense;
        bool down;
    };
    StepperButtonSense base;
    base.usable = true;
    // Changes a copy of the base state, so that each case sets just the flags it names and none
    // carry over into the next.
    auto with = [&](auto change) {
        StepperButtonSense s = base;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"press over it", with([](auto& s) { s.hovered = s.primary_down = s.primary_pressed = true; }), true},
        {"held over it", with([](auto& s) { s.hovered = s.primary_down = s.held = true; }), true},
        {"down over it, pressed elsewhere", with([](auto& s) { s.hovered = s.primary_down = true; }), false},
        {"held but pointer off", with([](auto& s) { s.primary_down = s.held = true; }), false},
        {"hovered, button up", with([](auto& s) { s.hovered = s.held = true; }), false},
        {"space pressed with focus",
         with([](auto& s) { s.focused = s.activation_down = s.activation_pressed = true; }), true},
        {"space held with focus", with([](auto& s) { s.focused = s.activation_down = s.held = true; }), true},
        {"space repeat without hold", with([](auto& s) { s.focused = s.activation_down = true; }), false},
        {"space without focus", with([](auto& s) { s.activation_down = s.activation_pressed = true; }), false},
        {"at its limit",
         with([](auto& s) {
             // The same input as the first case, which counts as down. Being at the limit alone
             // turns it off.
             s.usable = false;
             s.hovered = s.primary_down = s.primary_pressed = true;
         }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(stepper_button_down(c.sense), c.down) << c.what;
}

TEST(StepperButton, HintJoinsNameWithRepeatOrLimitAndKey) {
    text::set_ui_language(text::Language::English);
    EXPECT_EQ(stepper_button_hint("Less dither", std::nullopt, std::nullopt), "Less dither: hold to repeat");
    // The reason for the limit replaces the words about repeating, since holding the button has no
    // effect there.
    EXPECT_EQ(stepper_button_hint("Less dither", std::string_view("No dither, sharp steps"), std::nullopt),
              "Less dither: No dither, sharp steps");
    EXPECT_EQ(stepper_button_hint("Smaller brush", std::nullopt, std::string_view("[")),
              "Smaller brush: hold to repeat ([)");
    text::set_ui_language(text::Language::French);
    // The joining text belongs to the language too: French has a space before the colon, which
    // English lacks.
    EXPECT_EQ(stepper_button_hint("Moins de tramage", std::nullopt, std::nullopt),
              "Moins de tramage : maintenir pour répéter");
    // Put back because the setting outlives this test, and others in the same process compare
    // English text.
    text::set_ui_language(text::Language::English);
}

TEST(StepperButton, PaintedFillAndMarkByState) {
    struct Case {
        bool usable, active;
        ui::Rgba fill, mark;
    };
    // The last case is active but not usable, and is drawn as an idle button with a weak mark: the
    // limit outranks the active state.
    const Case cases[] = {
        {true, false, WINDOW_FILL, TEXT},
        {true, true, WIDGET_FILL, ACCENT},
        {false, true, WINDOW_FILL, stepper_limit_colour()},
    };
    for (const Case& c : cases) {
        ui::RecordingPainter painter;
        paint_stepper_button(painter, {{0, 0}, {14, 22}}, true, c.usable, c.active);
        // The plate must come first, or it would cover the strokes of the sign.
        ASSERT_EQ(painter.calls.size(), 3u);
        const auto& plate = std::get<ui::RectCall>(painter.calls[0]);
        EXPECT_EQ(plate.radius, 3.0f);
        EXPECT_EQ(plate.fill, c.fill);
        EXPECT_FALSE(plate.stroke);
        const auto& across = std::get<ui::LineCall>(painter.calls[1]);
        const auto& upright = std::get<ui::LineCall>(painter.calls[2]);
        // The button is 14 by 22, so its middle is (7, 11), and the bars reach 3.5 to each side:
        // from 3.5 to 10.5 across, and from 7.5 downwards for the upright one.
        EXPECT_EQ(across.a, (ui::Point{3.5f, 11}));
        EXPECT_EQ(across.b, (ui::Point{10.5f, 11}));
        EXPECT_EQ(upright.a, (ui::Point{7, 7.5f}));
        EXPECT_EQ(across.stroke, (ui::Stroke{1.5f, c.mark}));
    }
    EXPECT_EQ(stepper_limit_colour(), ui::linear_multiply(WEAK_TEXT, 0.4f));
    ui::RecordingPainter minus;
    paint_stepper_button(minus, {{0, 0}, {14, 22}}, false, true, false);
    // The minus sign is the same drawing without the upright bar, hence the plate and one line.
    EXPECT_EQ(minus.calls.size(), 2u);
}

// Typing into a 1..1024 box: focus, each change, then the focus loss.
std::optional<std::uint32_t> type_and_leave(std::initializer_list<const char*> edits, bool escape = false) {
    const StepperBounds bounds{1, 1024};
    // Empty means that nobody is editing. Gaining focus fills it with the current value as text,
    // so typing starts from "80".
    std::optional<std::string> edit;
    ValueBoxEvents focus;
    focus.gained_focus = true;
    EXPECT_FALSE(value_box_update(edit, focus, 80, bounds).committed);
    EXPECT_EQ(edit, "80");
    // Each entry is the whole text of the box after a change, not one keystroke. No change
    // commits, so half-typed numbers never reach the value.
    for (const char* text : edits) {
        ValueBoxEvents change;
        change.changed_text = text;
        EXPECT_FALSE(value_box_update(edit, change, 80, bounds).committed);
    }
    ValueBoxEvents leave;
    leave.lost_focus = true;
    leave.escape_pressed = escape;
    const ValueBoxResult r = value_box_update(edit, leave, 80, bounds);
    EXPECT_FALSE(edit);
    // An ignored edit returns the old 80. Turning that into nullopt lets the tests tell it apart
    // from an edit that really committed 80.
    if (!r.committed) {
        EXPECT_EQ(r.value, 80u);
        return std::nullopt;
    }
    return r.value;
}

TEST(StepperValueBox, TypedNumbersCommitOnFocusLoss) {
    // The text passes through "0", which is below the minimum of 1. It would be lost if each
    // change were checked against the bounds, but just the final "0050" counts.
    EXPECT_EQ(type_and_leave({"0", "00", "005", "0050"}), 50u);
    EXPECT_EQ(type_and_leave({"5000"}), 1024u);           // above the maximum: the maximum
    EXPECT_EQ(type_and_leave({"0"}), std::nullopt);        // below the minimum: ignored
    EXPECT_EQ(type_and_leave({"8", ""}), std::nullopt);    // emptied
    EXPECT_EQ(type_and_leave({"12"}, true), std::nullopt);  // Escape drops it
    // This doesn't fit into 32 bits, so it isn't a number at all and is dropped, whereas 5000 can
    // be read and is brought down to the maximum.
    EXPECT_EQ(type_and_leave({"9999999999"}), std::nullopt);
    EXPECT_EQ(type_and_leave({}), 80u);  // left as shown: the same value, committed
}

TEST(StepperValueBox, OnlyDigitsAreKept) {
    std::optional<std::string> edit = "1";
    ValueBoxEvents change;
    change.changed_text = "1a2-3 x";
    value_box_update(edit, change, 1, {0, 100});
    // The digits close up to "123", and the minus sign goes like any other character. The text may
    // exceed the maximum of 100 here, because bounds apply on commit.
    EXPECT_EQ(edit, "123");
}

TEST(StepperValueBox, EscapeRevertingInTheFrameItLeavesStillEndsTheEdit) {
    std::optional<std::string> edit = "77";
    ValueBoxEvents escape;
    escape.changed_text = "5";  // the text put back
    escape.lost_focus = true;
    escape.escape_pressed = true;
    // Text change, focus loss and Escape fall into one frame. If the change were handled last, the
    // edit would start anew and the box would go on showing its own text instead of the value.
    EXPECT_FALSE(value_box_update(edit, escape, 5, {0, 100}).committed);
    EXPECT_FALSE(edit);
}

TEST(StepperValueBox, FocusLossWithoutEditingCommitsNothing) {
    std::optional<std::string> edit;
    ValueBoxEvents leave;
    leave.lost_focus = true;
    EXPECT_EQ(value_box_update(edit, leave, 7, {0, 100}), (ValueBoxResult{false, 7}));
    // With no edit under way the box shows the value, otherwise the text as typed.
    EXPECT_EQ(value_box_text(std::nullopt, 1024), "1024");
    EXPECT_EQ(value_box_text(std::string("12"), 1024), "12");
}

TEST(StepperValueBox, ParsesPlainUnsignedDecimals) {
    EXPECT_EQ(parse_unsigned_decimal("0"), 0u);
    EXPECT_EQ(parse_unsigned_decimal("+42"), 42u);
    // The largest 32-bit value is still accepted, while one more is refused rather than wrapped to
    // 0. Spaces, signs other than one leading plus, and exponents are refused as well.
    EXPECT_EQ(parse_unsigned_decimal("4294967295"), 4294967295u);
    for (const char* bad : {"", "+", "4294967296", "-1", " 5", "5 ", "1e3", "++1"})
        EXPECT_EQ(parse_unsigned_decimal(bad), std::nullopt) << bad;
}

TEST(StepperWheel, WholeStepsNowAndFractionsLater) {
    StepperState state;
    const StepperBounds brush{1, 20};
    const WheelEvent line{1.0f, WheelUnit::Lines};
    const std::vector<WheelEvent> three{line, line, line};
    // Three events in one frame add up: one line is one step, so 5 becomes 8.
    EXPECT_EQ(stepper_wheel_steps(state, true, three, 5, brush), (StepperResult{true, 8}));

    const std::vector<WheelEvent> touchpad{{250.0f, WheelUnit::Points}};
    // 100 points make a step, so 250 points are 2.5: two steps now and 0.5 kept in the state. The
    // 50 points that follow complete the third step.
    EXPECT_EQ(stepper_wheel_steps(state, true, touchpad, 5, brush), (StepperResult{true, 7}));
    EXPECT_FLOAT_EQ(state.wheel_rest, 0.5f);
    const std::vector<WheelEvent> half{{50.0f, WheelUnit::Points}};
    EXPECT_EQ(stepper_wheel_steps(state, true, half, 7, brush), (StepperResult{true, 8}));
    EXPECT_FLOAT_EQ(state.wheel_rest, 0.0f);

    stepper_wheel_steps(state, true, touchpad, 5, brush);
    // With the pointer away the events are ignored and the kept 0.5 is cleared, so it can't add to
    // a later, unrelated scroll.
    EXPECT_EQ(stepper_wheel_steps(state, false, touchpad, 5, brush), (StepperResult{false, 5}));
    EXPECT_EQ(state.wheel_rest, 0.0f);  // leaving drops what was carried
}

TEST(StepperWheel, TowardTheUserStepsDownAndBoundsHold) {
    StepperState state;
    const std::vector<WheelEvent> down{{-3.0f, WheelUnit::Lines}, {-0.5f, WheelUnit::Pages}};
    // Three lines and half a page make -3.5 steps. The whole part is cut towards zero, which gives
    // -3 and takes 5 to 2, and the rest keeps its sign.
    EXPECT_EQ(stepper_wheel_steps(state, true, down, 5, {1, 20}), (StepperResult{true, 2}));
    EXPECT_FLOAT_EQ(state.wheel_rest, -0.5f);
    const std::vector<WheelEvent> far{{1e30f, WheelUnit::Lines}};
    // Far more steps than an integer can hold, so the amount has to be limited before it is
    // converted.
    EXPECT_EQ(stepper_wheel_steps(state, true, far, 5, {1, 20}), (StepperResult{true, 20}));
    const std::vector<WheelEvent> odd{{std::numeric_limits<float>::quiet_NaN(), WheelUnit::Lines},
                                      {std::numeric_limits<float>::infinity(), WheelUnit::Lines},
                                      {0.0f, WheelUnit::Lines}};
    // A new state is needed because the first may still carry a fraction. NaN and infinite amounts
    // are skipped, as either would spoil the kept fraction for good.
    StepperState fresh;
    EXPECT_EQ(stepper_wheel_steps(fresh, true, odd, 5, {1, 20}), (StepperResult{false, 5}));
    EXPECT_EQ(fresh.wheel_rest, 0.0f);
}

TEST(StepperWheelDeathTest, BoundsTheWrongWayRoundStopTheProgram) {
    StepperState state;
    const std::vector<WheelEvent> line{{1.0f, WheelUnit::Lines}};
    // A minimum of 9 above a maximum of 3 is a caller's mistake and ends the process with exit
    // code 1. The check runs the call in a child process, so the other tests carry on.
    EXPECT_EXIT(stepper_wheel_steps(state, true, line, 5, {9, 3}), ::testing::ExitedWithCode(1), "internal failure");
}

}  // namespace
}  // namespace quillmere::app
