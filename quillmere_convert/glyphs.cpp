/*
 * Turns a font's byte bitmaps into one packed bit array and the figures that ranking reads for
 * each glyph: its ink, the density of its four quadrants and the sums made from those densities.
 * build_glyph_atlas packs and counts in one pass, then hands the densities and quadrant areas to
 * quadrant_terms in a second. All vectors of the atlas are filled in font order, so one index
 * finds the same glyph in each of them. bitmap_order works on the finished words.
 */
#include "quillmere_convert/glyphs.hpp"

#include <algorithm>

#include "quillmere_core/font.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

constexpr std::array<std::uint32_t, 15> kBlockElements{
    0x2588, 0x2580, 0x2584, 0x258C, 0x2590, 0x2596, 0x2597, 0x2598,
    0x2599, 0x259A, 0x259B, 0x259C, 0x259D, 0x259E, 0x259F,
};

// A cell one pixel wide or high has quadrants without pixels. They count as 0, since 0 / 0 would
// put a NaN into the terms.
float density(std::uint32_t count, std::uint64_t area) {
    return area == 0 ? 0.0f : static_cast<float>(count) / static_cast<float>(area);
}

}  // namespace

QuadrantTerms quadrant_terms(const std::array<float, 4>& densities, const std::array<std::uint32_t, 4>& counts) {
    QuadrantTerms t;
    for (std::size_t q = 0; q < 4; ++q) {
        const auto nq = static_cast<float>(counts[q]);
        const float d = densities[q];
        // The shares of a quadrant keep a + 2b + c = n: 32 pixels at density 0.25 add 2, 6 and 18.
        t.a += nq * (d * d);
        t.b += nq * (d * (1.0f - d));
        t.c += nq * ((1.0f - d) * (1.0f - d));
    }
    for (std::size_t q = 0; q < 4; ++q) {
        // Starting at q + 1 takes each pair once. The counts become floats before they are
        // multiplied, so the product cannot wrap in 32 bits.
        for (std::size_t r = q + 1; r < 4; ++r) {
            const float diff = densities[q] - densities[r];
            t.p += (static_cast<float>(counts[q]) * static_cast<float>(counts[r])) * (diff * diff);
        }
    }
    return t;
}

bool is_block_element(std::uint32_t code_point) {
    return std::find(kBlockElements.begin(), kBlockElements.end(), code_point) != kBlockElements.end();
}

GlyphAtlas build_glyph_atlas(const core::Font& font, bool square) {
    const std::uint32_t w = font.cell_width;
    const std::uint32_t h = font.cell_height;
    GlyphAtlas atlas;
    atlas.width = square ? std::max(w, h) : w;
    atlas.height = square ? std::max(w, h) : h;
    const std::uint32_t W = atlas.width;
    const std::uint32_t H = atlas.height;
    const std::uint64_t area = static_cast<std::uint64_t>(W) * H;
    // Rounded up to whole words: 10 by 20 pixels take 4 words, whose last 56 bits stay zero.
    atlas.words_per_glyph = (area + 63) / 64;
    // An odd spare pixel goes to the right or the bottom: a 9-pixel glyph in a 16-pixel cell has 3
    // columns before it and 4 after.
    const std::uint32_t x0 = (W - w) / 2;
    const std::uint32_t y0 = (H - h) / 2;
    const std::uint32_t w2 = W / 2;
    const std::uint32_t h2 = H / 2;
    const std::array<std::uint64_t, 4> quadrant_area{
        std::uint64_t{w2} * h2,
        std::uint64_t{W - w2} * h2,
        std::uint64_t{w2} * (H - h2),
        std::uint64_t{W - w2} * (H - h2),
    };

    const std::size_t count = font.glyphs.size();
    atlas.bits.assign(count * atlas.words_per_glyph, 0);
    atlas.entries.reserve(count);
    atlas.quadrants.reserve(count);
    atlas.block.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const core::Glyph& glyph = font.glyphs[i];
        const std::vector<std::uint8_t>& bitmap = *glyph.bitmap;
        if (bitmap.size() != static_cast<std::size_t>(w) * h) text::fail();  // a font invariant
        std::uint64_t* words = atlas.bits.data() + i * atlas.words_per_glyph;
        std::array<std::uint32_t, 4> counters{};
        for (std::uint32_t y = y0; y < y0 + h; ++y) {
            for (std::uint32_t x = x0; x < x0 + w; ++x) {
                if (bitmap[static_cast<std::size_t>(y - y0) * w + (x - x0)] != 1) continue;
                // Pixels are numbered row by row over the whole cell, margins included: x 3, y 9
                // at width 8 is bit 75, which is bit 11 of word 1.
                const std::uint64_t bit = static_cast<std::uint64_t>(y) * W + x;
                words[bit / 64] |= std::uint64_t{1} << (bit % 64);
                // The index is 2 for the lower half plus 1 for the right half, the order of
                // quadrant_area. With an odd side the middle line belongs to the right or lower
                // quadrant.
                counters[2 * (y >= h2 ? 1 : 0) + (x >= w2 ? 1 : 0)] += 1;
            }
        }
        std::uint32_t ink = 0;
        // This adds byte values while the bits mark bytes equal to 1, so ink is the number of set
        // bits as long as the bitmap holds just 0 and 1.
        for (std::uint8_t byte : bitmap) ink += byte;
        atlas.quadrants.push_back({density(counters[0], quadrant_area[0]), density(counters[1], quadrant_area[1]),
                                   density(counters[2], quadrant_area[2]), density(counters[3], quadrant_area[3])});
        const std::uint32_t code_point = glyph.character ? *glyph.character : no_code_point;
        atlas.block.push_back(glyph.character && is_block_element(code_point) ? 1 : 0);
        atlas.entries.push_back({code_point, glyph.id, ink});
    }
    // A cell's quadrants count the pixels of these areas.
    for (std::size_t q = 0; q < 4; ++q) atlas.term_counts[q] = static_cast<std::uint32_t>(quadrant_area[q]);
    atlas.terms.reserve(count);
    for (const auto& densities : atlas.quadrants) atlas.terms.push_back(quadrant_terms(densities, atlas.term_counts));
    return atlas;
}

std::strong_ordering bitmap_order(const GlyphAtlas& atlas, std::size_t i, std::size_t j) {
    const auto a = glyph_bits(atlas, i);
    const auto b = glyph_bits(atlas, j);
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] != b[k]) return a[k] <=> b[k];
    }
    // The index decides between equal bitmaps, so two different glyphs never compare equal and a
    // sort has one possible outcome.
    return i <=> j;
}

}  // namespace quillmere::convert
