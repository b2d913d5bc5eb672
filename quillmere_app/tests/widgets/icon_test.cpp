/*
 * Checks icon buttons, icon and word buttons and choice rows in two ways. The look, layout and
 * paint functions run against a recording painter, whose calls are read by index, so a change in
 * paint order breaks these tests even if the picture is the same. The widgets themselves run in
 * headless ImGui frames, where input is set first and the response is read after the frame that
 * sees it.
 */
#include "quillmere_app/widgets/icon.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::RecordingPainter;

// Being disabled decides the icon's colour over any other state, but does not take the plate away.
TEST(IconButtonLook, PlateAndAccentWhenSelectedHoveredOrFocused) {
    struct Case {
        bool selected, hovered, focused, enabled;
        bool plate;
        ui::Rgba icon;
    };
    const Case cases[] = {
        {false, false, false, true, false, TEXT},
        {false, true, false, true, true, ACCENT},
        {false, false, true, true, true, ACCENT},
        {true, false, false, true, true, ACCENT},
        {false, false, false, false, false, DISABLED_COLOR},
        {false, true, false, false, true, DISABLED_COLOR},  // still a plate under the pointer
        {true, false, false, false, true, DISABLED_COLOR},
    };
    for (const Case& c : cases) {
        const IconButtonLook look = icon_button_look(c.selected, c.hovered, c.focused, c.enabled);
        EXPECT_EQ(look.plate, c.plate) << c.selected << c.hovered << c.focused << c.enabled;
        EXPECT_EQ(look.icon, c.icon) << c.selected << c.hovered << c.focused << c.enabled;
    }
}

TEST(IconButtonLook, PlateFillsTheSquareUnderTheIcon) {
    RecordingPainter painter;
    const ui::Rect square{{10, 10}, {42, 42}};
    paint_icon_button(painter, square, Icon::Play, icon_button_look(true, false, false, true));
    // The plate comes first so that the icon lies over it.
    ASSERT_EQ(painter.calls.size(), 2u);
    const auto& plate = std::get<ui::RectCall>(painter.calls[0]);
    EXPECT_EQ(plate.rect, square);
    EXPECT_EQ(plate.radius, 6.0f);
    EXPECT_EQ(plate.fill, WIDGET_FILL);
    EXPECT_FALSE(plate.stroke);
    EXPECT_EQ(std::get<ui::PathCall>(painter.calls[1]).fill, ACCENT);
}

// The word starts where the parts before it end: 6 + 22 + 3 = 31. The icon's square is 22 in a
// button 32 high, but takes the full height of one 18 high.
TEST(IconTextButton, WidthFromPaddingIconSquareGapAndWord) {
    const IconTextLayout standard = icon_text_layout(14, 32, 40);
    EXPECT_EQ(standard.width, 6 + 22 + 3 + 40 + 12);
    EXPECT_EQ(standard.icon_left, 6);
    EXPECT_EQ(standard.icon_side, 22);
    EXPECT_EQ(standard.text_left, 31);
    const IconTextLayout tight = icon_text_layout(4, 18, 40);
    EXPECT_EQ(tight.width, 4 + 18 + 3 + 40 + 4);
    EXPECT_EQ(tight.icon_side, 18);
}

