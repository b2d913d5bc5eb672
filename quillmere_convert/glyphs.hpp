#pragma once
// The font's glyphs as the conversion sees them: packed 64-pixel bitmap
// words in a cell of fixed size, ink, quadrant densities and the
// block-element flag. A glyph's position here is its atlas index.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quillmere_convert/settings.hpp"

namespace quillmere::core {
struct Font;
}

namespace quillmere::convert {

inline constexpr std::uint32_t no_code_point = 0xFFFF'FFFFu;

struct AtlasEntry {
    std::uint32_t code_point = no_code_point;
    GlyphId glyph = 0;
    std::uint32_t ink = 0;  // sum of the glyph's bitmap bytes
};

// The parts of a glyph's fit that depend on the glyph alone, for a cell of
// quadrant pixel counts n: sums over the quadrants of n d^2, n d (1 - d) and
// n (1 - d)^2, and over pairs of quadrants of n_q n_r (d_q - d_r)^2.
struct QuadrantTerms {
    float a = 0;
    float b = 0;
    float c = 0;
    float p = 0;
};

QuadrantTerms quadrant_terms(const std::array<float, 4>& densities, const std::array<std::uint32_t, 4>& counts);

struct GlyphAtlas {
    std::vector<AtlasEntry> entries;  // font order
    std::vector<std::uint64_t> bits;  // words_per_glyph words per glyph
    // Ink density of top-left, top-right, bottom-left, bottom-right.
    std::vector<std::array<float, 4>> quadrants;
    std::vector<std::uint8_t> block;  // 1 for the fifteen block elements
    // Each glyph's quadrant terms for a cell of the atlas's size, worked out
    // once rather than for every cell, with the counts they were made for.
    std::vector<QuadrantTerms> terms;
    std::array<std::uint32_t, 4> term_counts{};
    std::uint64_t words_per_glyph = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// With square cells both sides are the larger one and the glyph is centred.
GlyphAtlas build_glyph_atlas(const core::Font& font, bool square);

// Inline: the ranking reads a glyph's words for every candidate of every cell.
inline std::span<const std::uint64_t> glyph_bits(const GlyphAtlas& atlas, std::size_t index) {
    return std::span<const std::uint64_t>(atlas.bits).subspan(index * atlas.words_per_glyph, atlas.words_per_glyph);
}

// Bitmap words compared from word 0 as unsigned numbers, then atlas index:
// glyphs of one shape are adjacent, lowest index first.
std::strong_ordering bitmap_order(const GlyphAtlas& atlas, std::size_t i, std::size_t j);

// One of "█▀▄▌▐▖▗▘▙▚▛▜▝▞▟".
bool is_block_element(std::uint32_t code_point);

}  // namespace quillmere::convert
