#pragma once
// The glyph of a font that best stands in for a character the font lacks:
// another line character with arms in the same directions, else the glyph
// whose picture is nearest.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/font.hpp"

namespace quillmere::core {

// The glyph closest to the character and its bitmap (at the font's cell
// size); none when the font has no glyph with a character to offer.
std::optional<GlyphId> closest_glyph(const Font& font, std::optional<char32_t> character,
                                     std::span<const std::uint8_t> bitmap);

// Per pixel, row by row: twice its own byte plus the bytes of its eight
// neighbours inside the bitmap. Bytes past the end of a short bitmap count 0.
std::vector<std::uint16_t> neighbourhood_sums(std::span<const std::uint8_t> bitmap, std::uint32_t width,
                                              std::uint32_t height);

}  // namespace quillmere::core
