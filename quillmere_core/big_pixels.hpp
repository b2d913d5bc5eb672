#pragma once
// Big pixels: a text drawn in large letters made of the drawing's own font,
// every lit glyph pixel standing as one ink character. Cells are rarely
// square, so one output cell covers a short run of glyph pixels along the
// cell's long side and the letters keep their proportions on screen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/font.hpp"

namespace quillmere::core {

// How many glyph pixels one output cell covers; one side is always 1.
struct PixelBlock {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    friend constexpr bool operator==(const PixelBlock&, const PixelBlock&) = default;
};

// The block for a cell of the given size in pixels (the font's cell, or its
// larger side twice for square cells): the long side over the short one,
// rounded half up.
PixelBlock big_pixel_block(std::uint32_t cell_width, std::uint32_t cell_height);

// The output rows of the text, each holding only the ink character (as
// UTF-8) and spaces. Every line of the text gives as many rows as a letter
// is tall, characters the font lacks are skipped, and an empty text gives
// no rows.
std::vector<std::string> big_pixels(const Font& font, std::uint32_t cell_width, std::uint32_t cell_height,
                                    std::string_view text, char32_t ink);

}  // namespace quillmere::core