TEST(IconTextButton, FrameInsideTheRectangleThenIconAndWordCentred) {
    RecordingPainter painter({7, 15});
    // The word's 35 is five letters at 7 points each, which makes the button 78 wide.
    const ui::Rect rect{{0, 100}, {6 + 22 + 3 + 35 + 12, 132}};
    const IconTextLayout layout = icon_text_layout(14, 32, 35);
    paint_icon_text_button(painter, rect, layout, Icon::Check, "Apply", widget_look(WidgetState::Hovered), TEXT);
    ASSERT_GE(painter.calls.size(), 4u);
    const auto& fill = std::get<ui::RectCall>(painter.calls[0]);
    EXPECT_EQ(fill.rect, rect);
    EXPECT_EQ(fill.fill, WIDGET_FILL);
    EXPECT_EQ(fill.radius, 3.0f);
    const auto& outline = std::get<ui::RectCall>(painter.calls[1]);
    // Moved in by half the 1-point stroke, so the line stays inside the rectangle.
    EXPECT_EQ(outline.rect, (ui::Rect{{0.5f, 100.5f}, {77.5f, 131.5f}}));
    EXPECT_EQ(outline.stroke, (ui::Stroke{1.0f, ACCENT}));
    // The tick around the centre of the 22-point square at x 6..28.
    const auto& tick = std::get<ui::PathCall>(painter.calls[2]);
    // The square's centre is at 6 + 11 = 17 across and halfway down from 100 to 132; the tick
    // starts 7 to the left of it.
    EXPECT_EQ(tick.points[0], (Point{17 - 7, 116}));
    EXPECT_EQ(tick.stroke->colour, TEXT);
    const auto& word = std::get<ui::TextCall>(painter.calls.back());
    EXPECT_EQ(word.text, "Apply");
    // Centred by height: 100 + (32 - 15) / 2 = 108.5.
    EXPECT_EQ(word.top_left, (Point{31, 108.5f}));
    EXPECT_EQ(word.colour, TEXT);
}

TEST(IconChoiceRow, IconWordAndNotePlaces) {
    // The first flag brightens the word. Either flag brings a plate: the row painted below has
    // only the first set and still starts with one.
    EXPECT_EQ(icon_choice_row_look(false, false).colour, WEAK_TEXT);
    EXPECT_FALSE(icon_choice_row_look(false, false).plate);
    EXPECT_EQ(icon_choice_row_look(true, false).colour, TEXT);
    EXPECT_TRUE(icon_choice_row_look(false, true).plate);

    RecordingPainter painter({7, 15});
    const ui::Rect row{{10, 20}, {210, 44}};
    paint_icon_choice_row(painter, row, Icon::Cross, "Single", std::string_view("Ctrl+1"),
                          icon_choice_row_look(true, false));
    const auto& plate = std::get<ui::RectCall>(painter.calls.front());
    EXPECT_EQ(plate.rect, row);
    EXPECT_EQ(plate.radius, 3.0f);
    const auto& cross = std::get<ui::PathCall>(painter.calls[1]);
    // The centre is 10 + 12 across and 20 + 12 down, and the first arm starts 6 up and left of it.
    EXPECT_EQ(cross.points[0], (Point{22 - 6, 32 - 6}));  // centred on the 24-point square at the left
    // The note is painted last, so the word is the call before it.
    const auto& word = std::get<ui::TextCall>(painter.calls[painter.calls.size() - 2]);
    EXPECT_EQ(word.top_left, (Point{10 + 24 + 3, 24.5f}));
    EXPECT_EQ(word.colour, TEXT);
    const auto& note = std::get<ui::TextCall>(painter.calls.back());
    // "Ctrl+1" is six bytes of 7 points, so it starts at 156 and ends at 198, 12 short of the
    // row's right edge.
    EXPECT_EQ(note.top_left.x + 6 * 7, 210 - 12);
    EXPECT_EQ(note.colour, WEAK_TEXT);
}

// Widgets in a real ImGui frame: sensing, focus, pointer and tooltip.
class IconWidgets : public ::testing::Test {
protected:
    testing::HeadlessUi ui;
    // The response of the latest frame alone; each button_frame overwrites it.
    ButtonResponse last;

    void button_frame(bool enabled, bool selected = false) {
        ui.frame([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            last = icon_button(Icon::Trash, 32, "Delete", "Delete: removes it", selected, enabled);
        });
    }
    // Press and release each get a frame, as ImGui has to see the button go down before it can
    // come up. Afterwards `last` is the response to the release, and the pointer stays at the
    // middle of the 32-point square placed at 100, 100.
    void click(bool enabled) {
        ui.pointer(116, 116);
        ui.primary(true);
        button_frame(enabled);
        ui.primary(false);
        button_frame(enabled);
    }
    // ImGui keeps a tooltip's window after it closes, so finding it is not enough; Active tells
    // whether it is in use now. The name is internal to ImGui, and the window is null until a
    // first tooltip is shown.
    static bool tooltip_open() {
        ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        return tip && tip->Active;
    }
};

