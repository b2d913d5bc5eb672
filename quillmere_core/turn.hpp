#pragma once
// Flipping and turning characters: when cells are flipped or turned, each
// glyph becomes the glyph of the character that looks like it after the same
// flip or turn ("/" flipped left-right is "\", "┌" turned clockwise is "┐").
// Glyphs are turned through their characters, never by turning bitmaps.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/font.hpp"
#include "quillmere_core/region.hpp"

namespace quillmere::core {

// Defined with the box model (boxes.hpp).
enum class BoxStyle : std::uint8_t;

// The character that looks like c after the turn; c itself when no rule
// applies.
char32_t turn_character(char32_t c, Turn turn);

// The box-drawing rule alone; none when it has no answer.
std::optional<char32_t> turn_box_character(char32_t c, Turn turn);

// The font's glyph for the turned character, when the glyph has a character
// whose glyph in the character map is this very one and the font maps the
// turned character; otherwise the glyph itself.
GlyphId turned_glyph(const Font& font, GlyphId glyph, Turn turn);

// The characters a box of the style is drawn with, in list order.
std::span<const char32_t> box_style_characters(BoxStyle style);

// The characters of the style's list that the font's character map lacks, in
// list order; empty when the font can draw the style.
std::vector<char32_t> missing_box_characters(BoxStyle style, const Font& font);

}  // namespace quillmere::core
