/*
 * Checks the widget style at three levels: the ImGuiStyle that quillmere_style derives from a
 * given one, the look widget_look gives each widget state, and install_style putting the style
 * into a chosen ImGui context. Float colours from ImGui pass through colour first, so that they
 * compare exactly with the 8-bit Rgba constants. The last test alone creates ImGui contexts, and
 * it destroys them itself.
 */
#include "quillmere_app/widgets/style.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

namespace quillmere::app {
namespace {

// Relies on ImGui's default packing, with red in the lowest byte and alpha in the highest:
// 0xFF0000FF becomes {255, 0, 0, 255}. A build that packs colours as BGRA would swap red and blue
// here.
ui::Rgba colour(const ImGuiStyle& style, ImGuiCol slot) {
    const ImU32 c = ImGui::ColorConvertFloat4ToU32(style.Colors[slot]);
    return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8 & 0xFF),
            static_cast<std::uint8_t>(c >> 16 & 0xFF), static_cast<std::uint8_t>(c >> 24)};
}

TEST(Style, ButtonsLightenUnderThePointerAndSunkenAreasAreDark) {
    const ImGuiStyle style = quillmere_style(ImGuiStyle());
    EXPECT_EQ(colour(style, ImGuiCol_Button), WIDGET_FILL);
    EXPECT_EQ(colour(style, ImGuiCol_ButtonHovered), WIDGET_HOVER_FILL);
    EXPECT_EQ(colour(style, ImGuiCol_ButtonActive), WIDGET_PRESSED_FILL);
    // Selected rows and selected text keep one fill in all their states, unlike buttons. The
    // streamed slot number tells which one failed.
    for (ImGuiCol slot : {ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive, ImGuiCol_TextSelectedBg})
        EXPECT_EQ(colour(style, slot), WIDGET_FILL) << slot;
    for (ImGuiCol slot : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_ScrollbarBg})
        EXPECT_EQ(colour(style, slot), BACKGROUND) << slot;
    EXPECT_EQ(colour(style, ImGuiCol_WindowBg), WINDOW_FILL);
    EXPECT_EQ(colour(style, ImGuiCol_PopupBg), WINDOW_FILL);
    EXPECT_EQ(colour(style, ImGuiCol_Text), TEXT);
    EXPECT_EQ(colour(style, ImGuiCol_TextDisabled), WEAK_TEXT);
    EXPECT_EQ(colour(style, ImGuiCol_Border), BORDER);
    EXPECT_EQ(colour(style, ImGuiCol_NavHighlight), ACCENT);
    EXPECT_EQ(style.FrameBorderSize, 1.0f);
    EXPECT_EQ(style.FrameRounding, 2.0f);
    EXPECT_EQ(style.WindowRounding, 6.0f);
    EXPECT_EQ(style.ItemSpacing.x, 12.0f);
    EXPECT_EQ(style.ItemSpacing.y, 10.0f);
    EXPECT_EQ(style.FramePadding.x, 14.0f);
    EXPECT_EQ(style.FramePadding.y, 9.0f);
}

TEST(Style, EarlierLooksAreDroppedAndOtherSpacingKept) {
    // Starts from values unlike both the stock style and the wanted one, so that each expectation
    // shows whether a value was set, reset or carried over.
    ImGuiStyle before;
    ImGui::StyleColorsLight(&before);
    before.Colors[ImGuiCol_PlotLines] = ImVec4(1, 0, 0, 1);
    before.FrameRounding = 12.0f;
    before.ChildRounding = 9.0f;
    before.WindowPadding = ImVec2(3, 4);
    before.IndentSpacing = 30.0f;
    const ImGuiStyle style = quillmere_style(before);

    ImGuiStyle stock;
    ImGui::StyleColorsDark(&stock);
    // Slots without a colour of their own fall back to ImGui's dark set: neither the red set above
    // nor the light theme survives.
    EXPECT_EQ(colour(style, ImGuiCol_PlotLines), colour(stock, ImGuiCol_PlotLines));
    EXPECT_EQ(colour(style, ImGuiCol_ResizeGrip), colour(stock, ImGuiCol_ResizeGrip));
    EXPECT_EQ(style.FrameRounding, 2.0f);
    // Rounding goes back to stock even where no own value replaces it, while padding and indent
    // pass through.
    EXPECT_EQ(style.ChildRounding, stock.ChildRounding);
    EXPECT_EQ(style.WindowPadding.x, 3.0f);
    EXPECT_EQ(style.WindowPadding.y, 4.0f);
    EXPECT_EQ(style.IndentSpacing, 30.0f);
}

TEST(Style, OnlyTheOutlineMarksHoverAndPress) {
    for (WidgetState state : {WidgetState::NonInteractive, WidgetState::Inactive, WidgetState::Hovered,
                              WidgetState::Active, WidgetState::Open}) {
        const WidgetLook look = widget_look(state);
        const bool lit = state == WidgetState::Hovered || state == WidgetState::Active;
        EXPECT_EQ(look.bg_fill, WIDGET_FILL);
        EXPECT_EQ(look.weak_bg_fill, WIDGET_FILL);
        EXPECT_EQ(look.bg_stroke, (ui::Stroke{1.0f, lit ? ACCENT : BORDER}));
        EXPECT_EQ(look.fg_stroke, (ui::Stroke{1.0f, TEXT}));
        EXPECT_EQ(look.rounding, state == WidgetState::Hovered ? 3.0f : 2.0f);
    }
    EXPECT_EQ(interaction_state(false, false), WidgetState::Inactive);
    EXPECT_EQ(interaction_state(true, false), WidgetState::Hovered);
    EXPECT_EQ(interaction_state(true, true), WidgetState::Active);
}

TEST(Style, InstallingLeavesTheCurrentContextAlone) {
    ImGuiContext* other = ImGui::CreateContext();
    ImGuiContext* target = ImGui::CreateContext();
    // Made explicit because creating a second context does not make it current.
    ImGui::SetCurrentContext(other);
    install_style(target);
    EXPECT_EQ(ImGui::GetCurrentContext(), other);
    EXPECT_NE(ImGui::GetStyle().ItemSpacing.x, 12.0f);
    // GetStyle reads the current context, so the installed style shows only after switching to
    // target.
    ImGui::SetCurrentContext(target);
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 12.0f);
    EXPECT_EQ(colour(ImGui::GetStyle(), ImGuiCol_WindowBg), WINDOW_FILL);
    ImGui::DestroyContext(target);
    ImGui::DestroyContext(other);
}

}  // namespace
}  // namespace quillmere::app
