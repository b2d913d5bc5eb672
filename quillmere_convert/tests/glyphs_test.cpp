/*
 * Checks how font bitmaps become packed glyph atlases, and how a palette becomes the lightness
 * levels, nearest-colour lists and dither offsets used with it. The atlas tests build tiny fonts
 * with make_font and read pixels back out of the packed words through bit_at. The colour tests
 * compare mostly with values worked out by hand, while the test of several queries at once
 * compares with a plain full sort. A rule that recurs is that equals are settled by the lower
 * index, which gives each expected list a single right order. Each test builds its own data, so
 * they can run in any order.
 */
#include "quillmere_convert/glyphs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "quillmere_convert/colours.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using testing_support::make_font;

// Pixels are packed row by row, lowest bit first, into 64-bit words with no padding between rows.
// In an 8 x 16 cell, pixel (7, 15) is bit 15 * 8 + 7 = 127, which is bit 63 of word 1. The row
// stride is the atlas width, which for square cells is the side and not the width of the font.
bool bit_at(const GlyphAtlas& atlas, std::size_t glyph, std::uint32_t x, std::uint32_t y) {
    const std::uint64_t bit = static_cast<std::uint64_t>(y) * atlas.width + x;
    return ((glyph_bits(atlas, glyph)[bit / 64] >> (bit % 64)) & 1) != 0;
}

// Inking two opposite corners is enough to pin both where a glyph starts in its cell and that it
// keeps its full size.
std::vector<std::uint8_t> corner_glyph(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(w) * h, 0);
    bitmap[0] = 1;                 // top-left
    bitmap[bitmap.size() - 1] = 1;  // bottom-right
    return bitmap;
}

