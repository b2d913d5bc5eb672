#pragma once
// Cell geometry shared by strokes, shapes, fills and the magic wand: the
// cells of a line, a rectangle or an ellipse spanned by two corners (in any
// order), and the regions of cells that match a start cell. Pure functions.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "quillmere_core/grid.hpp"
#include "quillmere_core/region.hpp"

namespace quillmere::core {

// Which parts of a cell a region function compares.
using MatchChannels = std::uint32_t;
inline constexpr MatchChannels match_glyph = 1U << 0;
inline constexpr MatchChannels match_glyph_colour = 1U << 8;
inline constexpr MatchChannels match_background = 1U << 16;

constexpr MatchChannels match_channels(bool glyph, bool glyph_colour, bool background) {
    return (glyph ? match_glyph : 0U) | (glyph_colour ? match_glyph_colour : 0U) |
           (background ? match_background : 0U);
}

bool cells_match(const Cell& candidate, const Cell& reference, MatchChannels channels);

// Inclusive on all four sides.
struct CellBounds {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

// The full signed 32-bit range.
CellBounds unlimited_bounds();

// One entry per row of a box from the top: the least and greatest column.
using RowSpans = std::vector<std::optional<std::pair<std::int32_t, std::int32_t>>>;

std::vector<CellPos> line_cells(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x,
                                std::int32_t to_y);
std::vector<CellPos> rectangle_outline_cells(CellPos a, CellPos b);
// Row by row from the top; empty when nothing lies inside the bounds.
std::vector<CellPos> rectangle_cells(CellPos a, CellPos b, CellBounds bounds);
std::vector<CellPos> thick_rectangle_cells(CellPos a, CellPos b, std::int32_t tx, std::int32_t ty);
// The raw outline of the inscribed ellipse, in plotting order.
std::vector<CellPos> ellipse_plot_cells(CellPos a, CellPos b);
// The one-cell outline, symmetric in both axes, by column then row.
std::vector<CellPos> ellipse_cells(CellPos a, CellPos b);
RowSpans ellipse_row_spans(CellPos a, CellPos b);
std::vector<CellPos> thick_ellipse_cells(CellPos a, CellPos b, std::int32_t tx, std::int32_t ty);

// The cells 4-connected to the start that match it; none outside the grid.
std::optional<Region> flood_region(const Grid& grid, std::int32_t x, std::int32_t y, MatchChannels channels);
std::vector<CellPos> matching_cells(const Grid& grid, const Cell& reference, MatchChannels channels);
std::optional<Region> matching_region(const Grid& grid, const Cell& reference, MatchChannels channels);

}  // namespace quillmere::core
