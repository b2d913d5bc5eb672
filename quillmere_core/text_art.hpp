#pragma once
// Character art from plain text: rows of characters with line breaks, tabs,
// terminal colour sequences, a byte-order mark or odd white space, laid out
// as a grid of cells in a font and trimmed to the characters the font has.
// The clipboard's text paste and big text turn the result into a floating
// paste.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core {

inline constexpr std::uint32_t max_text_art_side = 1024;

// The text cut after its first count characters (names and ramps are limited
// in characters, not bytes).
std::string first_characters(std::string text, std::size_t count);

// Unicode scalar values read from UTF-8 bytes; a malformed sequence reads as
// U+FFFD, so that no input stops the reading.
class CharacterReader {
public:
    explicit CharacterReader(std::string_view text) : text_(text) {}

    bool at_end() const { return at_ >= text_.size(); }
    // The next character without taking it; none at the end.
    std::optional<char32_t> peek() const;
    // Takes the next character; none at the end.
    std::optional<char32_t> next();

private:
    std::optional<char32_t> decode(std::size_t& length) const;

    std::string_view text_;
    std::size_t at_ = 0;
};

struct TextArt {
    std::vector<Cell> cells;  // row-major, width x height
    std::uint64_t missing = 0;  // visible characters the font lacks
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool truncated = false;  // the glyph cells spanned more than 1024 columns or rows
    std::uint32_t left = 0;  // column and row of the text where the grid begins, at most 1024
    std::uint32_t top = 0;
    friend bool operator==(const TextArt&, const TextArt&) = default;
};

// Lays the text out in the font: each character it has becomes a glyph cell
// of that colour without background.
TextArt text_to_cells(std::string_view text, const Font& font, ColorId glyph_colour);

// With the reader just past ESC and '[': skips the parameter and
// intermediate characters and the final one of a terminal control sequence.
void skip_control_sequence(CharacterReader& reader);

}  // namespace quillmere::core
