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

struct GlyphAtlas {
    std::vector<AtlasEntry> entries;  // font order
    std::vector<std::uint64_t> bits;  // words_per_glyph words per glyph
    // Ink density of top-left, top-right, bottom-left, bottom-right.
    std::vector<std::array<float, 4>> quadrants;
    std::vector<std::uint8_t> block;  // 1 for the fifteen block elements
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
