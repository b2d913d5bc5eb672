/*
 * Pushes shared ImGui styles for scroll bars and headings and pops them again, so that nothing
 * leaks into other widgets.
 */
#include "quillmere_app/workshop/look.hpp"

#include <imgui.h>

namespace quillmere::app {
namespace {
ImVec4 colour(ui::Rgba c) { return ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(c)); }

void muted_text(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour(WEAK_TEXT));
    // Both ends are passed because a string view need not end in a null.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}
}  // namespace

ScrollLook::ScrollLook() {
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 6.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 12.0f);
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, colour(WINDOW_FILL));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, colour(WEAK_TEXT));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, colour(TEXT));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, colour(TEXT));
}

ScrollLook::~ScrollLook() {
    // These counts must match the constructor's pushes, and no other style may be left pushed in
    // between.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(3);
}

void section_heading(std::string_view text) {
    ImGui::Separator();
    muted_text(text);
}

}  // namespace quillmere::app
