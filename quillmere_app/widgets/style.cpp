#include "quillmere_app/widgets/style.hpp"

#include <imgui.h>

#include <string_view>

namespace quillmere::app {
namespace {

ImVec4 im(ui::Rgba c) { return ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(c)); }

// ImGui's stock dark colours with its default shapes, then the shapes of our
// look that ImGui's defaults lack: rounded widgets and windows, one-point
// window and menu outlines.
void stock_dark_visuals(ImGuiStyle& style) {
    const ImGuiStyle defaults;
    style.Alpha = defaults.Alpha;
    style.DisabledAlpha = defaults.DisabledAlpha;
    style.ChildRounding = defaults.ChildRounding;
    style.ChildBorderSize = defaults.ChildBorderSize;
    style.ScrollbarRounding = defaults.ScrollbarRounding;
    style.TabRounding = defaults.TabRounding;
    style.TabBorderSize = defaults.TabBorderSize;
    style.AntiAliasedLines = defaults.AntiAliasedLines;
    style.AntiAliasedLinesUseTex = defaults.AntiAliasedLinesUseTex;
    style.AntiAliasedFill = defaults.AntiAliasedFill;
    style.CurveTessellationTol = defaults.CurveTessellationTol;
    style.CircleTessellationMaxError = defaults.CircleTessellationMaxError;
    ImGui::StyleColorsDark(&style);

    style.FrameRounding = 2.0f;
    style.GrabRounding = 2.0f;
    style.WindowRounding = 6.0f;
    style.PopupRounding = 6.0f;
    style.WindowBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;
}

}  // namespace

WidgetLook widget_look(WidgetState state) {
    const bool accent = state == WidgetState::Hovered || state == WidgetState::Active;
    return WidgetLook{
        .bg_fill = WIDGET_FILL,
        .weak_bg_fill = WIDGET_FILL,
        .bg_stroke = {1.0f, accent ? ACCENT : BORDER},
        .rounding = state == WidgetState::Hovered ? 3.0f : 2.0f,
        .fg_stroke = {1.0f, TEXT},
        .expansion = 1.0f,
    };
}

WidgetState interaction_state(bool hovered, bool pressed) {
    if (pressed) return WidgetState::Active;
    if (hovered) return WidgetState::Hovered;
    return WidgetState::Inactive;
}

ImGuiStyle quillmere_style(const ImGuiStyle& current) {
    // ImGui follows no system theme, so the dark style holds whatever the
    // desktop's light or dark setting is.
    ImGuiStyle style = current;
    stock_dark_visuals(style);

    ImVec4* colours = style.Colors;
    colours[ImGuiCol_Text] = im(TEXT);
    colours[ImGuiCol_TextDisabled] = im(WEAK_TEXT);

    colours[ImGuiCol_WindowBg] = im(WINDOW_FILL);
    colours[ImGuiCol_PopupBg] = im(WINDOW_FILL);
    // Title bars belong to the window's fill: the accent stays the one blue.
    colours[ImGuiCol_TitleBg] = im(WINDOW_FILL);
    colours[ImGuiCol_TitleBgActive] = im(WINDOW_FILL);
    colours[ImGuiCol_TitleBgCollapsed] = im(WINDOW_FILL);

    // Sunken areas: text entries, slider and progress rails, scroll bar rails.
    colours[ImGuiCol_FrameBg] = im(BACKGROUND);
    colours[ImGuiCol_FrameBgHovered] = im(BACKGROUND);
    colours[ImGuiCol_FrameBgActive] = im(BACKGROUND);
    colours[ImGuiCol_ScrollbarBg] = im(BACKGROUND);

    colours[ImGuiCol_Header] = im(SELECTION_FILL);
    colours[ImGuiCol_HeaderHovered] = im(SELECTION_FILL);
    colours[ImGuiCol_HeaderActive] = im(SELECTION_FILL);
    colours[ImGuiCol_TextSelectedBg] = im(SELECTION_FILL);

    // A button lightens under the pointer and more while held down.
    colours[ImGuiCol_Button] = im(WIDGET_FILL);
    colours[ImGuiCol_ButtonHovered] = im(WIDGET_HOVER_FILL);
    colours[ImGuiCol_ButtonActive] = im(WIDGET_PRESSED_FILL);
    colours[ImGuiCol_Border] = im(BORDER);
    colours[ImGuiCol_Separator] = im(BORDER);
    colours[ImGuiCol_CheckMark] = im(TEXT);
    colours[ImGuiCol_SliderGrab] = im(TEXT);
    colours[ImGuiCol_SliderGrabActive] = im(TEXT);
    // The keyboard-focus frame is the hovered outline.
    colours[ImGuiCol_NavHighlight] = im(ACCENT);
    style.FrameBorderSize = 1.0f;

    style.ItemSpacing = ImVec2(ITEM_SPACING.x, ITEM_SPACING.y);
    style.FramePadding = ImVec2(BUTTON_PADDING.x, BUTTON_PADDING.y);
    return style;
}

void install_style(ImGuiContext* context) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImGui::GetStyle() = quillmere_style(ImGui::GetStyle());
    ImGui::SetCurrentContext(previous);
}

ChosenLook::ChosenLook(bool chosen) : chosen_(chosen) {
    if (!chosen_) return;
    ImGui::PushStyleColor(ImGuiCol_Button, im(CHOSEN_FILL));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, im(CHOSEN_HOVER_FILL));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, im(CHOSEN_HOVER_FILL));
    ImGui::PushStyleColor(ImGuiCol_Border, im(ACCENT));
}

ChosenLook::~ChosenLook() {
    if (chosen_) ImGui::PopStyleColor(4);
}

ImFont* monospace_font() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (ImFont* font : atlas->Fonts) {
        if (font->ConfigData && std::string_view(font->ConfigData->Name).find("Mono") != std::string_view::npos)
            return font;
    }
    return ImGui::GetFont();
}

}  // namespace quillmere::app
