/*
 * Holds the conversion texts to their English and French tables and to expected strings written
 * out by hand. Kinds without data are compared row by row, while formatted ones go through the
 * ConvertText functions and a case list that dwells on French plurals and on texts nested in other
 * texts. The closing tests cover equality of nested texts and the form that follows the current
 * language.
 */
#include "quillmere_text/convert_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quillmere_text/family_tables.hpp"
#include "quillmere_text/tests/language_guard.hpp"
#include "quillmere_text/tests/table_checks.hpp"

namespace quillmere::text {
namespace {

// Turns a kind into its row number, since the table check takes the rows with French plurals as
// plain indexes.
std::size_t at(ConvertTextKind kind) { return static_cast<std::size_t>(kind); }

TEST(ConvertText, TablesAreCompleteAndTranslated) {
    // The French rows that take the plural "s" of their counts.
    testing::expect_sound_tables(
        {"ConvertText", convert_texts_en, convert_texts_fr}, convert_text_count,
        {at(ConvertTextKind::CellsShareShade), at(ConvertTextKind::ResultSummary), at(ConvertTextKind::GlyphsInRamp),
         at(ConvertTextKind::RuleCounts), at(ConvertTextKind::InkCells), at(ConvertTextKind::Cells)});
}

TEST(ConvertText, FixedTextsAreTheStaticRows) {
    std::size_t fixed = 0;
    for (std::size_t i = 0; i < convert_text_count; ++i) {
        const auto kind = static_cast<ConvertTextKind>(i);
        // Skipped kinds need values before they make a full text, so the table row alone is not
        // what convert_text returns for them.
        if (carries_data(kind)) continue;
        ++fixed;
        const UiText en = convert_text(kind, Language::English);
        const UiText fr = convert_text(kind, Language::French);
        // A fixed text has to come back as static in both languages, and the row number is printed
        // when it doesn't.
        EXPECT_TRUE(en.is_static() && fr.is_static()) << i;
        EXPECT_EQ(en.view(), convert_texts_en[i]);
        EXPECT_EQ(fr.view(), convert_texts_fr[i]);
    }
    // Guards against a loop that skips everything and passes. Update it when a fixed row is added
    // or removed, or when a kind starts or stops carrying data.
    EXPECT_EQ(fixed, 58u);
}

// The id converts from a bare kind as well as from the ConvertText functions, so fixed and
// formatted texts fit in one list. The views point at string literals, which outlive the list.
struct Case {
    ConvertText id;
    std::string_view en;
    std::string_view fr;
};

TEST(ConvertText, FormattedTextsInBothLanguages) {
    // French takes the singular for 0 and 1 and the plural from 2 on: cells_share_shade gives "0
    // case", "1 case" and "2 cases". In rule_counts(1, 2, 0) each number settles its own word,
    // hence "1 autorisé · 2 bannis · 0 favori". A nested text is rendered in the language of the
    // outer one, so a lock inside a lock reads "Lock Lock SIZE" or "Verrouiller Verrouiller
    // TAILLE". Colours are passed as bare hex digits and the text adds the "#".
    const std::vector<Case> cases{
        {ConvertTextKind::ConvertImage, "Convert image", "Convertir une image"},
        // The settings column's and the shade window's own wording.
        {ConvertTextKind::HintCompare, "shows the image while it is held", "montre l'image tant qu'on appuie"},
        {ConvertTextKind::HintGlyphs, "the glyphs the conversion may use", "les glyphes que la conversion peut prendre"},
        {ConvertTextKind::HintEdges, "lines along the edges", "des traits le long des contours"},
        {ConvertTextKind::HintBlocks, "block glyphs, like pixels", "des glyphes pleins, comme des pixels"},
        {ConvertTextKind::Edges, "Edges", "Contours"},
        {ConvertTextKind::EdgeThreshold, "Edge threshold", "Seuil des contours"},
        {ConvertTextKind::FromImage, "From image", "De l'image"},
        {ConvertTextKind::ForegroundSection, "FOREGROUND · NEARBY COLOURS", "ENCRE · COULEURS VOISINES"},
        {ConvertTextKind::BackgroundSection, "BACKGROUND · NEARBY COLOURS", "FOND · COULEURS VOISINES"},
        {ConvertTextKind::ReplacementsNote, "Each one undoes on its own. They stay valid when sliders move.",
         "Chacun s'annule seul. Ils restent valables quand les curseurs bougent."},
        {ConvertText::converting_progress(3, 9), "Converting… 3 / 9", "Conversion… 3 / 9"},
        {ConvertText::cells_share_shade(1), "1 cell shares this shade", "1 case de cette nuance"},
        {ConvertText::cells_share_shade(2), "2 cells share this shade", "2 cases de cette nuance"},
        {ConvertText::cells_share_shade(0), "0 cells share this shade", "0 case de cette nuance"},
        {ConvertText::image_of(2, 5), "Image 2 of 5", "Image 2 sur 5"},
        {ConvertText::result_summary("photo", 1), "Result: a new layer “photo”, 1 colours added to the palette",
         "Résultat : un nouveau calque « photo », 1 couleur ajoutée à la palette"},
        {ConvertText::result_summary("photo", 7), "Result: a new layer “photo”, 7 colours added to the palette",
         "Résultat : un nouveau calque « photo », 7 couleurs ajoutées à la palette"},
        {ConvertText::lock(ConvertTextKind::MethodSection), "Lock METHOD", "Verrouiller MÉTHODE"},
        {ConvertText::lock(ConvertText::lock(ConvertTextKind::SizeSection)), "Lock Lock SIZE",
         "Verrouiller Verrouiller TAILLE"},
        {ConvertText::grid_summary(80, 25, false, 8, 16), "80 × 25 cells · pitch native 8×16",
         "80 × 25 cases · pas natif 8×16"},
        {ConvertText::grid_summary(80, 25, true, 16, 16), "80 × 25 cells · pitch square 16×16",
         "80 × 25 cases · pas carré 16×16"},
        {ConvertText::glyphs_in_ramp(1), "1 glyphs in the ramp", "1 glyphe dans la gamme"},
        {ConvertText::glyphs_in_ramp(10), "10 glyphs in the ramp", "10 glyphes dans la gamme"},
        {ConvertText::rule_counts(1, 2, 0), "1 allowed · 2 banned · 0 favourite",
         "1 autorisé · 2 bannis · 0 favori"},
        {ConvertText::glyph_on_colour("@", "1a2b3c"), "“@” on #1a2b3c", "« @ » sur #1a2b3c"},
        {ConvertText::ink_cells("1a2b3c", 2), "ink #1a2b3c · 2 cells", "encre #1a2b3c · 2 cases"},
        {ConvertText::glyph_choice("@", true), "Glyph @ · current", "Glyphe @ · actuel"},
        {ConvertText::glyph_choice("@", false), "Glyph @ · replace", "Glyphe @ · remplacer"},
        {ConvertText::colour_choice(true, "1a2b3c", true), "Background #1a2b3c · current", "Fond #1a2b3c · actuelle"},
        {ConvertText::colour_choice(false, "1a2b3c", false), "Ink #1a2b3c", "Encre #1a2b3c"},
        {ConvertText::cells(1), "1 cells", "1 case"},
        {ConvertText::cells(3), "3 cells", "3 cases"},
        {ConvertText::remove_rule(4), "Remove rule 4", "Retirer la règle 4"},
        {ConvertText::too_large_to_convert(2000000),
         "This drawing is too large to convert (at most 2000000 cells at this pitch).",
         "Ce dessin est trop grand pour être converti (au plus 2000000 cases à ce pas)."},
        {ConvertText::start_failed("no picture"), "Could not start the conversion: no picture",
         "Impossible de lancer la conversion : no picture"},
    };
    // Expectations that fail don't end the loop, so one run reports every mismatching case in both
    // languages.
    for (const Case& c : cases) {
        EXPECT_EQ(convert_text(c.id, Language::English).view(), c.en);
        EXPECT_EQ(convert_text(c.id, Language::French).view(), c.fr);
    }
}

TEST(ConvertText, NestedTextsCompareByWhatTheyHold) {
    // The two sides are built separately, so equality has to look at the nested text and not at
    // where it is stored. The next line needs the same depth: both sides are locks and differ only
    // in what they hold.
    EXPECT_EQ(ConvertText::lock(ConvertTextKind::GlyphsSection), ConvertText::lock(ConvertTextKind::GlyphsSection));
    EXPECT_NE(ConvertText::lock(ConvertTextKind::GlyphsSection), ConvertText::lock(ConvertTextKind::DitherSection));
}

TEST(ConvertText, DisplayFormFollowsTheCurrentLanguage) {
    std::string out;
    {
        testing::LanguageGuard french(Language::French);
        // The language isn't passed here, and the nested COULEURS has to follow the current one
        // just as the outer word does.
        fmt_convert_text(out, ConvertText::lock(ConvertTextKind::ColoursSection));
    }
    EXPECT_EQ(out, "Verrouiller COULEURS");
}

}  // namespace
}  // namespace quillmere::text
