/*
 * Turns a glyph into text, a drawing rectangle and a clickable cell. The cell button takes its
 * place in the ImGui layout, reads the pointer state and paints only the frame; the caller then
 * fits the glyph into the returned rectangle with glyph_paint_rect, using the pixel scale from
 * ui_pixels_per_point.
 */
#include "quillmere_app/glyphs/painting.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <format>

#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {

std::string glyph_char_text(const core::Glyph& glyph) {
    std::string text;
    if (glyph.character) text::append_utf8(text, *glyph.character);
    else text = std::format("#{}", glyph.id);
    return text;
}

std::string glyph_tooltip_text(const core::Glyph& glyph) {
    return text::current_text(text::FontText::glyph_named(glyph_char_text(glyph)));
}

std::vector<GlyphLabel> glyph_labels(std::span<const core::Glyph> run) {
    std::vector<GlyphLabel> labels;
    labels.reserve(run.size());
    for (const core::Glyph& glyph : run) labels.push_back({glyph_tooltip_text(glyph), glyph_char_text(glyph)});
    return labels;
}

// Works in physical pixels per glyph pixel and converts back to points by dividing by ppp, which
// must be above zero. An 8 x 8 glyph in a 36-point square has m = 4.5 at ppp 1 and is drawn 32
// points wide; at ppp 2 m is 9 and it fills all 36.
ui::Rect glyph_paint_rect(ui::Rect target, std::uint32_t cw, std::uint32_t ch, float ppp) {
    const auto w = static_cast<float>(cw);
    const auto h = static_cast<float>(ch);
    const float across = target.width() / w;
    const float down = target.height() / h;
    float fit = std::min(across, down);
    // A zero-sized target over a zero-sized glyph gives 0 / 0 on that axis; the other axis then
    // decides alone.
    if (std::isnan(across)) fit = down;
    else if (std::isnan(down)) fit = across;
    const float m = fit * ppp;
    const float whole = std::floor(m + 0.001f);
    // A thousandth below a whole number counts as that number.
    const float scale = whole >= 1.0f ? whole : m;
    const ui::Point size{w * scale / ppp, h * scale / ppp};
    const ui::Point centre = target.centre();
    return {centre - size * 0.5f, centre + size * 0.5f};
}

// A side of 24 gives 2.4, rounded to 2; from 30 upwards the radius stays 3.
float glyph_cell_radius(float side) { return std::clamp(std::round(std::min(side * 0.1f, 3.0f)), 0.0f, 255.0f); }

void paint_glyph_cell_frame(ui::Painter& painter, ui::Rect cell, bool chosen, bool hovered) {
    const float radius = glyph_cell_radius(cell.width());
    painter.rect(cell, radius, chosen || hovered ? WIDGET_FILL : WINDOW_FILL, std::nullopt);
    if (!chosen) return;
    constexpr float width = 1.5f;
    // Half the stroke's width, so a line centred on the inset edge ends at the cell's edge.
    const ui::Point inset{width * 0.5f, width * 0.5f};
    painter.rect({cell.min + inset, cell.max - inset}, radius, std::nullopt, ui::Stroke{width, ACCENT});
}

GlyphCellResponse glyph_cell_button(std::string_view label, bool chosen, float side) {
    GlyphCellResponse r;
    // ImGui 1.86 has no accessibility output; the label names the cell's id.
    ImGui::PushID(label.data(), label.data() + label.size());
    // A click counts at its release; the second press of a double-click
    // counts at once and its release not again.
    r.clicked = ImGui::InvisibleButton("##glyph-cell", ImVec2(side, side),
                                       static_cast<int>(ImGuiButtonFlags_MouseButtonLeft) |
                                           static_cast<int>(ImGuiButtonFlags_PressedOnClickRelease) |
                                           static_cast<int>(ImGuiButtonFlags_PressedOnDoubleClick));
    // Tied to clicked, so a double-click elsewhere does not count for this cell.
    r.double_clicked = r.clicked && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    r.hovered = ui::item_pointer_hovered();
    r.rect = ui::last_item_rect();
    // Cells scrolled out of view keep their layout place and response but are not painted.
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_glyph_cell_frame(painter, r.rect, chosen, r.hovered);
    }
    if (r.hovered) ui::pointing_hand();
    ImGui::PopID();
    return r;
}

float ui_pixels_per_point() {
    // A scale of zero or less becomes 1, which keeps divisions by the result valid.
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    return scale > 0.0f ? scale : 1.0f;
}

}  // namespace quillmere::app