TEST(GlyphAtlasTest, SquareCellsCentreTheGlyph) {
    struct Case {
        std::uint32_t w, h;
        std::uint32_t side, x0, y0;
        std::uint64_t words;
    };
    // The side is the larger dimension and the margin is halved rounding down. For 8 x 16 the side
    // is 16, x0 is (16 - 8) / 2 = 4, and 256 bits fill 4 words. For 5 x 2 the margin of 3 rows
    // puts 1 above and 2 below, and 25 bits still take a whole word.
    const Case cases[] = {
        {8, 16, 16, 4, 0, 4},
        {3, 5, 5, 1, 0, 1},
        {5, 2, 5, 0, 1, 1},  // an odd margin leaves the extra row at the bottom
        {64, 1, 64, 0, 31, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const GlyphAtlas atlas = build_glyph_atlas(*make_font(c.w, c.h, {{U'x', corner_glyph(c.w, c.h)}}), true);
        EXPECT_EQ(atlas.width, c.side);
        EXPECT_EQ(atlas.height, c.side);
        EXPECT_EQ(atlas.words_per_glyph, c.words);
        // The font has a single glyph, so the whole bit array is one glyph's words. This has to
        // stop the test on a mismatch, because the reads below index into those words.
        ASSERT_EQ(atlas.bits.size(), c.words);
        EXPECT_TRUE(bit_at(atlas, 0, c.x0, c.y0));
        EXPECT_TRUE(bit_at(atlas, 0, c.x0 + c.w - 1, c.y0 + c.h - 1));
        std::uint64_t set = 0;
        // With both corners already found set, a total of exactly 2 proves that no other bit is
        // set.
        for (std::uint64_t word : atlas.bits) set += static_cast<std::uint64_t>(__builtin_popcountll(word));
        EXPECT_EQ(set, 2u) << "margins and the tail of the last word stay 0";
    }
    const GlyphAtlas native = build_glyph_atlas(*make_font(8, 16, {{U'x', corner_glyph(8, 16)}}), false);
    EXPECT_EQ(native.width, 8u);
    EXPECT_EQ(native.height, 16u);
    EXPECT_EQ(native.words_per_glyph, 2u);
    EXPECT_TRUE(bit_at(native, 0, 0, 0));
    EXPECT_TRUE(bit_at(native, 0, 7, 15));
}

TEST(GlyphAtlasTest, InkQuadrantsAndBlocks) {
    const std::vector<std::uint8_t> blank(16, 0);
    std::vector<std::uint8_t> top(16, 0);
    for (int i = 0; i < 8; ++i) top[static_cast<std::size_t>(i)] = 1;
    std::vector<std::uint8_t> odd(16, 0);
    odd[0] = 2;  // not ink, but counts 2
    odd[5] = 1;  // (1, 1): top-left quadrant
    odd[15] = 1;
    const GlyphAtlas atlas = build_glyph_atlas(
        *make_font(4, 4, {{U' ', blank}, {U'▀', top}, {U'A', top}, {std::nullopt, top}, {U'q', odd}}), false);
    // Entries follow the order in which the glyphs were inserted; the checks below index them, so
    // a wrong count must end the test here.
    ASSERT_EQ(atlas.entries.size(), 5u);
    EXPECT_EQ(atlas.entries[0].ink, 0u);
    EXPECT_EQ(atlas.bits[0], 0u);
    EXPECT_EQ(atlas.quadrants[0], (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(atlas.entries[1].code_point, 0x2580u);
    // The fixture numbers glyph ids from 1 while atlas entries count from 0, so entry 1 carries id
    // 2.
    EXPECT_EQ(atlas.entries[1].glyph, 2u);
    EXPECT_EQ(atlas.entries[1].ink, 8u);
    // The quadrants run top-left, top-right, bottom-left, bottom-right, each holding the inked
    // share of its area from 0 to 1.
    EXPECT_EQ(atlas.quadrants[1], (std::array<float, 4>{1, 1, 0, 0}));
    // The block flag goes by the character, not the shape: 'A' and the glyph without a character
    // have the same bitmap as the half block but stay 0.
    EXPECT_EQ(atlas.block, (std::vector<std::uint8_t>{0, 1, 0, 0, 0}));
    EXPECT_EQ(atlas.entries[3].code_point, no_code_point);
    // Ink sums the raw bitmap values, here 2 + 1 + 1 = 4, whereas the bits and quadrants take only
    // the value 1 as ink. That is why pixel (0, 0) reads as unset below and the top-left quadrant
    // is 1 of 4 pixels, 0.25.
    EXPECT_EQ(atlas.entries[4].ink, 4u);
    EXPECT_FALSE(bit_at(atlas, 4, 0, 0));
    EXPECT_TRUE(bit_at(atlas, 4, 1, 1));
    EXPECT_EQ(atlas.quadrants[4], (std::array<float, 4>{0.25f, 0, 0, 0.25f}));

    for (char32_t c : std::u32string_view(U"█▀▄▌▐▖▗▘▙▚▛▜▝▞▟")) EXPECT_TRUE(is_block_element(c));
    EXPECT_FALSE(is_block_element(0x2581));  // the lower eighth is not among them
    EXPECT_FALSE(is_block_element(no_code_point));
}

TEST(GlyphAtlasTest, QuadrantsSplitOddCellsToTheRightAndBottom) {
    // One pixel wide: the left quadrants have no area.
    const GlyphAtlas thin = build_glyph_atlas(*make_font(1, 3, {{U'|', {1, 1, 1}}}), false);
    // The split is at width / 2 = 0, so the left quadrants are empty and must give 0 instead of a
    // division by zero.
    EXPECT_EQ(thin.quadrants[0], (std::array<float, 4>{0, 1, 0, 1}));
    // 3 x 3 with everything inked except the middle column: bottom-right is
    // 2 x 2 with 2 inked pixels.
    const GlyphAtlas odd = build_glyph_atlas(*make_font(3, 3, {{U'#', {1, 0, 1, 1, 0, 1, 1, 0, 1}}}), false);
    // The split falls after column 0 and row 0. Top-right is then 2 x 1 with one inked pixel, 0.5,
    // and both left quadrants are fully inked.
    EXPECT_EQ(odd.quadrants[0], (std::array<float, 4>{1, 0.5f, 1, 0.5f}));
}

TEST(GlyphAtlasTest, BitmapOrderGroupsEqualShapes) {
    std::vector<std::uint8_t> a(4, 0), b(4, 0);
    a[0] = 1;  // bit 0
    b[1] = 1;  // bit 1: larger word
    const GlyphAtlas atlas =
        build_glyph_atlas(*make_font(2, 2, {{U'b', b}, {U'a', a}, {U'c', b}, {U'd', a}}), false);
    // Glyphs 1 and 3 hold the word 1, glyphs 0 and 2 the word 2, so the smaller word comes first
    // whatever the index.
    EXPECT_EQ(bitmap_order(atlas, 1, 0), std::strong_ordering::less);
    EXPECT_EQ(bitmap_order(atlas, 0, 2), std::strong_ordering::less) << "equal shapes by index";
    EXPECT_EQ(bitmap_order(atlas, 2, 0), std::strong_ordering::greater);
    EXPECT_EQ(bitmap_order(atlas, 3, 3), std::strong_ordering::equal);
    std::vector<std::size_t> order{0, 1, 2, 3};
    // std::sort does not keep equal elements in place; the result is fixed only because the order
    // falls back to the index and calls no two different glyphs equal.
    std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return bitmap_order(atlas, i, j) < 0; });
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 0, 2}));
}

