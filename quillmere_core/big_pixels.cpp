/*
 * Samples glyph bitmaps in blocks and writes one output character per block. The block size comes
 * from the cell's proportions; the text is cut into lines, and each line is decoded once into a
 * list of glyph pointers that its output rows share. Output grows row by row, within a row glyph
 * by glyph, and within a glyph block by block.
 */
#include "quillmere_core/big_pixels.hpp"

#include <algorithm>
#include <climits>

#include "quillmere_text/language.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::core {
namespace {

// The lines of the text: cut at each line feed, a carriage return just
// before it going with it; the empty rest after a final line feed is no line.
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A carriage return with no line feed behind it stays: "a\r\nb\r" gives "a" and "b\r".
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<const Glyph*> line_glyphs(const Font& font, std::string_view line) {
    std::vector<const Glyph*> glyphs;
    for (std::size_t at = 0; at < line.size();) {
        const std::optional<char32_t> decoded = text::decode_utf8_at(line, at);
        if (!decoded) {
            ++at;  // broken bytes name no character
            continue;
        }
        const std::optional<GlyphId> id = glyph_of_character(font, *decoded);
        if (!id) continue;
        if (const Glyph* glyph = find_glyph(font, *id)) glyphs.push_back(glyph);
    }
    return glyphs;
}

bool block_has_ink(const Font& font, const Bitmap& bitmap, PixelBlock block, std::uint64_t column,
                   std::uint64_t row) {
    const std::uint64_t x0 = column * block.width;
    const std::uint64_t y0 = row * block.height;
    // The last block may hang over the cell's edge: with a cell 8 wide and blocks of 3, column 2
    // covers just pixels 6 and 7.
    const std::uint64_t x1 = std::min<std::uint64_t>(x0 + block.width, font.cell_width);
    const std::uint64_t y1 = std::min<std::uint64_t>(y0 + block.height, font.cell_height);
    for (std::uint64_t y = y0; y < y1; ++y) {
        for (std::uint64_t x = x0; x < x1; ++x) {
            const std::uint64_t at = y * font.cell_width + x;
            // A bitmap shorter than the cell reads as unlit past its end.
            if (at < bitmap.size() && bitmap[at] != 0) return true;
        }
    }
    return false;
}

}  // namespace

PixelBlock big_pixel_block(std::uint32_t cell_width, std::uint32_t cell_height) {
    // A zero side counts as 1, which keeps the divisions below defined.
    const std::uint64_t w = std::max<std::uint32_t>(cell_width, 1);
    const std::uint64_t h = std::max<std::uint32_t>(cell_height, 1);
    // At most 2^32 - 1 either way, so each quotient fits 32 bits.
    if (w > h) return {static_cast<std::uint32_t>(std::max<std::uint64_t>((2 * w + h) / (2 * h), 1)), 1};
    // An 8 x 12 cell gives (8 + 24) / 16 = 2, the ratio 1.5 rounded up, so a block is 1 wide and 2
    // high.
    return {1, static_cast<std::uint32_t>(std::max<std::uint64_t>((w + 2 * h) / (2 * w), 1))};
}

std::vector<std::string> big_pixels(const Font& font, std::uint32_t cell_width, std::uint32_t cell_height,
                                    std::string_view text, char32_t ink) {
    const PixelBlock block = big_pixel_block(cell_width, cell_height);
    // Rounded up so that a partial block at the edge still gets its column; 64 bits keep the sum
    // from wrapping.
    const std::uint64_t columns = (std::uint64_t{font.cell_width} + block.width - 1) / block.width;
    const std::uint64_t rows = (std::uint64_t{font.cell_height} + block.height - 1) / block.height;
    std::string ink_text;
    text::append_utf8(ink_text, ink);

    std::vector<std::string> out;
    for (std::string_view line : text_lines(text)) {
        const std::vector<const Glyph*> glyphs = line_glyphs(font, line);
        for (std::uint64_t r = 0; r < rows; ++r) {
            // Added before the glyphs are looked at, so a line without glyphs still gives its
            // rows, each empty. The reference holds until the next row is added.
            std::string& row = out.emplace_back();
            for (const Glyph* glyph : glyphs) {
                const Bitmap& bitmap = *glyph->bitmap;
                for (std::uint64_t c = 0; c < columns; ++c) {
                    if (block_has_ink(font, bitmap, block, c, r)) {
                        row += ink_text;
                    } else {
                        row += ' ';
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace quillmere::core
