// Characters and glyphs under flips and quarter turns.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "quillmere_core/boxes.hpp"
#include "quillmere_core/turn.hpp"

namespace quillmere::core {
namespace {

// The order matches the columns of FourWays::to, which the table test indexes with the same k.
constexpr std::array<Turn, 4> all_turns{Turn::FlipHorizontal, Turn::FlipVertical, Turn::RotateRight,
                                        Turn::RotateLeft};

// A font whose glyphs carry the characters in order, ids from 1; a 0 makes
// a glyph without a character.
FontHandle font_of(std::initializer_list<char32_t> characters) {
    // Every glyph gets the same one-pixel bitmap, since these tests look only at characters and
    // ids.
    FontHandle font = *new_font(1, 1);
    GlyphId id = 1;
    for (char32_t c : characters) {
        std::optional<char32_t> character;
        // A 0 still uses up an id, so the ids of the glyphs after it match their places in the
        // list.
        if (c != 0) character = c;
        EXPECT_TRUE(insert_font_glyph(font, id++, character, Bitmap{1}));
    }
    return font;
}

// Gives the code point as a decimal number for failure messages, so '/' shows as 47.
std::string hex(char32_t c) { return std::to_string(static_cast<std::uint32_t>(c)); }

// Every character that some rule moves.
std::vector<char32_t> characters_with_rules() {
    // Takes both blocks whole, box drawing and block elements. Characters in them that no rule
    // moves do no harm, as they come back unchanged from both turns of a round trip.
    std::vector<char32_t> out;
    for (char32_t c = 0x2500; c <= 0x259F; ++c) out.push_back(c);
    for (char32_t c : U"/\\()[]{}<>«»`´_¯!¡-|") out.push_back(c);
    out.pop_back();  // the terminator
    return out;
}

// One row of the table: a character and what each turn makes of it. A character repeated in a
// column means that turn leaves it as it is.
struct FourWays {
    char32_t from;
    std::array<char32_t, 4> to;  // flip left-right, flip top-bottom, right, left
};

TEST(TurnCharacter, FollowsTheRulesOfEachKind) {
    // For box characters each arm moves with its weight. '┍' has a heavy right arm and a light
    // lower one; a right turn takes right to down and down to left, giving '┒', heavy below and
    // light to the left. Brackets have partners for the left-right flip only, so the other three
    // turns keep them.
    const FourWays cases[] = {
        // Pairs.
        {U'/', {U'\\', U'\\', U'\\', U'\\'}},
        {U'\\', {U'/', U'/', U'/', U'/'}},
        {U'(', {U')', U'(', U'(', U'('}},
        {U']', {U'[', U']', U']', U']'}},
        {U'{', {U'}', U'{', U'{', U'{'}},
        {U'>', {U'<', U'>', U'>', U'>'}},
        {U'«', {U'»', U'«', U'«', U'«'}},
        {U'´', {U'`', U'´', U'´', U'´'}},
        {U'_', {U'_', U'¯', U'_', U'_'}},
        {U'¡', {U'¡', U'!', U'¡', U'¡'}},
        {U'-', {U'-', U'-', U'|', U'|'}},
        {U'|', {U'|', U'|', U'-', U'-'}},
        {U'A', {U'A', U'A', U'A', U'A'}},
        // Box arms.
        {U'┌', {U'┐', U'└', U'┐', U'└'}},
        {U'├', {U'┤', U'├', U'┬', U'┴'}},
        {U'╒', {U'╕', U'╘', U'╖', U'╙'}},
        {U'╼', {U'╾', U'╼', U'╽', U'╿'}},
        {U'┍', {U'┑', U'┕', U'┒', U'┖'}},
        // Arcs, dashes, diagonals.
        {U'╭', {U'╮', U'╰', U'╮', U'╰'}},
        {U'╯', {U'╰', U'╮', U'╰', U'╮'}},
        {U'┄', {U'┄', U'┄', U'┆', U'┆'}},
        {U'╏', {U'╏', U'╏', U'╍', U'╍'}},
        {U'╱', {U'╲', U'╲', U'╲', U'╲'}},
        {U'╳', {U'╳', U'╳', U'╳', U'╳'}},
        // Quadrants.
        {U'▀', {U'▀', U'▄', U'▐', U'▌'}},
        {U'▙', {U'▟', U'▛', U'▛', U'▟'}},
        {U'▚', {U'▞', U'▞', U'▞', U'▞'}},
        {U'▘', {U'▝', U'▖', U'▝', U'▖'}},
        {U'█', {U'█', U'█', U'█', U'█'}},
        // Edge eighths.
        {U'▁', {U'▁', U'▔', U'▏', U'▕'}},
        {U'▏', {U'▕', U'▏', U'▔', U'▁'}},
        {U'▔', {U'▔', U'▁', U'▕', U'▏'}},
        {U'▕', {U'▏', U'▕', U'▁', U'▔'}},
        // Other block elements stay.
        {U'▃', {U'▃', U'▃', U'▃', U'▃'}},
        {U'▒', {U'▒', U'▒', U'▒', U'▒'}},
    };
    for (const FourWays& c : cases) {
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(turn_character(c.from, all_turns[k]), c.to[k]) << hex(c.from) << " kind " << k;
        }
    }
}

// This holds only while the rules are one-to one: if two characters turned into the same one, the
// way back could restore just one of them. For example '┌' turned right is '┐', and that turned
// left is '┌' again.
TEST(TurnCharacter, FlipsUndoThemselvesAndQuarterTurnsUndoEachOther) {
    for (char32_t c : characters_with_rules()) {
        SCOPED_TRACE(hex(c));
        EXPECT_EQ(turn_character(turn_character(c, Turn::FlipHorizontal), Turn::FlipHorizontal), c);
        EXPECT_EQ(turn_character(turn_character(c, Turn::FlipVertical), Turn::FlipVertical), c);
        EXPECT_EQ(turn_character(turn_character(c, Turn::RotateRight), Turn::RotateLeft), c);
        EXPECT_EQ(turn_character(turn_character(c, Turn::RotateLeft), Turn::RotateRight), c);
    }
}

TEST(TurnCharacter, EveryBoxCharacterWithArmsHasAnAnswerForEveryTurn) {
    for (char32_t c = box_block_first; c <= box_block_last; ++c) {
        // Dashes and diagonals have no arms to move and are skipped here.
        if (!box_arms(c)) continue;
        for (Turn turn : all_turns) EXPECT_TRUE(turn_box_character(c, turn)) << hex(c);
    }
    // turn_box_character gives no value for these, although turn_character still turns '┄' into
    // '┆' in the table above. An empty result therefore means that the arms give no answer, not
    // that the character stays.
    EXPECT_FALSE(turn_box_character(U'┄', Turn::FlipHorizontal));
    EXPECT_FALSE(turn_box_character(U'╳', Turn::RotateRight));
    EXPECT_FALSE(turn_box_character(U'A', Turn::RotateRight));
}

// The way goes from glyph id to character, to the turned character, and back to an id through the
// font. Wherever a step finds nothing, the glyph keeps its own id, so a turn never leaves a cell
// without its glyph.
TEST(TurnedGlyph, TakesTheFontsGlyphForTheTurnedCharacter) {
    // 1 "/", 2 "\", 3 no character, 4 a second "/", 5 "(".
    FontHandle font = font_of({U'/', U'\\', 0, U'/', U'('});
    // Glyph 1 is "/", its flip is "\", and the font has that as glyph 2.
    EXPECT_EQ(turned_glyph(*font, 1, Turn::FlipHorizontal), 2u);
    EXPECT_EQ(turned_glyph(*font, 2, Turn::RotateLeft), 1u);
    EXPECT_EQ(turned_glyph(*font, 3, Turn::FlipHorizontal), 3u);  // no character
    EXPECT_EQ(turned_glyph(*font, 4, Turn::FlipHorizontal), 4u);  // not the one the map names
    EXPECT_EQ(turned_glyph(*font, 5, Turn::FlipHorizontal), 5u);  // ")" is missing
    EXPECT_EQ(turned_glyph(*font, 5, Turn::FlipVertical), 5u);    // no rule
    EXPECT_EQ(turned_glyph(*font, 9, Turn::FlipHorizontal), 9u);  // not in the font

    // With only one half of the pair in the font, the glyph stays as it is.
    FontHandle lacking = font_of({U'/'});
    EXPECT_EQ(turned_glyph(*lacking, 1, Turn::FlipHorizontal), 1u);
}

TEST(MissingBoxCharacters, ListsWhatTheFontLacksInListOrder) {
    // Holds the eleven light line characters, and of the ASCII ones '-' and '+' but not '|'.
    FontHandle single = font_of({0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C,
                                 0x2534, 0x253C, U'-', U'+'});
    EXPECT_TRUE(missing_box_characters(BoxStyle::Single, *single).empty());
    // Only the four arc corners are reported, so the rounded style shares its straight lines and
    // junctions with the single one. Comparing whole vectors checks the order too.
    EXPECT_EQ(missing_box_characters(BoxStyle::Rounded, *single),
              (std::vector<char32_t>{0x256D, 0x256E, 0x256F, 0x2570}));
    EXPECT_EQ(missing_box_characters(BoxStyle::Ascii, *single), (std::vector<char32_t>{U'|'}));
    // None of the heavy characters is in this font, so the count is that of the style's full list.
    EXPECT_EQ(missing_box_characters(BoxStyle::Heavy, *single).size(), 11u);
}

}  // namespace
}  // namespace quillmere::core