TEST(PaletteTableTest, PointsLevelsDarkestAndFingerprint) {
    const PaletteTable empty = build_palette_table({});
    EXPECT_TRUE(empty.points.empty());
    EXPECT_TRUE(empty.levels.empty());
    EXPECT_FALSE(empty.darkest.has_value());
    // An empty palette still goes through one xor and one multiplication, which wraps at 64 bits.
    // The literal below is the same product written out, so a change to the hashing shows up as a
    // changed constant.
    EXPECT_EQ(empty.fingerprint, (0xcbf29ce484222325ull ^ 0) * 0x100000001b3ull);
    EXPECT_EQ(empty.fingerprint, 0xaf63bd4c8601b7dfull);
    EXPECT_EQ(build_palette_table({{1, 2, 3}}).fingerprint, 0xbe7a597751656fdeull);

    const PaletteTable two = build_palette_table({{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {128, 128, 128}});
    EXPECT_EQ(two.points[1].L, 0.0f);
    EXPECT_EQ(two.darkest, std::optional<std::uint16_t>(1));
    // Four colours give three levels: the repeated white is merged and the levels are sorted
    // upwards, while the points keep palette order and repeats.
    ASSERT_EQ(two.levels.size(), 3u);
    EXPECT_EQ(two.levels[0], 0.0f);
    EXPECT_LT(two.levels[1], two.levels[2]);
    EXPECT_EQ(two.levels[2], two.points[0].L);

    // Equal lightness: one level, the first index is the darkest.
    const PaletteTable equal = build_palette_table({{90, 90, 90}, {90, 90, 90}});
    EXPECT_EQ(equal.levels.size(), 1u);
    EXPECT_EQ(equal.darkest, std::optional<std::uint16_t>(0));
    EXPECT_EQ(equal.colours.size(), 2u);
}

TEST(PaletteTableTest, TotalOrderKeysFollowIeee) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Plain float comparison calls -0 and 0 equal and leaves NaN unordered; the keys must separate
    // them all, with the sign bit putting -nan lowest. Checking neighbours is enough because the
    // keys compare transitively.
    const float ordered[] = {-nan, -inf, -1.0f, -0.0f, 0.0f, 1e-45f, 1.0f, inf, nan};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_LT(total_order_key(ordered[i]), total_order_key(ordered[i + 1])) << i;
    }
}

