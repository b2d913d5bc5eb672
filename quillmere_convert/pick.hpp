#pragma once
// The exact ranking of a cell: for every candidate glyph the two colours
// that minimise the squared OKLab error are solved in closed form, snapped to
// the nearest candidate palette colours, and the four pairs scored exactly.
// The error blends the pixel-by-pixel view (detail) with the view of the
// four quadrants' mean colours against the glyph's ink density (texture).
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "quillmere_convert/colours.hpp"
#include "quillmere_convert/glyphs.hpp"
#include "quillmere_convert/rank.hpp"

namespace quillmere::convert {

// One candidate colour of a cell.
struct ColourCandidate {
    Oklab offset;  // the palette colour minus the cell's target
    float uniform_score = 0;  // the cell painted entirely in this colour
    std::uint16_t colour = 0;
};

struct FitContext {
    const CellPixels* cell = nullptr;
    float x0 = 1;  // weight of the pixel error, 1 - f
    float x1 = 0;  // weight of the quadrant error, f
    float e = 0;   // the constant part of the error
    float n = 0;   // pixels of the cell
};

// The closed-form colours of one glyph, relative to the cell's target.
struct GlyphSystem {
    float a11 = 0;
    float a12 = 0;
    float a22 = 0;
    Oklab b1;
    Oklab b2;
    Oklab fg;
    Oklab bg;
};

struct GlyphFit {
    ScoredEntry best;
    std::optional<ScoredEntry> best_glyph;  // the best pair that still draws the glyph
};

// The cell's target: its mean made lighter by the dither offset.
Oklab cell_target(const CellPixels& cell);

// f = min(texture, 100) / 100.
FitContext fit_context(const CellPixels& cell, std::uint8_t texture);

CellSplit split_cell(const CellPixels& cell);
// Fills the cell's split on first use.
const CellSplit& cell_split(CellPixels& cell);

CellColourLists cell_colour_lists(CellPixels& cell, std::span<const Oklab> points);
// The cell's colour lists for this table: the remembered ones when they were
// made for it, the first lists made are remembered, others are made in
// `once` for one use.
const CellColourLists& colour_lists_for(CellPixels& cell, const PaletteTable& table, CellColourLists& once);

std::vector<ColourCandidate> colour_candidates(const FitContext& context, const CellColourLists& lists,
                                               const PaletteTable& table);

GlyphSystem solve_glyph(const FitContext& context, const GlyphAtlas& atlas, std::uint64_t index);

// The blended error of foreground F and background B (relative to the
// target) per pixel.
float pair_error(const FitContext& context, const GlyphSystem& system, const Oklab& fg, const Oklab& bg);

// Positions of the nearest and second nearest candidates to the point.
std::pair<std::size_t, std::size_t> two_nearest(std::span<const ColourCandidate> candidates, const Oklab& point);

ScoredEntry pair_score(const FitContext& context, const GlyphSystem& system, const GlyphAtlas& atlas,
                       std::uint64_t index, std::span<const ColourCandidate> candidates, std::span<const Rgb> colours,
                       std::size_t i, std::size_t j);

GlyphFit fit_glyph(const FitContext& context, const GlyphAtlas& atlas, std::uint64_t index,
                   std::span<const ColourCandidate> candidates, std::span<const Rgb> colours);

// fit_glyph of each index, into out[i], worked out many glyphs at a time.
void fit_glyphs(const FitContext& context, const GlyphAtlas& atlas, std::span<const std::uint64_t> indices,
                std::span<const ColourCandidate> candidates, std::span<const Rgb> colours, std::span<GlyphFit> out);

CellRanking rank_candidates(CellPixels& cell, const GlyphAtlas& atlas, std::span<const std::uint64_t> candidates,
                            std::span<const std::uint64_t> favourites, const PaletteTable& table,
                            std::uint8_t texture);

}  // namespace quillmere::convert
