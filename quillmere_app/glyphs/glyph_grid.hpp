#pragma once
// The glyph grid: the sheet of the drawing font's glyphs by category tab
// (Recent, the categories the font has, All) where the brush glyph is
// chosen, with a header that sums the tab up and zooms the sheet. The same
// grid runs in the right-hand column (with the fonts button) and in the glyph
// window (with a keyboard cursor and double-clicks); each keeps its own state.
//
// What the grid decides is worked out by the plain functions below; the
// drawing function only senses the pointer and paints.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

// 0..10 the glyph categories, 11 Recent, 13 All; 12 names no tab.
using GlyphTab = std::uint8_t;
inline constexpr GlyphTab recent_tab = 11;
inline constexpr GlyphTab all_tab = 13;
inline constexpr GlyphTab unset_tab = 255;

inline constexpr float grid_window_min_width = 290.0f;
inline constexpr float grid_window_min_height = 270.0f;
inline constexpr float glyph_tab_side = 22.0f;
inline constexpr float glyph_sheet_gap = 2.0f;
inline constexpr float scroll_bar_room = 8.0f;  // a 6-point bar 2 points from the content

// The zoom a grid remembers, valid for one drawing and one cell size.
struct GlyphZoomMemo {
    bool valid = false;
    std::uint64_t editor = 0;
    std::uint32_t cell_width = 0;
    std::uint32_t cell_height = 0;
    std::uint32_t zoom = 0;  // physical pixels per glyph pixel
};

struct GlyphGridState {
    GlyphZoomMemo zoom;
    GlyphGridNav list;  // the glyph list memo and its category groups
    GlyphTab tab = unset_tab;
};

// The glyph window's keyboard cursor; the per-frame update fills the queue.
struct GlyphKeyState {
    std::optional<std::uint64_t> cursor;
    std::vector<GridKey> queue;
    std::uint64_t first_row = 0;
    bool scroll_request = false;
};

// Takes the queued moves and applies them (see move_glyph_grid_selection).
GridChoice move_glyph_keys(GlyphKeyState& keys, std::uint64_t current, std::uint64_t columns, std::uint64_t count,
                           std::uint64_t rows_per_page);

struct GlyphChoice {
    enum class Kind : std::uint8_t { Nothing, NoGlyph, Glyph };
    Kind kind = Kind::Nothing;
    core::GlyphId glyph = 0;

    static GlyphChoice nothing() { return {}; }
    static GlyphChoice no_glyph() { return {Kind::NoGlyph, 0}; }
    static GlyphChoice of(core::GlyphId id) { return {Kind::Glyph, id}; }
    friend bool operator==(const GlyphChoice&, const GlyphChoice&) = default;
};

// The brush glyph becomes the choice; a glyph also moves to the front of the
// recent list, which keeps 24. Not an edit: no record, no damage.
void choose_brush_glyph(core::Session& session, GlyphChoice choice);

std::vector<GlyphTab> glyph_tab_list(const GlyphGridState& state);
std::string glyph_category_label(GlyphTab tab);

// The ids of a category's group, empty when the font has none of it.
std::span<const core::GlyphId> glyph_group(const GlyphGridState& state, GlyphTab category);
// Glyphs the tab holds, the no-glyph cell not counted.
std::uint64_t glyph_tab_count(const GlyphGridState& state, const core::Font& font, std::uint64_t recent_count,
                              GlyphTab tab);

// The stored tab while it is still valid, else the brush glyph's category
// when it has a tab, else All.
GlyphTab resolve_glyph_tab(GlyphTab stored, std::span<const GlyphTab> tabs, std::uint64_t recent_count,
                           const core::Session& session);

struct ZoomBounds {
    std::uint32_t min = 1;
    std::uint32_t max = 1;
    friend bool operator==(const ZoomBounds&, const ZoomBounds&) = default;
};
// At the least a glyph is 8 points high, at the most its longer side 64.
ZoomBounds glyph_zoom_bounds(std::uint32_t cell_width, std::uint32_t cell_height, float ppp);
// The remembered zoom when it belongs to this drawing and cell size, clamped; else the least.
std::uint32_t glyph_grid_zoom(const GlyphZoomMemo& memo, std::uint64_t editor, std::uint32_t cell_width,
                              std::uint32_t cell_height, ZoomBounds bounds);
// The longer glyph side at the zoom, plus 2 points on each side.
float glyph_cell_side(std::uint32_t zoom, std::uint32_t cell_width, std::uint32_t cell_height, float ppp);

float glyph_tab_width(float available, std::size_t tabs);

// The cells of a tab after the no-glyph cell.
struct GlyphCellList {
    bool whole_font = false;
    std::span<const core::GlyphId> ids;  // when not the whole font

    std::size_t size(const core::Font& font) const { return whole_font ? font.glyphs.size() : ids.size(); }
    // The font position of the glyph of cell i >= 1; none for a glyph the font lost.
    std::optional<std::size_t> font_index(std::size_t cell, const core::Font& font) const;
};
GlyphCellList glyph_cell_list(const GlyphGridState& state, std::span<const core::GlyphId> recent, GlyphTab tab);
// 1 + the brush glyph's first place in the list, or 0 (the no-glyph cell).
std::uint64_t glyph_current_index(const GlyphCellList& cells, const core::Font& font, const core::Session& session);
GlyphChoice glyph_choice_of_cell(const GlyphCellList& cells, const core::Font& font, std::uint64_t cell);

// The glyph a category tab shows as its symbol: the category's own sample
// character, else the first inked glyph, else the first glyph; its font index.
std::optional<std::size_t> glyph_tab_sample(GlyphTab category, std::span<const core::GlyphId> group,
                                            const core::Font& font);

std::uint64_t glyph_sheet_columns(float available_width, float side);
std::uint64_t glyph_sheet_rows_per_page(float available_height, float side);
struct RowRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    friend bool operator==(const RowRange&, const RowRange&) = default;
};
// The rows to lay out for a view from top to bottom (points into the content).
RowRange glyph_rows_in_view(float view_top, float view_bottom, float pitch, std::uint64_t rows);

// The right-hand column's grid: its fonts button raises the request.
struct GridInPanel {
    bool* fonts_request = nullptr;
};
// The glyph window's grid: keyboard moves, and whether a glyph was double-clicked.
struct GridInWindow {
    GlyphKeyState* keys = nullptr;
    bool* double_clicked = nullptr;
};
using GridPlace = std::variant<GridInPanel, GridInWindow>;

// One pass of the grid in the current ImGui region; the choice is applied
// to the session after the grid is drawn.
void show_glyph_grid(core::Session& session, std::uint64_t editor, GlyphCache& cache, const GlyphPass& pass,
                     GlyphGridState& state, GridPlace place);

}  // namespace quillmere::app