TEST(NearestColoursTest, TiesKeepTheLowerIndex) {
    // All four points lie 0.1 from the centre used as the query, so only the index decides.
    // Leaving out index 0 moves the answer on to 1 and 2, and asking for 9 gives just the 4 there
    // are.
    const std::vector<Oklab> square{{0.5f, 0.1f, 0}, {0.5f, -0.1f, 0}, {0.5f, 0, 0.1f}, {0.5f, 0, -0.1f}};
    EXPECT_EQ(nearest_colours(square, {0.5f, 0, 0}, 2, std::nullopt), (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(nearest_colours(square, {0.5f, 0, 0}, 2, 0), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(nearest_colours(square, {0.5f, 0, 0}, 9, std::nullopt), (std::vector<std::uint16_t>{0, 1, 2, 3}));
    EXPECT_TRUE(nearest_colours(square, {0.5f, 0, 0}, 0, std::nullopt).empty());

    const std::vector<Oklab> line{{0.9f, 0, 0}, {0.1f, 0, 0}, {0.5f, 0, 0}, {0.45f, 0, 0}, {0.1f, 0, 0}};
    // Distances from 0.4 are 0.5, 0.3, 0.1, 0.05 and 0.3, so 3 and 2 lead and the tie between 1
    // and 4 goes to 1.
    EXPECT_EQ(nearest_colours(line, {0.4f, 0, 0}, 3, std::nullopt), (std::vector<std::uint16_t>{3, 2, 1}));
    EXPECT_EQ(nearest_colours(line, {0.0f, 0, 0}, 2, std::nullopt), (std::vector<std::uint16_t>{1, 4}));
}

// Palettes across the sizes the search walks differently (the first
// sixteen, whole groups of eight, a tail), with repeated colours and equal
// distances, several queries at once.
TEST(NearestColoursTest, SeveralQueriesAtOnceAreEachTheNearestThenTheLowerIndex) {
    // The reference answer sorts pairs of distance key and index, so equal distances fall into
    // index order without a separate rule.
    auto by_definition = [](const std::vector<Oklab>& points, const Oklab& q, std::size_t k) {
        std::vector<std::pair<std::uint32_t, std::uint16_t>> all;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float dl = q.L - points[i].L, da = q.a - points[i].a, db = q.b - points[i].b;
            all.emplace_back(total_order_key((dl * dl + da * da) + db * db), static_cast<std::uint16_t>(i));
        }
        std::sort(all.begin(), all.end());
        std::vector<std::uint16_t> nearest;
        for (std::size_t i = 0; i < std::min(k, all.size()); ++i) nearest.push_back(all[i].second);
        return nearest;
    };
    std::uint32_t seed = 7;
    auto level = [&] {  // a few values, so that colours and distances repeat
        seed = seed * 1'103'515'245u + 12'345u;
        // The five values are quarter steps from -0.5 to 0.5, so squared distances are exact in
        // float and ties are real ones, not rounding. Three coordinates allow at most 125 colours,
        // so the palette of 300 must contain repeats.
        return static_cast<float>((seed >> 16) % 5) * 0.25f - 0.5f;
    };
    for (std::size_t size : {0u, 1u, 3u, 15u, 16u, 17u, 23u, 24u, 31u, 40u, 300u}) {
        std::vector<Oklab> points(size);
        for (Oklab& p : points) p = {level() + 0.5f, level(), level()};
        const std::array<Oklab, 4> at{Oklab{0.5f, 0, 0}, Oklab{0.25f, 0.25f, -0.25f}, Oklab{1, 0.5f, 0.5f},
                                      Oklab{0, -0.5f, 0.25f}};
        // No count may exceed max_nearest_many, since each query writes into a row of that size.
        const std::array<std::size_t, 4> ks{4, 2, max_nearest_many, 0};
        std::array<std::array<std::uint16_t, max_nearest_many>, 4> into{};
        std::array<NearestQuery, 4> queries;
        // The count of found colours starts at 99, so the search itself has to write 0 for the
        // query that asks for none and for the empty palette.
        for (std::size_t q = 0; q < 4; ++q) queries[q] = {at[q], into[q].data(), ks[q], 99};
        nearest_colours_many(points, queries);
        for (std::size_t q = 0; q < 4; ++q) {
            const std::vector<std::uint16_t> got(into[q].begin(), into[q].begin() + static_cast<std::ptrdiff_t>(queries[q].found));
            EXPECT_EQ(got, by_definition(points, at[q], ks[q])) << size << " colours, query " << q;
            EXPECT_EQ(nearest_colours(points, at[q], ks[q], std::nullopt), by_definition(points, at[q], ks[q]))
                << size << " colours, query " << q;
        }
    }
}

TEST(NearestColoursTest, NearbyStartsWithTheColourItself) {
    const PaletteTable t = build_palette_table({{0, 0, 0}, {250, 250, 250}, {20, 20, 20}, {120, 120, 120}, {40, 40, 40}});
    EXPECT_EQ(nearby_colours(t, 3, 1), (std::vector<std::uint16_t>{3}));
    EXPECT_EQ(nearby_colours(t, 0, 3), (std::vector<std::uint16_t>{0, 2, 4}));
    // The greys 0, 20, 40, 120 and 250 sit at indices 0, 2, 4, 3 and 1; a request for more than
    // the palette holds returns all of them.
    EXPECT_EQ(nearby_colours(t, 0, 8), (std::vector<std::uint16_t>{0, 2, 4, 3, 1}));
    EXPECT_TRUE(nearby_colours(t, 3, 0).empty());
    // Index 5 is one past the last colour and gives an empty list rather than a read beyond the
    // palette.
    EXPECT_TRUE(nearby_colours(t, 5, 2).empty());
}

TEST(FindLevelTest, WorkedValues) {
    const std::vector<float> levels{0.2f, 0.5f};
    struct Case {
        std::vector<float> levels;
        float value;
        LevelMatch expected;
    };
    // A value beyond either end reports the nearest end level, so 0.1 gives index 0 and 0.9 gives
    // index 1. A value close enough to a level counts as on it, from above or below.
    const Case cases[] = {
        {levels, 0.50005f, AtLevel{1}},
        {levels, 0.49995f, AtLevel{1}},
        {levels, 0.2f, AtLevel{0}},
        {levels, 0.3f, BetweenLevels{0, 1}},
        {levels, 0.1f, OneSide{0}},
        {levels, 0.9f, OneSide{1}},
        {{}, 0.4f, NoLevels{}},
        {{0.7f}, 0.7f, AtLevel{0}},
        {{0.7f}, 0.2f, OneSide{0}},
        {{0.1f, 0.1001f, 0.5f}, 0.10005f, AtLevel{0}},  // the lowest level within the tolerance
    };
    for (const Case& c : cases) EXPECT_EQ(find_level(c.levels, c.value), c.expected) << c.value;
}

TEST(DitherOffsetTest, WorkedValues) {
    const std::vector<float> two{0.2f, 0.6f};
    const float gap = 0.6f - 0.2f;
    struct Case {
        std::vector<float> levels;
        float v;
        std::uint8_t dither;
        std::uint32_t column, row;
        float expected;
    };
    // The threshold is (t + 0.5) / 16 - 0.5, scaled by the gap and by dither / 100. In the clamped
    // case 0.21 - 0.1875 would drop to 0.0225, below the level 0.2, so the offset stops at 0.2 -
    // 0.21.
    const Case cases[] = {
        {two, 0.4f, 100, 0, 0, (0.03125f - 0.5f) * gap},  // t = 0: -0.1875
        {two, 0.4f, 100, 3, 1, (0.40625f - 0.5f) * gap},  // t = 6: -0.0375
        {two, 0.4f, 100, 0, 3, (0.96875f - 0.5f) * gap},  // t = 15: 0.1875
        {two, 0.4f, 100, 4, 7, (0.96875f - 0.5f) * gap},  // the matrix repeats every 4
        {two, 0.4f, 0, 0, 3, 0.0f},
        {two, 0.21f, 100, 0, 0, 0.2f - 0.21f},  // clamped at the lower level
        {{0.5f}, 0.5f, 100, 0, 0, 0.0f},         // a single level has no gap
        {{}, 0.5f, 100, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(dither_offset_value(c.levels, c.v, c.dither, c.column, c.row), c.expected)
            << c.v << " at " << c.column << "," << c.row;
    }

    // On the middle of three levels the gap is the smaller side, unclamped.
    const std::vector<float> three{0.1f, 0.5f, 0.7f};
    // Around 0.5 the gaps are 0.4 below and 0.2 above, so 0.2 counts. At dither 50 the first cell
    // gives -0.46875 * 0.5 * 0.2, about -0.047.
    const float small = 0.7f - 0.5f;
    EXPECT_FLOAT_EQ(dither_offset_value(three, 0.5f, 50, 0, 0), (0.03125f - 0.5f) * (0.5f * small));
    EXPECT_FLOAT_EQ(dither_offset_value(three, 0.5f, 50, 0, 3), (0.96875f - 0.5f) * (0.5f * small));
    // Above the top level: the gap below it, not clamped.
    EXPECT_FLOAT_EQ(dither_offset_value(three, 0.9f, 100, 0, 3), (0.96875f - 0.5f) * small);
    // Dither above 100 counts as 100.
    EXPECT_EQ(dither_offset_value(two, 0.4f, 250, 0, 0), dither_offset_value(two, 0.4f, 100, 0, 0));
}

}  // namespace
}  // namespace quillmere::convert
