/*
 * Holds the dialog texts to their English and French tables and to expected strings written out by
 * hand. Kinds without data are compared with their rows, and those that carry sizes, counts, file
 * names or characters are built through the DialogText functions and compared in both languages. A
 * last test appends texts under two current languages to one string.
 */
#include "quillmere_text/dialog_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quillmere_text/family_tables.hpp"
#include "quillmere_text/tests/language_guard.hpp"
#include "quillmere_text/tests/table_checks.hpp"

namespace quillmere::text {
namespace {

TEST(DialogText, TablesAreCompleteAndTranslated) {
    testing::expect_sound_tables({"DialogText", dialog_texts_en, dialog_texts_fr}, dialog_text_count);
}

TEST(DialogText, FixedTextsAreTheStaticRows) {
    std::size_t fixed = 0;
    for (std::size_t i = 0; i < dialog_text_count; ++i) {
        const auto kind = static_cast<DialogTextKind>(i);
        // Rows with values are left to the case list, because their finished text differs from the
        // row it is made from.
        if (carries_data(kind)) continue;
        ++fixed;
        const UiText en = dialog_text(kind, Language::English);
        const UiText fr = dialog_text(kind, Language::French);
        // Being static is checked apart from the wording, since a formatted copy with the same
        // letters would pass the two comparisons below.
        EXPECT_TRUE(en.is_static() && fr.is_static()) << i;
        EXPECT_EQ(en.view(), dialog_texts_en[i]);
        EXPECT_EQ(fr.view(), dialog_texts_fr[i]);
    }
    EXPECT_EQ(fixed, 96u);  // thirteen identifiers carry values
}

struct Case {
    DialogText id;
    std::string_view en;
    std::string_view fr;
};

TEST(DialogText, FormattedTextsInBothLanguages) {
    // Thirteen of these cases are built with values, as many as the count above leaves out, so a
    // new identifier with values needs a case here too. Numbers are written without digit
    // grouping: 1234567 stays "1234567" in both languages. Rows with "cell(s)" and "case(s)" keep
    // one wording for 1 and for 12. The replacement character is passed as a code point, and the
    // middle dot shows that one outside ASCII comes out whole.
    const std::vector<Case> cases{
        {DialogTextKind::NewDocument, "New document", "Nouveau document"},
        {DialogText::pixel_size(640, 200), "640 × 200 pixels", "640 × 200 pixels"},
        {DialogText::bytes(1234567), "1234567 bytes", "1234567 octets"},
        {DialogText::preparing_gif_progress(3, 40), "Preparing GIF… 3 / 40", "Préparation du GIF… 3 / 40"},
        {DialogText::gif_start_failed("no frames"), "Could not start GIF export: no frames",
         "Impossible de lancer l'export GIF : no frames"},
        {DialogText::glyphs_without_character(1, U'?'), "Glyphs without a character: 1 cell(s), written as ?",
         "Glyphes sans caractère : 1 case(s), écrites ?"},
        {DialogText::glyphs_without_character(12, U'·'), "Glyphs without a character: 12 cell(s), written as ·",
         "Glyphes sans caractère : 12 case(s), écrites ·"},
        {DialogText::save_changes_question("cat"), "Save the changes to “cat” first?",
         "Enregistrer d'abord les modifications de « cat » ?"},
        {DialogText::backups_found(3), "3 backups were found; the most recent opens, the others wait.",
         "3 copies de secours ont été trouvées ; la plus récente s'ouvre, les autres attendent."},
        {DialogText::discard_backups_question(2), "Discard 2 backups?", "Supprimer 2 copies de secours ?"},
        {DialogText::browser_kept_backups(2),
         "This browser kept 2 backups of drawings that were not downloaded; the most recent opens, the others wait.",
         "Ce navigateur a gardé 2 copies de secours de dessins qui n'ont pas été téléchargés ; la plus récente "
         "s'ouvre, les autres attendent."},
        {DialogText::another_program_changed("cat.quillmere"),
         "Another program changed cat.quillmere after Quillmere last opened or saved it.",
         "Un autre programme a modifié cat.quillmere depuis sa dernière ouverture ou son dernier enregistrement "
         "dans Quillmere."},
        {DialogText::replace_question("cat.png"), "Replace cat.png?", "Remplacer cat.png ?"},
        {DialogText::about_version("0.1.24"), "Quillmere 0.1.24", "Quillmere 0.1.24"},
        {DialogText::release_heading("0.1.24", "2026-11-12"), "0.1.24 · 2026-11-12", "0.1.24 · 2026-11-12"},
    };
    // Both languages are asked for by argument here, so the result doesn't depend on the current
    // language.
    for (const Case& c : cases) {
        EXPECT_EQ(dialog_text(c.id, Language::English).view(), c.en);
        EXPECT_EQ(dialog_text(c.id, Language::French).view(), c.fr);
    }
}

TEST(DialogText, DisplayFormFollowsTheCurrentLanguage) {
    std::string out;
    {
        // The guard is confined to its own block, so the French choice covers this one call and
        // the English block starts afresh.
        testing::LanguageGuard french(Language::French);
        fmt_dialog_text(out, DialogText::replace_question("a.txt"));
    }
    {
        testing::LanguageGuard english(Language::English);
        fmt_dialog_text(out, DialogTextKind::Later);
    }
    // Nothing is put between the two texts, which shows that fmt_dialog_text appends to what the
    // string already holds and adds no separator.
    EXPECT_EQ(out, "Remplacer a.txt ?Later");
}

}  // namespace
}  // namespace quillmere::text
