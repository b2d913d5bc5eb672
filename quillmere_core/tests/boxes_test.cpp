// The arm model of box-drawing characters and the glyphs a box stroke paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "quillmere_core/boxes.hpp"

namespace quillmere::core {
namespace {

// Ids from 1 in the order given.
FontHandle font_of(std::initializer_list<char32_t> characters) {
    FontHandle font = *new_font(1, 1);
    GlyphId id = 1;
    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion returns without a value and
    // cannot stand in a function that returns a font.
    for (char32_t c : characters) EXPECT_TRUE(insert_font_glyph(font, id++, c, Bitmap{1}));
    return font;
}

// Each arm has its own byte of the flags and is set by that byte's lowest bit, so up | down is
// 0x10001. BoxArms lists its arms in the same order: up, right, down, left.
constexpr BoxArmFlags up = 0x1, right = 0x100, down = 0x10000, left = 0x1000000;

// The four numbers are weights: 0 no arm, 1 light, 2 heavy, 3 double. 0x251D has light arms up and
// down and a heavy one to the right, giving {1, 2, 1, 0}.
TEST(BoxArms, ReadTheCharacterNames) {
    EXPECT_EQ(box_arms(0x2500), (BoxArms{0, 1, 0, 1}));
    EXPECT_EQ(box_arms(0x251D), (BoxArms{1, 2, 1, 0}));
    EXPECT_EQ(box_arms(0x2552), (BoxArms{0, 3, 1, 0}));
    EXPECT_EQ(box_arms(0x2574), (BoxArms{0, 0, 0, 1}));
    EXPECT_EQ(box_arms(0x257D), (BoxArms{1, 0, 2, 0}));
    // Dashes, arcs and diagonals have no arms in this model although they lie in the block; 0x2580
    // is the first character after it.
    for (char32_t none : {0x2504, 0x250B, 0x254C, 0x254F, 0x256D, 0x2570, 0x2571, 0x2573, 0x2580, 0x2D}) {
        EXPECT_FALSE(box_arms(none)) << static_cast<std::uint32_t>(none);
    }
}

TEST(BoxArms, TheInverseTableHoldsEachCharacterWithArmsOnce) {
    int with_arms = 0;
    for (char32_t c = box_block_first; c <= box_block_last; ++c) {
        if (std::optional<BoxArms> arms = box_arms(c)) {
            ++with_arms;
            EXPECT_EQ(box_character(*arms), c);
        }
    }
    // The block's 128 characters less 12 dashed lines, 4 arcs and 3 diagonals leave 109.
    EXPECT_EQ(with_arms, 109);
    int characters = 0;
    // Two bits per arm make 256 combinations; 0x44 unpacks to {0, 1, 0, 1}, the light horizontal.
    // An 8-bit counter can never reach 256 to end the loop, so it stops after 254 and the last
    // combination, {3, 3, 3, 3}, is added by hand below.
    for (std::uint8_t code = 0; code < 255; ++code) {
        BoxArms arms{static_cast<std::uint8_t>(code & 3), static_cast<std::uint8_t>(code >> 2 & 3),
                     static_cast<std::uint8_t>(code >> 4 & 3), static_cast<std::uint8_t>(code >> 6 & 3)};
        if (box_character(arms)) ++characters;
    }
    EXPECT_EQ(characters + (box_character(BoxArms{3, 3, 3, 3}) ? 1 : 0), 109);
    EXPECT_FALSE(box_character(BoxArms{}));
    EXPECT_FALSE(box_character(BoxArms{3, 0, 0, 0}));
    EXPECT_FALSE(box_character(BoxArms{2, 3, 2, 3}));
    // A weight above 3 must not spill into the next arm's bits: 4 | 4 << 4 is 0x44, the code of
    // the light horizontal.
    EXPECT_FALSE(box_character(BoxArms{4, 0, 4, 0}));
}

struct StrokeCase {
    const char* what;
    std::optional<char32_t> existing;
    BoxArmFlags stroke;
    BoxStyle style;
    std::vector<char32_t> font_lacks;
    char32_t expected;
};

TEST(BoxStrokeCharacter, JoinsTheNewLineToTheOldOne) {
    // Heavy up and down over 0x2500 gives {2, 1, 2, 1}, which is 0x2542; without that glyph the
    // whole shape takes the stroke's weight. Double over heavy gives {3, 2, 3, 2}, which no
    // character has, so it turns all double in the same way.
    const StrokeCase cases[] = {
        {"light vertical over light horizontal", 0x2500, up | down, BoxStyle::Single, {}, 0x253C},
        {"heavy vertical over light horizontal", 0x2500, up | down, BoxStyle::Heavy, {}, 0x2542},
        {"the mixed cross missing: all heavy", 0x2500, up | down, BoxStyle::Heavy, {0x2542}, 0x254B},
        {"double over heavy: all double", 0x2501, up | down, BoxStyle::Double, {}, 0x256C},
        {"a corner meeting a side", 0x2502, right, BoxStyle::Single, {}, 0x251C},
        {"an old arc counts as its corner", 0x256D, up, BoxStyle::Single, {}, 0x251C},
        {"rounded corner", std::nullopt, right | down, BoxStyle::Rounded, {}, 0x256D},
        {"rounded corner without the arc", std::nullopt, right | down, BoxStyle::Rounded, {0x256D}, 0x250C},
        {"rounded tee stays square", 0x2502, right, BoxStyle::Rounded, {}, 0x251C},
        {"no arms at all: a horizontal line", std::nullopt, 0, BoxStyle::Double, {}, 0x2550},
        {"only bit 0 of a byte counts", std::nullopt, 0x02020202, BoxStyle::Single, {}, 0x2500},
        {"a letter has no arms", U'A', up | down, BoxStyle::Single, {}, 0x2502},
        {"ASCII through a dash", U'-', up | down, BoxStyle::Ascii, {}, U'+'},
        {"ASCII over nothing", std::nullopt, left | right, BoxStyle::Ascii, {}, U'-'},
        {"ASCII vertical", std::nullopt, down, BoxStyle::Ascii, {}, U'|'},
        {"ASCII over a plus", U'+', left, BoxStyle::Ascii, {}, U'+'},
        {"ASCII ignores box characters", 0x2502, left, BoxStyle::Ascii, {}, U'-'},
    };
    for (const StrokeCase& c : cases) {
        FontHandle font = *new_font(1, 1);
        GlyphId id = 1;
        // The font holds box characters only, so the ASCII cases show that '+', '-' and '|' are
        // returned without having a glyph in it.
        for (char32_t ch = box_block_first; ch <= box_block_last; ++ch) {
            if (std::find(c.font_lacks.begin(), c.font_lacks.end(), ch) == c.font_lacks.end()) {
                ASSERT_TRUE(insert_font_glyph(font, id++, ch, Bitmap{1}));
            }
        }
        EXPECT_EQ(box_stroke_character(c.existing, c.stroke, *font, c.style), c.expected) << c.what;
    }
}

TEST(BoxLineGlyphs, WalksTheStrokeWithTheExistingCells) {
    // 1 "─", 2 "│", 3 "┼", 4 "A"; no double lines at all.
    FontHandle font = font_of({0x2500, 0x2502, 0x253C, U'A'});
    Grid cel = new_grid(3, 1);
    set_grid_cell(cel, 0, 0, Cell(CellGlyph{1, 0}, std::nullopt));
    set_grid_cell(cel, 1, 0, Cell(CellGlyph{4, 0}, std::nullopt));
    set_grid_cell(cel, 2, 0, Cell(CellGlyph{9, 0}, std::nullopt));  // not in the font

    // The last three positions lie outside the 3 x 1 cel. The third number is a tag that must come
    // out unchanged beside the glyph, and the output keeps this order.
    const std::vector<BoxStrokeCell> cells{{0, 0, 7}, {1, 0, 8}, {2, 0, 9}, {5, 0, 1}, {-1, 0, 2}, {0, 1, 3}};
    BoxStrokeArms arms{
        {{0, 0}, up | down}, {{1, 0}, up | down}, {{2, 0}, up | down}, {{5, 0}, down}, {{-1, 0}, up | down}};

    std::vector<BoxGlyphCell> out;
    for (auto walk = box_line_glyphs(cells, arms, &cel, *font, BoxStyle::Single); auto c = walk.next();) {
        out.push_back(*c);
    }
    const std::vector<BoxGlyphCell> expected{
        {0, 0, 7, 3u},            // joins the old line
        {1, 0, 8, 2u},            // a letter gives no arms
        {2, 0, 9, 2u},            // an unknown glyph gives no character
        // (5, 0) is left out: the font has no "╷".
        {-1, 0, 2, 2u},           // outside the cel
        {0, 1, 3, std::nullopt},  // not in the arms map
    };
    EXPECT_EQ(out, expected);

    // Without a cel nothing exists; a font without the double line leaves
    // every cell with arms out.
    out.clear();
    for (auto walk = box_line_glyphs(cells, arms, nullptr, *font, BoxStyle::Double); auto c = walk.next();) {
        out.push_back(*c);
    }
    EXPECT_EQ(out, (std::vector<BoxGlyphCell>{{0, 1, 3, std::nullopt}}));

    const BoxStrokeArms no_arms;
    auto walk = box_line_glyphs(cells, no_arms, &cel, *font, BoxStyle::Single);
    for (const BoxStrokeCell& c : cells) EXPECT_EQ(walk.next(), (BoxGlyphCell{c.x, c.y, c.tag, std::nullopt}));
    EXPECT_FALSE(walk.next());
}

}  // namespace
}  // namespace quillmere::core
