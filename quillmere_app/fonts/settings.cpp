/*
 * Draws three rows that edit window.edit_settings in place, then has note_settings_edit compare
 * the result with the settings already waiting, or with those last requested when none wait. A
 * difference is stored in pending_settings together with the current time; no conversion is
 * started here. The rows are drawn only while settings_editor_shown holds, which also guarantees
 * that last_outline has a value to read.
 */
#include "quillmere_app/fonts/settings.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quillmere_app/fonts/measures.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/widgets/drag_field.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// A drag field in a child area as wide as the sample text plus the padding.
template <class Field>
void sized_field(const char* id, const std::string& sample, float height, Field&& field) {
    const float width = ImGui::CalcTextSize(sample.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
    // The child has a fixed size, so the field's width follows the sample and not the value being
    // dragged. The item width is set after BeginChild because it applies to the next item of the
    // current window.
    ImGui::BeginChild(id, ImVec2(width, height), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::SetNextItemWidth(width);
    field();
    ImGui::EndChild();
}

// The printf form of a value followed by the " px" suffix.
std::string with_suffix(const char* number_form) {
    std::string form(number_form);
    // The result is used as a printf format, so a percent sign in the translated suffix is doubled
    // to print as itself.
    for (char c : text::current_text(text::FontTextKind::PixelSuffix)) {
        form += c;
        if (c == '%') form += '%';
    }
    return form;
}

}  // namespace

float settings_row_height() {
    return std::max(std::ceil(ImGui::GetTextLineHeight() + 4), min_interactive_height());
}

bool settings_editor_shown(const FontsWindow& window) {
    return window.last_outline && window.selected == FontSource{FontSourceKind::Library, window.last_outline->entry};
}

void note_settings_edit(FontsWindow& window, double now) {
    if (!window.last_outline) return;
    // Comparing with the waiting edit first keeps an unchanged value from restarting the wait on
    // each frame. With 8 requested, a drag to 9 at time 10.0 is stored; the next frame finds 9
    // equal to 9 and the time stays 10.0. Going back to 8 differs from 9, so it restarts the wait
    // too.
    const ImportSettings& reference =
        window.pending_settings ? window.pending_settings->settings : window.last_outline->requested;
    if (window.edit_settings != reference) window.pending_settings = PendingSettings{window.edit_settings, now};
}

void import_settings_editor(FontsWindow& window, double now) {
    if (!settings_editor_shown(window)) return;
    const float r = settings_row_height();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 2));
    // At least 1, because ImGui reads a child width of zero or less as a request for the remaining
    // space.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const auto row = [&](const char* id, auto&& body) {
        ImGui::BeginChild(id, ImVec2(width, r), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        ImGui::AlignTextToFramePadding();
        body();
        ImGui::EndChild();
    };
    ImportSettings& s = window.edit_settings;
    row("import_source_row", [&] {
        ImGui::TextUnformatted(text::current_text(text::FontText::from(window.last_outline->path)).c_str());
        ui::hover_tooltip(text::current_text(text::FontTextKind::AllPrintableImported));
    });
    row("cell_and_size_row", [&] {
        const std::uint32_t low = 1, high = 64;
        // Sampled at 64, the upper limit, so the field has room for the largest value.
        const std::string cell_sample = text::current_text(text::FontText::pixel_size(64));
        const std::string u_form = with_suffix("%u");
        ImGui::TextUnformatted(text::current_text(text::FontTextKind::Cell).c_str());
        ImGui::SameLine();
        sized_field("cell_width", cell_sample, r, [&] {
            click_to_type_drag("##cw", ImGuiDataType_U32, &s.cell_width, 0.2f, &low, &high, u_form.c_str());
        });
        ImGui::SameLine();
        ImGui::TextUnformatted("×");
        ImGui::SameLine();
        sized_field("cell_height", cell_sample, r, [&] {
            click_to_type_drag("##ch", ImGuiDataType_U32, &s.cell_height, 0.2f, &low, &high, u_form.c_str());
        });
        ImGui::SameLine();
        ImGui::TextUnformatted(text::current_text(text::FontTextKind::Size).c_str());
        ImGui::SameLine();
        const std::string f_form = with_suffix("%.2f");
        sized_field("pixel_height", text::current_text(text::FontText::pixel_size_decimal(256)), r, [&] {
            const float least = 1.0f, most = 256.0f;
            click_to_type_drag("##size", ImGuiDataType_Float, &s.pixel_height, 0.1f, &least, &most, f_form.c_str());
        });
    });
    row("ink_row", [&] {
        const std::uint8_t low = 1, high = 255;
        // The slider's label is drawn to its right, outside the item width, so its room is taken
        // off first. A row of 300 with a label of 30 leaves 258; a very narrow row still gives 40.
        ImGui::SetNextItemWidth(std::max(width - ImGui::CalcTextSize(text::current_text(text::FontTextKind::Ink).c_str()).x - 12, 40.0f));
        const std::string label = text::current_text(text::FontTextKind::Ink) + "##ink";
        // AlwaysClamp holds typed values to 1 to 255 as well as dragged ones.
        ImGui::SliderScalar(label.c_str(), ImGuiDataType_U8, &s.ink, &low, &high, "%u", ImGuiSliderFlags_AlwaysClamp);
    });
    ImGui::PopStyleVar(2);
    // Runs after the rows, so an edit made in this frame is noticed in the same frame.
    note_settings_edit(window, now);
}

}  // namespace quillmere::app
