#pragma once
// One row of the fonts window's list: the font's name in its own glyphs
// where it can be, its cell size and glyph count (or a busy sign while it
// is converted), and the row's selected, hovered and focused looks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/font.hpp"

struct ImFont;

namespace quillmere::app {

// The row's height in points: 28 without a font.
float font_row_height(const core::Font* font, float pixels_per_point);

// Where a name's glyphs go: a whole scale of physical pixels per glyph
// pixel, the run starting on a whole pixel, cut before the ellipsis when
// it does not fit.
struct GlyphRun {
    std::uint32_t scale = 1;
    float advance = 0;  // points per character
    float height = 0;
    float x0 = 0;
    float y0 = 0;
    std::size_t drawn = 0;
    bool ellipsis = false;
};
GlyphRun glyph_run(std::size_t characters, std::uint32_t cell_width, std::uint32_t cell_height, float pixels_per_point,
                   float left, float width, float centre_y, float ellipsis_width);

struct FontRowResponse {
    bool clicked = false;  // primary click, or activation from the keyboard
    bool double_clicked = false;
    bool hovered = false;
    ui::Rect rect;
};

// Allocates and paints one row of the available width; the caller pushes an id.
FontRowResponse font_row(std::string_view name, const core::FontHandle* font, GlyphCache* cache, bool selected,
                         bool converting, const GlyphPass& pass);

}  // namespace quillmere::app
