// The stepper in real ImGui frames: the clock is ImGui's own, advanced by the
// frame time the test sets, so no test waits.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/widgets/stepper.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// Plays the caller of the widget: the value, the state and the bounds outlive the frames, while
// the row is submitted anew in each one.
class StepperWidget : public ::testing::Test {
protected:
    void SetUp() override { text::set_ui_language(text::Language::English); }

    // Draws the stepper at (100, 100) and stores the value the caller would.
    void frame() {
        ui.frame([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            const StepperResult r = stepper_field(state, value, bounds, 4, texts);
            // Must match the width of 4 digits given to the field, as the positions of the plus
            // button and the row are worked out from it.
            box_width = ImGui::CalcTextSize("0000").x + 2;
            if (r.changed) value = r.value;
            row_hovered = ImGui::IsMouseHoveringRect(ImVec2(100, 100), ImVec2(100 + 32 + box_width + 4, 122));
            // Runs after the field, so wheel steps start from a value that a button or the box may
            // have changed in this same frame.
            const StepperResult w = stepper_wheel(state, row_hovered, value, bounds);
            if (w.changed) value = w.value;
            // Read inside the frame, because ImGui clears the wheel when the frame ends.
            wheel_left = ImGui::GetIO().MouseWheel;
        });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The middle of the plus button: minus button, gap, box, gap, then half of the 14-point
    // button. It is right only after a first frame has measured the box.
    float plus_x() const { return 100 + 14 + 2 + box_width + 2 + 7; }
    static constexpr float minus_x = 107;
    static constexpr float row_y = 111;
    float box_x() const { return 100 + 14 + 2 + 3; }  // left part of the box
    // Press and release go into separate frames, so the widget sees the button down once before it
    // comes up.
    void click_at(float x, float y) {
        ui.pointer(x, y);
        ui.primary(true);
        frame();
        ui.primary(false);
        frame();
    }
    void tap(ImGuiKey key) {
        ui.key(key, true);
        frame();
        ui.key(key, false);
        frame();
    }

    testing::HeadlessUi ui;
    StepperState state;
    std::uint32_t value = 5;
    StepperBounds bounds{1, 1024};
    StepperTexts texts{"Remove column", "Add column", "Canvas columns", "Already the smallest size",
                       "Already the largest size", std::nullopt, std::nullopt};
    float box_width = 0;
    bool row_hovered = false;
    float wheel_left = 0;
};

TEST_F(StepperWidget, HoldingPlusRepeatsOnImGuisClock) {
    frame();  // lays the row out
    // At 50 ms a frame, the eighth frame after the press reaches the 400 ms delay.
    ui.step_seconds(0.05f);
    ui.pointer(plus_x(), row_y);
    ui.primary(true);
    frame();
    EXPECT_EQ(value, 6u);
    frames(7);  // 350 ms
    EXPECT_EQ(value, 6u);
    frame();  // 400 ms
    EXPECT_EQ(value, 7u);
    frames(2);  // 500 ms
    EXPECT_EQ(value, 8u);
    ui.pointer(plus_x(), 300);  // off the button: the hold ends where it got
    frame();
    EXPECT_FALSE(state.hold);
    // Another 250 ms with the mouse button still down but the pointer away: no step may follow.
    frames(5);
    EXPECT_EQ(value, 8u);
    ui.primary(false);
    frame();
    EXPECT_EQ(value, 8u);
}

TEST_F(StepperWidget, SpaceOnAFocusedButtonStepsAndRepeats) {
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Keeps the pointer off the row, so that the steps below can come from the keyboard alone.
    ui.pointer(600, 400);
    frame();
    tap(ImGuiKey_DownArrow);  // focuses the first item, the minus button
    ASSERT_EQ(value, 5u);
    ui.step_seconds(0.1f);
    ui.key(ImGuiKey_Space, true);
    frame();
    EXPECT_EQ(value, 4u);
    frames(4);  // 400 ms
    EXPECT_EQ(value, 3u);
    ui.key(ImGuiKey_Space, false);
    frame();
    EXPECT_FALSE(state.hold);
    EXPECT_EQ(value, 3u);
}

TEST_F(StepperWidget, AClickAcrossTwoFramesStepsOnce) {
    frame();
    click_at(minus_x, row_y);
    EXPECT_EQ(value, 4u);
    frames(3);
    EXPECT_EQ(value, 4u);
}

TEST_F(StepperWidget, AButtonAtItsLimitDoesNothingButExplains) {
    value = 1;
    frame();
    ui.pointer(minus_x, row_y);
    frame();
    // This is the name ImGui gives its first tooltip window. The window object stays around after
    // use, so Active is checked as well.
    ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_TRUE(tip && tip->Active);
    click_at(minus_x, row_y);
    EXPECT_EQ(value, 1u);
    // The click leaves no active item behind, which would otherwise keep the plus button from
    // reacting to the next click.
    EXPECT_EQ(GImGui->ActiveId, 0u);
    click_at(plus_x(), row_y);
    EXPECT_EQ(value, 2u);
}

TEST_F(StepperWidget, TypedDigitsGoAtTheEndAndCommitOnEnter) {
    frame();
    click_at(box_x(), row_y);  // on the left of "5": the cursor still goes to the end
    ASSERT_EQ(state.edit_text, "5");
    ui.type("7x");
    frame();
    // The "x" is filtered out, and "57" instead of "75" shows that the cursor was at the end. The
    // value stays 5 until Enter.
    EXPECT_EQ(state.edit_text, "57");
    EXPECT_EQ(value, 5u);
    tap(ImGuiKey_Enter);
    EXPECT_EQ(value, 57u);
    EXPECT_FALSE(state.edit_text);
}

TEST_F(StepperWidget, EscapeDropsWhatWasTyped) {
    frame();
    click_at(box_x(), row_y);
    ui.type("9");
    frame();
    ASSERT_EQ(state.edit_text, "59");
    tap(ImGuiKey_Escape);
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(state.edit_text);
}

TEST_F(StepperWidget, AClickElsewhereCommitsAndLargeNumbersStopAtTheMaximum) {
    frame();
    click_at(box_x(), row_y);
    // Removes the "5" first, so that the text is exactly "9999" and the commit has to bring it
    // down to 1024.
    tap(ImGuiKey_Backspace);
    ui.type("9999");
    frame();
    ASSERT_EQ(state.edit_text, "9999");
    click_at(600, 400);
    EXPECT_EQ(value, 1024u);
}

TEST_F(StepperWidget, TheWheelOverTheRowStepsAndIsUsedUp) {
    frame();
    ui.pointer(box_x(), row_y);
    frame();
    ImGui::GetIO().MouseWheel = 2.0f;
    frame();
    EXPECT_EQ(value, 7u);
    // The stepper sets the wheel to zero once it has used it, so nothing drawn later in the frame
    // scrolls as well. Away from the row it leaves the amount alone, as the end of this test
    // shows.
    EXPECT_EQ(wheel_left, 0.0f);
    ui.pointer(600, 400);
    frame();
    ImGui::GetIO().MouseWheel = 1.0f;
    frame();
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(wheel_left, 1.0f);
}

}  // namespace
}  // namespace quillmere::app
