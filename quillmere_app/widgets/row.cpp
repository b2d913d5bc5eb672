/*
 * Measures text and places spacers and separators in a Dear ImGui row, moving the layout cursor as
 * it goes.
 */
#include "quillmere_app/widgets/row.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quillmere::app {

void upright_separator(float height, float spacing, float inset) {
    ImGui::SameLine(0.0f, spacing);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The half pixel centres the line in its column. Drawing reserves no room, so the Dummy below
    // does.
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 0.5f, at.y + inset), ImVec2(at.x + 0.5f, at.y + height - inset),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::Dummy(ImVec2(1.0f, height));
    ImGui::SameLine(0.0f, spacing);
}

float text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

float text_width_in(ImFont* font, float size, std::string_view text) {
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

float sample_text_width(std::string_view sample) {
    // Without a current context ImGui cannot measure, so the width is 0.
    if (!ImGui::GetCurrentContext()) return 0;
    const ImVec2 size = ImGui::CalcTextSize(sample.data(), sample.data() + sample.size());
    return size.x + 2 * ImGui::GetStyle().FramePadding.x;
}

void empty_label() { ImGui::TextUnformatted(""); }

void push_to_right(float row_width, float items_width, float height) {
    // A row too narrow gives width 0, not a negative one. Flooring to 1/32 never widens the gap:
    // 59.98 becomes 59.96875.
    ImGui::Dummy(ImVec2(std::floor(std::max(0.0f, row_width - items_width) * 32) / 32, height));
    ImGui::SameLine();
}

}  // namespace quillmere::app
