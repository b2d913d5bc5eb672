#pragma once
// The glyph textures every panel paints glyphs with: the glyphs of the
// current font, white on transparent, in pages of at most 16 x 16 glyphs. A
// page is built at the first request for one of its glyphs; a font change
// that touches one glyph of a page uploads that glyph alone; pages unused for
// two passes are dropped. Painters tint the white glyph.
//
// Also here: paint_cell for one conversion result cell, and the glyph grids'
// grouped list and keyboard navigation.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/ui/texture.hpp"
#include "quillmere_core/colour.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_convert/select.hpp"

namespace quillmere::app {

inline constexpr std::uint32_t max_page_side = 16;  // glyphs per page row and column
// Nearest both ways, clamped, no mipmaps.
inline constexpr ui::TextureOptions glyph_texture_options{0, 0, 0, 2};

struct GlyphLabels {
    std::string tooltip;  // "Glyph {}"
    std::string text;     // the character, or "#" and the id
};

struct GlyphPage {
    std::optional<ui::TextureId> texture;
    std::vector<GlyphLabels> labels;
    std::uint64_t last_used = 0;
};

struct GlyphCache {
    std::optional<core::FontHandle> font;
    std::map<std::uint64_t, GlyphPage> pages;
    std::uint64_t last_pass = 0;
    bool fits = false;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
};

// What the cache needs of the toolkit in one call.
struct GlyphPass {
    ui::Textures* textures = nullptr;
    std::uint64_t pass = 0;  // rises by one with every UI pass
};

struct GlyphSlot {
    ui::TextureId texture;
    ui::Point uv_min;
    ui::Point uv_max;
};

// The glyph text and tooltip of one glyph.
GlyphLabels glyph_labels(const core::Glyph& glyph);

void refresh_glyph_cache(GlyphCache& cache, const GlyphPass& pass, const core::FontHandle& font);
// After a font change at an unchanged layout: pages mended or dropped.
void update_glyph_pages(GlyphCache& cache, const GlyphPass& pass, const core::Font& font, std::uint32_t columns,
                        std::uint32_t rows);
std::optional<GlyphSlot> glyph_texture(GlyphCache& cache, const GlyphPass& pass, const core::FontHandle& font,
                                       std::size_t index);
// Never builds a page.
const GlyphLabels* cached_glyph_labels(const GlyphCache& cache, std::size_t index);
// Frees every page texture.
void release_glyph_cache(GlyphCache& cache, ui::Textures& textures);

// The glyph's texture region centred in the rectangle, tinted: scaled by
// whole physical pixels when at least one fits, else shrunk to fit.
void paint_glyph_texture(ui::Painter& painter, const GlyphSlot& slot, const core::Font& font, ui::Rect rect,
                         ui::Rgba colour, float pixels_per_point);

// One conversion result cell.
struct CellLook {
    convert::ShadeKind kind = convert::ShadeKind::nothing;
    core::GlyphId glyph = 0;
    core::ColorId glyph_colour = 0;
    core::ColorId background = 0;
};
void paint_cell(GlyphCache& cache, const GlyphPass& pass, ui::Painter& painter, const core::FontHandle& font,
                const core::Palette* palette, CellLook look, ui::Rect rect, float pixels_per_point);

// A glyph grid's list and keyboard navigation.
inline constexpr char32_t no_code_point = 0xFFFF'FFFF;
enum class GridKey : std::uint8_t { Left = 0, Right = 1, Up = 2, Down = 3, Choose = 4 };
struct GlyphGridNav {
    std::optional<std::vector<std::pair<core::GlyphId, char32_t>>> keys;
    std::vector<core::GlyphGroup> groups;
    std::optional<std::uint64_t> selection;
    std::vector<GridKey> queued;
    std::uint64_t first_visible_row = 0;
    bool scroll = false;
};
void glyph_grid_list(GlyphGridNav& grid, const core::Font& font);
struct GridChoice {
    bool chosen = false;
    std::uint64_t position = 0;
};
GridChoice move_glyph_grid_selection(GlyphGridNav& grid, std::uint64_t fallback, std::uint64_t columns,
                                     std::uint64_t glyph_count, std::uint64_t visible_rows);

}  // namespace quillmere::app
