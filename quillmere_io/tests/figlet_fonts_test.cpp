/*
 * Pins down the bundled FIGlet fonts: their order, texts, parsed headers and the size of a sample
 * layout. Each text goes through parse_figlet_font and, for the sample, layout_figlet_text, while
 * a separate test checks the loader that does this for the whole table. The expected tables are
 * matched to BUILTIN_FIGLET_FONTS by position, so adding or moving a font means changing them
 * together with the fixed indices used here.
 */
#include "quillmere_io/figlet_fonts.hpp"

#include <gtest/gtest.h>

#include "quillmere_text/utf8.hpp"

namespace quillmere::io {
namespace {

TEST(BuiltinFigletFonts, EveryFontReadsAndLaysOutAbc) {
    struct Expect { std::string_view name; std::size_t rows, width; };
    const Expect expected[] = {
        {"Standard", 6, 20}, {"Big", 8, 21}, {"Slant", 6, 21}, {"Small", 5, 16}, {"Block", 8, 30},
        {"Banner", 8, 22}, {"Lean", 8, 34}, {"Shadow", 5, 20}, {"Small Slant", 5, 17},
        {"Small Shadow", 4, 16}, {"Script", 7, 17}, {"Small Script", 5, 14}, {"Mini", 4, 10},
        {"Bubble", 4, 13}, {"Digital", 3, 7}, {"Future", 3, 9}, {"Pebble", 3, 12}, {"Small Block", 4, 9},
    };
    // Checked first because the loop indexes expected with the position in the font table.
    ASSERT_EQ(std::size(expected), BUILTIN_FIGLET_FONTS.size());
    for (std::size_t i = 0; i < BUILTIN_FIGLET_FONTS.size(); ++i) {
        const auto& entry = BUILTIN_FIGLET_FONTS[i];
        SCOPED_TRACE(entry.display_name);
        EXPECT_EQ(entry.display_name, expected[i].name);
        const auto font = parse_figlet_font(entry.text);
        ASSERT_TRUE(font.has_value()) << figlet_error_text(font.error());
        const auto rows = layout_figlet_text(*font, "Abc");
        ASSERT_EQ(rows.size(), expected[i].rows);
        // Width is counted in characters, not bytes, since fonts such as Future draw with
        // characters that take several bytes in UTF-8. Rows of a block must have equal width.
        for (const auto& row : rows) EXPECT_EQ(text::character_count(row), expected[i].width) << row;
    }
}

// Fonts and previews are parallel to the table: index 12 is Mini, 14 Digital and 15 Future.
TEST(BuiltinFigletFonts, LoadingGivesFontsAndPreviewsInTableOrder) {
    const BuiltinFigletFonts loaded = load_builtin_figlet_fonts();
    ASSERT_EQ(loaded.fonts.size(), 18u);
    ASSERT_EQ(loaded.previews.size(), 18u);
    // Mini: four rows of "Abc" joined by line feeds, none after the last.
    EXPECT_EQ(loaded.previews[12], "          \n /\\ |_  _ \n/--\\|_)(_ \n          ");
    EXPECT_EQ(loaded.fonts[12].height, 4);
    EXPECT_EQ(loaded.fonts[15].layout, 0);   // Future: full width
    EXPECT_EQ(loaded.fonts[14].layout, 129); // Digital: rule 1 with smushing
}

TEST(BuiltinFigletFonts, TextsAsShipped) {
    // The layout byte combines a mode with rule bits: 0 is full width, 64 fitting and 128
    // smushing, so 143 is smushing with rules 1 to 4 (128 + 1 + 2 + 4 + 8).
    struct Expect {
        std::string_view signature;
        std::uint8_t layout;
        std::int64_t height;
        std::string_view provenance_part;
    };
    const Expect expected[] = {
        {"flf2a", 143, 6, "FIGlet"}, {"flf2a", 143, 8, "FIGlet"}, {"flf2a", 143, 6, "FIGlet"},
        {"flf2a", 143, 5, "FIGlet"}, {"flf2a", 64, 8, "FIGlet"},  {"flf2a", 64, 8, "FIGlet"},
        {"flf2a", 64, 8, "FIGlet"},  {"flf2a", 128, 5, "FIGlet"}, {"flf2a", 143, 5, "FIGlet"},
        {"flf2a", 128, 4, "FIGlet"}, {"flf2a", 64, 7, "FIGlet"},  {"flf2a", 64, 5, "FIGlet"},
        {"flf2a", 128, 4, "FIGlet"}, {"flf2a", 143, 4, "FIGlet"}, {"flf2a", 129, 3, "FIGlet"},
        {"tlf2a", 0, 3, "TOIlet"},   {"tlf2a", 64, 3, "TOIlet"},  {"tlf2a", 64, 4, "TOIlet"},
    };
    for (std::size_t i = 0; i < BUILTIN_FIGLET_FONTS.size(); ++i) {
        const BuiltinFigletFont& entry = BUILTIN_FIGLET_FONTS[i];
        SCOPED_TRACE(entry.display_name);
        EXPECT_EQ(entry.text.substr(0, 5), expected[i].signature);
        // The texts use line feeds alone, with one after the last line, so a conversion of line
        // endings is noticed here.
        EXPECT_EQ(entry.text.back(), '\n');
        EXPECT_EQ(entry.text.find('\r'), std::string_view::npos);
        EXPECT_NE(entry.provenance.find(expected[i].provenance_part), std::string_view::npos);
        const auto font = parse_figlet_font(entry.text);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->layout, expected[i].layout);
        EXPECT_EQ(font->height, expected[i].height);
        EXPECT_FALSE(font->right_to_left);
    }
    // Hardblanks: DEL in Bubble, Digital and Future, "$" elsewhere.
    EXPECT_EQ(parse_figlet_font(BUILTIN_FIGLET_FONTS[13].text)->hardblank, U'\x7F');
    EXPECT_EQ(parse_figlet_font(BUILTIN_FIGLET_FONTS[15].text)->hardblank, U'\x7F');
    // Pebble is a TOIlet font too, so the hardblank cannot be inferred from the signature.
    EXPECT_EQ(parse_figlet_font(BUILTIN_FIGLET_FONTS[16].text)->hardblank, U'$');
}

TEST(BuiltinFigletFonts, TextSizesAndStandardsLookOfDisapproval) {
    // Sizes in bytes, in table order. They catch an edit to a font text that would still parse and
    // lay out the same.
    const std::size_t sizes[] = {28521, 26384, 15520, 12235, 24438, 31897, 28596, 13365, 12226,
                                 10832, 15371, 11274, 9102,  19926, 15139, 6136,  9825,  16948};
    for (std::size_t i = 0; i < BUILTIN_FIGLET_FONTS.size(); ++i)
        EXPECT_EQ(BUILTIN_FIGLET_FONTS[i].text.size(), sizes[i]) << BUILTIN_FIGLET_FONTS[i].display_name;
    // Standard is the revision that draws U+0CA0.
    EXPECT_TRUE(BUILTIN_FIGLET_FONTS[0].text.starts_with("flf2a$ 6 5 16 15 15 0 24463 229\n"));
    // The header gives the full layout as 24463, whose low byte is 143 (95 x 256 + 143); that is
    // the layout expected for Standard above.
    const auto standard = parse_figlet_font(BUILTIN_FIGLET_FONTS[0].text);
    ASSERT_TRUE(standard);
    EXPECT_TRUE(standard->glyphs.contains(U'\u0CA0'));
    const auto rows = layout_figlet_text(*standard, "\u0CA0_\u0CA0");
    ASSERT_EQ(rows.size(), 6u);
    // The underscore has ink in the lower rows alone, so ink in row 1 must come from the U+0CA0
    // glyph. A character missing from the font would draw nothing.
    EXPECT_NE(rows[1].find_first_not_of(' '), std::string::npos);
}

// Only the last extension is cut off, so "a.b.c" keeps "a.b", and a name without a dot is returned
// whole.
TEST(BuiltinFigletFonts, FileStems) {
    EXPECT_EQ(figlet_font_stem("standard.flf"), "standard");
    EXPECT_EQ(figlet_font_stem("smslant.flf"), "smslant");
    EXPECT_EQ(figlet_font_stem("pebble.tlf"), "pebble");
    EXPECT_EQ(figlet_font_stem("a.b.c"), "a.b");
    EXPECT_EQ(figlet_font_stem("plain"), "plain");
    EXPECT_EQ(BUILTIN_FIGLET_FONTS[16].file_name, "pebble.tlf");
}

}  // namespace
}  // namespace quillmere::io
