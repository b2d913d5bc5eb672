#pragma once
// How every panel names and paints one glyph of a bitmap font: its text, its
// tooltip, the rectangle a glyph texture is drawn into, and the square button
// that stands for a glyph in a glyph grid. Glyphs are drawn at a whole number
// of physical pixels per glyph pixel whenever one fits, so they stay crisp.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/font.hpp"

namespace quillmere::app {

// The tooltip and the glyph as text, as the glyph cache keeps them per page.
using GlyphLabel = GlyphLabels;

// The character as UTF-8, or "#" and the id for a glyph without one.
std::string glyph_char_text(const core::Glyph& glyph);
// "Glyph {}" in the current language.
std::string glyph_tooltip_text(const core::Glyph& glyph);
// One label per glyph of the run, in order.
std::vector<GlyphLabel> glyph_labels(std::span<const core::Glyph> run);

// Where a glyph of cw x ch pixels is drawn inside the target (points) at ppp
// physical pixels per point: centred, at a whole number of physical pixels
// per glyph pixel when at least one fits, else shrunk to fit.
ui::Rect glyph_paint_rect(ui::Rect target, std::uint32_t cw, std::uint32_t ch, float ppp);

// The corner radius of a glyph cell: a tenth of its side, at most 3, rounded.
float glyph_cell_radius(float side);
// The cell's frame: filled, lighter when chosen or hovered, with the accent
// frame when chosen.
void paint_glyph_cell_frame(ui::Painter& painter, ui::Rect cell, bool chosen, bool hovered);

struct GlyphCellResponse {
    ui::Rect rect;
    bool hovered = false;
    bool clicked = false;         // primary click or keyboard activation
    bool double_clicked = false;  // the second click of a double-click
};

// One square glyph cell at the layout's next place; the caller paints the
// glyph into the returned rectangle and attaches the tooltip.
GlyphCellResponse glyph_cell_button(std::string_view label, bool chosen, float side);

// The toolkit's physical pixels per point (1 when it does not say).
float ui_pixels_per_point();

}  // namespace quillmere::app
