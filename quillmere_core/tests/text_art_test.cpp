/*
 * Feeds short texts to text_to_cells with a six-glyph font and checks the trimmed grid, its origin
 * and its count of missing characters. rows_of turns a grid back into strings, so an expected
 * layout can be read straight from a table. Further tests cover texts that leave no glyph, texts
 * beyond the 1024 limit, and the character reader, whose handling of broken UTF-8 has to agree
 * with first_characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere_core/text_art.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Glyph ids: a 1, b 2, c 3, d 4, X 5, Y 6.
FontHandle art_font() { return font_with({U'a', U'b', U'c', U'd', U'X', U'Y'}); }

constexpr ColorId ink = 7;

// The grid as rows of characters: '.' for an empty cell, else the
// character of the glyph.
std::vector<std::string> rows_of(const TextArt& art) {
    // The position in this string is the glyph id, so it must keep the order of art_font. Id 0
    // would show as '?', and at() throws for an id above 6.
    const std::string letters = "?abcdXY";
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < art.height; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < art.width; ++x) {
            // Cells lie row after row. The cast comes before the product so that it is computed as
            // std::size_t, not in 32 bits.
            const Cell& cell = art.cells[static_cast<std::size_t>(y) * art.width + x];
            const auto glyph = cell.glyph();
            EXPECT_FALSE(cell.background());
            if (glyph) {
                EXPECT_EQ(glyph->color, ink);
            }
            row += glyph ? letters.at(glyph->id) : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// The rows are what is left after trimming, while left and top tell how many columns and rows were
// trimmed off before the first glyph. For "   X\n  Y" the glyphs stand in columns 3 and 2, so left
// is 2 and X keeps one empty cell before it.
struct LayoutCase {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
    std::uint32_t left;
    std::uint32_t top;
    std::uint64_t missing;
};

TEST(TextArt, LaysTextOutTrimmedToItsGlyphs) {
    // Tab stops are 8 columns apart: in "abc\tX" the letters fill columns 0 to 2 and X lands in
    // column 8, which leaves five empty cells. In the unfinished sequence the é ends the skipping
    // and is itself kept as a missing character in column 0, so X starts at column 1.
    const std::vector<LayoutCase> cases = {
        {"CR LF", "ab\r\ncd", {"ab", "cd"}, 0, 0, 0},
        {"LF", "ab\ncd", {"ab", "cd"}, 0, 0, 0},
        {"lone CR", "ab\rcd", {"ab", "cd"}, 0, 0, 0},
        {"LF CR is two breaks", "a\n\rb", {"a", ".", "b"}, 0, 0, 0},
        {"tab from 0", "\tX", {"X"}, 8, 0, 0},
        {"tab from 8 moves on by 8", "\t\tX", {"X"}, 16, 0, 0},
        {"tab from inside a stop", "abc\tX", {"abc.....X"}, 0, 0, 0},
        {"leading blanks", "   X\n  Y", {".X", "Y."}, 2, 0, 0},
        {"colour sequences take no columns", "\x1b[31mX\x1b[0m", {"X"}, 0, 0, 0},
        {"sequence with intermediates", "\x1b[1;38;5;200mXY", {"XY"}, 0, 0, 0},
        {"unfinished sequence keeps what follows", "\x1b[12\xC3\xA9X", {"X"}, 1, 0, 1},
        {"ESC without bracket is dropped alone", "\x1b" "aX", {"aX"}, 0, 0, 0},
        {"ESC at the end", "X\x1b", {"X"}, 0, 0, 0},
        {"byte-order mark shifts nothing", "\xEF\xBB\xBFX", {"X"}, 0, 0, 0},
        {"controls drop without a column", "a\x01\x7F\xC2\x85" "b", {"ab"}, 0, 0, 0},
        {"other blanks take a column", "a\xC2\xA0\xE3\x80\x80" "b", {"a..b"}, 0, 0, 0},
        {"missing characters take a column", "azzb", {"a..b"}, 0, 0, 2},
        {"broken bytes are missing characters", "a\xFF" "b", {"a.b"}, 0, 0, 1},
        {"blank rows above", "\n\n  a", {"a"}, 2, 2, 0},
    };
    const FontHandle font = art_font();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TextArt art = text_to_cells(c.text, *font, ink);
        EXPECT_EQ(rows_of(art), c.rows);
        EXPECT_EQ(art.left, c.left);
        EXPECT_EQ(art.top, c.top);
        EXPECT_EQ(art.missing, c.missing);
        EXPECT_FALSE(art.truncated);
    }
}

TEST(TextArt, TextWithoutGlyphsGivesAnEmptyResult) {
    const FontHandle font = art_font();
    // These cover no text at all, blanks only, characters the font lacks, and a control sequence
    // alone. None leaves a glyph to trim to, so size and origin are all zero.
    for (const std::string text : {"", "   \n \t ", "zzq", "\x1b[31m"}) {
        SCOPED_TRACE(text);
        const TextArt art = text_to_cells(text, *font, ink);
        EXPECT_TRUE(art.cells.empty());
        EXPECT_EQ(art.width, 0u);
        EXPECT_EQ(art.height, 0u);
        EXPECT_EQ(art.left, 0u);
        EXPECT_EQ(art.top, 0u);
        EXPECT_FALSE(art.truncated);
    }
    // Missing characters are counted even when the grid comes out empty.
    EXPECT_EQ(text_to_cells("zzq", *font, ink).missing, 3u);
}

TEST(TextArt, OversizedTextIsCutAt1024) {
    const FontHandle font = art_font();
    // The first 1024 of the 1500 columns are kept, and the cut is reported through truncated.
    const TextArt wide = text_to_cells(std::string(1500, 'a'), *font, ink);
    EXPECT_EQ(wide.width, 1024u);
    EXPECT_EQ(wide.height, 1u);
    EXPECT_TRUE(wide.truncated);
    EXPECT_EQ(wide.cells.size(), 1024u);

    std::string tall;
    for (int i = 0; i < 1100; ++i) tall += "b\n";
    const TextArt high = text_to_cells(tall, *font, ink);
    EXPECT_EQ(high.height, 1024u);
    EXPECT_TRUE(high.truncated);
    // The last row kept still holds its glyph, so the cut falls between whole rows.
    EXPECT_EQ(rows_of(high).back(), "b");
}

TEST(TextArt, ATextBeginningFarOutKeepsItsCharacters) {
    // Only the reported origin is capped; the cells stay.
    const FontHandle font = art_font();
    // X stands in column 2000, but the trimmed grid is one cell wide. The limit applies to that
    // width and not to the column, so nothing is truncated.
    const TextArt art = text_to_cells(std::string(2000, ' ') + "X", *font, ink);
    EXPECT_EQ(art.left, 1024u);
    EXPECT_EQ(rows_of(art), (std::vector<std::string>{"X"}));
    EXPECT_FALSE(art.truncated);
}

TEST(TextArt, ControlSequenceSkipStopsAtTheFinalCharacter) {
    // The reader starts behind the ESC and bracket. The skip takes the parameters and the final
    // 'm' as well, so '!' is read next.
    CharacterReader reader("0;1m!");
    skip_control_sequence(reader);
    EXPECT_EQ(reader.next(), U'!');

    CharacterReader unfinished("12");
    skip_control_sequence(unfinished);
    EXPECT_TRUE(unfinished.at_end());
}

// A broken sequence is one U+FFFD over its well-formed bytes, both when read
// and when counted for a cut.
TEST(TextArt, BrokenSequencesReadAsOneReplacementEach) {
    struct Case {
        std::string text;
        std::u32string read;
        // For "a\xE2\x82" "b" this is 3: one byte for the a and two for the broken sequence that
        // reads as one character. Where the text has fewer than two characters, it is the whole
        // length.
        std::size_t cut_after_two;  // bytes kept by first_characters(text, 2)
    };
    const Case cases[] = {
        {"a\xE2\x82" "b", U"a\uFFFDb", 3},
        {"\xF0\x9F\x98", U"\uFFFD", 3},
        {"\xE0\x80" "a", U"\uFFFD\uFFFDa", 2},
        {"\x80\x80\xC3\xA9", U"\uFFFD\uFFFD\u00E9", 2},
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", 2},
        {"\xC3\xA9\xF0\x9F\x98\x80" "z", U"\u00E9\U0001F600z", 6},
    };
    for (const Case& c : cases) {
        CharacterReader reader(c.text);
        std::u32string read;
        while (const auto ch = reader.next()) read.push_back(*ch);
        EXPECT_EQ(read, c.read) << testing::PrintToString(c.text);
        // Both sides must split the bytes alike, or a cut could fall inside what the reader takes
        // as one character. After \xE0 the byte \x80 is not well-formed, so each counts alone and
        // two characters take 2 bytes.
        EXPECT_EQ(first_characters(c.text, 2).size(), c.cut_after_two) << testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace quillmere::core