TEST_F(IconWidgets, EnabledButtonTakesItsSquareAndReportsClicks) {
    ui.pointer(116, 116);
    button_frame(true);
    EXPECT_EQ(last.rect, (ui::Rect{{100, 100}, {132, 132}}));
    EXPECT_TRUE(last.hovered);
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
    EXPECT_TRUE(tooltip_open());
    click(true);
    EXPECT_TRUE(last.clicked);
}

TEST_F(IconWidgets, DisabledButtonShowsItsTooltipButCannotBeClicked) {
    ui.pointer(116, 116);
    button_frame(false);
    EXPECT_TRUE(last.hovered);
    EXPECT_TRUE(tooltip_open());
    EXPECT_NE(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
    click(false);
    EXPECT_FALSE(last.clicked);
    EXPECT_EQ(GImGui->ActiveId, 0u);
}

TEST_F(IconWidgets, KeyboardFocusLightsTheButtonAndSpaceClicksIt) {
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Away from the button, so that only the keyboard can light it.
    ui.pointer(700, 500);
    // A frame before any key, so the button is there for the navigation to find.
    button_frame(true);
    ui.key(ImGuiKey_DownArrow, true);  // the first key press focuses the first item
    button_frame(true);
    ui.key(ImGuiKey_DownArrow, false);
    button_frame(true);
    EXPECT_TRUE(last.focused);
    EXPECT_FALSE(last.hovered);
    ui.key(ImGuiKey_Space, true);
    button_frame(true);
    // Space clicks as it goes down, unlike the mouse, and the release below must not click a
    // second time.
    EXPECT_TRUE(last.clicked);
    ui.key(ImGuiKey_Space, false);
    button_frame(true);
    EXPECT_FALSE(last.clicked);
}

// The same keys as in the test before, so the disabled button is the only difference.
TEST_F(IconWidgets, DisabledButtonCannotTakeTheKeyboardFocus) {
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ui.pointer(700, 500);
    button_frame(false);
    ui.key(ImGuiKey_DownArrow, true);
    button_frame(false);
    ui.key(ImGuiKey_DownArrow, false);
    button_frame(false);
    EXPECT_FALSE(last.focused);
    // No other item has taken the focus in its place.
    EXPECT_EQ(GImGui->NavId, 0u);
}

TEST_F(IconWidgets, IconTextButtonIsAsWideAsItsLayout) {
    ButtonResponse response;
    float text_width = 0;
    ui.frame([&] {
        ImGui::SetCursorScreenPos(ImVec2(50, 50));
        // Measured inside the frame, where ImGui has a current font; the width expected below is
        // built from it.
        text_width = ImGui::CalcTextSize("Import").x;
        response = icon_text_button(Icon::ImportTray, "Import", "", true, standard_button_height());
    });
    EXPECT_FLOAT_EQ(response.rect.width(), 6 + 22 + 3 + text_width + 12);
    EXPECT_FLOAT_EQ(response.rect.height(), std::ceil(15.0f + 18.0f));
}

TEST_F(IconWidgets, ChoiceRowReportsItsClick) {
    bool clicked = false;
    auto row = [&] {
        ui.frame([&] {
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            clicked = icon_choice_row(200, 24, Icon::Star, "Favourite", std::nullopt, false);
        });
    };
    // Inside the row, which covers 20 to 220 across and 20 to 44 down.
    ui.pointer(100, 30);
    ui.primary(true);
    row();
    // The press alone is not a click; it is reported in the frame of the release.
    EXPECT_FALSE(clicked);
    ui.primary(false);
    row();
    EXPECT_TRUE(clicked);
}

}  // namespace
}  // namespace quillmere::app
