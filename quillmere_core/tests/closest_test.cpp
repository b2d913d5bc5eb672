#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "quillmere_core/closest.hpp"

namespace quillmere::core {
namespace {

// A 3 x 3 font of the given glyphs, ids from 1 in order.
FontHandle font_of(const std::vector<std::pair<std::optional<char32_t>, Bitmap>>& glyphs) {
    FontHandle font = *new_font(3, 3);
    GlyphId id = 1;
    for (const auto& [character, bitmap] : glyphs) EXPECT_TRUE(insert_font_glyph(font, id++, character, bitmap));
    return font;
}

const Bitmap blank(9, 0);
const Bitmap bar{0, 1, 0, 0, 1, 0, 0, 1, 0};
const Bitmap dash{1, 1, 1, 0, 0, 0, 0, 0, 0};
const Bitmap corner{0, 0, 0, 0, 1, 1, 0, 1, 0};
const Bitmap full(9, 1);

TEST(ClosestGlyph, LineCharactersTakeTheFirstOfTheirGroupTheFontHas) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::optional<char32_t>, Bitmap>> glyphs;
        char32_t character;
        GlyphId expected;
    };
    const std::vector<Case> cases = {
        {"heavy corner to light", {{U'x', full}, {U'┌', corner}}, U'┏', 2},
        {"double corner when neither light nor heavy", {{U'╔', corner}, {U'╭', corner}}, U'┏', 1},
        {"plus to the cross", {{U'a', full}, {U'┼', full}}, U'+', 2},
        {"a character before itself in its group", {{U'|', bar}, {U'│', bar}}, U'|', 2},
        {"dash group", {{U'-', dash}}, U'═', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FontHandle font = font_of(c.glyphs);
        EXPECT_EQ(closest_glyph(*font, c.character, full), c.expected);
    }
}

TEST(ClosestGlyph, OtherwiseThePictureDecides) {
    // "╞" belongs to no group: straight to the picture, even with "│" there.
    const FontHandle font = font_of({{U'│', bar}, {U'-', dash}, {std::nullopt, dash}});
    EXPECT_EQ(closest_glyph(*font, U'╞', dash), 2u);
    // A group without any member in the font falls back to the picture too.
    EXPECT_EQ(closest_glyph(*font, U'┼', bar), 1u);
    EXPECT_EQ(closest_glyph(*font, std::nullopt, bar), 1u);
}

TEST(ClosestGlyph, BlankAndInkedBitmapsPickTheirCandidates) {
    // The blank bitmap compares every glyph with a character; an inked one
    // only those with ink.
    const FontHandle font = font_of({{U'#', full}, {U' ', blank}, {U'.', Bitmap{0, 0, 0, 0, 0, 0, 0, 1, 0}}});
    EXPECT_EQ(closest_glyph(*font, U'q', blank), 2u);
    EXPECT_EQ(closest_glyph(*font, U'q', Bitmap{0, 0, 0, 0, 0, 0, 1, 0, 0}), 3u);

    const FontHandle empty_only = font_of({{U' ', blank}, {std::nullopt, full}});
    EXPECT_EQ(closest_glyph(*empty_only, U'q', bar), std::nullopt);
    EXPECT_EQ(closest_glyph(*empty_only, U'q', blank), 1u);
    const FontHandle nameless = font_of({{std::nullopt, full}});
    EXPECT_EQ(closest_glyph(*nameless, U'q', blank), std::nullopt);
}

TEST(ClosestGlyph, EqualDistancesKeepTheEarlierGlyph) {
    const Bitmap left{1, 0, 0, 1, 0, 0, 1, 0, 0};
    const Bitmap right{0, 0, 1, 0, 0, 1, 0, 0, 1};
    const FontHandle font = font_of({{U'l', left}, {U'r', right}});
    EXPECT_EQ(closest_glyph(*font, U'q', bar), 1u);
    const FontHandle swapped = font_of({{U'r', right}, {U'l', left}});
    EXPECT_EQ(closest_glyph(*swapped, U'q', bar), 1u);
}

TEST(ClosestGlyph, LaterRivalsOfAnInkedBitmapNeedAFullPixel) {
    // Ink of value 2 may open the search but not compete afterwards.
    const Bitmap faint{0, 0, 0, 0, 2, 0, 0, 0, 0};
    const FontHandle font = font_of({{U'a', full}, {U'b', faint}});
    EXPECT_EQ(closest_glyph(*font, U'q', Bitmap{0, 0, 0, 0, 1, 0, 0, 0, 0}), 1u);
    const FontHandle first = font_of({{U'b', faint}, {U'a', full}});
    EXPECT_EQ(closest_glyph(*first, U'q', Bitmap{0, 0, 0, 0, 1, 0, 0, 0, 0}), 1u);
}

TEST(ClosestGlyph, NeighbourhoodSumsCountTheCentreTwice) {
    EXPECT_EQ(neighbourhood_sums(Bitmap{1}, 1, 1), (std::vector<std::uint16_t>{2}));
    EXPECT_EQ(neighbourhood_sums(Bitmap{1, 0, 0, 0}, 2, 2), (std::vector<std::uint16_t>{2, 1, 1, 1}));
    EXPECT_EQ(neighbourhood_sums(full, 3, 3), (std::vector<std::uint16_t>{5, 7, 5, 7, 10, 7, 5, 7, 5}));
    EXPECT_EQ(neighbourhood_sums(Bitmap(9, 255), 3, 3)[4], 2550);
    // A short bitmap reads as blank past its end.
    EXPECT_EQ(neighbourhood_sums(Bitmap{1}, 2, 1), (std::vector<std::uint16_t>{2, 1}));
}

}  // namespace
}  // namespace quillmere::core
