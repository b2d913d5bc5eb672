/*
 * Finds a replacement glyph in two stages. closest_glyph first looks the character up in a table
 * of line-drawing groups and tries that group's members in order; when this gives nothing, it
 * compares pictures. The picture stage turns the given bitmap and the glyphs that have a character
 * into neighbourhood sums and keeps the glyph with the smallest total difference. Because the sums
 * spread each pixel over its neighbours, strokes one pixel apart still count as partly alike. No
 * sums are cached between calls.
 */
#include "quillmere_core/closest.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace quillmere::core {
namespace {

// Line characters by the directions of their arms, best stand-in first.
// A zero ends a shorter group.
constexpr std::array<std::array<char32_t, 10>, 11> line_groups{{
    {0x2502, 0x2503, 0x2551, 0x2506, 0x2507, 0x250A, 0x250B, 0x254E, 0x254F, U'|'},  // up and down
    {0x2500, 0x2501, 0x2550, 0x2504, 0x2505, 0x2508, 0x2509, 0x254C, 0x254D, U'-'},  // left and right
    {0x250C, 0x250F, 0x2554, 0x256D},                                                // down and right
    {0x2510, 0x2513, 0x2557, 0x256E},                                                // down and left
    {0x2514, 0x2517, 0x255A, 0x2570},                                                // up and right
    {0x2518, 0x251B, 0x255D, 0x256F},                                                // up and left
    {0x251C, 0x2523, 0x2560},                                                        // up, down, right
    {0x2524, 0x252B, 0x2563},                                                        // up, down, left
    {0x252C, 0x2533, 0x2566},                                                        // left, right, down
    {0x2534, 0x253B, 0x2569},                                                        // left, right, up
    {0x253C, 0x254B, 0x256C, U'+'},                                                  // all four
}};

// The result points into the constant table, so it stays valid for the whole run. The zero test
// comes before the comparison, so character 0 finds no group instead of matching the padding.
const std::array<char32_t, 10>* line_group_of(char32_t character) {
    for (const auto& group : line_groups) {
        for (const char32_t c : group) {
            if (c == 0) break;
            if (c == character) return &group;
        }
    }
    return nullptr;
}

// The order within a group is the preference: for 0x2551 the font is asked for 0x2502 first, and
// 0x2551 itself is third in line.
std::optional<GlyphId> same_arms(const Font& font, const std::array<char32_t, 10>& group) {
    for (const char32_t c : group) {
        if (c == 0) break;
        if (const auto id = glyph_of_character(font, c)) return id;
    }
    return std::nullopt;
}

bool lit(std::span<const std::uint8_t> bitmap) {
    return std::any_of(bitmap.begin(), bitmap.end(), [](std::uint8_t b) { return b != 0; });
}

bool has_full_pixel(std::span<const std::uint8_t> bitmap) {
    return std::find(bitmap.begin(), bitmap.end(), std::uint8_t{1}) != bitmap.end();
}

// The bytes are widened to int before subtracting, so a negative difference cannot wrap. Entries
// past the shorter vector are ignored.
std::uint64_t distance(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<std::uint64_t>(std::abs(int{a[i]} - int{b[i]}));
    return sum;
}

std::optional<GlyphId> nearest_picture(const Font& font, std::span<const std::uint8_t> bitmap) {
    const auto reference = neighbourhood_sums(bitmap, font.cell_width, font.cell_height);
    const bool given_lit = lit(bitmap);
    std::optional<GlyphId> best;
    std::uint64_t best_distance = 0;
    for (const Glyph& g : font.glyphs) {
        if (!g.character) continue;
        const Bitmap& own = *g.bitmap;
        // With a lit bitmap the first best needs any ink; later rivals a full pixel.
        if (given_lit && !(best ? has_full_pixel(own) : lit(own))) continue;
        const std::uint64_t d = distance(neighbourhood_sums(own, font.cell_width, font.cell_height), reference);
        // The strict comparison makes the earlier glyph in font order win a tie.
        if (!best || d < best_distance) {
            best = g.id;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace

std::vector<std::uint16_t> neighbourhood_sums(std::span<const std::uint8_t> bitmap, std::uint32_t width,
                                              std::uint32_t height) {
    // Signed coordinates let the neighbour left of column 0 become -1, which the range test below
    // rejects.
    const std::int64_t w = width;
    const std::int64_t h = height;
    const auto at = [&](std::int64_t x, std::int64_t y) -> std::uint16_t {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        const auto i = static_cast<std::size_t>(y * w + x);
        return i < bitmap.size() ? bitmap[i] : std::uint16_t{0};
    };
    std::vector<std::uint16_t> sums(static_cast<std::size_t>(w * h), 0);
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            // Ten bytes of at most 255 stay below 2,551.
            std::uint16_t sum = at(x, y);
            // This square includes the centre again, which gives it double weight: a lone byte of
            // 1 yields 2 at its own pixel and 1 at each neighbour inside the bitmap.
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                for (std::int64_t dx = -1; dx <= 1; ++dx) sum = static_cast<std::uint16_t>(sum + at(x + dx, y + dy));
            }
            sums[static_cast<std::size_t>(y * w + x)] = sum;
        }
    }
    return sums;
}

// A missing character, one outside the groups, or a group with no member in the font all lead to
// the picture search.
std::optional<GlyphId> closest_glyph(const Font& font, std::optional<char32_t> character,
                                     std::span<const std::uint8_t> bitmap) {
    if (character) {
        if (const auto* group = line_group_of(*character)) {
            if (const auto id = same_arms(font, *group)) return id;
        }
    }
    return nearest_picture(font, bitmap);
}

}  // namespace quillmere::core
