/*
 * Checks the font texts in both languages: the tables as a whole, the fixed kinds against their
 * rows, and the formatted kinds against worked examples of plurals, digit grouping and character
 * codes. font_text is given its language, whereas fmt_font_text takes the current one, which the
 * last test switches with two guards in turn.
 */
#include "quillmere_text/font_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quillmere_text/family_tables.hpp"
#include "quillmere_text/tests/language_guard.hpp"
#include "quillmere_text/tests/table_checks.hpp"

namespace quillmere::text {
namespace {

TEST(FontText, TablesAreCompleteAndTranslated) {
    // Uses, and the bytes of a broken sequence, count in French only.
    testing::expect_sound_tables({"FontText", font_texts_en, font_texts_fr}, font_text_count,
                                 {static_cast<std::size_t>(FontTextKind::Uses),
                                  static_cast<std::size_t>(FontTextKind::Utf8Invalid)});
}

// A fixed text should be handed out as the table row itself, without building a string, hence the
// check of is_static next to the one of the wording.
TEST(FontText, FixedTextsAreTheStaticRows) {
    std::size_t fixed = 0;
    for (std::size_t i = 0; i < font_text_count; ++i) {
        const auto kind = static_cast<FontTextKind>(i);
        // Kinds with values are left to the examples below, because their rows hold patterns.
        if (carries_data(kind)) continue;
        ++fixed;
        const UiText en = font_text(kind, Language::English);
        const UiText fr = font_text(kind, Language::French);
        EXPECT_TRUE(en.is_static() && fr.is_static()) << i;
        EXPECT_EQ(en.view(), font_texts_en[i]);
        EXPECT_EQ(fr.view(), font_texts_fr[i]);
    }
    // The number of kinds without values. It has to be changed along with the enum, and keeps the
    // loop from passing on nothing.
    EXPECT_EQ(fixed, 71u);
    EXPECT_FALSE(font_text(FontText::uses(3), Language::English).is_static());
}

struct Case {
    FontText id;
    std::string_view en;
    std::string_view fr;
};

// Each count in a sentence picks its own plural: font_lacks(2, 1) gives "2 characters" but "1
// cell". Zero is plural in English and singular in French, so font_lacks(0, 0) reads "0
// characters" and "0 caractère". "1 uses" and "1 bytes" stay plural in English, which matches the
// two kinds listed in the table check above.
TEST(FontText, FormattedTextsInBothLanguages) {
    // Number formats belong to the text, not to the family. size_and_count groups 12345 as 12,345,
    // category_glyph_count leaves 1234 plain, and pixel_size_decimal keeps two decimals, 12.50.
    // Character codes are padded to at least four hex digits, U+0041, and grow when needed,
    // U+1F600.
    const std::vector<Case> cases{
        {FontTextKind::MyFont, "My font", "Ma police"},
        {FontTextKind::TypeAGlyph, "Type a glyph", "Tapez un glyphe"},
        {FontText::font_lacks(1, 3), "This font lacks 1 character of the drawing (3 cells).",
         "Il manque à cette police 1 caractère du dessin (3 cases)."},
        {FontText::font_lacks(0, 0), "This font lacks 0 characters of the drawing (0 cells).",
         "Il manque à cette police 0 caractère du dessin (0 case)."},
        {FontText::font_lacks(2, 1), "This font lacks 2 characters of the drawing (1 cell).",
         "Il manque à cette police 2 caractères du dessin (1 case)."},
        {FontText::conversion_start_failed("disk full"), "Could not start font conversion: disk full",
         "Impossible de lancer la conversion de la police : disk full"},
        {FontText::pixel_size(16), "16 px", "16 px"},
        {FontText::pixel_size_decimal(12.5f), "12.50 px", "12.50 px"},
        {FontText::size_and_count(8, 16, 12345), "8×16 · 12,345", "8×16 · 12\u00A0345"},
        {FontText::size_and_count(8, 8, 999), "8×8 · 999", "8×8 · 999"},
        {FontText::from("Standard"), "From Standard", "Depuis Standard"},
        {FontText::delete_font_question("Tiny"),
         "Delete the font Tiny from your fonts? Drawings that use it keep their copy.",
         "Supprimer la police Tiny de vos polices ? Les dessins qui l'utilisent gardent leur copie."},
        {FontText::no_glyph_for_character(U'A'), "No glyph for “A” in this font.",
         "Pas de glyphe pour « A » dans cette police."},
        {FontText::glyph_named("star"), "Glyph star", "Glyphe star"},
        {FontText::font_summary("Tiny", 1, 8, 16), "Tiny · 1 · 8×16", "Tiny · 1 · 8×16"},
        {FontText::category_glyph_count("Standard", 1), "Standard: 1 glyph", "Standard : 1 glyphe"},
        {FontText::category_glyph_count("Standard", 0), "Standard: 0 glyphs", "Standard : 0 glyphes"},
        {FontText::category_glyph_count("Standard", 1234), "Standard: 1234 glyphs", "Standard : 1234 glyphes"},
        {FontText::character_code(U'A'), "A · U+0041", "A · U+0041"},
        {FontText::character_code(U'é'), "é · U+00E9", "é · U+00E9"},
        {FontText::character_code(U'\U0001F600'), "\U0001F600 · U+1F600", "\U0001F600 · U+1F600"},
        {FontText::uses(1), "1 uses", "1 utilisation"},
        {FontText::uses(0), "0 uses", "0 utilisation"},
        {FontText::uses(2), "2 uses", "2 utilisations"},
        {FontText::utf8_incomplete(12), "incomplete utf-8 byte sequence from index 12",
         "séquence d'octets UTF-8 incomplète à partir de la position 12"},
        {FontText::utf8_invalid(1, 0), "invalid utf-8 sequence of 1 bytes from index 0",
         "séquence UTF-8 invalide de 1 octet à partir de la position 0"},
        {FontText::utf8_invalid(3, 7), "invalid utf-8 sequence of 3 bytes from index 7",
         "séquence UTF-8 invalide de 3 octets à partir de la position 7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font_text(c.id, Language::English).view(), c.en);
        EXPECT_EQ(font_text(c.id, Language::French).view(), c.fr);
    }
}

// The string starts with "> " and gets more text between the calls, which shows that fmt_font_text
// appends and leaves what is already there alone.
TEST(FontText, DisplayFormFollowsTheCurrentLanguage) {
    std::string out = "> ";
    {
        // Each guard is confined to its own block, so the French one has put the old language back
        // before the English one is made.
        testing::LanguageGuard french(Language::French);
        fmt_font_text(out, FontText::uses(2));
    }
    out += " | ";
    {
        // English is set explicitly so that the result does not depend on the language the process
        // happened to have before the test.
        testing::LanguageGuard english(Language::English);
        fmt_font_text(out, FontTextKind::Fonts);
    }
    EXPECT_EQ(out, "> 2 utilisations | Fonts");
}

}  // namespace
}  // namespace quillmere::text
